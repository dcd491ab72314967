#pragma once
// The "FILES" button of the main page's top bar: a press opens the file-browse window
// (parameter 153). Bound to parameter 87, which it neither reads nor writes. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class BrowseFile : public IControl, public QKnobDesignQG
{
public:
  static constexpr const char* kLabel = "FILES";
  static constexpr float kLabelSize = 12.f;

  BrowseFile(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  // Light strokes in the dark theme (85 % opaque at rest), dark ones in the light theme (90 %);
  // fully opaque when hovered.
  ColorARGB LabelColor() const;
  const ControlAnimation& OwnHover() const { return mHoverFade; }

private:
  ControlAnimation mHoverFade;
};
