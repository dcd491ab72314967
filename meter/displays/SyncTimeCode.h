#pragma once
// The "SYNC" button beside the time-code fields: one press sets the start field's time to 0 and
// the end field's to the elapsed measurement time, and spins its icon once round. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class TimeCodeControl;

class SyncTimeCode : public IControl, public QKnobDesignQG, public GrayOutControl
{
public:
  static constexpr const char* kLabel = "SYNC";
  static constexpr double kSpinSeconds = 0.6;

  // The fields are not owned; either may be null.
  SyncTimeCode(IPlugBase* plug, const RectF& rect, TimeCodeControl* startField, TimeCodeControl* endField,
               const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  // The push buttons' shared hover.
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  // The icon's turn, 0 to 1 (one full turn) during the spin.
  ControlAnimation& SyncAnimation() { return mSync; }

private:
  ControlAnimation mSync;
  TimeCodeControl* mStartField;
  TimeCodeControl* mEndField;
};
