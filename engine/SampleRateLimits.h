// The sample rates the engine measures at: above 0 up to 768 kHz, the range a saved state
// accepts too. Window lengths, tick periods and the speech detector's buffers are sized
// from the rate, so a rate from a damaged file header or a confused host must never reach
// them.
#pragma once

#include <string>

inline constexpr double kMaxSampleRateHz = 768000.0;

enum class SampleRateResult { Accepted, Refused };

// False for NaN too.
inline bool IsSupportedSampleRate(double rateHz) { return rateHz > 0.0 && rateHz <= kMaxSampleRateHz; }

// The refusal in words, naming the rate.
std::string SampleRateRefusalText(double rateHz);
