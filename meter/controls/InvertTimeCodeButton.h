#pragma once
// The arrow button on parameter 85 that reverses the time count of the ELAPSED and CONTINUOUS
// histogram modes. The arrow head sits at the right end pointing right while the count runs
// forward (85 off); hovering turns the head to preview the other direction. Grey in TIME CODE
// and SYSTEM TIME, where the direction means nothing. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

class InvertTimeCodeButton : public IControl
{
public:
  static constexpr const char* kTooltip =
      "Change the direction of the time count for the Elapsed and Continuous histogram modes.";

  InvertTimeCodeButton(IPlugBase* plug, const RectF& rect, int paramIdx,
                       const AnimationClock& clock = AnimationClock::Steady());

  void OnTick() override;
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  // The arrow's colour at gray-out value g: amber when active, slate when grey.
  static ColorARGB ArrowColor(double g);
  // The head's shape at direction value d and hover value v: 1 points right, 0 left.
  static double HeadShape(double d, double v) { return (1.0 - d) * v + (1.0 - v) * d; }

  const ControlAnimation& Direction() const { return mDirection; }
  const ControlAnimation& Hover() const { return mHover; }
  const ControlAnimation& GrayFade() const { return mGrayFade; }

private:
  void DrawArrow(IGraphics& graphics, const RectF& rect);

  ControlAnimation mHover;
  ControlAnimation mDirection;
  ControlAnimation mGrayFade;
  bool mPressed = false;
};
