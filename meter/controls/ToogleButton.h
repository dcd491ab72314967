#pragma once
// A pill with a text label bound to an on/off parameter ("AUTO", "INT-LRA", "DR TARGET",
// "TP ALERTS"): grey when off and accent blue when on, or the other way round with inverted
// colours; covered in black while greyed, which also keeps presses away. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <string>

class ToogleButton : public IControl
{
public:
  static constexpr float kLabelSize = 12.f;

  ToogleButton(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label, bool inverted,
               const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // A value of 0.5 or more draws as on.
  void Draw(IGraphics& graphics) override;

  // The pill's colour at on-animation value b (0 off, 1 on).
  ColorARGB StateColor(double b) const;
  const ControlAnimation& OnAnimation() const { return mOn; }
  const ControlAnimation& HoverAnimation() const { return mHover; }
  const ControlAnimation& GreyedAnimation() const { return mGreyed; }

private:
  std::string mLabel;
  bool mInverted;
  ControlAnimation mHover;
  ControlAnimation mOn;
  ControlAnimation mGreyed;
};
