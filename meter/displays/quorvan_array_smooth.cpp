/*
 * Fits a stretch of samples to a given number of display columns. The resampling methods check
 * their ranges, then walk the columns and hand each one's position and span to a range sampler,
 * which interpolates when a column covers one sample or less and otherwise aggregates by mode. The
 * power-of-two functions shorten long histories in blocks aligned to the start of the source, so a
 * scrolling view keeps its grouping. The last function turns values into on/off marks against a
 * threshold.
 */
#include "meter/displays/quorvan_array_smooth.h"

#include "common/Formatting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Counts the whole indexes between the two ends, so adjoining columns share none and miss none.
// Ten samples over four columns have span 2.5 and give 2, 3, 2 and 3. A limit of -1 means no
// limit.
int SpanLimit(const SamplerSettings& settings, double position, double span)
{
  const int covered = static_cast<int>(position + span) - static_cast<int>(position);
  return settings.maxSamplesPerSpan == -1 ? covered : std::min(settings.maxSamplesPerSpan, covered);
}
} // namespace

// Only the field that belongs to the mode is written, so the caller must read the matching one. At
// a span of 1 or less that is the value field whatever the mode, a test ResampleInto repeats and
// must keep in step.
void quorvan_array_smooth::SampleRange(const SamplerSettings& settings, RangeSample& out, std::span<const float> series,
                                       int offset, double position, double span, int lastIndex, int type, int mode)
{
  if (mode == kAggregateNone || span <= 1.0)
  {
    const int index = static_cast<int>(position);
    out.value = Interpolate(series, offset, index, position - index, lastIndex, type);
    return;
  }
  // If no index falls inside the series, these starting values are what the caller receives. A NaN
  // sample fails both comparisons and so leaves maximum and minimum alone, but it does spread
  // through the sum.
  float maximum = -FLT_MAX;
  float minimum = FLT_MAX;
  float sum = 0.f;
  const std::size_t size = series.size();
  quorvan_array_smooth::VisitSpan(settings, position, span, [&](int i, double fraction) {
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i);
    // The signed sum is tested as well, because a negative offset would wrap when converted to an
    // unsigned index.
    if (offset + i < 0 || at >= size)
      return;
    const float v = settings.readRaw ? series[at] : Interpolate(series, offset, i, fraction, lastIndex, type);
    if (v > maximum)
      maximum = v;
    if (v < minimum)
      minimum = v;
    sum += v;
  });
  if (mode == kAggregateMax || mode == kAggregateMinMax)
    out.maximum = maximum;
  if (mode == kAggregateMin || mode == kAggregateMinMax)
    out.minimum = minimum;
  // A span above 1 covers at least one index, so the floor of 1 matters only when the settings
  // limit the samples to 0.
  if (mode == kAggregateAverage)
    out.average = sum / static_cast<float>(std::max(1, SpanLimit(settings, position, span)));
}

void quorvan_array_smooth::ResampleInto(const SamplerSettings& settings, std::span<const float> source,
                                        float* destination, int sourceStart, int sourceCount, int destinationCount,
                                        int type, int mode, float silenceThreshold)
{
  const double span = static_cast<double>(sourceCount) / destinationCount;
  RangeSample sample;
  for (int i = 0; i < destinationCount; ++i)
  {
    // The position is multiplied out for each column instead of being added up, so rounding errors
    // do not build up across the row.
    SampleRange(settings, sample, source, sourceStart, i * span, span, sourceCount - 1, type, mode);
    // In the min-max mode a column shows its minimum once that falls below the threshold, else its
    // maximum: with threshold -70, a column from -90 to -20 gives -90, and one from -60 to -20
    // gives -20. An unknown mode leaves the destination value alone.
    float& d = destination[i];
    if (mode == kAggregateNone || span <= 1.0)
      d = sample.value;
    else if (mode == kAggregateMin)
      d = sample.minimum;
    else if (mode == kAggregateMax)
      d = sample.maximum;
    else if (mode == kAggregateAverage)
      d = sample.average;
    else if (mode == kAggregateMinMax)
      d = silenceThreshold > sample.minimum ? sample.minimum : sample.maximum;
  }
}

// Writes into part of a destination the caller has already sized. A range that does not fit leaves
// it untouched, with no sign to the caller.
void quorvan_array_smooth::ResampleAt(const SamplerSettings& settings, std::span<const float> source,
                                      std::vector<float>& destination, int sourceStart, int destinationStart,
                                      int sourceCount, int destinationCount, int mode, float silenceThreshold)
{
  // The signs are checked before the size test, where a negative count would turn into a huge
  // unsigned one.
  if (sourceCount <= 0 || destinationCount <= 0 || sourceStart < 0 || destinationStart < 0)
    return;
  if (source.size() < static_cast<std::size_t>(sourceStart) + sourceCount ||
      destination.size() < static_cast<std::size_t>(destinationStart) + destinationCount)
    return;
  ResampleInto(settings, source, destination.data() + destinationStart, sourceStart, sourceCount, destinationCount,
               kLinear, mode, silenceThreshold);
}

void quorvan_array_smooth::Resample(const SamplerSettings& settings, std::span<const float> source,
                                    std::vector<float>& destination, int sourceStart, int sourceCount,
                                    int destinationCount, int type, int mode, float silenceThreshold)
{
  if (sourceCount <= 0 || destinationCount <= 0 || sourceStart < 0)
    return;
  if (source.size() < static_cast<std::size_t>(sourceStart) + sourceCount ||
      destination.size() < static_cast<std::size_t>(destinationCount))
    return;
  ResampleInto(settings, source, destination.data(), sourceStart, sourceCount, destinationCount, type, mode,
               silenceThreshold);
}

// The right neighbour is held at lastIndex, so the last sample blends with itself; index is not
// clamped and must be valid. The result is cut, not rounded: halfway between 10 and 13 gives 11.
int quorvan_array_smooth::LerpByte(std::span<const std::uint8_t> series, int offset, int index, double fraction,
                                   int lastIndex)
{
  const double a = series[static_cast<std::size_t>(offset + index)];
  const double b = series[static_cast<std::size_t>(offset + std::clamp(index + 1, 0, std::max(lastIndex, 0)))];
  return static_cast<int>(a * (1.0 - fraction) + b * fraction);
}

void quorvan_array_smooth::SampleByteRange(const SamplerSettings& settings, ByteRangeSample& out,
                                           std::span<const std::uint8_t> series, int offset, double position,
                                           double span, int lastIndex, int mode)
{
  if (mode == kAggregateNone || span <= 1.0)
  {
    const int index = static_cast<int>(position);
    out.value = static_cast<std::uint8_t>(LerpByte(series, offset, index, position - index, lastIndex));
    return;
  }
  // Maximum is the only aggregate for bytes; other modes return with the output unchanged.
  if (mode != kAggregateMax)
    return;
  int maximum = 0;
  const std::size_t size = series.size();
  quorvan_array_smooth::VisitSpan(settings, position, span, [&](int i, double fraction) {
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(i);
    if (offset + i < 0 || at >= size)
      return;
    const int v = settings.readRaw ? series[at] : LerpByte(series, offset, i, fraction, lastIndex);
    maximum = std::max(maximum, v);
  });
  out.maximum = static_cast<std::uint8_t>(maximum);
}

void quorvan_array_smooth::ResampleBytesMax(const SamplerSettings& settings, std::span<const std::uint8_t> series,
                                            std::vector<std::uint8_t>& destination, int start, int sourceCount,
                                            int destinationCount)
{
  if (sourceCount <= 0 || destinationCount <= 0 || start < 0)
    return;
  if (series.size() < static_cast<std::size_t>(start) + sourceCount ||
      destination.size() < static_cast<std::size_t>(destinationCount))
    return;
  const double span = static_cast<double>(sourceCount) / destinationCount;
  ByteRangeSample sample;
  for (int i = 0; i < destinationCount; ++i)
  {
    SampleByteRange(settings, sample, series, start, i * span, span, sourceCount - 1, kAggregateMax);
    // Follows the sampler's own split: above a span of 1 it fills maximum, otherwise value.
    destination[static_cast<std::size_t>(i)] = span > 1.0 ? sample.maximum : sample.value;
  }
}

namespace
{
// The power of two that shortens `count` samples to at most `target`, or 0 when the range is
// empty, out of the source or within the target (the destination is then already filled).
int DecimationFactor(std::span<const float> source, std::vector<float>& destination, int start, int count, int target)
{
  if (count <= 0 || target <= 0)
  {
    // An empty range still gets the target's number of columns. Added ones are 0, while columns
    // already there keep their old values.
    destination.resize(static_cast<std::size_t>(std::max(target, 0)));
    return 0;
  }
  if (start < 0 || source.size() < static_cast<std::size_t>(start) + count)
  {
    destination.clear();
    return 0;
  }
  if (count <= target)
  {
    destination.assign(source.begin() + start, source.begin() + start + count);
    return 0;
  }
  // Doubles until the quotient fits: 1003 samples for a target of 300 give 501, then 250, so the
  // factor is 4 and the destination holds 250. With a target of at least 1 the loop ends before an
  // int can overflow.
  int d = 2;
  while (count / d > target)
    d *= 2;
  destination.resize(static_cast<std::size_t>((count - count % d) / d));
  return d;
}
} // namespace

// Takes the first sample of each block. Returns how many samples at the end did not fill one, 3
// for 1003 samples at factor 4; 0 also comes back when nothing was shortened.
int SubsampleByPowerOfTwo(std::span<const float> source, std::vector<float>& destination, int start, int count,
                          int target)
{
  const int d = DecimationFactor(source, destination, start, count, target);
  if (d == 0)
    return 0;
  const int rem = count % d;
  // Rounds the start down to a multiple of d: at factor 4, starts 8 to 11 all read from 8. This
  // moves the range only backwards, so it stays inside the source.
  const int aligned = start - start % d;
  for (int j = 0; j < count - rem; j += d)
    destination[static_cast<std::size_t>(j / d)] = source[static_cast<std::size_t>(aligned + j)];
  return rem;
}

int DecimateByPowerOfTwo(const SamplerSettings& settings, std::span<const float> source, std::vector<float>& destination,
                         int start, int count, int target, int mode)
{
  if (mode == kAggregateNone)
    return SubsampleByPowerOfTwo(source, destination, start, count, target);
  const int d = DecimationFactor(source, destination, start, count, target);
  if (d == 0)
    return 0;
  // Blocks aligned to absolute multiples of d: the same samples share a block from one redraw
  // to the next.
  const int rem = count % d;
  // The remainder is left out so that the span is exactly d and each column covers one whole
  // block. With the threshold at 0, the min-max mode takes the minimum of a block that dips below
  // zero.
  quorvan_array_smooth::Resample(settings, source, destination, start - start % d, count - rem,
                                 static_cast<int>(destination.size()), quorvan_array_smooth::kHold, mode, 0.0f);
  return rem;
}

// Each column looks at a single source value, with no aggregation over its span. Both sides are
// rounded to one decimal first, so against -23.0 a value of -22.96 is not above but -22.94 is. A
// source count of 0 leaves the old marks in place.
void MarkAboveThreshold(std::span<const float> source, std::vector<std::uint8_t>& destination, unsigned sourceCount,
                        double threshold)
{
  if (sourceCount == 0 || destination.empty())
    return;
  const double t = RoundToOneDecimal(threshold);
  const std::size_t columns = destination.size();
  const double step = static_cast<double>(sourceCount) / static_cast<double>(columns);
  auto above = [&](std::size_t i) {
    const std::size_t at = static_cast<std::size_t>(i * step);
    // A column that points past the source counts as not above.
    return at < source.size() && RoundToOneDecimal(source[at]) > t;
  };
  std::size_t i = 0;
  while (i < columns)
  {
    if (!above(i))
    {
      destination[i++] = 0;
      continue;
    }
    while (i < columns && above(i))
      destination[i++] = 1;
    // Values that test 0, 1, 1, 0, 0 are marked 0, 1, 1, 1, 0. The bounds check keeps a run that
    // reaches the last column from writing beyond it.
    if (i < columns)
      destination[i++] = 1; // a run shows one column longer than the values above
  }
}
