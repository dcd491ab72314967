/*
 * Runs each entry through its own one-pole filter, whose state lasts from call to call. Process()
 * stores the settings before it calls Reset(), which derives the coefficients from them.
 */
#include "meter/displays/DisplaySmoother.h"

#include <cmath>

double DisplaySmoother::Coefficient(double ms, double rateHz)
{
  if (ms < 1e-7)
    return 0.0;
  return std::exp(-1.0 / (rateHz * ms * 0.001));
}

void DisplaySmoother::Process(const std::vector<float>& input, std::vector<float>& output, double riseMs,
                              double fallMs, double rateHz)
{
  const bool settingsChanged = riseMs != mRiseMs || fallMs != mFallMs || rateHz != mRateHz;
  mRiseMs = riseMs;
  mFallMs = fallMs;
  mRateHz = rateHz;
  const bool sizeChanged = mStates.size() != output.size();
  mStates.resize(output.size());
  if (sizeChanged || settingsChanged)
    Reset(-140.0);
  const std::size_t n = std::min(output.size(), input.size());
  for (std::size_t i = 0; i < n; ++i)
  {
    State& s = mStates[i];
    const float x = input[i];
    // The coefficient is the share of the old distance that remains: going from -20 towards -10
    // with 0.5 gives -15, and 0 lands on the input at once.
    const double c = x > s.value ? s.rise : s.fall;
    s.value = static_cast<float>(x + (s.value - x) * c);
    output[i] = s.value;
  }
}

void DisplaySmoother::Reset(double value)
{
  const double rise = Coefficient(mRiseMs, mRateHz);
  const double fall = Coefficient(mFallMs, mRateHz);
  for (State& s : mStates)
  {
    s.rise = rise;
    s.fall = fall;
    s.value = static_cast<float>(value);
  }
}
