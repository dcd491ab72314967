/*
 * Formats the refusal message for a sample rate without checking the rate.
 */
#include "engine/SampleRateLimits.h"

#include <cstdio>

std::string SampleRateRefusalText(double rateHz)
{
    char text[160];
    // %.10g keeps even huge rates short, so the text fits the buffer.
    std::snprintf(text, sizeof text, "The sample rate %.10g Hz is not supported: the meter measures at more than 0 Hz up to %.0f Hz.",
                  rateHz, kMaxSampleRateHz);
    return text;
}
