#pragma once
// One-pole smoothing per entry of a displayed vector, with separate rise and fall times: the
// true-peak histogram's bars glide between redraws. It smooths a displayed copy, never the
// bins themselves, which stay counts (and are saved with the state).

#include <vector>

class DisplaySmoother
{
public:
  // exp(-1 / (rate x ms x 0.001)); 0 (follow at once) for a time under 1e-7 ms.
  static double Coefficient(double ms, double rateHz);

  // Smooths input into output entry by entry (they may be the same vector; input holds at
  // least as many entries as output). A change of a setting or of the entry count first
  // resets every state to -140.
  void Process(const std::vector<float>& input, std::vector<float>& output, double riseMs, double fallMs,
               double rateHz);
  // Every state := value, coefficients from the stored settings.
  void Reset(double value);

  std::size_t Size() const { return mStates.size(); }
  double RiseCoefficient() const { return mStates.empty() ? 1.0 : mStates.front().rise; }
  double FallCoefficient() const { return mStates.empty() ? 1.0 : mStates.front().fall; }

private:
  struct State
  {
    float value = 0.f;
    double rise = 1.0;
    double fall = 1.0;
  };
  std::vector<State> mStates;
  double mRiseMs = 0.0, mFallMs = 0.0, mRateHz = 0.0;
};
