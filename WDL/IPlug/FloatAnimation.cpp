/*
 * Drives a single-precision value between two ends and repaints the owning control while it moves.
 * StartForward and StartBackward set up a run through StartRun, taking over from the opposite run
 * at the current value. Each Update steps the pulse phase, advances the run of the current
 * direction by whole milliseconds, stores its output in mValue and then decides on the repaint.
 * The value only changes with Update after a start, so the owner has to keep calling it.
 */
#include "FloatAnimation.h"

#include <algorithm>
#include <cmath>

#include "IControl.h"

// The output is computed from the time before this step, so the step that reaches durationMs still
// yields a value short of the end; the following one sets progress to 1.
void FloatAnimationRun::Advance(float elapsedStepMs)
{
  if (halted)
    progress = startOffset;
  else if (elapsedMs < durationMs)
  {
    progress = elapsedMs / durationMs;
    if (remainingDelayMs <= 0.f)
      elapsedMs += elapsedStepMs;
    else
    {
      remainingDelayMs -= elapsedStepMs;
      if (remainingDelayMs < 0.f)
      {
        elapsedMs -= remainingDelayMs; // the part of the step after the delay ran out
        remainingDelayMs = 0.f;
      }
    }
  }
  else
    progress = 1.f;
  const float e = Ease(progress);
  value = (1.f - e) * startValue + e * endValue;
}

FloatAnimation::FloatAnimation(const AnimationClock& clock) : mClock(&clock), mLastTime(clock.Now())
{
}

void FloatAnimation::SetClock(const AnimationClock& clock)
{
  // The old time point cannot be compared with the new clock, so it is replaced together with the
  // clock.
  mClock = &clock;
  mLastTime = clock.Now();
}

void FloatAnimation::SetRange(float from, float to, int restingSide)
{
  if (mRangeSet && from == mFrom && to == mTo && restingSide == mRestingSide)
    return;
  mFrom = from;
  mTo = to;
  mRestingSide = restingSide;
  // Later calls leave the runs and the value alone; the new ends are picked up by the next start.
  if (mRangeSet)
    return;
  if (restingSide == 1)
  {
    mValue = to;
    mDirection = kForward; // so the next update keeps it on "to"
  }
  else
    mValue = from;
  mForwardRun.startValue = from;
  mForwardRun.endValue = to;
  mBackwardRun.startValue = to;
  mBackwardRun.endValue = from;
  mRangeSet = true;
}

void FloatAnimation::SetEasing(int type, double p1, double p2, double p3, double p4)
{
  mForwardEasing = mBackwardEasing = type;
  for (FloatAnimationRun* run : {&mForwardRun, &mBackwardRun})
  {
    run->easingType = type;
    run->bezier = BezierPoints{p1, p2, p3, p4};
  }
}

void FloatAnimation::SetForwardEasing(int type)
{
  mForwardEasing = type;
  mForwardRun.easingType = type;
}

void FloatAnimation::SetBackwardEasing(int type)
{
  mBackwardEasing = type;
  mBackwardRun.easingType = type;
}

void FloatAnimation::StartRun(FloatAnimationRun& run, Direction direction, float startValue, float endValue,
                              float share, float duration, float delay)
{
  // The finite check comes first because clamp would let NaN through. An overshooting curve that
  // has carried the value to 1.1 on a 0 to 1 range gives a share of 1.1, which is cut to 1.
  share = std::isfinite(share) ? std::clamp(share, 0.f, 1.f) : 1.f;
  const float seconds = std::max(0.f, share * duration);
  run.startValue = startValue;
  run.endValue = endValue;
  run.duration = seconds;
  run.durationMs = seconds * 1000.f;
  run.delayMs = std::max(0.f, delay) * 1000.f;
  run.remainingDelayMs = run.delayMs;
  // Taken at the start so that time spent idle does not count towards the run.
  mLastTime = mClock->Now();
  run.elapsedMs = run.startOffset;
  run.halted = false;
  mDirection = direction;
  mRunning = true;
}

void FloatAnimation::StartForward()
{
  // Reversing keeps the speed roughly even by shortening the time: at 0.4 on a 0 to 1 range, 0.6
  // of the forward duration is left. A forward start during a forward run begins again at mFrom.
  if (mRunning && mDirection == kBackward)
  {
    const float share = mTo == mFrom ? 1.f : (mTo - mValue) / (mTo - mFrom);
    StartRun(mForwardRun, kForward, mValue, mTo, share, mForwardDuration, mForwardDelay);
  }
  else
    StartRun(mForwardRun, kForward, mFrom, mTo, 1.f, mForwardDuration, mForwardDelay);
}

void FloatAnimation::StartBackward()
{
  if (mRunning && mDirection == kForward)
  {
    const float share = mTo == mFrom ? 1.f : (mValue - mFrom) / (mTo - mFrom);
    StartRun(mBackwardRun, kBackward, mValue, mFrom, share, mBackwardDuration, mBackwardDelay);
  }
  else
    StartRun(mBackwardRun, kBackward, mTo, mFrom, 1.f, mBackwardDuration, mBackwardDelay);
}

void FloatAnimation::Update()
{
  // The blocks are in playing order, so the update that finds the forward run finished also starts
  // the backward one. Without one-shot the phase stays on done instead of returning to idle.
  if (mPhase == kPhaseForward)
  {
    if (mDirection == kBackward)
      StartForward();
    else if (mForwardRun.IsFinished())
      mPhase = kPhaseBackward;
  }
  if (mPhase == kPhaseBackward)
  {
    if (mDirection == kForward)
      StartBackward();
    else if (mBackwardRun.IsFinished())
      mPhase = kPhaseDone;
  }
  if (mPhase == kPhaseDone && mOneShot)
    mPhase = kPhaseIdle;

  if (mRunning)
  {
    // If 16.7 ms have passed, 16 go to the run and mLastTime moves by 16, leaving 0.7 ms to count
    // next time.
    const AnimationClock::TimePoint now = mClock->Now();
    const double elapsedMs = AnimationClock::MsBetween(mLastTime, now);
    double stepMs = 0.0;
    if (elapsedMs < 0.0)
      mLastTime = now;
    else
    {
      // Whole milliseconds go to the run, the fraction waits for the next update.
      stepMs = std::floor(elapsedMs);
      mLastTime += std::chrono::milliseconds(static_cast<std::int64_t>(stepMs));
    }
    FloatAnimationRun& run = CurrentRun();
    run.Advance(static_cast<float>(stepMs));
    mValue = run.value;
  }
  else
    mValue = mDirection == kForward ? mTo : mFrom;

  // The owner is repainted while the run moves and on the two updates after it ends, so the
  // final value is drawn even when the owner's own redraw check comes first.
  const FloatAnimationRun& run = CurrentRun();
  if (!run.IsFinished())
  {
    if (mOwner)
      mOwner->SetDirty(false);
    // Both repaints are needed: the first update that finds the run finished may still hold a
    // value just short of the end, and the second brings the end value itself.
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
