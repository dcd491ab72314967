#pragma once
// What every knob shares over the parameter editing: its text style, its gearing and the
// mouse-up that lets the host refresh its display after an edit.

#include "meter/controls/IKnobControl.h"

class QKnobBase : public IKnobControl
{
public:
  static constexpr float kTextSize = 15.f;
  static constexpr const char* kFontName = "OpenSans-SemiBold";

  QKnobBase(IPlugBase* plug, const RectF& rect, int paramIdx, double gearing);

  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
};
