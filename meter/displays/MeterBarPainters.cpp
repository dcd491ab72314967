// The bar painters: one value drawn as a vertical bar in the colours of the zones at its
// level, the peak hold line, the dynamics bar and the loudness-range brackets.
#include "meter/displays/GraphsDraw.h"

#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

// topFraction counts down from the top of the rect: 0 fills it, 1 or more leaves only the base
// line. With top 0, bottom 200 and 0.25, y is 50 and the bar is 150 high. A negative fraction puts
// y above the rect, so a caller that needs the rect as a limit clips first, as DrawPeakBar does.
void GraphsDraw::DrawZoneBar(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                             const std::vector<double>& positions, double topFraction, double transition,
                             float opacity)
{
  ctx.save();
  ctx.new_path();
  ctx.set_line_width(1.0);
  ctx.set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.2);
  // Half a unit above the bottom, the 1-wide line fills the last row of a rect with a whole-number
  // edge. It is stroked before the early return, so it also shows when there is no bar.
  ctx.move_to(rect.left, rect.bottom - 0.5);
  ctx.line_to(rect.right, rect.bottom - 0.5);
  ctx.apply_stroke_options(pathOptions);
  ctx.stroke();
  const double y = rect.top + (rect.bottom - rect.top) * topFraction;
  // Written as a negated comparison so that a NaN level also ends here instead of reaching the
  // path calls.
  if (!(y < rect.bottom))
  {
    ctx.restore();
    return;
  }
  // The gradient spans the whole rect, so a level has the same colour whatever the bar's height.
  SetZoneGradient(ctx, rect, AdjustFillColors(colors, opacity, Contrast()), positions, transition);
  const double radius = rect.W() * 0.05;
  ctx.rounded_rectangle(rect.left, y, rect.W(), rect.bottom - y, radius, radius, radius, radius);
  ctx.fill();
  ctx.restore();
}

// Level and colour transition are both divided by the span, so they share one scale: with top -10,
// span 40 and loudness -20 the fraction is 0.25. The span is at least 1, which rules out a
// division by zero.
void GraphsDraw::DrawLoudnessBar(qg_context& ctx, const RectF& rect, double loudness)
{
  const int top = static_cast<int>(Param(Param::LoudnessScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  BuildLoudnessZones(mPositions, mColors, true);
  DrawZoneBar(ctx, rect, mColors, mPositions, (top - loudness) / span, Param(Param::ColorTransition) / span, 1.0f);
}

void GraphsDraw::DrawPeakBar(qg_context& ctx, const RectF& rect, double truePeak, double hold)
{
  const int top = static_cast<int>(Param(Param::PeakMeterScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::PeakMeterScaleRange)));
  BuildTruePeakZones(mPositions, mColors, false);
  ctx.save();
  // DrawZoneBar does not limit y at the top, so this clip keeps a peak above the scale inside the
  // rect.
  ctx.clip_rect(rect.left, rect.top, rect.W(), rect.H());
  DrawZoneBar(ctx, rect, mColors, mPositions, (top - truePeak) / span, 0.0, 1.0f);
  // The hold line is drawn only strictly inside the scale. With top 0 and span 20, a hold of -5
  // gives 0.25, while a hold of 0 or -20 gives no line.
  const double t = (top - hold) / span;
  if (t > 0.0 && t < 1.0)
  {
    ColorARGB color{255, 250, 250, 250};
    // Both comparisons are strict, so a hold equal to either limit keeps the near-white default.
    if (hold > Param(Param::TruePeakMax))
      color = {255, 255, 0, 0};
    else if (hold < Param(Param::TruePeakMaxAlertLow))
      color = {255, 54, 60, 69};
    const double y = rect.top + (rect.bottom - rect.top) * t;
    ctx.new_path();
    ctx.set_line_width(2.0);
    SetColor(ctx, color);
    ctx.move_to(rect.left, y);
    ctx.line_to(rect.right, y);
    ctx.apply_stroke_options(pathOptions);
    ctx.stroke();
  }
  ctx.restore();
}

// The bar stands on baseLevel and reaches up by dynamics. With top 0, span 40, height 200, base
// -20 and dynamics 10 it runs from 50 to 100 below the rect's top. Nothing here clips it to the
// rect.
void GraphsDraw::DrawDynamicsBar(qg_context& ctx, const RectF& rect, double dynamics, double baseLevel)
{
  GraphColorMap& map = layers[kDynamicsBarLayer];
  LoadDynamicsColorMap(ctx, kDynamicsBarLayer, false);
  const ColorARGB color = map.ColorAt(dynamics);
  const int top = static_cast<int>(Param(Param::LoudnessScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  const double upper = rect.top + rect.H() * (top - (baseLevel + dynamics)) / span;
  const double lower = rect.top + rect.H() * (top - baseLevel) / span;
  const double radius = rect.W() * 0.1;
  ctx.save();
  ctx.new_path();
  SetColor(ctx, color);
  ctx.rounded_rectangle(rect.left, upper, rect.W(), lower - upper, radius, radius, radius, radius);
  ctx.fill();
  ctx.restore();
  // The stops serve only the ColorAt lookup above; each call loads the map again.
  map.ClearStops();
}

void GraphsDraw::DrawRangeBrackets(qg_context& ctx, const RectF& rect, const ColorARGB& color, double upperFraction,
                                   double lowerFraction)
{
  const double yu = rect.top + rect.H() * upperFraction;
  const double yl = rect.top + rect.H() * lowerFraction;
  // The uprights stand about 4 units inside the rect and their 3-unit arms point at each other. In
  // a rect from 0 to 20 they are at 16.25 and 4.25.
  const double xr = rect.right - 4 + 0.25;
  const double xl = rect.left + 4 + 0.25;
  ctx.save();
  ctx.new_path();
  ctx.set_line_width(2.0);
  ctx.apply_stroke_options(pathOptions);
  // Set after the shared stroke options so that the square corners hold whatever join those
  // options bring.
  ctx.set_line_join(StrokeOptions::kJoinMiter);
  ctx.move_to(xr - 3, yu);
  ctx.line_to(xr, yu);
  ctx.line_to(xr, yl);
  ctx.line_to(xr - 3, yl);
  ctx.move_to(xl + 3, yu);
  ctx.line_to(xl, yu);
  ctx.line_to(xl, yl);
  ctx.line_to(xl + 3, yl);
  SetColor(ctx, color);
  ctx.stroke();
  ctx.restore();
}
