// Sampling of series into pixel columns: the column sampler per mode, the column resampler,
// the power-of-two decimators, the threshold marker and the byte forms.
#include "meter/displays/quorvan_array_smooth.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sample i holds the value i, so an expected result can be read as a sample index or a sum of
// indexes.
std::vector<float> Ramp(int n)
{
  std::vector<float> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0.0f);
  return v;
}
} // namespace

TEST(SeriesSampling, SampleRangePerMode)
{
  struct Case
  {
    const char* what;
    std::vector<float> series;
    double position, span;
    int maxSamples, mode;
    float expected; // of the field the mode writes
  };
  const std::vector<float> ramp = Ramp(1000);
  // By hand: position 0.5 lies halfway between 1 and 5 and gives 3; position 1.25 gives 5 + 0.25 *
  // 4 = 6.
  const Case cases[] = {
      {"span 1.0 is a point, even in Max", {1, 5, 9}, 0.5, 1.0, 100, kAggregateMax, 3.0f},
      {"None interpolates however long the span", {1, 5, 9}, 1.25, 10.0, 100, kAggregateNone, 6.0f},
      {"Max over the covered samples, the partly covered one left out", {1, 7, 3, 9}, 0.0, 2.5, -1, kAggregateMax, 7.0f},
      {"Min", {4, -2, 3, -9}, 0.0, 3.0, -1, kAggregateMin, -2.0f},
      {"the maximum starts at the lowest float", {-FLT_MAX, -FLT_MAX}, 0.0, 2.0, -1, kAggregateMax, -FLT_MAX},
      {"NaN is skipped by Max", {kNaN, 2, kNaN}, 0.0, 3.0, -1, kAggregateMax, 2.0f},
      {"NaN is skipped by Min", {3, kNaN, 1}, 0.0, 3.0, -1, kAggregateMin, 1.0f},
      // 100 visits 10 samples apart over 0 .. 990: sum 49500, divided by the visit limit
      {"Average visits evenly and divides by the limit", ramp, 0.0, 1000.0, 100, kAggregateAverage, 495.0f},
      {"Average divides by the limit, not by the visits", {2, 2, 2, 2}, 0.0, 4.0, -1, kAggregateAverage, 2.0f},
  };
  for (const Case& c : cases)
  {
    // The first setting is the visit limit. With -1 the rows still expect each wholly covered
    // sample to count, as in four twos averaging 2.
    SamplerSettings settings{c.maxSamples, true};
    RangeSample out;
    // The bound passed is the last valid index, not the length: 2 for a series of three.
    quorvan_array_smooth::SampleRange(settings, out, c.series, 0, c.position, c.span,
                                      static_cast<int>(c.series.size()) - 1, quorvan_array_smooth::kLinear, c.mode);
    // The span is tested before the mode, because a span of at most 1 leaves its result in value
    // even when the mode is Max, as in the first row.
    const float got = c.span <= 1.0 || c.mode == kAggregateNone ? out.value
                      : c.mode == kAggregateMax                 ? out.maximum
                      : c.mode == kAggregateMin                 ? out.minimum
                                                                : out.average;
    EXPECT_FLOAT_EQ(got, c.expected) << c.what;
  }

  SamplerSettings settings;
  RangeSample out;
  const std::vector<float> withNaN = {1, kNaN, 3};
  // The average adds samples without testing them, so a single NaN spoils the sum, while Max and
  // Min step over it.
  quorvan_array_smooth::SampleRange(settings, out, withNaN, 0, 0.0, 3.0, 2, 2, kAggregateAverage);
  EXPECT_TRUE(std::isnan(out.average)) << "NaN makes an average NaN";

  // Only the fields of the mode are written.
  out = RangeSample{};
  // No minimum over 1 and 3 could be 42, so a write to this field during the Max call would show.
  out.minimum = 42.0f;
  quorvan_array_smooth::SampleRange(settings, out, withNaN, 0, 0.0, 3.0, 2, 2, kAggregateMax);
  EXPECT_EQ(out.minimum, 42.0f);
}

TEST(SeriesSampling, MinMaxShowsMinimumOnlyBelowTheSilenceThreshold)
{
  SamplerSettings settings{-1, true};
  struct Case
  {
    std::vector<float> column;
    float expected;
  } const cases[] = {
      {{-20, -80, -30}, -80.0f},  // dips into silence: the minimum
      {{-20, -70, -30}, -20.0f},  // exactly -70 is not below: the maximum
      {{-20, -69, -30}, -20.0f},
      {{-120, -20, -20}, -120.0f},
  };
  for (const Case& c : cases)
  {
    // No row expects 99, so a column left unwritten fails.
    std::vector<float> out(1, 99.0f);
    // Three samples fall into one column. {-20, -80, -30} has a minimum below -70 and yields -80;
    // with -70 in its place the test fails to be strictly below, and the maximum -20 is taken.
    quorvan_array_smooth::Resample(settings, c.column, out, 0, 3, 1, 2, kAggregateMinMax, -70.0f);
    EXPECT_EQ(out[0], c.expected);
  }
}

TEST(SeriesSampling, ResampleAtWritesItsWindowAndLeavesUnknownModesAlone)
{
  SamplerSettings settings{-1, true};
  const std::vector<float> source = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<float> destination(6, -1.0f);
  // Reads eight samples from offset 0 and aims at two columns from offset 2. The whole destination
  // is compared, so columns 2 and 3 must also keep their -1.
  quorvan_array_smooth::ResampleAt(settings, source, destination, 0, 2, 8, 2, 7, -70.0f);
  EXPECT_EQ(destination, std::vector<float>(6, -1.0f)) << "mode 7";

  // Eight samples over two columns make blocks of four: 1 to 4 gives 4, 5 to 8 gives 8, and the
  // columns around the window keep -1.
  quorvan_array_smooth::ResampleAt(settings, source, destination, 0, 2, 8, 2, kAggregateMax, -70.0f);
  EXPECT_EQ(destination, (std::vector<float>{-1, -1, 4, 8, -1, -1}));

  // A destination too short for the window, or a source too short for the range: nothing.
  std::vector<float> shortDestination(3, -1.0f);
  // The window needs 2 + 2 = 4 elements and there are 3. Column 2 would fit, yet it is not written
  // either: the call does all or nothing.
  quorvan_array_smooth::ResampleAt(settings, source, shortDestination, 0, 2, 8, 2, kAggregateMax, -70.0f);
  EXPECT_EQ(shortDestination, std::vector<float>(3, -1.0f));
  // Offset 4 plus 8 samples reaches 12, past the eight in the source, so column 0 keeps its first
  // value.
  quorvan_array_smooth::ResampleAt(settings, source, destination, 4, 0, 8, 2, kAggregateMax, -70.0f);
  EXPECT_EQ(destination[0], -1.0f);

  // NEAREST: linear interpolation at each column's position.
  std::vector<float> nearest(4, 0.0f);
  // Three samples over four columns step by 0.75: positions 0, 0.75, 1.5 and 2.25. The last lies
  // past index 2 and is held at the final sample, 3.
  quorvan_array_smooth::ResampleAt(settings, {source.data(), 3}, nearest, 0, 0, 3, 4, kAggregateNone, -70.0f);
  EXPECT_EQ(nearest, (std::vector<float>{1.0f, 1.75f, 2.5f, 3.0f}));
}

TEST(SeriesSampling, DecimateByPowerOfTwo)
{
  SamplerSettings settings{-1, true};
  // Long enough for the rows that start at 6 and take 1000 samples.
  const std::vector<float> ramp = Ramp(1100);
  struct Case
  {
    const char* what;
    int start, count, target, mode;
    std::size_t values;
    int remainder;
    float first; // destination[0]
  } const cases[] = {
      {"1000 to 300: factor 4", 0, 1000, 300, kAggregateMax, 250, 0, 3.0f},
      {"1001: same values, one left out", 0, 1001, 300, kAggregateMax, 250, 1, 3.0f},
      {"start 6 aligns to 4", 6, 1000, 300, kAggregateMax, 250, 0, 7.0f},
      {"within the target: copied", 10, 250, 300, kAggregateMax, 250, 0, 10.0f},
      {"mode None takes each block's first sample", 6, 1000, 300, kAggregateNone, 250, 0, 4.0f},
      {"Min", 0, 1000, 300, kAggregateMin, 250, 0, 0.0f},
      {"count 0", 0, 0, 300, kAggregateMax, 300, 0, 0.0f},
  };
  for (const Case& c : cases)
  {
    // Starts empty for each row, so the size checked below is the one the decimator set. Count 0
    // still yields the full target of 300 zeros.
    std::vector<float> destination;
    const int rem = DecimateByPowerOfTwo(settings, ramp, destination, c.start, c.count, c.target, c.mode);
    EXPECT_EQ(destination.size(), c.values) << c.what;
    EXPECT_EQ(rem, c.remainder) << c.what;
    // Stops here on an empty result, because reading element 0 of it would be undefined.
    ASSERT_FALSE(destination.empty()) << c.what;
    EXPECT_EQ(destination[0], c.first) << c.what;
  }
  std::vector<float> destination;
  DecimateByPowerOfTwo(settings, ramp, destination, 6, 1000, 300, kAggregateMax);
  // Start 6 aligns down to 4, and block 249 begins at 4 + 249 * 4 = 1000.
  EXPECT_EQ(destination.back(), 1003.0f) << "the last block is 1000 .. 1003";
  // The destination still holds the previous result and is overwritten. Subsampling keeps the
  // first of each block, so the block 4 to 7 gives 4 where Max would give 7.
  EXPECT_EQ(SubsampleByPowerOfTwo(ramp, destination, 0, 1001, 300), 1);
  EXPECT_EQ(destination[1], 4.0f);
}

TEST(SeriesSampling, MarkAboveThreshold)
{
  struct Case
  {
    const char* what;
    std::vector<float> source;
    std::size_t columns;
    unsigned sourceCount;
    double threshold;
    std::vector<std::uint8_t> expected;
  } const cases[] = {
      {"0.96 and 0.97 round to 1.0, not above 1.0", {0.96f, 0.97f, 0.5f, 0.5f}, 4, 4, 0.95, {0, 0, 0, 0}},
      {"a run marks one column more", {0.96f, 0.97f, 0.5f, 0.5f}, 4, 4, 0.9, {1, 1, 1, 0}},
      {"threshold 0: 0.04 rounds to 0", {0.04f}, 1, 1, 0.0, {0}},
      {"threshold 0: 0.05 rounds to 0.1", {0.05f}, 1, 1, 0.0, {1}},
      {"a short source counts as not above", {5.0f, 5.0f}, 4, 8, 0.0, {1, 1, 0, 0}},
      {"one exceeding value shows two columns", {0, 2, 0, 0, 0}, 5, 5, 1.0, {0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases)
  {
    // 9 is neither 0 nor 1, so a column the marker skips is visible.
    std::vector<std::uint8_t> destination(c.columns, 9);
    // In the short source row eight samples over four columns make two per column. Both real
    // samples lie in column 0, and column 1 is marked only as the extra one after the run.
    MarkAboveThreshold(c.source, destination, c.sourceCount, c.threshold);
    EXPECT_EQ(destination, c.expected) << c.what;
  }
  std::vector<std::uint8_t> untouched(2, 9);
  // The value 1.0 would exceed the threshold 0, so the kept nines come from the count alone.
  MarkAboveThreshold(std::vector<float>{1.0f}, untouched, 0, 0.0);
  EXPECT_EQ(untouched, (std::vector<std::uint8_t>{9, 9})) << "source count 0";
}

TEST(SeriesSampling, ByteForms)
{
  const std::vector<std::uint8_t> bytes = {0, 10, 255, 0, 200, 1};
  EXPECT_EQ(quorvan_array_smooth::LerpByte(bytes, 0, 0, 0.55, 5), 5) << "5.5 truncated";
  // Halfway from 10 to 255 is 132.5, truncated to 132.
  EXPECT_EQ(quorvan_array_smooth::LerpByte(bytes, 0, 1, 0.5, 5), 132);
  EXPECT_EQ(quorvan_array_smooth::LerpByte(bytes, 0, 5, 0.9, 5), 1) << "the neighbour is clamped to the last index";
  // Index and last index both count from the offset: index 0 is byte 2, and last index 3 is byte
  // 5.
  EXPECT_EQ(quorvan_array_smooth::LerpByte(bytes, 2, 0, 0.0, 3), 255) << "offset";

  SamplerSettings settings{-1, true};
  ByteRangeSample out;
  quorvan_array_smooth::SampleByteRange(settings, out, bytes, 0, 0.0, 4.0, 5, kAggregateMax);
  EXPECT_EQ(out.maximum, 255);
  std::vector<std::uint8_t> columns(3, 7);
  // Two bytes per column: the pairs (0, 10), (255, 0) and (200, 1).
  quorvan_array_smooth::ResampleBytesMax(settings, bytes, columns, 0, 6, 3);
  EXPECT_EQ(columns, (std::vector<std::uint8_t>{10, 255, 200}));
  // Two bytes over three columns step by 2/3. Position 0.667 gives 200 - 0.667 * 199 = 67.3, cut
  // to 67, and position 1.333 is held at the last byte, 1.
  quorvan_array_smooth::ResampleBytesMax(settings, bytes, columns, 4, 2, 3);
  EXPECT_EQ(columns, (std::vector<std::uint8_t>{200, 67, 1})) << "span under 1 interpolates";
}
