#pragma once
// The strip along the bottom of the editor that shows the tooltip of the control under the
// pointer: the text fades in and out, and a text wider than the strip slides left after a pause
// until its end shows. GUI thread only.

#include <string>

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

class ToolTipControl : public IControl
{
public:
  static constexpr double kTextSize = 15.0;
  static constexpr double kSlidePixelsPerSecond = 50.0;
  static constexpr double kSlideDelaySeconds = 1.0;
  static constexpr double kFadeSeconds = 0.3;
  // The room for the text is the strip less this many units (10 on the left, 20 on the right).
  static constexpr float kTextMargins = 30.f;

  ToolTipControl(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnAttached() override;
  // The topmost control under the pointer that is not hidden gives the text, even an empty one.
  void OnMouseMoveAnywhere(float x, float y, const MouseModifiers& mod) override;
  // The text goes, and the strip is redrawn without it.
  void OnMouseLeaveWindow() override;
  void Draw(IGraphics& graphics) override;

  const std::string& GetCurrentText() const { return mText; }
  // How many units the current text is wider than its room (known after a draw).
  double GetOverflow() const { return mOverflow; }
  ControlAnimation& Fade() { return mFade; }
  ControlAnimation& Slide() { return mSlide; }

private:
  void SetText(const std::string& text);

  bool mTextChanged = false;
  double mOverflow = 0.0;
  std::string mText;
  ControlAnimation mFade;
  ControlAnimation mSlide;
};
