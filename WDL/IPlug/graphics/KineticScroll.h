#pragma once
// Flick scrolling of the drop-down pop-up list: after a fling the scroll position keeps moving
// with a decaying speed, may run past either end of the list with a damped overshoot, and then
// springs back to the edge. The owning control advances it from its redraw hooks. GUI thread only.

#include "WDL/IPlug/graphics/AnimationClock.h"

// Damps a position beyond [0, 1] and, once frozen, lets the bounce-back ease the stored overshoot
// amount back to 0.
class OvershootClamp
{
public:
  // Beyond an end the excess is scaled by the damping factor; the stored amount follows the
  // excess until the clamp is frozen.
  double Apply(double position);

  // Starts the bounce-back at `now` unless it already runs.
  void StartBounceBack(AnimationClock::TimePoint now);
  void Unfreeze() { mFrozen = false; }

  bool IsFrozen() const { return mFrozen; }
  AnimationClock::TimePoint GetBounceBackStart() const { return mBounceBackStart; }
  double GetAmount() const { return mAmount; }
  void SetAmount(double amount) { mAmount = amount; }
  double GetAmountAtBounceBackStart() const { return mAmountAtBounceBackStart; }
  double GetExcess() const { return mExcess; }
  double GetLastResult() const { return mLastResult; }
  double GetDampingFactor() const { return mDampingFactor; }
  void SetDampingFactor(double factor) { mDampingFactor = factor; }

  // The result of the last Apply, with the (bounce-back) amount in place of its overshoot.
  double Output() const;

private:
  AnimationClock::TimePoint mBounceBackStart{};
  double mAmount = 0.0;
  double mExcess = 0.0;
  double mLastResult = 0.0;
  double mAmountAtBounceBackStart = 0.0;
  double mDampingFactor = 0.5;
  bool mFrozen = false;
};

class KineticScroll
{
public:
  explicit KineticScroll(const AnimationClock& clock = AnimationClock::Steady()) : mClock(&clock) {}

  // Starts a fling from the position shown now: `distance` is the step per update at full speed
  // (in list lengths, negative towards the top), the speed decays as (1 - t / flingMs)^exponent,
  // and an overshoot springs back over bounceMs.
  void StartFling(double distance, double exponent, double flingMs, double bounceMs);

  // One step of the fling; nothing when halted or inactive. Read OutputPosition afterwards.
  void Update();

  double OutputPosition() const { return mOutputPosition; }
  // 0 = top, 1 = bottom of the list; setting it also sets the output.
  double GetPosition() const { return mPosition; }
  void SetPosition(double position);
  bool IsActive() const { return mActive; }
  void SetActive(bool active) { mActive = active; }
  bool IsHalted() const { return mHalted; }
  void SetHalted(bool halted) { mHalted = halted; }
  bool IsOvershooting() const { return mOvershooting; }
  OvershootClamp& GetClamp() { return mClamp; }
  const OvershootClamp& GetClamp() const { return mClamp; }
  void SetClock(const AnimationClock& clock) { mClock = &clock; }

private:
  // (1 - share)^exponent x distance, share clamped to [0, 1].
  double DecayedStep(double share) const;

  const AnimationClock* mClock;
  AnimationClock::TimePoint mFlingStart{};
  AnimationClock::TimePoint mOvershootStart{};
  bool mActive = false;
  double mOutputPosition = 0.0;
  double mDistance = 0.0;
  double mExponent = 1.0;
  double mFlingMs = 0.0;
  bool mHalted = false;
  OvershootClamp mClamp;
  double mPosition = 0.0;
  bool mOvershooting = false;
  double mBounceBackMs = 0.0;
};
