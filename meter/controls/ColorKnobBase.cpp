#include "meter/controls/ColorKnobBase.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kStopAlpha = 0.7;
const ColorARGB kBarBackground{255, 26, 28, 32};
const ColorARGB kOutline{255, 29, 31, 35};
constexpr double kOutlineAlpha = 0.2;

void SetupAnimation(ControlAnimation& animation, const AnimationClock& clock, double from, double to,
                    double forwardSeconds, double backwardSeconds)
{
  animation.SetClock(clock);
  SetUpAnimation(animation, from, to, kEaseQuintOut, forwardSeconds, backwardSeconds);
}

int AddClamped(int channel, int delta) { return std::clamp(channel + delta, 0, 255); }

ColorARGB Brightened(const ColorARGB& color, int delta)
{
  return ColorARGB(color.a, AddClamped(color.r, delta), AddClamped(color.g, delta), AddClamped(color.b, delta));
}

void AddRoundedBar(qg_context& ctx, const RectF& bar, double radius)
{
  ctx.rounded_rectangle(bar.left, bar.top, bar.W(), bar.H(), radius, radius, radius, radius);
}
} // namespace

ColorARGB ZoneFillColor(const ColorARGB& color, IPlugBase* plug)
{
  const IParam* contrast = plug != nullptr ? plug->GetParam(Param::GraphFillContrast) : nullptr;
  const IParam* saturation = plug != nullptr ? plug->GetParam(Param::GraphFillSaturation) : nullptr;
  const int delta = contrast != nullptr ? static_cast<int>(static_cast<float>(contrast->Value()) / 100.f * 255.f) : 0;
  const float share = saturation != nullptr ? static_cast<float>(saturation->Value()) / 100.f : 1.f;
  return Brightened(color, delta).WithSaturation(share);
}

// ---- ColorKnobBase ----

ColorKnobBase::ColorKnobBase(IPlugBase* plug, const RectF& rect, const Setup& setup, const AnimationClock& clock)
    : IControl(rect, -1), mSetup(setup)
{
  mPlug = plug;
  for (ControlAnimation& handle : mHandleAnimations)
    SetupAnimation(handle, clock, kHandleBaseWidth, kHandleHoverWidth, kHoverForwardSeconds, kHoverBackwardSeconds);
  SetupAnimation(mThemeAnimation, clock, 0.0, 1.0, kHoverBackwardSeconds, kHoverBackwardSeconds);
  SetupAnimation(mGreyAnimation, clock, 0.0, 1.0, kHoverForwardSeconds, kHoverBackwardSeconds);
}

void ColorKnobBase::OnAttached()
{
  // The editor keeps the animations it is given, so they join it only with the control.
  for (ControlAnimation& handle : mHandleAnimations)
    RegisterOnce(handle, this);
  RegisterOnce(mThemeAnimation, this);
  RegisterOnce(mGreyAnimation, this);
}

bool ColorKnobBase::ParamOn(int paramIdx) const { return ParamValue(paramIdx) >= 0.5; }

double ColorKnobBase::ParamValue(int paramIdx) const
{
  const IParam* param = mPlug != nullptr && paramIdx >= 0 ? mPlug->GetParam(paramIdx) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}

void ColorKnobBase::RefreshPositions()
{
  const double range = ParamValue(mSetup.rangeParam);
  const double offset = mSetup.offsetParam >= 0 ? ParamValue(mSetup.offsetParam) : 0.0;
  mRange = mSetup.topAnchored ? std::trunc(range) : range;
  mOffset = mSetup.topAnchored ? std::trunc(offset) : offset;
  for (int i = 0; i < kZoneCount; ++i)
  {
    const double v = ParamValue(mSetup.thresholdParams[i]);
    double position = 0.0;
    if (mRange > 0.0)
      position = mSetup.topAnchored ? (std::trunc(v) - (mOffset - mRange)) / mRange : (v + mOffset) / mRange;
    mPositions[i] = position;
  }
  mDirty = true;
}

double ColorKnobBase::ValueAt(double position) const
{
  return mSetup.topAnchored ? mOffset - mRange + position * mRange : position * mRange;
}

void ColorKnobBase::SetThresholdParam(int paramIdx, double value, double lowerPosition, double upperPosition,
                                      bool save)
{
  IParam* param = mPlug != nullptr && paramIdx >= 0 ? mPlug->GetParam(paramIdx) : nullptr;
  if (param == nullptr)
    return;
  if (mSetup.topAnchored)
    value = std::floor(value);
  const double lower = ValueAt(lowerPosition);
  const double upper = ValueAt(upperPosition);
  param->Set(param->Constrain(std::min(upper, std::max(lower, value))));
  if (save)
    SaveKnobParameter(mPlug, paramIdx);
}

void ColorKnobBase::ResetThresholdsToDefaults()
{
  if (mPlug == nullptr)
    return;
  for (int paramIdx : mSetup.thresholdParams)
  {
    IParam* param = mPlug->GetParam(paramIdx);
    if (param == nullptr || param->Value() == param->GetDefault())
      continue;
    param->Set(param->Constrain(param->GetDefault()));
    mPlug->SetParamFromEditor(paramIdx, param->GetNormalized());
    SaveKnobParameter(mPlug, paramIdx);
  }
  RefreshPositions();
  SetDirty(false);
}

void ColorKnobBase::NeighbourLimits(int zone, double& lowerPosition, double& upperPosition) const
{
  lowerPosition = kNoLowerNeighbour;
  upperPosition = kNoUpperNeighbour;
  for (int below = zone - 1; below >= 0; --below)
    if (ParamOn(mSetup.enableParams[below]))
    {
      lowerPosition = mPositions[below];
      break;
    }
  for (int above = zone + 1; above < kZoneCount; ++above)
    if (ParamOn(mSetup.enableParams[above]))
    {
      upperPosition = mPositions[above];
      break;
    }
}

void ColorKnobBase::SyncZonesFromParams()
{
  RefreshPositions();
  for (int i = 0; i < kZoneCount; ++i)
  {
    if (!ParamOn(mSetup.enableParams[i]))
      continue;
    double lower = 0.0;
    double upper = 0.0;
    NeighbourLimits(i, lower, upper);
    SetThresholdParam(mSetup.thresholdParams[i], ParamValue(mSetup.thresholdParams[i]), lower, upper, false);
    // The next zone is limited by this one as now stored, so the thresholds end up in order.
    RefreshPositions();
  }
  UpdateZoneView();
}

void ColorKnobBase::ClampThresholdToNeighbours(int paramIdx)
{
  RefreshPositions();
  for (int i = 0; i < kZoneCount; ++i)
    if (mSetup.thresholdParams[i] == paramIdx)
    {
      double lower = 0.0;
      double upper = 0.0;
      NeighbourLimits(i, lower, upper);
      SetThresholdParam(paramIdx, ParamValue(paramIdx), lower, upper, false);
      break;
    }
  RefreshPositions();
  UpdateZoneView();
}

void ColorKnobBase::UpdateZoneView()
{
  const IParam* first = mPlug != nullptr ? mPlug->GetParam(mSetup.thresholdParams[0]) : nullptr;
  const double minValue = first != nullptr ? first->GetMin() : 0.0;
  const double maxValue = first != nullptr ? first->GetMax() : 0.0;
  std::array<double, kZoneCount> values{};
  for (int i = 0; i < kZoneCount; ++i)
  {
    mZones[i].enabled = ParamOn(mSetup.enableParams[i]);
    values[i] = first != nullptr ? ParamValue(mSetup.thresholdParams[i]) : minValue;
  }
  for (int i = 0; i < kZoneCount; ++i)
  {
    Zone& zone = mZones[i];
    zone.lowerLimit = minValue;
    zone.upperLimit = maxValue;
    for (int below = i - 1; below >= 0; --below)
      if (mZones[below].enabled)
      {
        zone.lowerLimit = values[below];
        break;
      }
    for (int above = i + 1; above < kZoneCount; ++above)
      if (mZones[above].enabled)
      {
        zone.upperLimit = values[above];
        break;
      }
    // A switched-off zone may lie out of order; it is shown at the border it crossed.
    zone.threshold = zone.lowerLimit <= zone.upperLimit ? std::clamp(values[i], zone.lowerLimit, zone.upperLimit)
                                                        : zone.lowerLimit;
  }
}

double ColorKnobBase::ShareAt(float y) const
{
  const double flipped = static_cast<double>(mTargetRect.bottom) + mTargetRect.top - y;
  const double height = static_cast<double>(mDrawRect.bottom) - mDrawRect.top;
  return height > 0.0 ? (flipped - mDrawRect.top) / height : 0.0;
}

void ColorKnobBase::SetCursor(int kind)
{
  if (IGraphics* gui = GetGUI())
    gui->SetCursorKind(kind);
}

int ColorKnobBase::HitTestZone(double share)
{
  int zone = -1;
  if (share < kBarScale * mPositions[0] + kBarInset + kHitMargin)
    zone = 0;
  else
    for (int i = 1; i < kZoneCount; ++i)
      if (mZoneShown[i] && share < BarShare(mPositions[i]))
      {
        zone = i;
        break;
      }
  SetCursor(zone >= 0 ? QKnobDesignQG::kCursorResizeNorthSouth : QKnobDesignQG::kCursorArrow);
  for (int i = 0; i < kZoneCount; ++i)
    HeadToward(mHandleAnimations[i], i == zone);
  mSelectedZone = zone;
  return zone;
}

void ColorKnobBase::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  RefreshPositions();
  HitTestZone(ShareAt(y));
}

void ColorKnobBase::OnMouseUp(float x, float y, const MouseModifiers& mod)
{
  RefreshPositions();
  HitTestZone(ShareAt(y));
  mFineMode = false;
}

void ColorKnobBase::OnMouseOut()
{
  for (ControlAnimation& handle : mHandleAnimations)
    HeadToward(handle, false);
  SetCursor(QKnobDesignQG::kCursorArrow);
}

void ColorKnobBase::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (mod.right)
  {
    OnMouseDblClick(x, y, mod);
    return;
  }
  RefreshPositions();
  mDragStartShare = ShareAt(y);
  HitTestZone(mDragStartShare);
  mDragStartPositions = mPositions;
}

void ColorKnobBase::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  if (mod.right)
    return;
  const double share = ShareAt(y);
  if (static_cast<bool>(mod.control) != mFineMode)
  {
    // The drag restarts from here, so the handle never jumps when the modifier changes.
    RefreshPositions();
    mFineMode = !mFineMode;
    mDragStartPositions = mPositions;
    mDragStartShare = share;
  }
  const double d = (share - mDragStartShare) * (mFineMode ? 0.25 : 1.0);
  const int s = mSelectedZone;
  if (s >= 0 && s < kZoneCount)
  {
    double lower = 0.0;
    double upper = 0.0;
    NeighbourLimits(s, lower, upper);
    SetThresholdParam(mSetup.thresholdParams[s], ValueAt(mDragStartPositions[s] + d), lower, upper, true);
  }
  RefreshPositions();
  UpdateZoneView();
}

void ColorKnobBase::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  const int s = mSelectedZone;
  if (s < 0 || s >= kZoneCount || mPlug == nullptr)
    return;
  const IParam* param = mPlug->GetParam(mSetup.thresholdParams[s]);
  if (param == nullptr)
    return;
  RefreshPositions();
  double lower = 0.0;
  double upper = 0.0;
  NeighbourLimits(s, lower, upper);
  SetThresholdParam(mSetup.thresholdParams[s], param->GetDefault(), lower, upper, true);
  RefreshPositions();
  UpdateZoneView();
}

double ColorKnobBase::HandleHalfWidth(const RectF& bar, double y) const
{
  const double top = bar.top - 6.0;
  const double height = (bar.bottom + 6.0) - top;
  const double radius = bar.W() / 2.0;
  const double u = (y - top) / height;
  const double c = radius / height;
  const double half = bar.W() / 2.0;
  if (u < c)
    return half * std::sin(u / c * std::numbers::pi / 2.0);
  if (1.0 - u < c)
    return half * std::sin((1.0 - u) / c * std::numbers::pi / 2.0);
  return half;
}

void ColorKnobBase::DrawZoneHandle(qg_context& ctx, const RectF& bar, double y, double thickness) const
{
  const double cx = (bar.left + bar.right) / 2.0;
  const double y0 = y - thickness / 2.0;
  const double y1 = y + thickness / 2.0;
  ctx.save();
  ctx.new_path();
  ctx.move_to(cx - HandleHalfWidth(bar, y0), y0);
  ctx.line_to(cx + HandleHalfWidth(bar, y0), y0);
  ctx.line_to(cx + HandleHalfWidth(bar, y1), y1);
  ctx.line_to(cx - HandleHalfWidth(bar, y1), y1);
  ctx.close_path();
  ctx.fill_preserve();
  ctx.set_line_width(1.0);
  SetColor(ctx, kOutline, kOutlineAlpha);
  ctx.stroke_preserve();
  ctx.new_path();
  ctx.restore();
}

void ColorKnobBase::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  std::array<ColorARGB, kColorCount> colors;
  for (int i = 0; i < kColorCount; ++i)
    colors[i] = ZoneFillColor(mSetup.colors[i], mPlug);
  HeadToward(mThemeAnimation, ParamOn(Param::PluginDarkTheme));

  const float inset = kHandleBaseWidth / 2.f;
  const RectF bar(mDrawRect.left + inset, mDrawRect.top + inset, mDrawRect.right - inset, mDrawRect.bottom - inset);
  // Half the bar's own width, so the rounded ends stay inside it.
  const double radius = bar.W() / 2.0;
  for (int i = 1; i < kZoneCount; ++i)
    mZoneShown[i] = ParamOn(mSetup.enableParams[i]);
  RefreshPositions();

  ctx->save();
  ctx->new_path();
  AddRoundedBar(*ctx, bar, radius);
  SetColor(*ctx, kBarBackground, 1.0);
  ctx->fill();

  // Upside down from here: the top of the path space is the bottom of the bar.
  ctx->save();
  const double cx = (bar.left + bar.right) / 2.0;
  const double cy = (bar.top + bar.bottom) / 2.0;
  ctx->translate(cx, cy);
  ctx->rotate(std::numbers::pi);
  ctx->translate(-cx, -cy);
  qg_paint gradient = qg_paint::create_linear(bar.left, bar.top, bar.left, bar.bottom);
  const auto stop = [&gradient](double offset, const ColorARGB& c) {
    gradient.add_color_stop(offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, kStopAlpha);
  };
  stop(0.0, colors[0]);
  stop(BarShare(mPositions[0]), colors[0]);
  double previous = mPositions[0];
  for (int i = 1; i < kZoneCount; ++i)
  {
    if (!mZoneShown[i])
      continue;
    if (!mSetup.smoothGradient)
      stop(BarShare(previous), colors[i]);
    stop(BarShare(mPositions[i]), colors[i]);
    previous = mPositions[i];
  }
  if (mSetup.smoothGradient)
  {
    const double last = mPositions[5] + std::max(mPositions[5] - mPositions[4], mRange > 0.0 ? 1.0 / mRange : 0.0);
    stop(std::min(1.0, last), colors[6]);
  }
  else
  {
    stop(BarShare(previous), colors[6]);
    stop(1.0, colors[6]);
  }
  ctx->new_path();
  AddRoundedBar(*ctx, bar, radius);
  ctx->set_source(gradient);
  ctx->fill();

  for (int i = kZoneCount - 1; i >= 0; --i)
  {
    if (i > 0 && !mZoneShown[i])
      continue;
    const double thickness = mHandleAnimations[i].GetValue();
    const ColorARGB c = Brightened(colors[i], static_cast<int>((thickness * 0.1) * 255.0));
    SetColor(*ctx, c, c.a / 255.0);
    DrawZoneHandle(*ctx, bar, bar.top + BarShare(mPositions[i]) * bar.H(), thickness);
  }
  ctx->restore();
  if (IsGrayed())
    EndGreyedLook(*ctx);

  if (ctx->top().opacity > 0.9)
  {
    const double th = mThemeAnimation.GetValue();
    const ColorARGB frame(255, static_cast<int>(97 - 22 * th), static_cast<int>(109 - 31 * th),
                          static_cast<int>(116 - 35 * th));
    ctx->new_path();
    ctx->rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H());
    AddRoundedBar(*ctx, bar, radius);
    ctx->set_fill_rule(1);
    SetColor(*ctx, frame, 1.0);
    ctx->fill();
    ctx->set_fill_rule(0);
  }

  ctx->new_path();
  AddRoundedBar(*ctx, bar, radius);
  ctx->set_line_width(1.0);
  SetColor(*ctx, kOutline, kOutlineAlpha);
  ctx->stroke();

  HeadToward(mGreyAnimation, IsGrayed());
  const double g = mGreyAnimation.GetValue();
  if (g > 0.001)
  {
    ctx->new_path();
    AddRoundedBar(*ctx, bar, radius);
    SetColor(*ctx, kOutline, static_cast<int>(std::min(1.0, g * 0.4) * 255.0) / 255.0);
    ctx->fill();
  }
  ctx->restore();
}

// ---- The two bars ----

namespace
{
// The zone colours; the two bars stack them in opposite orders above the grey.
const ColorARGB kGrey{255, 81, 94, 96};
const ColorARGB kRed{255, 191, 86, 73};
const ColorARGB kOrange{255, 227, 117, 55};
const ColorARGB kYellow{255, 251, 198, 72};
const ColorARGB kGreen{255, 128, 220, 126};
const ColorARGB kBlue{255, 120, 152, 203};
const ColorARGB kPurple{255, 50, 46, 103};

ColorKnobBase::Setup DynamicsZones()
{
  using namespace Param;
  return {{DynamicsGrayThreshold, DynamicsRedThreshold, DynamicsOrangeThreshold, DynamicsYellowThreshold,
           DynamicsGreenThreshold, DynamicsBlueThreshold},
          {DynamicsGrayEnabled, DynamicsRedEnabled, DynamicsOrangeEnabled, DynamicsYellowEnabled,
           DynamicsGreenEnabled, DynamicsBlueEnabled},
          DynamicsScaleRange,
          -1,
          false,
          true,
          {kGrey, kRed, kOrange, kYellow, kGreen, kBlue, kPurple}};
}

ColorKnobBase::Setup LoudnessZones()
{
  using namespace Param;
  return {{LoudnessGrayThreshold, LoudnessPurpleThreshold, LoudnessBlueThreshold, LoudnessGreenThreshold,
           LoudnessYellowThreshold, LoudnessOrangeThreshold},
          {LoudnessGrayEnabled, LoudnessPurpleEnabled, LoudnessBlueEnabled, LoudnessGreenEnabled,
           LoudnessYellowEnabled, LoudnessOrangeEnabled},
          LoudnessScaleRange,
          LoudnessScaleOffset,
          true,
          false,
          {kGrey, kPurple, kBlue, kGreen, kYellow, kOrange, kRed}};
}
} // namespace

PLRColorKnob::PLRColorKnob(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : ColorKnobBase(plug, rect, DynamicsZones(), clock)
{
}

LoudnessColorKnob::LoudnessColorKnob(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : ColorKnobBase(plug, rect, LoudnessZones(), clock)
{
}

// ---- ColorThreshKnob ----

ColorThreshKnob::ColorThreshKnob(IPlugBase* plug, ColorKnobBase* owner, const RectF& rect,
                                 const ColorARGB& labelColor, const std::string& name, int thresholdParam,
                                 int enableParam, int lockParam, double gearing, bool relativeText,
                                 const AnimationClock& clock)
    : QKnobBase(plug, rect, thresholdParam, gearing),
      mLockParam(lockParam),
      mEnableParam(enableParam),
      mOwnerBar(owner),
      mLabelColor(labelColor),
      mName(name)
{
  QKnobDesignQG::Init();
  // Relative only where the text is: a dynamics threshold is no loudness, and offering it
  // around the target would store a different number than the one typed.
  SetRelativeDisplay(relativeText);
  SetupAnimation(mDisabledFade, clock, 0.0, 1.0, kHoverForwardSeconds, kHoverBackwardSeconds);
  SetupAnimation(mLockFade, clock, 1.0, 0.5, kHoverForwardSeconds, kHoverBackwardSeconds);
}

void ColorThreshKnob::OnAttached()
{
  RegisterOnce(mDisabledFade, this);
  RegisterOnce(mLockFade, this);
}

void ColorThreshKnob::UpdateStates()
{
  const IParam* enable = mPlug != nullptr && mEnableParam >= 0 ? mPlug->GetParam(mEnableParam) : nullptr;
  const IParam* lock = mPlug != nullptr && mLockParam >= 0 ? mPlug->GetParam(mLockParam) : nullptr;
  mDisabled = enable != nullptr && enable->Value() < 0.5;
  mLocked = lock != nullptr && lock->Value() >= 0.5;
}

bool ColorThreshKnob::IsHit(float x, float y)
{
  UpdateStates();
  if (BoundParam() == nullptr || mDisabled || mLocked)
    return false;
  return IControl::IsHit(x, y);
}

void ColorThreshKnob::SetDirty(bool pushParamToPlug)
{
  if (pushParamToPlug)
    if (const IParam* param = BoundParam())
    {
      if (mOwnerBar != nullptr)
        mOwnerBar->ClampThresholdToNeighbours(mParamIdx);
      mValue = param->GetNormalized();
    }
  IControl::SetDirty(pushParamToPlug);
}

std::string ColorThreshKnob::ValueText() const
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return "";
  if (param->Type() == IParam::kTypeDouble)
    return FormatTenths(param->Value());
  return FormatInteger(static_cast<long long>(static_cast<int>(param->Value())) - RelativeOffset());
}

ColorARGB ColorThreshKnob::CurrentColor() const
{
  const ColorARGB c = ZoneFillColor(mLabelColor, mPlug);
  const double g = (1.0 - mDisabledFade.GetValue()) * mLockFade.GetValue();
  const auto mix = [g](int channel, int grey) { return static_cast<int>((channel - grey) * g + grey); };
  const ColorARGB& b = kGrey;
  return ColorARGB(mix(c.a, b.a), mix(c.r, b.r), mix(c.g, b.g), mix(c.b, b.b));
}

void ColorThreshKnob::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const float radius = mDrawRect.H() / 2.f;
  graphics.FillRoundRect(ColorARGB(127, 29, 31, 35), mDrawRect, radius);
  UpdateStates();
  if (IsGrayed())
  {
    HeadToward(mLockFade, false);
    HeadToward(mDisabledFade, true);
  }
  else
  {
    HeadToward(mDisabledFade, mDisabled);
    HeadToward(mLockFade, mLocked);
  }
  const ColorARGB color = CurrentColor();
  if (BoundParam() == nullptr)
  {
    const RectF inner(mDrawRect.left + 1, mDrawRect.top + 1, mDrawRect.right - 1, mDrawRect.bottom - 1);
    graphics.DrawRoundRect(color, inner, radius, 2.f);
  }
  else
  {
    DrawBox(*ctx, mDrawRect, color, true, false, ColorARGB(255, 250, 250, 250));
    mValueText = ValueText();
  }
  const RectF textRect(mDrawRect.left + 40, mDrawRect.top + 10, mDrawRect.right - 25, mDrawRect.bottom - 10);
  font_index = ctx->find_font(kFontName);
  qgraphics_text::draw(*ctx, mName, 13.0, color, textRect, TextStyle::kLeft, TextStyle::kMiddle);
  qgraphics_text::draw(*ctx, mValueText, 13.0, color, textRect, TextStyle::kRight, TextStyle::kMiddle);
}
