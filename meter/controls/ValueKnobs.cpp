/*
 * Draws parameter-bound knobs as a pill with the value written in its middle. The shared Draw
 * greys the drawing state if needed, paints the box and then the string from ValueText, and
 * finally puts the state back. The subclasses differ mainly in the parameter they bind, the
 * formatting in ValueText and whether they take the greyed look. The text is built anew at each
 * draw from the bound parameter, so no copy of the value is kept here that could go stale. Without
 * a bound parameter the text is empty, but the pill is still painted.
 */
#include "meter/controls/ValueKnobs.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

namespace
{
// The cast drops the fraction toward zero instead of rounding: 7.9 gives 7 and -0.5 gives 0.
std::string IntegerText(double value) { return FormatInteger(static_cast<int>(value)); }
std::string PercentText(double value) { return IntegerText(value) + "%"; }
} // namespace

ValueKnob::ValueKnob(IPlugBase* plug, const RectF& rect, int paramIdx, double gearing, const ColorARGB& textColor,
                     bool greyedLook)
    : QKnobBase(plug, rect, paramIdx, gearing), mTextColor(textColor), mGreyedLook(greyedLook)
{
  QKnobDesignQG::Init();
}

// The 0.0 for a missing parameter can't be told from a real zero, so the ValueText methods test
// BoundParam first and return an empty text; otherwise an unbound knob would show "0".
double ValueKnob::ParamValue() const
{
  const IParam* param = BoundParam();
  return param != nullptr ? param->Value() : 0.0;
}

bool ValueKnob::ApplyGreyedLook(qg_context& ctx)
{
  // Both conditions are needed: a knob built with greyedLook false keeps its full colours even
  // while it is greyed.
  if (!mGreyedLook || !IsGrayed())
    return false;
  ctx.top().saturation *= 0.f;
  ctx.top().brightness *= 0.7f;
  return true;
}

void ValueKnob::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // This has to come before the box and the text, since both are to be painted with the changed
  // state.
  const bool adjusted = ApplyGreyedLook(*ctx);
  DrawBox(*ctx, mDrawRect, kNearWhite, true, false, kNearWhite);
  font_index = ctx->find_font(kFontName);
  qgraphics_text::draw(*ctx, ValueText(), kTextSize, mTextColor, mDrawRect, TextStyle::kCenter,
                       TextStyle::kMiddle);
  // The state is set to exactly 1 instead of to remembered values, so this draw relies on
  // saturation and brightness being 1 when it starts. An override of ApplyGreyedLook must return
  // true whenever it changed them, or the look would carry over to what is drawn next.
  if (adjusted)
  {
    ctx->top().saturation = 1.0;
    ctx->top().brightness = 1.0;
  }
}

// The false passed to the base keeps this knob out of the greyed look.
OffsetKnob::OffsetKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor,
                       const ColorARGB& secondColor, int paramIdx, double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, false), mSecondColor(secondColor)
{
}

std::string OffsetKnob::ValueText() const { return BoundParam() ? IntegerText(ParamValue()) : ""; }

TransitionKnob::TransitionKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor,
                               const ColorARGB& secondColor, double gearing)
    : ValueKnob(plug, rect, Param::ColorTransition, gearing, textColor, false), mSecondColor(secondColor)
{
}

std::string TransitionKnob::ValueText() const { return BoundParam() ? IntegerText(ParamValue()) : ""; }

RangeKnob::RangeKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
                     int paramIdx, double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, true), mSecondColor(secondColor)
{
}

std::string RangeKnob::ValueText() const { return BoundParam() ? IntegerText(ParamValue()) : ""; }

LoudnessKnob::LoudnessKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor,
                           const ColorARGB& secondColor, int paramIdx, double gearing, bool absolute,
                           bool offAtMaximum, bool offAtMinimum)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, true), mSecondColor(secondColor), mAbsolute(absolute),
      mOffAtMaximum(offAtMaximum), mOffAtMinimum(offAtMinimum)
{
  // Set in the body because it is not a member of this class, so the initialiser list can't take
  // it.
  mRelativeDisplay = !absolute;
}

std::string LoudnessKnob::ValueText() const
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return "";
  const double v = param->Value();
  // The raw value is compared, before any offset is taken off, so "OFF" depends on the end of the
  // parameter's range and not on the scale shown. The comparison is exact: a value just short of
  // the end still shows as a number.
  if ((mOffAtMaximum && v == param->GetMax()) || (mOffAtMinimum && v == param->GetMin()))
    return "OFF";
  const int rel = RelativeOffset();
  // With an offset of -23, a value of -20.5 is formatted as 2.5; with offset 0 it stays -20.5.
  if (param->Type() == IParam::kTypeDouble)
    return FormatTenths(v - rel);
  // The fraction is cut off first, then the offset is subtracted in long long so that the
  // difference can't overflow an int. A value of -20 with offset -23 gives 3.
  return FormatInteger(static_cast<long long>(static_cast<int>(v)) - rel);
}

// Replaces the base's immediate switch with the fade; its result tells Draw whether to set the
// state back.
bool LoudnessKnob::ApplyGreyedLook(qg_context& ctx) { return mFade.ApplyFade(this, ctx); }

TruePeakKnob::TruePeakKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor,
                           const ColorARGB& secondColor, int paramIdx, double gearing)
    : ValueKnob(plug, rect, paramIdx, gearing, textColor, true), mSecondColor(secondColor)
{
}

std::string TruePeakKnob::ValueText() const { return BoundParam() ? FormatFixed(ParamValue(), 1) : ""; }

InputCorrectionKnob::InputCorrectionKnob(IPlugBase* plug, const RectF& rect, double gearing)
    : ValueKnob(plug, rect, Param::InputGainCorrection, gearing, kNearWhite, true)
{
}

std::string InputCorrectionKnob::ValueText() const
{
  if (BoundParam() == nullptr)
    return "";
  const double v = ParamValue();
  // The sign is decided on the rounded value, so 0.04 gets no plus in front of a displayed zero,
  // while 0.3 becomes "+0.3 dB".
  return (RoundToOneDecimal(v) > 0.0 ? "+" : "") + FormatFixed(v, 1) + " dB";
}

GraphFillOpacityKnob::GraphFillOpacityKnob(IPlugBase* plug, const RectF& rect, double gearing)
    : ValueKnob(plug, rect, Param::GraphFillOpacity, gearing, kNearWhite, true)
{
}

// Whole percent, cut and not rounded: a value of 62.9 shows as "62%".
std::string GraphFillOpacityKnob::ValueText() const { return BoundParam() ? PercentText(ParamValue()) : ""; }

GraphFillContrastKnob::GraphFillContrastKnob(IPlugBase* plug, const RectF& rect, double gearing)
    : ValueKnob(plug, rect, Param::GraphFillContrast, gearing, kNearWhite, true)
{
}

std::string GraphFillContrastKnob::ValueText() const { return BoundParam() ? PercentText(ParamValue()) : ""; }

GraphFillSaturationKnob::GraphFillSaturationKnob(IPlugBase* plug, const RectF& rect, double gearing)
    : ValueKnob(plug, rect, Param::GraphFillSaturation, gearing, kNearWhite, true)
{
}

std::string GraphFillSaturationKnob::ValueText() const { return BoundParam() ? PercentText(ParamValue()) : ""; }

RamUsageKnob::RamUsageKnob(IPlugBase* plug, const RectF& rect, double gearing)
    : ValueKnob(plug, rect, Param::RamUsageSettings, gearing, kNearWhite, true)
{
}

std::string RamUsageKnob::ValueText() const { return BoundParam() ? IntegerText(ParamValue()) + " HRS" : ""; }

NormalizationTargetHitRangeKnob::NormalizationTargetHitRangeKnob(IPlugBase* plug, const RectF& rect,
                                                                 double gearing)
    : ValueKnob(plug, rect, Param::NormalizationTargetHitRange, gearing, kNearWhite, true)
{
}

std::string NormalizationTargetHitRangeKnob::ValueText() const
{
  return BoundParam() ? FormatTenths(ParamValue()) : "";
}
