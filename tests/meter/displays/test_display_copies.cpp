// The display copies' series updates on hand-made histories.
#include "meter/displays/DisplayBuffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class Copies : public DisplayBuffers
{
public:
  Copies() { SetPointBudget(51.0, 101.0); } // ratio 0.5
};

void Fill(FloatHistory& h, const std::vector<float>& values)
{
  for (size_t i = 0; i < values.size(); ++i)
    h.Set(static_cast<int64_t>(i), values[i]);
}
} // namespace

TEST(DisplayCopies, HalfRatioPairsEntriesAndTheSamplingTypeChoosesTheAggregate)
{
  std::vector<float> values(100);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = -30.f + static_cast<float>(i % 7);
  values[10] = -120.f; // a silent entry in the span of copy entry 5
  values[20] = -69.f;  // a span whose minimum is above the silence level
  FloatHistory h(-120.f);
  Fill(h, values);
  struct Case
  {
    int type;
    bool silenceRules;
    float entry5;
    float entry10;
  };
  const Case cases[] = {
      {0, true, -120.f, std::max(values[20], values[21])}, // MAX & SILENCE
      {1, true, std::max(values[10], values[11]), std::max(values[20], values[21])},
      {0, false, std::max(values[10], values[11]), std::max(values[20], values[21])}, // dynamics: the maximum
      {3, true, values[10], values[20]},                                             // NEAREST: the point
  };
  for (const Case& c : cases)
  {
    Copies copies;
    copies.SetSamplingType(c.type);
    std::vector<float> copy;
    DisplayBuffers::SeriesRecord record;
    EXPECT_EQ(copies.UpdateFloatSeries(h, 100, copy, 99, 0, 0, record, c.silenceRules), 99);
    ASSERT_EQ(copy.size(), 50u) << c.type;
    EXPECT_FLOAT_EQ(copy[5], c.entry5) << c.type;
    EXPECT_FLOAT_EQ(copy[10], c.entry10) << c.type;
    for (size_t i = 0; i < copy.size(); ++i)
      if (c.type == 1)
        EXPECT_FLOAT_EQ(copy[i], std::max(values[2 * i], values[2 * i + 1])) << i;
    EXPECT_EQ(record.sourceLength, 100);
  }
}

TEST(DisplayCopies, RewindRecomputesFromTheLowerOfPositionAndRunStartAndAShorterSourceOnlyTruncates)
{
  std::vector<float> values(100, -20.f);
  FloatHistory h(-120.f);
  Fill(h, values);
  Copies copies;
  copies.SetSamplingType(1);
  std::vector<float> copy;
  DisplayBuffers::SeriesRecord record;
  copies.UpdateFloatSeries(h, 100, copy, 99, 0, 0, record, true);
  // The engine rewrites from 30 on after a rewind to 40 (run start 30).
  for (int64_t i = 30; i < 100; ++i)
    h.Set(i, -10.f);
  copies.UpdateFloatSeries(h, 100, copy, 40, 99, 30, record, true);
  // Entries 14 to 21: one beyond the change on both sides of 30 .. 40.
  EXPECT_FLOAT_EQ(copy[14], -20.f);
  EXPECT_FLOAT_EQ(copy[15], -10.f);
  EXPECT_FLOAT_EQ(copy[21], -10.f);
  EXPECT_FLOAT_EQ(copy[22], -20.f) << "beyond the window: not yet recomputed";
  // A reset shortened the history: the copy is cut, nothing recomputed.
  copies.UpdateFloatSeries(h, 40, copy, 39, 40, 0, record, true);
  EXPECT_EQ(copy.size(), 20u);
  EXPECT_FLOAT_EQ(copy[19], -10.f) << "kept as it was";
}

TEST(DisplayCopies, ByteCopiesKeepEveryValueAndTheSpanMaximum)
{
  ByteHistory h(2);
  for (int i = 0; i < 512; ++i)
    h.Set(i, static_cast<uint8_t>(i % 256));
  Copies copies;
  copies.SetSamplingType(0);
  std::vector<uint8_t> copy;
  DisplayBuffers::SeriesRecord record;
  copies.UpdateByteSeries(h, 512, copy, 511, 0, 0, record);
  ASSERT_EQ(copy.size(), 256u);
  for (size_t i = 0; i < copy.size(); ++i)
    EXPECT_EQ(copy[i], (2 * i + 1) % 256) << i;
  std::vector<uint8_t> empty{1, 2, 3};
  EXPECT_EQ(copies.UpdateByteSeries(h, 0, empty, 7, 0, 0, record), 7) << "an empty source leaves the position";
  EXPECT_TRUE(empty.empty());
}
