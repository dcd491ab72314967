#pragma once
// Single-precision twin of ControlAnimation for the drop-down menus: the same two runs, phases and
// take-over rules, durations and delays always in seconds, no children and no registration. Its
// owning control advances it from its own redraw hooks and is repainted while it runs and on the
// two updates after. GUI thread only.

#include <cstdint>

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/TwoWayTween.h"

class IControl;

struct FloatAnimationRun
{
  float value = 0.f;
  float progress = 0.f;
  BezierPoints bezier; // control points of easing type 40
  float startValue = 0.f;
  float endValue = 1.f;
  float duration = 1.f; // seconds
  std::int32_t easingType = kEaseQuintOut;
  float startOffset = 0.f;
  float durationMs = 1.f;
  float elapsedMs = 0.f;
  float delayMs = 0.f;
  float remainingDelayMs = 0.f;
  bool halted = true;

  bool IsFinished() const { return halted || elapsedMs >= durationMs; }
  void Advance(float elapsedStepMs) { AdvanceTweenRun(*this, elapsedStepMs); }
  float Ease(float x) const { return EaseProgress(easingType, x, bezier); }
};

class FloatAnimation : public TwoWayTween<FloatAnimation, float, FloatAnimationRun>
{
public:
  explicit FloatAnimation(const AnimationClock& clock = AnimationClock::Steady());

  void SetOwner(IControl* owner) { mOwner = owner; }
  IControl* GetOwner() const { return mOwner; }
  void SetForwardDuration(float seconds) { mForwardDuration = seconds; }
  void SetBackwardDuration(float seconds) { mBackwardDuration = seconds; }
  void SetForwardDelay(float seconds) { mForwardDelay = seconds; }
  void SetBackwardDelay(float seconds) { mBackwardDelay = seconds; }

  void StartForward() { StartForwardRun(); }
  void StartBackward() { StartBackwardRun(); }
  // Phase step, advance, then the owner's repaint countdown.
  void Update();

  void SetClock(const AnimationClock& clock) { ResetClock(clock); }

private:
  friend class TwoWayTween<FloatAnimation, float, FloatAnimationRun>;
  void SetRunTiming(FloatAnimationRun& run, float duration, float delay);

  std::int32_t mRepaintCountdown = 0;
  IControl* mOwner = nullptr; // not owned
};
