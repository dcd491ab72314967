#pragma once
// The "R" button beside a colour-zone bar: puts the bar's six zone thresholds back to their
// defaults through the editor path, so that the host, the change handling and the global
// settings follow. The zones' switches and colours stay. GUI thread only.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class ColorKnobBase;

class ResetColorKnob : public IControl, public QuorvanIGraphicsGlobal, public QKnobDesignQG
{
public:
  static constexpr const char* kLabel = "R";
  static constexpr float kLabelSize = 15.f;

  // The knob is not owned; it must outlive this control (both belong to the editor).
  ResetColorKnob(const RectF& rect, ColorKnobBase* knob, const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

private:
  ColorKnobBase* mKnob;
};
