/*
 * Turns engine readouts into bar pictures and decides when they need painting again. For the bars,
 * Key reduces what would be shown to whole numbers, IsDirty compares that with the key of the last
 * draw, and Draw paints and then stores the new key through Drawn. A subclass must therefore put
 * into Key everything that its Draw takes from the engine, or a change will not be repainted. The
 * triangle follows the same scheme with its y alone.
 */
#include "meter/displays/MeterBars.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <cmath>

namespace
{
const ColorARGB kBracketColor(255, 180, 180, 180);
const ColorARGB kTriangleColor(255, 216, 216, 216);

// A missing plug-in or parameter reads as 0, so code that divides by a span taken from here needs
// its own guard against zero.
double ValueOf(const IPlugBase* plug, int index)
{
  const IParam* param = plug != nullptr ? plug->GetParam(index) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}
} // namespace

std::int64_t EighthUnits(double fraction, double height)
{
  // Silence can arrive as an infinite level; it maps to 0 because llround has no defined result
  // for infinity or NaN.
  if (!std::isfinite(fraction))
    return 0;
  // A fraction of 0.25 over a height of 200 gives 400. The clamp keeps the product small enough to
  // round, and moves beyond four heights outside the scale no longer change the key.
  return std::llround(std::clamp(fraction, -4.0, 4.0) * height * 8.0);
}

MeterBarControl::MeterBarControl(IPlugBase* plug, const RectF& rect, const LoudnessMeter& engine)
    : IControl(rect, -1), GraphsDraw(plug), mEngine(engine)
{
  mPlug = plug;
  // The parameter hides the inherited pointer of the same name, hence this->. The engine is not
  // owned and must outlive the control.
  this->engine = &engine;
}

double MeterBarControl::ParamValue(int index) const
{
  return ValueOf(mPlug, index);
}

// Uses the same whole-number top and minimum span of 1 as DrawLoudnessBar, so the key moves with
// the painted edge.
double MeterBarControl::LoudnessFraction(double level) const
{
  const int top = static_cast<int>(ParamValue(Param::LoudnessScaleOffset));
  const int span = std::max(1, static_cast<int>(ParamValue(Param::LoudnessScaleRange)));
  return (top - level) / span;
}

bool MeterBarControl::IsDirty()
{
  // Evaluated before the || so that a set mDirty cannot skip the parameter check.
  const bool params = mPlug != nullptr && mParams.Changed(*mPlug);
  return mDirty || params || Key() != mDrawnKey;
}

LoudnessMeterBar::LoudnessMeterBar(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect, int kind)
    : MeterBarControl(plug, rect, engine), mKind(kind)
{
}

BarPictureKey LoudnessMeterBar::Key() const
{
  return {EighthUnits(LoudnessFraction(mEngine.GetReadout(mKind)), mDrawRect.H()), 0, 0};
}

void LoudnessMeterBar::Draw(IGraphics& graphics)
{
  if (qg_context* ctx = graphics.GetContext())
    DrawLoudnessBar(*ctx, mDrawRect, mEngine.GetReadout(mKind));
  Drawn();
}

DynamicRangeMeter::DynamicRangeMeter(const LoudnessMeter& engine, IPlugBase* plug, const RectF& rect)
    : MeterBarControl(plug, rect, engine)
{
}

// Holds both ends of the bar and its colour step: dynamics of 8.24 round to 8.2 and are stored as
// 82. The clamp keeps the rounded value within the integer's range.
BarPictureKey DynamicRangeMeter::Key() const
{
  const double shortTerm = mEngine.GetReadout(kReadoutShortTermLufs);
  const double dynamics = mEngine.GetReadout(kReadoutDynamicsLu);
  // The colour follows the dynamics value in 0.1 LU steps.
  return {EighthUnits(LoudnessFraction(shortTerm), mDrawRect.H()),
          EighthUnits(LoudnessFraction(shortTerm + dynamics), mDrawRect.H()),
          std::llround(RoundToOneDecimal(std::clamp(dynamics, -1e6, 1e6)) * 10)};
}

void DynamicRangeMeter::Draw(IGraphics& graphics)
{
  if (qg_context* ctx = graphics.GetContext())
  {
    // Only the width shrinks, so the key, which is based on the height, still fits.
    const RectF narrowed(mDrawRect.left + 3, mDrawRect.top, mDrawRect.right - 3, mDrawRect.bottom);
    DrawDynamicsBar(*ctx, narrowed, mEngine.GetReadout(kReadoutDynamicsLu), mEngine.GetReadout(kReadoutShortTermLufs));
  }
  Drawn();
}

LraMeter::LraMeter(const LoudnessMeter& engine, IPlugBase* plug, const RectF& rect)
    : MeterBarControl(plug, rect, engine)
{
  // Laid over the bars: their tooltips stay reachable.
  SetTargetRect(RectF(0, 0, 0, 0));
}

// The last element tells brackets from no brackets. Without it, a range whose two edges both round
// to 0 would look the same as an empty range.
BarPictureKey LraMeter::Key() const
{
  const double low = mEngine.GetReadout(kReadoutLraLowLufs);
  const double high = mEngine.GetReadout(kReadoutLraHighLufs);
  if (std::fabs(low - high) < kEqual)
    return {0, 0, 0};
  return {EighthUnits(LoudnessFraction(high), mDrawRect.H()), EighthUnits(LoudnessFraction(low), mDrawRect.H()), 1};
}

void LraMeter::Draw(IGraphics& graphics)
{
  // Emptied again at each draw, so a target rect assigned since construction does not keep the
  // mouse from the bars.
  SetTargetRect(RectF(0, 0, 0, 0));
  qg_context* ctx = graphics.GetContext();
  const double low = mEngine.GetReadout(kReadoutLraLowLufs);
  const double high = mEngine.GetReadout(kReadoutLraHighLufs);
  if (ctx != nullptr && std::fabs(low - high) >= kEqual)
  {
    // With top -10, span 40, high -18 and low -30 the brackets run from 0.2 to 0.5 of the height.
    // A span that truncates to 0 draws nothing.
    const double t = std::trunc(ParamValue(Param::LoudnessScaleOffset));
    const double s = std::trunc(ParamValue(Param::LoudnessScaleRange));
    if (s != 0.0)
    {
      ctx->save();
      DrawRangeBrackets(*ctx, mDrawRect, kBracketColor, (t - high) / s, (t - low) / s);
      ctx->restore();
    }
  }
  Drawn();
}

MeterTriangle::MeterTriangle(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect, float size)
    : IControl(rect, -1), mEngine(engine), mSize(size)
{
  mPlug = plug;
}

// The lower limit keeps the whole triangle inside the rect. For a rect from 0 to 200, top 0, span
// 40 and size 10, level -20 gives 100, while -60 would give 300 and is held at 195. Minus infinity
// also ends at that limit.
double MeterTriangle::MarkerY(double level) const
{
  const double top = std::trunc(ValueOf(mPlug, Param::LoudnessScaleOffset));
  const double span = ValueOf(mPlug, Param::LoudnessScaleRange);
  double y = mDrawRect.top + (mDrawRect.bottom - mDrawRect.top) * (top - level) / (span != 0.0 ? span : 1.0);
  // No limit at the top: a level above the scale puts the marker above the rect.
  return std::min(y, static_cast<double>(mDrawRect.bottom - mSize / 2));
}

bool MeterTriangle::IsDirty()
{
  const bool params = mPlug != nullptr && mParams.Changed(*mPlug);
  return mDirty || params || std::llround(MarkerY(mEngine.GetReadout(kReadoutShortTermLufs)) * 8) != mDrawnY;
}

void MeterTriangle::Draw(IGraphics& graphics)
{
  const double y = MarkerY(mEngine.GetReadout(kReadoutShortTermLufs));
  // Same rounding as in IsDirty; a different factor here would make the marker look changed at
  // every check.
  mDrawnY = std::llround(y * 8);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  ctx->save();
  ctx->new_path();
  ctx->move_to(r.left, y);
  ctx->line_to(r.right, y - mSize / 2);
  ctx->line_to(r.right, y + mSize / 2);
  ctx->close_path();
  ctx->set_source_rgba(kTriangleColor.r / 255.0, kTriangleColor.g / 255.0, kTriangleColor.b / 255.0, 1.0);
  // The path is kept so that the same outline can be stroked, which widens the triangle by half a
  // unit; new_path then drops it.
  ctx->fill_preserve();
  ctx->set_line_join(1);
  ctx->set_line_width(1.0);
  ctx->stroke_preserve();
  ctx->new_path();
  ctx->restore();
}
