#pragma once
// The sampling layer under every graph: one value per output column from a float or byte
// series, either interpolated at a fractional position (a column covering one sample or less)
// or aggregated over the samples the column covers. Plain computations on caller-owned arrays:
// no lock, and no allocation except resizing an output vector the caller passes.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// How a column is aggregated.
enum AggregateMode : int
{
  kAggregateNone = 0,   // the interpolated point
  kAggregateMax = 1,
  kAggregateMin = 2,
  kAggregateAverage = 3,
  kAggregateMinMax = 4, // minimum and maximum in one pass
};

// What an aggregation visits: at most maxSamplesPerSpan evenly spaced positions per column
// (-1: every covered sample; otherwise at least 1), read directly (readRaw) or interpolated.
struct SamplerSettings
{
  std::int32_t maxSamplesPerSpan = 100;
  bool readRaw = true;
};

// One column. An operation writes only the fields its mode produces.
struct RangeSample
{
  float value = 0.f;
  float minimum = 0.f;
  float maximum = 0.f;
  float average = 0.f;
};

struct ByteRangeSample
{
  std::uint8_t value = 0;
  std::uint8_t minimum = 0;
  std::uint8_t maximum = 0;
  std::uint8_t average = 0;
};

class quorvan_array_smooth
{
public:
  // Interpolation type 0 to 55 (see Interpolate); 0 hold, 2 linear, 54 6-point optimal.
  static constexpr int kHold = 0;
  static constexpr int kLinear = 2;
  static constexpr int kOptimal6Point16x = 54;

  // Samples one column at `position` covering `span` samples; every read is offset by
  // `offset`, and interpolation reads neighbours up to `lastIndex` (relative to `offset`).
  // A span of 1.0 or less (or mode None) gives the interpolated point.
  static void SampleRange(const SamplerSettings& settings, RangeSample& out, std::span<const float> series,
                          int offset, double position, double span, int lastIndex, int type, int mode);

  // The value between series[offset + index] and the next sample at `fraction` (0 .. 1) by
  // kernel `type`; neighbours are clamped to 0 .. lastIndex. Unknown types give 0.0.
  static float Interpolate(std::span<const float> series, int offset, int index, double fraction, int lastIndex,
                           int type);

  // Fills destination[destinationStart .. + destinationCount) from the source range with
  // linear interpolation. MinMax shows a column's minimum when it lies below `silenceThreshold`,
  // else its maximum; an unknown mode leaves aggregated columns unchanged.
  static void ResampleAt(const SamplerSettings& settings, std::span<const float> source, std::vector<float>& destination,
                         int sourceStart, int destinationStart, int sourceCount, int destinationCount, int mode,
                         float silenceThreshold);
  // The same into destination[0 .. destinationCount) with the caller's interpolation type.
  static void Resample(const SamplerSettings& settings, std::span<const float> source, std::vector<float>& destination,
                       int sourceStart, int sourceCount, int destinationCount, int type, int mode,
                       float silenceThreshold);

  // Byte forms (flag series): modes None and Max.
  static void SampleByteRange(const SamplerSettings& settings, ByteRangeSample& out,
                              std::span<const std::uint8_t> series, int offset, double position, double span,
                              int lastIndex, int mode);
  static void ResampleBytesMax(const SamplerSettings& settings, std::span<const std::uint8_t> series,
                               std::vector<std::uint8_t>& destination, int start, int sourceCount,
                               int destinationCount);
  static int LerpByte(std::span<const std::uint8_t> series, int offset, int index, double fraction, int lastIndex);

  // Visits the positions of one aggregated column: position + k x step while the sample index
  // stays below trunc(position + span); the partly covered last sample is never visited.
  // visit(index, fraction) gets each position's sample index and its fractional part.
  template <typename Visit>
  static void VisitSpan(const SamplerSettings& settings, double position, double span, Visit&& visit)
  {
    const int first = static_cast<int>(position);
    const int end = static_cast<int>(position + span);
    const int covered = end - first;
    int limit = settings.maxSamplesPerSpan == -1 ? covered : std::min(settings.maxSamplesPerSpan, covered);
    limit = std::max(limit, 1);
    const double step = span / limit;
    for (int k = 0;; ++k)
    {
      const double p = position + k * step;
      const int i = static_cast<int>(p);
      if (i >= end)
        break;
      visit(i, p - i);
    }
  }

private:
  static void ResampleInto(const SamplerSettings& settings, std::span<const float> source, float* destination,
                           int sourceStart, int sourceCount, int destinationCount, int type, int mode,
                           float silenceThreshold);
};

// Shortens source[start .. start + count) by the smallest power of two d >= 2 that brings it to
// at most `target` values, each aggregating one block of d samples aligned to multiples of d.
// Resizes the destination; returns the number of trailing source samples left out. A count
// within the target is copied as it is.
int DecimateByPowerOfTwo(const SamplerSettings& settings, std::span<const float> source, std::vector<float>& destination,
                         int start, int count, int target, int mode);
// The same taking the first sample of each aligned block.
int SubsampleByPowerOfTwo(std::span<const float> source, std::vector<float>& destination, int start, int count,
                          int target);

// Marks every destination column 1 where the source value under it, rounded to 0.1, is above
// the threshold rounded to 0.1, plus one column after each such run; 0 elsewhere.
void MarkAboveThreshold(std::span<const float> source, std::vector<std::uint8_t>& destination,
                        unsigned sourceCount, double threshold);
