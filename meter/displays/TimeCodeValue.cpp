/*
 * Converts a frame count to and from hours, minutes, seconds and frames, plain seconds and text.
 * The total is the master value: the setters fill it and SplitFrames derives the components from
 * it. ToString prints those components, so SplitFrames has to run after SetFromSeconds. The two
 * drop-frame ids put a label count between total and components, because they skip label numbers
 * but no frames.
 */
#include "meter/displays/TimeCodeValue.h"

#include <cmath>
#include <limits>

namespace
{
// Division and remainder rounded toward minus infinity, so that a count before 00:00:00:00 still
// splits into components inside their ranges.
int64_t FloorDiv(int64_t a, int64_t b)
{
  // C++ division rounds toward zero, so an inexact quotient with mixed signs is one too high: -1 /
  // 30 gives 0, corrected to -1, and FloorMod(-1, 30) becomes 29.
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b)
{
  return a - FloorDiv(a, b) * b;
}

// trunc(x), held inside the 64-bit range; not a number gives 0.
int64_t TruncToInt64(double x)
{
  if (!(x == x))
    return 0;
  constexpr double kLimit = 9.2e18;
  if (x >= kLimit)
    return static_cast<int64_t>(kLimit);
  if (x <= -kLimit)
    return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(x);
}

bool IsDropFrameId(int id)
{
  return id == TimeCodeValue::kDropFrame2997 || id == TimeCodeValue::kDropFrame5994;
}
} // namespace

double TimeCodeFrameRate(int rateId)
{
  switch (rateId)
  {
  case 0: return 24000.0 / 1001.0;
  case 1: return 24.0;
  case 2: return 25.0;
  case 3:
  case 4: return 30000.0 / 1001.0;
  case 5: return 30.0;
  case 6: return 48000.0 / 1001.0;
  case 7: return 48.0;
  case 8: return 50.0;
  case 9:
  case 10: return 60000.0 / 1001.0;
  case 11: return 60.0;
  case 12: return 72.0;
  case 13: return 96.0;
  case 14: return 100.0;
  case 15: return 120.0;
  case 16: return 1000.0;
  default: return 0.0;
  }
}

std::string PadNumber(int64_t value, int minWidth)
{
  // The magnitude as unsigned, so that the smallest 64-bit number keeps its digits.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  do
  {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (minWidth > 0 && digits.size() < static_cast<std::size_t>(minWidth))
    digits.insert(0, static_cast<std::size_t>(minWidth) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

int64_t TimeCodeValue::NominalRate() const
{
  return rate > 0.0 ? TruncToInt64(std::round(rate)) : 0;
}

int64_t TimeCodeValue::DroppedPerMinute() const
{
  if (rateId == kDropFrame2997)
    return 2;
  if (rateId == kDropFrame5994)
    return 4;
  return 0;
}

int64_t TimeCodeValue::FramesPerDay() const
{
  // 1296 is the number of minutes in a day that drop labels, 1440 less the 144 divisible by ten.
  // At 29.97 drop-frame a day has 2592000 - 2592 = 2589408 frames.
  return 86400 * NominalRate() - 1296 * DroppedPerMinute();
}

int64_t TimeCodeValue::WrappedTotal() const
{
  const int64_t day = FramesPerDay();
  return wrap && day > 0 ? FloorMod(total, day) : total;
}

int64_t TimeCodeValue::LabelCountOfFrames(int64_t n) const
{
  const int64_t d = DroppedPerMinute();
  const int64_t r0 = NominalRate();
  if (d == 0 || r0 <= 0)
    return n;
  const int64_t perMinute = 60 * r0 - d;
  const int64_t perTenMinutes = 600 * r0 - 9 * d;
  const int64_t q = FloorDiv(n, perTenMinutes);
  const int64_t r = FloorMod(n, perTenMinutes);
  int64_t labels = n + 9 * d * q;
  // The first minute of a ten-minute block drops nothing and is d frames longer than the other
  // nine, so subtracting d lines up the minute boundaries. At nominal 30 with d 2, frame 1800
  // gives 1798 / 1798 = 1 and label 1802, or 00:01:00;02. Below d the division would yield -1.
  if (r >= d)
    labels += d * FloorDiv(r - d, perMinute);
  return labels;
}

int64_t TimeCodeValue::FramesOfLabelCount(int64_t n) const
{
  const int64_t d = DroppedPerMinute();
  const int64_t r0 = NominalRate();
  if (d == 0 || r0 <= 0)
    return n;
  const int64_t labelsPerMinute = 60 * r0;
  const int64_t minute = FloorDiv(n, labelsPerMinute);
  const int64_t inMinute = FloorMod(n, labelsPerMinute);
  // A skipped label names the first existing frame of its minute.
  if (FloorMod(minute, 10) != 0 && inMinute < d)
    n = n - inMinute + d;
  // Takes back d labels for each minute passed except the tenth ones. Label 1800 was moved to 1802
  // above and returns frame 1800.
  return n - d * (minute - FloorDiv(minute, 10));
}

double TimeCodeValue::SetFromComponents(int id, int64_t h, int64_t m, int64_t s, int64_t f)
{
  rate = TimeCodeFrameRate(id);
  rateId = id;
  wrap = true;
  hours = h;
  minutes = m;
  seconds = s;
  frames = f;
  const int64_t d = DroppedPerMinute();
  if (d != 0 && FloorMod(minutes, 10) != 0 && seconds == 0 && frames < d)
    frames = d;
  const int64_t r0 = NominalRate();
  total = FramesOfLabelCount(r0 * (3600 * hours + 60 * minutes + seconds) + frames);
  // Normalises the input: 75 seconds come out as 1 minute 15, and hour 25 wraps to hour 1.
  SplitFrames();
  return ToSeconds();
}

void TimeCodeValue::SplitFrames()
{
  const int64_t r0 = NominalRate();
  if (r0 <= 0)
  {
    hours = minutes = seconds = frames = 0;
    return;
  }
  const int64_t labels = LabelCountOfFrames(WrappedTotal());
  frames = FloorMod(labels, r0);
  seconds = FloorMod(FloorDiv(labels, r0), 60);
  minutes = FloorMod(FloorDiv(labels, 60 * r0), 60);
  // Hours take no modulo, so without wrap they may pass 23 or go negative: total -1 at rate 30
  // gives hour -1, 59:59, frame 29.
  hours = FloorDiv(labels, 3600 * r0);
}

void TimeCodeValue::SetFromSeconds(double x)
{
  if (!(rate > 0.0))
  {
    total = 0;
    return;
  }
  // Seconds of a drop-frame rate measure labels at the nominal rate, as in ToSeconds. The 1e-6
  // stops a product that floating point leaves just under a whole frame from truncating to the
  // frame before.
  if (IsDropFrameId(rateId))
    total = FramesOfLabelCount(TruncToInt64(static_cast<double>(NominalRate()) * x + 1e-6));
  else
    total = TruncToInt64(rate * x + 1e-6);
}

double TimeCodeValue::ToSeconds() const
{
  const int64_t r0 = NominalRate();
  if (r0 <= 0)
    return 0.0;
  const int64_t n = WrappedTotal();
  if (IsDropFrameId(rateId))
    return static_cast<double>(LabelCountOfFrames(n)) / static_cast<double>(r0);
  return static_cast<double>(n) / rate;
}

std::string TimeCodeValue::ToString() const
{
  std::string text = PadNumber(hours, 2) + ":" + PadNumber(minutes, 2) + ":" + PadNumber(seconds, 2);
  if (IsDropFrameId(rateId))
    return text + ";" + PadNumber(frames, 2);
  if (rate > 100.0 && rate <= 1000.0)
    return text + "." + PadNumber(frames, 3);
  return text + ":" + PadNumber(frames, 2);
}
