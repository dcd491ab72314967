#pragma once
// SMPTE time code: a frame count and its split into hours, minutes, seconds and frames at one of
// the time-code rates, with drop-frame label counting at 29.97 and 59.94 frames per second and an
// optional wrap at 24 hours; conversions from and to seconds and the text form that the time-code
// fields and the exports show. Plain value arithmetic, any thread.

#include <cstdint>
#include <string>

// Frames per second of a rate id (the items of the time-code rate menu); 0 for any other id.
double TimeCodeFrameRate(int rateId);

// Decimal text of the number, padded with "0" on the left to at least minWidth digits (-1 or
// less: no padding); the sign of a negative number comes before the padding.
std::string PadNumber(int64_t value, int minWidth);

struct TimeCodeValue
{
  static constexpr int kDropFrame2997 = 4;
  static constexpr int kDropFrame5994 = 10;
  static constexpr int kMilliseconds = 16;
  // Seconds and samples: the rate is the sample rate, given explicitly.
  static constexpr int kExplicitRate = 17;

  int64_t total = 0; // frames (or samples) since 00:00:00:00
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t frames = 0;
  double rate = 1000.0;
  int rateId = kMilliseconds;
  bool wrap = true; // counts wrap at 24 hours

  // Rate from the id, wrap on, the components (a drop-frame label that does not exist moves up to
  // the first label of its minute) and the total they name. Returns ToSeconds.
  double SetFromComponents(int id, int64_t h, int64_t m, int64_t s, int64_t f);
  // The four components from the total (wrapped into one day when wrap is on); all 0 while the
  // rate is not above 0.
  void SplitFrames();
  // The total from seconds at the current rate and id; the components are left alone.
  void SetFromSeconds(double x);
  // Seconds of the (wrapped) total; 0 while the rate is not above 0.
  double ToSeconds() const;
  // hh:mm:ss:ff, ";" before the frames of a drop-frame rate, "." before a three-digit frame part
  // at rates above 100 and up to 1000 per second.
  std::string ToString() const;

  // The nominal rate (round(rate)) and the label numbers dropped per minute.
  int64_t NominalRate() const;
  int64_t DroppedPerMinute() const;
  // Frames in one day (the wrap period).
  int64_t FramesPerDay() const;
  // The total, reduced into one day when wrap is on (and the rate gives a day).
  int64_t WrappedTotal() const;
  // Frame count <-> label count (R x (3600 h + 60 m + s) + f).
  int64_t LabelCountOfFrames(int64_t n) const;
  int64_t FramesOfLabelCount(int64_t n) const;
};
