#include "WDL/IPlug/graphics/KineticScroll.h"

#include <algorithm>
#include <cmath>

namespace
{
double Damp(double position, double factor)
{
  if (position > 1.0)
    return (position - 1.0) * factor + 1.0;
  if (position < 0.0)
    return position * factor;
  return position;
}

double Excess(double position)
{
  if (position > 1.0)
    return position - 1.0;
  if (position < 0.0)
    return position;
  return 0.0;
}
} // namespace

double OvershootClamp::Apply(double position)
{
  mLastResult = Damp(position, mDampingFactor);
  if (!mFrozen)
  {
    mExcess = Excess(position);
    mAmount = mExcess * mDampingFactor;
    mAmountAtBounceBackStart = mAmount;
  }
  return Output();
}

void OvershootClamp::StartBounceBack(AnimationClock::TimePoint now)
{
  if (mFrozen)
    return;
  mBounceBackStart = now;
  mFrozen = true;
}

double OvershootClamp::Output() const
{
  if (mLastResult > 1.0)
    return mAmount + 1.0;
  if (mLastResult < 0.0)
    return mAmount;
  return mLastResult;
}

void KineticScroll::SetPosition(double position)
{
  mPosition = position;
  mOutputPosition = position;
}

void KineticScroll::StartFling(double distance, double exponent, double flingMs, double bounceMs)
{
  // A fling that interrupts a bounce-back starts where the list is shown, with a fresh clamp:
  // a stale overshoot start or frozen clamp would stop the new fling at once.
  mPosition = mOutputPosition;
  mClamp.Unfreeze();
  mClamp.Apply(mPosition);
  mOvershooting = false;
  mDistance = distance;
  mExponent = exponent;
  mFlingMs = flingMs;
  mBounceBackMs = bounceMs;
  mFlingStart = mClock->Now();
  mActive = true;
}

double KineticScroll::DecayedStep(double share) const
{
  share = std::clamp(share, 0.0, 1.0);
  if (share >= 1.0)
    return 0.0; // exactly 0 even for an exponent of 0, so every fling ends
  return std::pow(1.0 - share, mExponent) * mDistance;
}

void KineticScroll::Update()
{
  if (mHalted || !mActive)
    return;
  const AnimationClock::TimePoint now = mClock->Now();
  const double sinceFlingMs = AnimationClock::MsBetween(mFlingStart, now);
  // A zero duration means that part is already over.
  auto share = [](double ms, double durationMs)
  { return durationMs > 0.0 ? std::min(durationMs, ms) / durationMs : 1.0; };

  if (mPosition > 1.0 || mPosition < 0.0)
  {
    if (!mOvershooting)
      mOvershootStart = now;
    const double flingToOvershootMs = AnimationClock::MsBetween(mFlingStart, mOvershootStart);
    const double sinceOvershootMs = AnimationClock::MsBetween(mOvershootStart, now);
    // Past an end the remaining speed dies out within a third of the bounce-back.
    const double q =
        std::max(0.0, share(flingToOvershootMs, mFlingMs) + share(sinceOvershootMs, mBounceBackMs / 3.0));
    const double step = DecayedStep(q);
    mPosition += step;
    mClamp.Apply(mPosition);
    if (step == 0.0)
      mClamp.StartBounceBack(now);
    mOvershooting = true;
  }
  else
  {
    const double step = DecayedStep(share(sinceFlingMs, mFlingMs));
    mPosition += step;
    mClamp.Apply(Damp(mPosition, mClamp.GetDampingFactor()));
    if (step == 0.0)
      mClamp.StartBounceBack(now);
  }

  bool bounceBackDone = false;
  if (mClamp.IsFrozen())
  {
    const double t = share(AnimationClock::MsBetween(mClamp.GetBounceBackStart(), now), mBounceBackMs);
    const double y = std::max(0.0, t) - 1.0;
    const double u = y * y * y * y * y + 1.0; // quintic out
    mClamp.SetAmount((1.0 - u) * mClamp.GetAmountAtBounceBackStart());
    bounceBackDone = t >= 1.0;
  }
  mOutputPosition = mClamp.Output();

  if (bounceBackDone)
  {
    // At rest on the edge (or where the fling stopped inside the list).
    mPosition = mOutputPosition;
    mClamp.Unfreeze();
    mClamp.Apply(mPosition);
    mOvershooting = false;
    mActive = false;
  }
}
