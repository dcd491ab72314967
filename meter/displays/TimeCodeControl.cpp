/*
 * Shows one time parameter as a time code, as seconds or as samples, and writes typed digits back
 * to it. The parameter holds seconds; reading turns them into a count at the chosen rate, limits
 * it to the elapsed time, adds the time reference and deals the parts out to four digit groups,
 * and writing goes the other way. Group 1 is the rightmost field, group 4 the hours. A press opens
 * a text entry for the group hit, and the result comes back through the control to the group
 * marked pending. Hit tests use the boxes laid out by the last draw.
 */
#include "meter/displays/TimeCodeControl.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// The two indices are defined apart; the build stops if they ever differ.
static_assert(IControl::kElapsedTimeParamIdx == Param::ElapsedSeconds, "the sync takes the elapsed time");

namespace
{
constexpr double kHighlightMax = 0.1;
constexpr int kFractionDigits = 4;
constexpr double kFractionScale = 10000.0;
constexpr const char* kEntryFont = "OpenSans-SemiBold";
const ColorARGB kTextColor(255, 250, 250, 250);
const ColorARGB kEntryBackground(255, 128, 137, 143);

// An all-zero box belongs to a group the current mode does not show, so it is never hit. The right
// and bottom edges lie outside, so two touching boxes cannot both claim a point.
bool Contains(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
} // namespace

// ---- TimeCodeDigitGroup ----

void TimeCodeDigitGroup::InitAnimations()
{
  SetUpHoverAnimation(mHighlight, 0.0, kHighlightMax);
  // This runs at every draw, hence the registration that happens once.
  RegisterOnce(mHighlight, mOwner);
}

void TimeCodeDigitGroup::BeginTextEntry(int length, float size, const RectF& box, const std::string& text,
                                        int hAlign, const ColorARGB& textColor, const ColorARGB& background)
{
  if (mOwner == nullptr)
    return;
  mOwner->SetTextEntryLength(length);
  // Set before the entry is created, so that a result finds its group however soon it arrives.
  entryPending = true;
  TextStyle style(kEntryFont, size, textColor, hAlign, TextStyle::kMiddle);
  style.entryText = textColor;
  style.entryBackground = background;
  mOwner->SetTextStyle(style);
  if (IGraphics* gui = mOwner->GetGUI())
    gui->CreateTextEntry(mOwner, style, box, length, text.c_str());
  mOwner->SetDirty(false);
}

// The control passes the text to all four groups, and only the pending one takes it. A null text
// ends the wait and keeps the old value.
void TimeCodeDigitGroup::OnTextEntryDone(const char* text)
{
  if (!entryPending)
    return;
  entryPending = false;
  if (text == nullptr)
    return;
  const char* begin = text;
  const char* end = text + std::char_traits<char>::length(text);
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  while (begin != end && (*begin == ' ' || *begin == '\t'))
    ++begin;
  if (begin != end && *begin == '+')
    ++begin;
  int64_t parsed = 0;
  const std::from_chars_result result = std::from_chars(begin, end, parsed, 10);
  // Text without a number, or a number too large for 64 bits, leaves the value as it was; "12x"
  // still gives 12.
  if (result.ec == std::errc())
    value = parsed;
}

void TimeCodeDigitGroup::DrawHighlight(qg_context& ctx, const RectF& box) const
{
  if (box.IsAllZero())
    return;
  ctx.new_path();
  ctx.rounded_rectangle(box.left, box.top, box.W(), box.H(), 2, 2, 2, 2);
  SetColor(ctx, kTextColor, mHighlight.GetValue());
  ctx.fill();
}

// ---- TimeCodeControl ----

TimeCodeControl::TimeCodeControl(IPlugBase* plug, const RectF& rect, int paramIdx, int rateParam,
                                 const AnimationClock& clock)
    : IControl(rect, paramIdx), mGroup1(this, clock), mGroup2(this, clock), mGroup3(this, clock),
      mGroup4(this, clock),
      mRateParam(rateParam)
{
  mPlug = plug;
  Fade().SetClock(clock);
  SetDblAsSingleClick(true);
  SetTextEntryCharacters("0123456789", false);
}

// The order of the modes matters: other methods test for "up to kThreeDigitFrames" to tell the
// modes split into hours, minutes, seconds and frames from the seconds and samples modes.
TimeCodeControl::DisplayMode TimeCodeControl::ModeOf(int rateMenuValue)
{
  switch (rateMenuValue)
  {
  case TimeCodeValue::kDropFrame2997:
  case TimeCodeValue::kDropFrame5994: return kDropFrameTimeCode;
  case 15:
  case TimeCodeValue::kMilliseconds: return kThreeDigitFrames;
  case 17: return kSeconds;
  case 18: return kSamples;
  default: return kTimeCode;
  }
}

// The seconds and samples entries have no frame rate of their own and use the explicit one. A
// value outside the menu, such as the -1 that RateId passes when the parameter is missing, falls
// back to 25 frames.
int TimeCodeControl::RateIdOf(int rateMenuValue)
{
  constexpr int kOutsideMenu = 2; // 25 frames per second
  if (rateMenuValue >= 0 && rateMenuValue <= TimeCodeValue::kMilliseconds)
    return rateMenuValue;
  if (rateMenuValue == 17 || rateMenuValue == 18)
    return TimeCodeValue::kExplicitRate;
  return kOutsideMenu;
}

IParam* TimeCodeControl::ParamAt(int index) const
{
  return mPlug != nullptr ? mPlug->GetParam(index) : nullptr;
}

double TimeCodeControl::ParamValue(int index) const
{
  const IParam* param = ParamAt(index);
  return param != nullptr ? param->Value() : 0.0;
}

TimeCodeControl::DisplayMode TimeCodeControl::Mode() const
{
  const IParam* rate = ParamAt(mRateParam);
  return rate != nullptr ? ModeOf(rate->Int()) : kTimeCode;
}

int TimeCodeControl::RateId() const
{
  const IParam* rate = ParamAt(mRateParam);
  return RateIdOf(rate != nullptr ? rate->Int() : -1);
}

int64_t TimeCodeControl::SampleRate() const
{
  return static_cast<int64_t>(ParamValue(Param::MeasuredSampleRate));
}

// The result is counted at mCurrent's rate, so mCurrent.rateId must be set before the call.
int64_t TimeCodeControl::TimeReferenceFrames() const
{
  const double reference = ParamValue(Param::BwfTimeReference);
  // Written as a negated comparison so that a NaN reference also counts as none.
  if (ParamValue(Param::UseBwfTimeReference) < 0.5 || !(reference > 0.0))
    return 0;
  TimeCodeValue atSampleRate;
  atSampleRate.rate = static_cast<double>(SampleRate());
  atSampleRate.rateId = TimeCodeValue::kExplicitRate;
  // The reference is first put on the sample grid, and only then turned into frames: 3600 s at
  // 48000 Hz is 172800000 samples, and 90000 frames at 25 per second.
  atSampleRate.SetFromSeconds(reference);
  if (mCurrent.rateId == TimeCodeValue::kExplicitRate)
    return atSampleRate.total;
  TimeCodeValue atFrameRate;
  atFrameRate.rate = TimeCodeFrameRate(mCurrent.rateId);
  atFrameRate.rateId = mCurrent.rateId;
  atFrameRate.SetFromSeconds(atSampleRate.ToSeconds());
  return atFrameRate.total;
}

void TimeCodeControl::AddTimeReference()
{
  mCurrent.total += TimeReferenceFrames();
  // Only the total was changed, so the hours, minutes, seconds and frames are renewed from it.
  mCurrent.SplitFrames();
}

void TimeCodeControl::SubtractTimeReference()
{
  mCurrent.total -= TimeReferenceFrames();
  mCurrent.SplitFrames();
}

void TimeCodeControl::ClampToElapsed()
{
  // The copy takes over the current rate, so both totals count the same unit. At 25 frames and 10
  // s elapsed the limit is 250: a total of 300 becomes 250, and -5 becomes 0.
  TimeCodeValue elapsed = mCurrent;
  elapsed.SetFromSeconds(ParamValue(Param::ElapsedSeconds));
  mCurrent.total = std::max<int64_t>(0, std::min(mCurrent.total, elapsed.total));
  mCurrent.SplitFrames();
}

void TimeCodeControl::SplitSeconds(double c, int64_t& whole, int64_t& fraction)
{
  // One rounding of the whole value: 1.99996 s reads 2.0000, not 1 s and 10000 ten-thousandths.
  const int64_t t = std::llround(c * kFractionScale);
  const int64_t scale = static_cast<int64_t>(kFractionScale);
  // 12.3456 s makes t 123456, which gives 12 whole seconds and a fraction of 3456.
  whole = t / scale;
  fraction = t % scale;
}

// Refills mCurrent and all four groups from the parameter, dropping whatever the groups held.
// Drawing, a press and a finished entry each begin with it.
void TimeCodeControl::ReadValue()
{
  if (mPlug == nullptr)
    return;
  const DisplayMode mode = Mode();
  const double v = ParamValue(mParamIdx);
  if (mode <= kThreeDigitFrames)
  {
    mCurrent.rateId = RateId();
    mCurrent.rate = TimeCodeFrameRate(mCurrent.rateId);
  }
  else
  {
    // Seconds and samples are both counted in samples at the measured rate.
    mCurrent.rateId = TimeCodeValue::kExplicitRate;
    mCurrent.rate = static_cast<double>(SampleRate());
  }
  mCurrent.wrap = true;
  mCurrent.SetFromSeconds(v);
  mCurrent.SplitFrames();
  // The limit applies to the measurement's own time, so it comes before the reference is added;
  // the other way round, a large reference would be cut to the elapsed time.
  ClampToElapsed();
  AddTimeReference();
  mGroup4.value = mCurrent.hours;
  mGroup3.value = mCurrent.minutes;
  mGroup2.value = mCurrent.seconds;
  mGroup1.value = mCurrent.frames;
  // These modes replace the parts set above: seconds uses groups 2 and 1 for whole seconds and
  // ten-thousandths, samples uses group 1 alone for the full count.
  if (mode == kSeconds)
    SplitSeconds(mCurrent.ToSeconds(), mGroup2.value, mGroup1.value);
  else if (mode == kSamples)
    mGroup1.value = mCurrent.WrappedTotal();
}

// Builds the time from all the groups the mode uses, not just the edited one, so ReadValue must
// have filled them before.
void TimeCodeControl::WriteValue()
{
  if (mPlug == nullptr)
    return;
  const DisplayMode mode = Mode();
  if (mode <= kThreeDigitFrames)
    mCurrent.SetFromComponents(RateId(), mGroup4.value, mGroup3.value, mGroup2.value, mGroup1.value);
  else
  {
    const double sampleRate = static_cast<double>(SampleRate());
    // In seconds mode 12 and 3456 give 12.3456 s; in samples mode 96000 at 48000 Hz gives 2 s.
    const double c = mode == kSeconds ? static_cast<double>(mGroup1.value) / kFractionScale +
                                            static_cast<double>(mGroup2.value)
                                      : static_cast<double>(mGroup1.value) / sampleRate;
    mCurrent.rate = sampleRate;
    mCurrent.rateId = TimeCodeValue::kExplicitRate;
    mCurrent.wrap = true;
    mCurrent.SetFromSeconds(c);
    mCurrent.SplitFrames();
  }
  // The groups hold times with the reference included, so it is taken off before the limit of 0 to
  // the elapsed time is applied.
  SubtractTimeReference();
  ClampToElapsed();
  SetBoundParamValue(mCurrent.ToSeconds());
}

// Works from mCurrent, so it shows the time of the last read or write. The result has a fixed
// place for each part and separator; places the mode does not use stay empty.
std::array<std::string, TimeCodeControl::kSegmentCount> TimeCodeControl::Segments() const
{
  std::array<std::string, kSegmentCount> segments;
  const DisplayMode mode = Mode();
  if (mode == kSeconds)
  {
    int64_t whole = 0, fraction = 0;
    SplitSeconds(mCurrent.ToSeconds(), whole, fraction);
    segments[kSecondsText] = PadNumber(whole, -1);
    segments[kSeparator3] = ".";
    segments[kFramesText] = PadNumber(fraction, kFractionDigits);
    return segments;
  }
  if (mode == kSamples)
  {
    segments[kFramesText] = PadNumber(mCurrent.WrappedTotal(), -1);
    return segments;
  }
  segments[kHoursText] = PadNumber(mCurrent.hours, 2);
  segments[kSeparator1] = ":";
  segments[kMinutesText] = PadNumber(mCurrent.minutes, 2);
  segments[kSeparator2] = ":";
  segments[kSecondsText] = PadNumber(mCurrent.seconds, 2);
  // The last separator tells the formats apart: a semicolon for drop-frame, a point for
  // milliseconds, a colon for the rest.
  if (mode == kDropFrameTimeCode)
    segments[kSeparator3] = ";";
  else if (mode == kThreeDigitFrames && mCurrent.rateId == TimeCodeValue::kMilliseconds)
    segments[kSeparator3] = ".";
  else
    segments[kSeparator3] = ":";
  segments[kFramesText] = PadNumber(mCurrent.frames, mode == kThreeDigitFrames ? 3 : 2);
  return segments;
}

std::string TimeCodeControl::ShownText() const
{
  std::string text;
  for (const std::string& segment : Segments())
    text += segment;
  return text;
}

void TimeCodeControl::Layout(IGraphics& graphics, DisplayMode mode)
{
  const RectF& r = mDrawRectCopy;
  const float w4 = r.W() / 4.f;
  const float cy = r.top + r.H() / 2.f;
  const float bh = 0.4f * r.H();
  const TextStyle digits(DefaultLabelFont(graphics), static_cast<float>(mDigitSize), kTextColor);
  // Cleared first, so that a group shown in the previous mode cannot still be hit or highlighted
  // in this one.
  mGroupBoxes.fill(RectF());
  if (mode <= kThreeDigitFrames)
  {
    RectF measured = r;
    const float w = graphics.MeasureText(digits, "00", measured);
    for (int k = 1; k <= 4; ++k)
    {
      // Each group is centred in its quarter, counted from the right: in a field 200 wide starting
      // at 0, group 4 is centred at 25 and group 1 at 175. The half width grows for three-digit
      // frames.
      const float cx = r.left + (4 - k + 0.5f) * w4;
      const float half = (mode == kThreeDigitFrames && k == 1 ? 0.845f : 0.65f) * w;
      mGroupBoxes[static_cast<std::size_t>(k - 1)] = RectF(cx - half, cy - bh, cx + half, cy + bh);
    }
  }
  else if (mode == kSeconds)
  {
    RectF measured = r;
    const float w = graphics.MeasureText(digits, "0000", measured);
    const float cx = (r.left + r.right) / 2.f;
    // The two boxes leave a gap for the point around the centre. With w = 40 and the centre at
    // 100, group 2 ends at 96 and group 1 runs from 104 to 149.
    mGroupBoxes[1] = RectF(r.left, cy - bh, cx - w / 10.f, cy + bh);
    mGroupBoxes[0] = RectF(cx + w / 10.f, cy - bh, cx + w + 5.f + w / 10.f, cy + bh);
  }
  else
    mGroupBoxes[0] = RectF(r.left, cy - bh, r.right, cy + bh);
  // Separator k lies between group 5 - k and group 4 - k.
  for (int k = 1; k <= 3; ++k)
    mSeparatorBoxes[static_cast<std::size_t>(k - 1)] =
        RectF(mGroupBoxes[static_cast<std::size_t>(4 - k)].right, r.top,
              mGroupBoxes[static_cast<std::size_t>(3 - k)].left, r.bottom);
}

void TimeCodeControl::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const bool faded = ApplyFade(this, *ctx);
  // Read afresh at each draw, ahead of Segments, which formats what this leaves in mCurrent.
  ReadValue();
  for (TimeCodeDigitGroup* group : mGroups)
    group->InitAnimations();
  mDrawRectCopy = mDrawRect;
  const DisplayMode mode = Mode();
  Layout(graphics, mode);

  ctx->save();
  ctx->new_path();
  ctx->rounded_rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H(), 5, 5, 5, 5);
  SetColor(*ctx, kTextColor, 0.2);
  ctx->fill();

  const std::array<std::string, kSegmentCount> segments = Segments();
  // Listed from left to right as the segments are, while the group boxes are numbered from the
  // right.
  const RectF boxes[kSegmentCount] = {mGroupBoxes[3],     mSeparatorBoxes[0], mGroupBoxes[2], mSeparatorBoxes[1],
                                    mGroupBoxes[1],     mSeparatorBoxes[2], mGroupBoxes[0]};
  for (int i = 0; i < kSegmentCount; ++i)
  {
    int align = TextStyle::kCenter;
    // Whole seconds end at the point and the fraction starts there, so the digits stay next to it
    // whatever their number.
    if (mode == kSeconds && i == kSecondsText)
      align = TextStyle::kRight;
    else if (mode == kSeconds && i == kFramesText)
      align = TextStyle::kLeft;
    const TextStyle style(DefaultLabelFont(graphics), static_cast<float>(mDigitSize), kTextColor, align,
                          TextStyle::kMiddle);
    graphics.DrawText(style, segments[static_cast<std::size_t>(i)].c_str(), boxes[i]);
  }
  ctx->restore();

  ctx->save();
  // Painted over the digits, which stay readable because the highlight's opacity goes no higher
  // than 0.1.
  for (int k = 1; k <= 4; ++k)
    Group(k).DrawHighlight(*ctx, GroupBox(k));
  ctx->restore();

  if (faded)
    EndGreyedLook(*ctx);
}

void TimeCodeControl::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (mod.left)
  {
    const DisplayMode mode = Mode();
    for (int k = 1; k <= 4; ++k)
    {
      if (!Contains(GroupBox(k), x, y))
        continue;
      // Brings the groups up to date, so the entry opens with the present value and not that of
      // the last draw.
      ReadValue();
      // An entry that was closed without text leaves no group waiting for the next one.
      for (TimeCodeDigitGroup* group : mGroups)
        group->entryPending = false;
      TimeCodeDigitGroup& group = Group(k);
      // Two centred digits suit the time-code groups; the cases below change this for longer
      // fields.
      int length = 2;
      std::string text = PadNumber(group.value, 2);
      int align = TextStyle::kCenter;
      if (mode == kThreeDigitFrames && k == 1)
        length = 3;
      else if (mode == kSeconds && k == 2)
      {
        length = 8;
        text = PadNumber(group.value, -1);
        align = TextStyle::kRight;
      }
      else if (mode == kSeconds && k == 1)
      {
        length = kFractionDigits;
        text = PadNumber(group.value, kFractionDigits);
      }
      else if (mode == kSamples)
      {
        length = 15;
        text = PadNumber(group.value, -1);
      }
      group.BeginTextEntry(length, static_cast<float>(mDigitSize), GroupBox(k), text, align, kTextColor,
                           kEntryBackground);
      break;
    }
  }
  SetDirty(false);
}

void TimeCodeControl::OnMouseOver(float x, float y, const MouseModifiers&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetCursorKind(kCursorIBeam);
  // Every group is told, not only the one under the pointer, so the group just left fades out as
  // the next one lights up.
  for (int k = 1; k <= 4; ++k)
    HeadToward(Group(k).Highlight(), Contains(GroupBox(k), x, y));
}

void TimeCodeControl::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetCursorKind(kCursorArrowKind);
  for (TimeCodeDigitGroup* group : mGroups)
    HeadToward(group->Highlight(), false);
}

void TimeCodeControl::OnTextEntryDone(const char* text)
{
  // The groups that were not edited must hold the current time before the typed one replaces its
  // part. Typing 10 for the minutes of 01:02:03:04 then writes 01:10:03:04, if the elapsed time
  // allows it.
  ReadValue();
  for (TimeCodeDigitGroup* group : mGroups)
    group->OnTextEntryDone(text);
  WriteValue();
  SetDirty(false);
}
