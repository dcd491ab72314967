/*
 * Turns one engine reading into a formatted, coloured number with its unit and handles the clicks
 * on it. SettingsOf describes the kind, Compose combines that with the current parameters and a
 * value into a picture, and both IsDirty and Draw go through Compose, so a new reading asks for a
 * redraw only when the visible result differs from mDrawn. On resettable kinds a left press clears
 * the engine's held maximum and starts the ripple, which keeps the control dirty until it has been
 * erased.
 */
#include "meter/displays/ReadoutText.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "common/Formatting.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kFlashSeconds = 1.5;
// The settings page a right press opens (PEAK METER).
constexpr double kSettingsPageOnRightClick = 2.0;
constexpr int kHandCursor = 11;
constexpr int kArrowCursor = 0;
const ColorARGB kBaseColor(255, 250, 250, 250);
const ColorARGB kBelowColor(255, 255, 127, 0);
const ColorARGB kAboveColor(255, 241, 60, 69);

double ParamValue(const IPlugBase& plug, int index)
{
  const IParam* param = plug.GetParam(index);
  return param != nullptr ? param->Value() : 0.0;
}

bool ParamOn(const IPlugBase& plug, int index)
{
  return ParamValue(plug, index) >= 0.5;
}

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}
} // namespace

ReadoutText::ReadoutText(IPlugBase* plug, const RectF& rect, LoudnessMeter& engine, int kind,
                         const AnimationClock& clock)
    : IControl(rect, -1), mEngine(engine), mKind(kind), mFlash(clock)
{
  mPlug = plug;
  mFlash.SetRange(0.0, 1.0, 0);
  mFlash.SetEasing(kEaseQuintOut);
  mFlash.SetForwardDuration(kFlashSeconds);
  mFlash.SetBackwardDuration(kFlashSeconds);
  // A double click is a second press: a second reset and a restarted ripple.
  SetDblAsSingleClick(true);
}

ReadoutKindSettings ReadoutText::SettingsOf(int kind)
{
  using namespace Param;
  switch (kind)
  {
  case kReadoutMomentaryLufs:
    // An alert index of -1 means no limit; Compose then puts -999999 or 999999 in its place, which
    // leaves the base colour.
    return {true, false, false, 1, -1, -1, -70, true};
  case kReadoutShortTermLufs:
    return {true, false, false, 1, ShortTermAlertLow, ShortTermAlertHigh, -70, true};
  case kReadoutMaxMomentaryLufs:
    return {true, false, true, -2, MomentaryMaxAlertLow, MomentaryMaxAlertHigh, -70, true};
  case kReadoutMaxShortTermLufs:
    return {true, false, true, -2, ShortTermMaxAlertLow, ShortTermMaxAlertHigh, -70, true};
  case kReadoutMaxTruePeakDbtp:
    return {false, false, true, -2, TruePeakMaxAlertLow, TruePeakMax, -70, true};
  case kReadoutLoudnessRangeLu:
    return {true, true, false, 3, RangeAlertLow, RangeAlertHigh, 0, true};
  case kReadoutDialogueLoudnessRangeLu:
    return {true, true, false, 3, RangeDialAlertLow, RangeDialAlertHigh, 0, true};
  case kReadoutIntegratedLufs:
    return {true, false, false, 2, IntegratedAlertLow, IntegratedAlertHigh, -70, true};
  case kReadoutDialogueIntegratedLufs:
    return {true, false, false, 2, IntegratedDialAlertLow, IntegratedDialAlertHigh, -70, true};
  case kReadoutDynamicsLu:
    return {true, true, false, 4, DynamicsAlertLow, DynamicsAlertHigh, 0, true};
  case kReadoutPlrLu:
    return {true, true, false, 5, AverageDynamicsAlertLow, AverageDynamicsAlertHigh, 0, true};
  default:
    return {};
  }
}

ReadoutPicture ReadoutText::Compose(const IPlugBase& plug, int kind, double value)
{
  const ReadoutKindSettings k = SettingsOf(kind);
  if (!k.known)
    value = kNoValueDb;
  // Value and limits are rounded alike before they are compared, so the colour agrees with the
  // printed digits: -22.96 against an upper limit of -23.0 becomes -23.0 and does not exceed it.
  const double r = RoundToOneDecimal(value);
  const double lower = RoundToOneDecimal(k.lowerParam >= 0 ? ParamValue(plug, k.lowerParam) : -999999.0);
  const double upper = RoundToOneDecimal(k.upperParam >= 0 ? ParamValue(plug, k.upperParam) : 999999.0);
  const bool relative = ParamOn(plug, Param::RelativeScale);

  ReadoutPicture picture;
  picture.color = kBaseColor;
  // The threshold itself still counts as empty: a loudness of -69.96 rounds to -70.0 and shows the
  // dash, as does a range of 0.0.
  if (r <= k.emptyThreshold)
  {
    picture.number.assign(1, '-');
    return picture;
  }
  picture.empty = false;
  // Only absolute loudness moves with the target: -20.5 with a target of -23.0 reads 2.5. Range
  // values are differences already, and the true peak keeps its own scale.
  const bool shifted = relative && k.loudnessUnit && !k.rangeValue;
  picture.number =
      FormatTenths(shifted ? r - RoundToOneDecimal(ParamValue(plug, Param::LoudnessTarget)) : r);
  if (!k.loudnessUnit)
    picture.unit = "  dB";
  else if (relative || k.rangeValue)
    picture.unit = "  LU";
  else
    picture.unit = ParamOn(plug, Param::UseLkfsUnit) ? "  LKFS" : "  LUFS";

  // The colour compares the absolute value, also in relative mode.
  if (r > -70.0)
  {
    if ((!k.rangeValue || r > 0.0) && r < lower)
      picture.color = kBelowColor;
    // Tested last, so the upper limit wins when the limits cross: with lower at -20 and upper at
    // -24, a value of -22 meets both tests and takes kAboveColor.
    if (r > upper)
      picture.color = kAboveColor;
  }
  // The focused readout brightens above its upper limit: 241, 60, 69 becomes 255, 80, 89, the
  // first channel being held at 255.
  if (static_cast<int>(ParamValue(plug, Param::ReadoutFocus)) == k.focusId && r > upper)
  {
    picture.color.r = std::min(picture.color.r + 20, 255);
    picture.color.g = std::min(picture.color.g + 20, 255);
    picture.color.b = std::min(picture.color.b + 20, 255);
  }
  return picture;
}

double ReadoutText::ReadValue() const
{
  return SettingsOf(mKind).known ? mEngine.GetReadout(mKind) : kNoValueDb;
}

void ReadoutText::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (mod.right)
  {
    if (mPlug == nullptr)
      return;
    IParam* page = mPlug->GetParam(Param::SettingsPage);
    // The page is stored, reported to the host and handled before the window parameter is set, so
    // the selection is already in place when the window is asked to open.
    const double stored = page->Set(page->Constrain(kSettingsPageOnRightClick));
    mPlug->HostSetParamValue(Param::SettingsPage, page->ToNormalized(stored));
    mPlug->HandleParamChange(Param::SettingsPage, 2);
    mPlug->SetParamFromEditor(Param::SettingsWindowOpen, 1.0);
    return;
  }
  if (!IsResettable())
    return;
  // DrawRipple takes the ripple's origin from here, so it is stored before the flash starts.
  mClickX = x;
  mClickY = y;
  if (!mFlash.IsRegistered())
    mFlash.Register(this, nullptr, false);
  mFlash.StartForward();
  mEngine.ResetHeldMaximum(mKind);
  SetDirty(false);
}

void ReadoutText::OnMouseOver(float, float, const MouseModifiers&)
{
  if (IsResettable() && mGraphics != nullptr)
    mGraphics->SetCursorKind(kHandCursor);
}

void ReadoutText::OnMouseOut()
{
  if (IsResettable() && mGraphics != nullptr)
    mGraphics->SetCursorKind(kArrowCursor);
}

bool ReadoutText::IsDirty()
{
  if (mDirty)
    return true;
  const bool flashing = IsResettable() && mFlash.IsRunning() && !mFlash.IsFinished();
  // mFlashShown asks for one more draw after the flash has ended, which removes the last ripple;
  // DrawRipple clears the flag, so the redraws then stop.
  if (flashing || mFlashShown)
    return true;
  // Comparing pictures lets changes below the shown tenth pass without a redraw.
  return mPlug != nullptr && !(Compose(*mPlug, mKind, ReadValue()) == mDrawn);
}

void ReadoutText::DrawPill(qg_context& ctx) const
{
  const RectF& r = mDrawRect;
  const double h = r.H();
  ctx.new_path();
  ctx.rounded_rectangle(r.left + 20, r.top, r.W() - 40, h, h / 2, h / 2, h / 2, h / 2);
  ctx.set_source_rgba(54 / 255.0, 60 / 255.0, 69 / 255.0, 1.0);
  ctx.fill_preserve();
  ctx.new_path();
}

void ReadoutText::DrawRipple(qg_context& ctx)
{
  mFlashShown = false;
  if (!mFlash.IsRunning() || mFlash.IsFinished())
    return;
  const double v = mFlash.GetValue();
  // The ripple fades as it grows: alpha is 114 at v = 0 and 51 at 0.5, and reaches 0 by v = 0.9,
  // before the flash range ends at 1.
  const int alpha = static_cast<int>(std::max(0.9 - v, 0.0) * 0.5 * 255);
  SetSource(ctx, ColorARGB(alpha, 255, 255, 255));
  const RectF& r = mDrawRect;
  if (r.W() * v > 0 && alpha > 0)
  {
    const double h = r.H();
    ctx.new_path();
    ctx.rounded_rectangle_clamped(v, mClickX, mClickY, r.left + 20, r.top, r.W() - 40, h, h / 2);
    ctx.fill_preserve();
    ctx.new_path();
    mFlashShown = true;
  }
}

void ReadoutText::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || mPlug == nullptr)
    return;
  const ReadoutPicture picture = Compose(*mPlug, mKind, ReadValue());
  mDrawn = picture;
  ctx->save();
  // The pill and the ripple go first, as the text must lie on top of them.
  if (IsResettable())
  {
    DrawPill(*ctx);
    DrawRipple(*ctx);
  }
  ctx->restore();

  const double f = TextSizeFactor(static_cast<int>(mPlug->GetParam(Param::TextScaling)->Value()));
  if (picture.empty)
  {
    TextStyle dash("OpenSans-Bold", static_cast<float>(kNumberSize * f), kBaseColor, TextStyle::kCenter,
                   TextStyle::kMiddle);
    graphics.DrawText(dash, picture.number.c_str(), mDrawRect);
    return;
  }
  TextStyle number("OpenSans-Bold", static_cast<float>(kNumberSize * f), picture.color, TextStyle::kRight,
                   TextStyle::kBottom);
  TextStyle unit("OpenSans-SemiBold", static_cast<float>(kUnitSize * f), picture.color, TextStyle::kLeft,
                 TextStyle::kBottom);
  RectF measured = mDrawRect;
  const double w1 = graphics.MeasureText(number, picture.number.c_str(), measured);
  measured = mDrawRect;
  // The widest unit keeps the numbers of every unit in one column.
  const double w2 = graphics.MeasureText(unit, "--LUFS", measured);
  const float bottom = static_cast<float>(mDrawRect.bottom - 7 * f);
  const float unitRight = mDrawRect.right - 35;
  // The number's right edge and the unit's left edge meet: with right at 200 and w2 at 40, the
  // unit box runs from 125 to 165 and the number box ends at 125.
  const RectF unitBox(static_cast<float>(unitRight - w2), mDrawRect.top, unitRight, bottom);
  const RectF numberBox(static_cast<float>(unitBox.left - w1), mDrawRect.top, unitBox.left, bottom);
  graphics.DrawText(number, picture.number.c_str(), numberBox);
  graphics.DrawText(unit, picture.unit, unitBox);
}
