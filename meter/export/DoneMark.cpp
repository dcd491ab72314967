/*
 * Draws a tick and a surrounding arc whose shapes both follow from one progress value. The tick is
 * laid out with upright and level legs and turned about the square's centre between its own save
 * and restore, so the arc stays unrotated.
 */
#include "meter/export/DoneMark.h"

#include "qgraphics/qg_context.h"

#include <algorithm>
#include <numbers>

namespace
{
constexpr double kMarkGrey = 229.0 / 255.0;
constexpr double kQuarterTurn = -0.7853;
} // namespace

void DrawDoneMark(qg_context& ctx, double x0, double y0, double x1, double y1, double t, const DoneMarkStyle& style)
{
  const double c = std::min(1.0, 2.0 * t);
  if (c < 0.0001)
    return;
  const double g = (x1 - x0) / 6.0;
  // At t = 0.25 c is 0.5 and m is 0: half the short leg. At t = 0.75 c is 1 and m is 0.5: the
  // short leg and half the long one.
  const double m = std::clamp(2.0 * (t - 0.5), 0.0, 1.0);
  const double cx = (x0 + x1) / 2.0;
  const double cy = (y0 + y1) / 2.0;

  ctx.save();
  ctx.set_source_rgba(kMarkGrey, kMarkGrey, kMarkGrey, t);
  ctx.set_line_width(style.tickWidth);
  ctx.translate(g / 4.0 + style.shiftX, g / 4.0);
  ctx.translate(cx, cy);
  ctx.rotate(kQuarterTurn);
  ctx.translate(-cx, -cy);
  const double legX = x0 + g + style.legInset;
  const double y = c * cy + (1.0 - c) * (y0 + g);
  ctx.new_path();
  ctx.move_to(legX, y0 + g);
  ctx.line_to(legX, y);
  ctx.line_to(m * (x1 - g) + (1.0 - m) * legX, y);
  ctx.stroke();
  ctx.restore();

  ctx.save();
  ctx.set_source_rgba(kMarkGrey, kMarkGrey, kMarkGrey, t);
  ctx.set_line_width(style.arcWidth);
  ctx.new_path();
  ctx.arc(cx, cy, (y1 - y0) / 1.57, -2.0 * std::numbers::pi * t, 0.0);
  ctx.stroke();
  ctx.restore();
}
