/*
 * Draws the dynamics history as a time graph mirrored about its middle line, with target lines and
 * a hover box for the value under the pointer. Draw calls BeginDraw before it uses the geometry,
 * then paints from back to front: graph, shading, scale lines, live line, targets, selection and
 * hover. A level drag changes the scale range parameter, which the next Draw reads again.
 */
#include "meter/displays/PLRDisplayHorizontal.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinRange = 10.0, kMaxRange = 70.0;
const ColorARGB kScaleLines(20, 255, 255, 255);
} // namespace

PLRDisplayHorizontal::PLRDisplayHorizontal(LoudnessMeter& engine, DisplayProperties& display,
                                           TransportTracker& transport, IPlugBase* plug, GraphSelection& selection,
                                           const RectF& rect, const Colors& colors)
    : TimeGraphControl(engine, display, transport, plug, selection, rect, colors)
{
}

std::string PLRDisplayHorizontal::ValueText(double value)
{
  return TenthsWithUnit(value, " LU", true);
}

ColorARGB PLRDisplayHorizontal::ValueColor(double value, double upper, double lower)
{
  // Red is tested first and wins if the limits overlap. With limits 12 and 5, a value of 12.0 is
  // red and 5.0 orange, while 0 stays white because orange needs a positive value.
  if (value >= RoundTenth(upper))
    return kAlertRed;
  if (value <= RoundTenth(lower) && value > 0.0)
    return kAlertOrange;
  return kHoverWhite;
}

void PLRDisplayHorizontal::BeginLevelDrag()
{
  mRangeAtPress = ParamValue(Param::DynamicsScaleRange);
}

void PLRDisplayHorizontal::LevelDrag(float dy)
{
  const float height = mTargetRect.H();
  // The height is a divisor below.
  if (height <= 0.f)
    return;
  const double r = mRangeAtPress;
  // Despite its name the member is updated at every step, so dy is added to the running range. At
  // height 200 and range 50, a dy of 1 adds 40 / 100 and gives 50.4. At range 10 the quotient is
  // 0, and the minimum of 0.05 lets the drag leave that end.
  mRangeAtPress = std::clamp(r + std::max(0.05, (r - kMinRange) / (height / 2.0)) * dy, kMinRange, kMaxRange);
  SetFromEditor(Param::DynamicsScaleRange, mRangeAtPress);
}

void PLRDisplayHorizontal::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  BeginDraw(graphics);
  const double range = ParamValue(Param::DynamicsScaleRange);
  const RectF& r = mDrawRect;
  const Geometry& g = mGeometry;
  const RectF data = DataRect();
  ctx->save();
  // The clip holds for the graph alone and is lifted before the shading and lines.
  ctx->clip_rect(g.dataLeft, r.top, g.clipRight - g.dataLeft, r.H());
  DrawDynamicsGraph(*ctx, g.first, g.count, data, data.W(), 2.0, 0);
  ctx->restore();
  DrawStateShading(*ctx, g.first, g.count, data, 0, false);
  if (TimeCodeMode())
    DrawWarmUpShading(*ctx, g.first, g.count, data, 0);
  DrawPlrScaleLines(*ctx, kScaleLines, 1.0, RectF(r.left + 45.f, r.top, r.right, r.bottom), true);
  DrawLiveLine(graphics, false);
  if (ParamOn(Param::ShowDynamicsTargets))
  {
    // Mirrored about the middle line: 0 at the middle, the range at either edge.
    const float middle = static_cast<float>(std::floor((r.top + r.bottom) / 2.0));
    // The cast cuts the target to whole LU before both lines are drawn.
    const double target = static_cast<int>(ParamValue(Param::DynamicsTarget));
    DrawDashedLevelLine(*ctx, RectF(r.left + 45.f, middle, r.right, r.bottom - 0.5f), target, -range, 0.0, 1.5);
    // This rect is upside down, with its bottom above its top, so the same call places the line in
    // the upper half. With range 40 and target 10, both lines lie about a quarter of the half
    // height from the middle.
    DrawDashedLevelLine(*ctx, RectF(r.left + 45.f, middle, r.right, r.top + 1.f), target, -range, 0.0, 1.5);
  }
  DrawSelectionAndHover(graphics, 50.f);
}

void PLRDisplayHorizontal::DrawHoverBox(IGraphics& graphics, RectF box)
{
  DrawBoxFrame(*graphics.GetContext(), box);
  // While tracking, the history moves under a resting pointer, so the value is sampled at every
  // draw. Otherwise it is kept until the pointer's x changes.
  if (mTracking || !mSampledOnce || mPointerX != mLastSampledX)
  {
    mCursorValue = SampleAt(mDisplay.Series().dynamics, mCursorValue, false);
    mLastSampledX = mPointerX;
    mSampledOnce = true;
  }
  const float a = box.left, b = box.top, c = box.right;
  DrawBoxText(graphics, "POS", RectF(a + 5, b + 5, a + 25, b + 25), kHoverWhite, false);
  DrawBoxText(graphics, HoverPositionText(mPointerX), RectF(a + 35, b + 5, c - 5, b + 25),
              kHoverWhite, true);
  // One colour serves both the label and the value of the second row; the position row stays
  // white.
  const ColorARGB color =
      ValueColor(mCursorValue, ParamValue(Param::DynamicsAlertHigh), ParamValue(Param::DynamicsAlertLow));
  DrawBoxText(graphics, "DR", RectF(a + 5, b + 25, a + 25, b + 45), color, false);
  DrawBoxText(graphics, ValueText(mCursorValue), RectF(a + 35, b + 25, c - 5, b + 45), color, true);
}
