// Time-code arithmetic over every rate of the rate menu plus the seconds and samples modes: the
// expected rows are derived here from the label-count rules (nominal rate R, d labels dropped in
// each minute not divisible by ten), next to the fixed drop-frame landmarks.
#include "meter/displays/TimeCodeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
struct Rate
{
  int id;
  double rate; // frames per second (the sample rate for id 17)
};

// The seventeen time-code rates, then seconds at 48 kHz and samples at 44.1 kHz (both id 17).
const Rate kRates[] = {
    {0, 24000.0 / 1001.0}, {1, 24}, {2, 25},  {3, 30000.0 / 1001.0},  {4, 30000.0 / 1001.0},
    {5, 30},               {6, 48000.0 / 1001.0}, {7, 48}, {8, 50},  {9, 60000.0 / 1001.0},
    {10, 60000.0 / 1001.0}, {11, 60}, {12, 72}, {13, 96}, {14, 100}, {15, 120}, {16, 1000},
    {17, 48000},            {17, 44100},
};

TimeCodeValue At(const Rate& r, int64_t total, bool wrap = true)
{
  TimeCodeValue v;
  v.rate = r.rate;
  v.rateId = r.id;
  v.wrap = wrap;
  v.total = total;
  v.SplitFrames();
  return v;
}

std::string Label(int64_t h, int64_t m, int64_t s, int64_t f, char separator, int frameDigits)
{
  return PadNumber(h, 2) + ":" + PadNumber(m, 2) + ":" + PadNumber(s, 2) + separator + PadNumber(f, frameDigits);
}

TEST(TimeCodeValue, EveryRateFollowsTheLabelCountRules)
{
  for (const Rate& r : kRates)
  {
    SCOPED_TRACE("id " + std::to_string(r.id) + " at " + std::to_string(r.rate));
    if (r.id < 17)
    {
      EXPECT_EQ(TimeCodeFrameRate(r.id), r.rate);
    }
    const int64_t R = std::llround(r.rate);
    const int64_t d = r.id == 4 ? 2 : r.id == 10 ? 4 : 0;
    const int64_t perMinute = 60 * R - d;
    const int64_t perTenMinutes = 600 * R - 9 * d;
    const int64_t day = 86400 * R - 1296 * d;
    const char separator = d != 0 ? ';' : (r.rate > 100 && r.rate <= 1000 ? '.' : ':');
    const int frameDigits = separator == '.' ? 3 : 2;

    TimeCodeValue probe = At(r, 0);
    EXPECT_EQ(probe.FramesPerDay(), day);
    // The last frame of a day, the wrap to midnight, and the same count without the wrap.
    EXPECT_EQ(At(r, day - 1).ToString(), Label(23, 59, 59, R - 1, separator, frameDigits));
    EXPECT_EQ(At(r, day).ToString(), Label(0, 0, 0, 0, separator, frameDigits));
    EXPECT_EQ(At(r, day, false).ToString(), Label(24, 0, 0, 0, separator, frameDigits));
    // Minute zero keeps all its labels; the next minutes start at label d, minute ten at 0 again.
    const int64_t minuteOne = 60 * R;
    EXPECT_EQ(At(r, minuteOne - 1).ToString(), Label(0, 0, 59, R - 1, separator, frameDigits));
    EXPECT_EQ(At(r, minuteOne).ToString(), Label(0, 1, 0, d, separator, frameDigits));
    EXPECT_EQ(At(r, minuteOne + perMinute).ToString(), Label(0, 2, 0, d, separator, frameDigits));
    EXPECT_EQ(At(r, perTenMinutes - 1).ToString(), Label(0, 9, 59, R - 1, separator, frameDigits));
    EXPECT_EQ(At(r, perTenMinutes).ToString(), Label(0, 10, 0, 0, separator, frameDigits));

    // Components to frames and back, and the seconds they stand for.
    const int64_t labels = R * (3600 * 1 + 60 * 2 + 3) + 4;
    const int64_t frames = labels - d * (62 - 62 / 10);
    TimeCodeValue built;
    const double seconds = built.SetFromComponents(r.id, 1, 2, 3, 4);
    if (r.id < 17)
    {
      EXPECT_EQ(built.total, frames);
      EXPECT_EQ(built.ToString(), Label(1, 2, 3, 4, separator, frameDigits));
      const double expected = d != 0 ? static_cast<double>(labels) / R : static_cast<double>(frames) / r.rate;
      EXPECT_DOUBLE_EQ(seconds, expected);
    }
    else
      EXPECT_EQ(seconds, 0.0) << "id 17 takes its rate from the caller";

    for (const int64_t n : {int64_t{0}, 2 * R, minuteOne - 1, minuteOne, minuteOne + perMinute, perTenMinutes - 1,
                            perTenMinutes, perTenMinutes + 1, day - 1})
    {
      const TimeCodeValue split = At(r, n);
      TimeCodeValue back;
      back.SetFromComponents(r.id, split.hours, split.minutes, split.seconds, split.frames);
      if (r.id < 17)
      {
        EXPECT_EQ(back.total, n) << split.ToString();
      }
      // Seconds to frames and back land on the same frame.
      TimeCodeValue again = At(r, 0);
      again.SetFromSeconds(split.ToSeconds());
      EXPECT_EQ(again.total, n) << split.ToString();
    }

    TimeCodeValue second = At(r, 0);
    second.SetFromSeconds(1.0);
    EXPECT_EQ(second.total, d != 0 ? R : static_cast<int64_t>(r.rate + 1e-6));
  }
}

TEST(TimeCodeValue, DropFrameLandmarksAndTextForms)
{
  struct Case
  {
    int id;
    int64_t total;
    bool wrap;
    const char* text;
  };
  const Case cases[] = {
      {4, 1799, true, "00:00:59;29"},   {4, 1800, true, "00:01:00;02"},   {4, 17982, true, "00:10:00;00"},
      {4, 107892, true, "01:00:00;00"}, {10, 3599, true, "00:00:59;59"},  {10, 3600, true, "00:01:00;04"},
      {2, 2160000, true, "00:00:00:00"}, {16, 1005, true, "00:00:01.005"}, {15, 239, true, "00:00:01.119"},
      {2, 9000000, false, "100:00:00:00"},
  };
  for (const Case& c : cases)
  {
    const TimeCodeValue v = At({c.id, TimeCodeFrameRate(c.id)}, c.total, c.wrap);
    EXPECT_EQ(v.ToString(), c.text) << c.id << " " << c.total;
  }
  EXPECT_EQ(At({4, TimeCodeFrameRate(4)}, 0).FramesPerDay(), 2589408);
  EXPECT_EQ(At({10, TimeCodeFrameRate(10)}, 0).FramesPerDay(), 5178816);

  // The skipped label 00:01:00;00 names the first frame of its minute.
  TimeCodeValue skipped;
  skipped.SetFromComponents(4, 0, 1, 0, 0);
  EXPECT_EQ(skipped.total, 1800);
  EXPECT_EQ(skipped.ToString(), "00:01:00;02");

  const struct
  {
    int id;
    int64_t frames;
  } oneSecond[] = {{3, 29}, {4, 30}, {0, 23}};
  for (const auto& c : oneSecond)
  {
    TimeCodeValue v = At({c.id, TimeCodeFrameRate(c.id)}, 0);
    v.SetFromSeconds(1.0);
    EXPECT_EQ(v.total, c.frames) << c.id;
  }

  TimeCodeValue at25 = At({2, 25}, 0);
  at25.SetFromSeconds(3725.48);
  at25.SplitFrames();
  EXPECT_EQ(at25.ToString(), "01:02:05:12");
}

TEST(TimeCodeValue, RateWithoutFramesSplitsAndCountsNothing)
{
  // Ids outside the menu have no rate; neither that nor a negative sample rate may divide by it.
  for (const double rate : {TimeCodeFrameRate(-1), TimeCodeFrameRate(19), 0.0, -48000.0, 0.3})
  {
    SCOPED_TRACE(rate);
    TimeCodeValue v;
    v.rate = rate;
    v.rateId = TimeCodeValue::kExplicitRate;
    v.total = 123456;
    v.hours = v.minutes = v.seconds = v.frames = 7;
    v.SplitFrames();
    EXPECT_EQ(v.hours + v.minutes + v.seconds + v.frames, 0);
    EXPECT_EQ(v.ToSeconds(), 0.0);
    v.SetFromSeconds(10.0);
    EXPECT_TRUE(std::isfinite(v.ToSeconds()));
  }
  TimeCodeValue unknown;
  EXPECT_EQ(unknown.SetFromComponents(25, 1, 0, 0, 0), 0.0);
}

TEST(TimeCodeValue, PadNumber)
{
  const struct
  {
    int64_t value;
    int width;
    const char* text;
  } cases[] = {{5, 2, "05"},     {123, 2, "123"},  {7, -1, "7"},  {0, 4, "0000"},
               {-5, 3, "-005"},  {48000, 15, "000000000048000"},
               {std::numeric_limits<int64_t>::min(), -1, "-9223372036854775808"}};
  for (const auto& c : cases)
    EXPECT_EQ(PadNumber(c.value, c.width), c.text);
}
} // namespace
