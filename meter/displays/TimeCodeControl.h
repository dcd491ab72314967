#pragma once
// An editable time field of the export settings ("TIME CODE START", "TIME CODE END"): shows the
// seconds held by its bound parameter as a time code at the rate chosen by the rate parameter, or
// as seconds with four decimals, or as samples; a click on one digit group opens a text entry for
// that group. The field keeps no time of its own: every draw and every edit starts from the bound
// parameter, limited to 0 .. the elapsed measurement time and shifted by the file's BWF time
// reference when that option is on. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"
#include "meter/displays/TimeCodeValue.h"

#include <array>
#include <cstdint>
#include <string>

class IParam;
class TimeCodeControl;

// One digit group of the field (frames, seconds, minutes or hours) with its hover highlight.
class TimeCodeDigitGroup
{
public:
  TimeCodeDigitGroup(TimeCodeControl* owner, const AnimationClock& clock) : mHighlight(clock), mOwner(owner) {}

  // Sets the highlight up and registers it with the owner once.
  void InitAnimations();
  // Opens the owner's text entry over box for this group.
  void BeginTextEntry(int length, float size, const RectF& box, const std::string& text, int hAlign,
                      const ColorARGB& textColor, const ColorARGB& background);
  // Takes the typed text when this group's entry is pending: its leading base-10 integer becomes
  // the value; text without one, or beyond the 64-bit range, leaves the value as it is.
  void OnTextEntryDone(const char* text);
  void DrawHighlight(qg_context& ctx, const RectF& box) const;

  int64_t value = 0;
  bool entryPending = false;
  ControlAnimation& Highlight() { return mHighlight; }

private:
  ControlAnimation mHighlight;
  TimeCodeControl* mOwner;
};

class TimeCodeControl : public IControl, public GrayOutControl
{
public:
  static constexpr int kDefaultRateParam = 142;
  static constexpr float kDigitSize = 15.f;
  static constexpr int kCursorIBeam = 1;

  enum DisplayMode : int
  {
    kTimeCode = 0,
    kDropFrameTimeCode = 1,
    kThreeDigitFrames = 2,
    kSeconds = 3,
    kSamples = 4,
  };

  TimeCodeControl(IPlugBase* plug, const RectF& rect, int paramIdx, int rateParam = kDefaultRateParam,
                  const AnimationClock& clock = AnimationClock::Steady());

  // Of a rate-menu value; values outside the menu count as 25 frames per second.
  static DisplayMode ModeOf(int rateMenuValue);
  static int RateIdOf(int rateMenuValue);
  DisplayMode Mode() const;
  int RateId() const;

  // The current value and the four groups from the bound parameter.
  void ReadValue();
  // The bound parameter from the four groups.
  void WriteValue();
  void AddTimeReference();
  void SubtractTimeReference();
  void ClampToElapsed();

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;
  void OnTextEntryDone(const char* text) override;

  // The texts the field shows, from the hours on the left to the frames on the right; groups and
  // separators that the mode does not use are empty. Read from the current value.
  enum Segment : int
  {
    kHoursText,
    kSeparator1,
    kMinutesText,
    kSeparator2,
    kSecondsText,
    kSeparator3,
    kFramesText,
    kSegmentCount
  };
  std::array<std::string, kSegmentCount> Segments() const;
  // All segments joined, as the field reads.
  std::string ShownText() const;

  // Group 1 is the frames (the fraction in seconds mode, the samples in samples mode), 2 the
  // seconds, 3 the minutes, 4 the hours.
  TimeCodeDigitGroup& Group(int k) { return *mGroups[static_cast<std::size_t>(k - 1)]; }
  // Laid out by the last draw; empty for groups the mode does not use.
  const RectF& GroupBox(int k) const { return mGroupBoxes[static_cast<std::size_t>(k - 1)]; }
  const TimeCodeValue& CurrentValue() const { return mCurrent; }

private:
  IParam* ParamAt(int index) const;
  double ParamValue(int index) const;
  int64_t SampleRate() const;
  // The time reference as a frame count at the current value's rate; 0 when it does not apply.
  int64_t TimeReferenceFrames() const;
  // trunc(c) and the four-digit fraction of c, rounded once.
  static void SplitSeconds(double c, int64_t& whole, int64_t& fraction);
  void Layout(IGraphics& graphics, DisplayMode mode);

  TimeCodeValue mCurrent;
  TimeCodeDigitGroup mGroup1, mGroup2, mGroup3, mGroup4;
  std::array<TimeCodeDigitGroup*, 4> mGroups{&mGroup1, &mGroup2, &mGroup3, &mGroup4};
  RectF mDrawRectCopy;
  std::array<RectF, 4> mGroupBoxes{};
  std::array<RectF, 3> mSeparatorBoxes{}; // separator 1 (hours:minutes) .. 3 (seconds:frames)
  int mDigitSize = static_cast<int>(kDigitSize);
  int mRateParam;
};
