#include "WDL/IPlug/graphics/FloatAnimation.h"

#include <algorithm>

#include "WDL/IPlug/graphics/IControl.h"

FloatAnimation::FloatAnimation(const AnimationClock& clock) : TwoWayTween(clock, kEaseQuintOut)
{
}

void FloatAnimation::SetRunTiming(FloatAnimationRun& run, float duration, float delay)
{
  const float seconds = std::max(0.f, duration);
  run.duration = seconds;
  run.durationMs = seconds * 1000.f;
  run.delayMs = std::max(0.f, delay) * 1000.f;
}

void FloatAnimation::Update()
{
  StepPhase();
  AdvanceCurrentRun();

  // The owner is repainted while the run moves and on the two updates after it ends, so the
  // final value is drawn even when the owner's own redraw check comes first.
  const FloatAnimationRun& run = CurrentRun();
  if (!run.IsFinished())
  {
    if (mOwner)
      mOwner->SetDirty(false);
    mRepaintCountdown = 2;
    mActive = true;
  }
  else
  {
    mActive = false;
    if (mRepaintCountdown > 0)
    {
      if (mOwner)
        mOwner->SetDirty(false);
      --mRepaintCountdown;
    }
  }
}
