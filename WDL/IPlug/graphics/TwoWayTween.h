#pragma once
// What ControlAnimation and FloatAnimation share: the range, the easings, the two runs and how one
// takes over from the other, the phase step and the advance by whole milliseconds. `Derived`
// supplies StartForward/StartBackward (it may start more than the runs) and SetRunTiming (how a
// duration and delay become milliseconds). GUI thread only.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/Easing.h"

// The progress is taken before the time grows, so the end is reached one advance after the time
// is up. Time left over when the delay runs out counts towards the run.
template <class Run, class Value> void AdvanceTweenRun(Run& run, Value elapsedStepMs)
{
  if (run.halted)
    run.progress = run.startOffset;
  else if (run.elapsedMs < run.durationMs)
  {
    run.progress = run.elapsedMs / run.durationMs;
    if (run.remainingDelayMs <= Value(0))
      run.elapsedMs += elapsedStepMs;
    else
    {
      run.remainingDelayMs -= elapsedStepMs;
      if (run.remainingDelayMs < Value(0))
      {
        run.elapsedMs -= run.remainingDelayMs; // the part of the step after the delay ran out
        run.remainingDelayMs = Value(0);
      }
    }
  }
  else
    run.progress = Value(1);
  const Value e = run.Ease(run.progress);
  run.value = (Value(1) - e) * run.startValue + e * run.endValue;
}

template <class Derived, class Value, class Run> class TwoWayTween
{
public:
  static constexpr Value kDefaultDurationSeconds = static_cast<Value>(0.375);

  enum Direction : std::uint8_t
  {
    kForward = 0,
    kBackward = 1
  };
  enum Phase : std::int32_t
  {
    kPhaseIdle = -1,
    kPhaseForward = 0, // set by an owner to play a forward-then-backward pulse
    kPhaseBackward = 1,
    kPhaseDone = 2
  };

  // The first call also puts the value on the resting side (1 = to, else from) and sets the runs'
  // ends; later calls only store the range for the next start.
  void SetRange(Value from, Value to, int restingSide)
  {
    if (mRangeSet && from == mFrom && to == mTo && restingSide == mRestingSide)
      return;
    mFrom = from;
    mTo = to;
    mRestingSide = restingSide;
    if (mRangeSet)
      return;
    if (restingSide == 1)
    {
      mValue = to;
      // Resting at "to" means having run forward; otherwise the next update, seeing an animation
      // that never ran, would put the value back on "from".
      mDirection = kForward;
    }
    else
      mValue = from;
    mForwardRun.startValue = from;
    mForwardRun.endValue = to;
    mBackwardRun.startValue = to;
    mBackwardRun.endValue = from;
    mRangeSet = true;
  }

  // Both runs.
  void SetEasing(int type, double p1 = 0.0, double p2 = 0.0, double p3 = 1.0, double p4 = 1.0)
  {
    mForwardEasing = mBackwardEasing = type;
    for (Run* run : {&mForwardRun, &mBackwardRun})
    {
      run->easingType = type;
      run->bezier = BezierPoints{p1, p2, p3, p4};
    }
  }
  void SetForwardEasing(int type)
  {
    mForwardEasing = type;
    mForwardRun.easingType = type;
  }
  void SetBackwardEasing(int type)
  {
    mBackwardEasing = type;
    mBackwardRun.easingType = type;
  }

  // Readers take the current value.
  Value GetValue() const { return mValue; }
  Value GetFrom() const { return mFrom; }
  Value GetTo() const { return mTo; }
  int GetDirection() const { return mDirection; }
  bool IsActive() const { return mActive; }
  bool IsRunning() const { return mRunning; }
  // True when the run of the current direction is over (or was never started).
  bool IsFinished() const { return CurrentRun().IsFinished(); }
  int GetPhase() const { return mPhase; }
  void SetPhase(int phase) { mPhase = phase; }
  void SetOneShot(bool oneShot) { mOneShot = oneShot; }
  Run& GetForwardRun() { return mForwardRun; }
  Run& GetBackwardRun() { return mBackwardRun; }

protected:
  TwoWayTween(const AnimationClock& clock, std::int32_t easing)
      : mClock(&clock), mLastTime(clock.Now()), mForwardEasing(easing), mBackwardEasing(easing)
  {
  }

  // The next advance measures from now.
  void ResetClock(const AnimationClock& clock)
  {
    mClock = &clock;
    mLastTime = clock.Now();
  }

  // A start that takes over from the other run, half-way, begins at the current value and gets the
  // share of its duration that is left of the way.
  void StartForwardRun()
  {
    if (mRunning && mDirection == kBackward)
    {
      const Value share = mTo == mFrom ? Value(1) : (mTo - mValue) / (mTo - mFrom);
      StartRun(mForwardRun, kForward, mValue, mTo, share, mForwardDuration, mForwardDelay);
    }
    else
      StartRun(mForwardRun, kForward, mFrom, mTo, Value(1), mForwardDuration, mForwardDelay);
  }
  void StartBackwardRun()
  {
    if (mRunning && mDirection == kForward)
    {
      const Value share = mTo == mFrom ? Value(1) : (mValue - mFrom) / (mTo - mFrom);
      StartRun(mBackwardRun, kBackward, mValue, mFrom, share, mBackwardDuration, mBackwardDelay);
    }
    else
      StartRun(mBackwardRun, kBackward, mTo, mFrom, Value(1), mBackwardDuration, mBackwardDelay);
  }

  // Plays an owner's forward-then-backward pulse.
  void StepPhase()
  {
    Derived& self = static_cast<Derived&>(*this);
    if (mPhase == kPhaseForward)
    {
      if (mDirection == kBackward)
        self.StartForward();
      else if (mForwardRun.IsFinished())
        mPhase = kPhaseBackward;
    }
    if (mPhase == kPhaseBackward)
    {
      if (mDirection == kForward)
        self.StartBackward();
      else if (mBackwardRun.IsFinished())
        mPhase = kPhaseDone;
    }
    if (mPhase == kPhaseDone && mOneShot)
      mPhase = kPhaseIdle;
  }

  // Advances the current run by the time since the last advance; at rest the value sits on the
  // side it last ran to.
  void AdvanceCurrentRun()
  {
    if (mRunning)
    {
      const AnimationClock::TimePoint now = mClock->Now();
      const double elapsedMs = AnimationClock::MsBetween(mLastTime, now);
      double stepMs = 0.0;
      if (elapsedMs < 0.0)
        mLastTime = now; // a clock that was replaced by an earlier one
      else
      {
        // Whole milliseconds go to the run; the fraction is kept for the next update, so the
        // advances never fall behind the clock.
        stepMs = std::floor(elapsedMs);
        mLastTime += std::chrono::milliseconds(static_cast<std::int64_t>(stepMs));
      }
      Run& run = CurrentRun();
      run.Advance(static_cast<Value>(stepMs));
      mValue = run.value;
    }
    else
      mValue = mDirection == kForward ? mTo : mFrom;
  }

  Run& CurrentRun() { return mDirection == kForward ? mForwardRun : mBackwardRun; }
  const Run& CurrentRun() const { return mDirection == kForward ? mForwardRun : mBackwardRun; }

  const AnimationClock* mClock;
  bool mRangeSet = false;
  std::uint8_t mDirection = kBackward; // a fresh animation counts as having run back: it rests at from
  bool mActive = false;
  bool mRunning = false;
  std::int32_t mPhase = kPhaseIdle;
  bool mOneShot = false;
  // Only whole milliseconds are handed to the runs; the fraction stays behind this point, so the
  // advances add up to the real elapsed time.
  AnimationClock::TimePoint mLastTime;
  Value mFrom = Value(0);
  Value mTo = Value(1);
  Value mValue = Value(0);
  Value mForwardDuration = kDefaultDurationSeconds;
  Value mBackwardDuration = kDefaultDurationSeconds;
  Value mForwardDelay = Value(0);
  Value mBackwardDelay = Value(0);
  std::int32_t mForwardEasing;
  std::int32_t mBackwardEasing;
  std::int32_t mRestingSide = 0;
  Run mForwardRun;
  Run mBackwardRun;

private:
  void StartRun(Run& run, Direction direction, Value startValue, Value endValue, Value share, Value duration,
                Value delay)
  {
    // Past-the-end values of overshooting curves (elastic, back) must not give a negative or
    // longer-than-full duration.
    share = std::isfinite(share) ? std::clamp(share, Value(0), Value(1)) : Value(1);
    static_cast<Derived&>(*this).SetRunTiming(run, share * duration, delay);
    run.startValue = startValue;
    run.endValue = endValue;
    run.remainingDelayMs = run.delayMs;
    mLastTime = mClock->Now();
    run.elapsedMs = run.startOffset;
    run.halted = false;
    mDirection = direction;
    mRunning = true;
  }
};
