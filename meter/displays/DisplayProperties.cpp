#include "meter/displays/DisplayProperties.h"


#include <cmath>

bool DisplayProperties::SetWindowLength(double lengthMs)
{
  if (mWindowLength.load(std::memory_order_acquire) == lengthMs)
    return false;
  mWindowLength.store(lengthMs, std::memory_order_release);
  MarkChanged();
  return true;
}

void DisplayProperties::ResetGraphPosition(bool timeCodeMode, bool tracking)
{
  // In the window's own unit: the end sits at 90 % of the width.
  const double target = timeCodeMode ? std::trunc(WindowLength() / -10.0) : 0.0;
  if (tracking)
  {
    // A reset during a running glide keeps where that glide began.
    if (!mGliding)
      mFromOffset = mTargetOffset;
    mTargetOffset = target;
    mGliding = true;
    return;
  }
  mTargetOffset = target;
  mFromOffset = target;
  mGliding = false;
}

double DisplayProperties::ViewOffsetAt(double secondsSinceReset) const
{
  if (!mGliding || secondsSinceReset >= kGlideSeconds)
    return mTargetOffset;
  const double t = secondsSinceReset <= 0.0 ? 0.0 : secondsSinceReset / kGlideSeconds;
  // Quintic ease-out.
  const double eased = 1.0 - std::pow(1.0 - t, 5.0);
  return mFromOffset + (mTargetOffset - mFromOffset) * eased;
}

void DisplayProperties::OnTick()
{
  if (mTickHook)
    mTickHook();
}
