#pragma once
// The bar "UPDATE IN ALL PRESETS": after a global setting changed while its window is open, it
// shows for 6 seconds with an "UPDATE" button. A press writes every pending global setting into
// every preset file; letting it run out keeps the change in the global settings only. Either
// way the pending marks are cleared. GUI thread only.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class UpdateAllPresetsControl : public IControl, public QKnobDesignQG
{
public:
  static constexpr double kShowSeconds = 6.0;
  static constexpr double kFadeSeconds = 0.6;
  static constexpr float kTextSize = 12.f;
  static constexpr const char* kText = "UPDATE IN ALL PRESETS";
  static constexpr const char* kButtonText = "UPDATE";

  // windowParam: the open flag of the window that holds the bar.
  UpdateAllPresetsControl(IPlugBase* plug, const RectF& rect, int windowParam,
                          const AnimationClock& clock = AnimationClock::Steady());

  void OnAttached() override;
  void OnTick() override;
  // While fully faded out, so neither drawn nor hit.
  bool IsHidden() override;
  void Draw(IGraphics& graphics) override;
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;

  // Showing for a change that was neither pushed nor dropped yet.
  bool IsPending() const { return mPending; }
  // All zero until the first draw.
  const RectF& GetButtonRect() const { return mButtonRect; }
  ControlAnimation& Visibility() { return mVisibility; }
  // The share of the 6 seconds that is left.
  ControlAnimation& Countdown() { return mCountdown; }

private:
  bool InButton(float x, float y) const;
  void EndCountdown();

  RectF mButtonRect;
  RectF mTextRect;
  int mWindowParam;
  bool mPending = false;
  ControlAnimation mVisibility;
  ControlAnimation mCountdown;
};
