/*
 * Paints a soft shadow as eight gradient pieces, four sides and four corners, moved by an offset
 * derived from angle and distance. qgraphics_panel_shadow::draw works on a drawing context in
 * double precision and takes its piece edges from EdgesOf; ShadowStyle::DrawRectShadow repeats the
 * layout with IGraphicsDrawing calls in floats. Both restore the transform they changed before
 * returning.
 */
#include "qgraphics/qgraphics_shadow.h"

#include "qgraphics/IGraphicsDrawing.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_paint.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

struct ShadowEdges
{
  double l, t, r, b;      // inner edges
  double ol, ot, or_, ob; // outer edges
};

// For x from 0 to 100 with w = 10 and s = 20, the inner edges are 10 and 90 and the outer ones -30
// and 130. The centre limits the inner edges, so on a rectangle narrower than 2 * w they meet
// there instead of crossing.
ShadowEdges EdgesOf(double x1, double y1, double x2, double y2, double w, double s)
{
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  return {std::min(cx, x1 + w), std::min(cy, y1 + w), std::max(cx, x2 - w), std::max(cy, y2 - w),
          x1 - s - w,           y1 - s - w,           x2 + s + w,           y2 + s + w};
}

void FillPiece(qg_context& ctx, double x1, double y1, double x2, double y2, const qg_paint& paint)
{
  ctx.new_path();
  ctx.rectangle(x1, y1, x2 - x1, y2 - y1);
  ctx.set_source(paint);
  ctx.fill();
}

} // namespace

void qgraphics_panel_shadow::draw(qg_context& ctx, const RectF& rect, double corner)
{
  const double x1 = rect.left, y1 = rect.top, x2 = rect.right, y2 = rect.bottom;
  // An early return leaves offset_x and offset_y as the previous draw set them.
  if (x2 - x1 <= 0 || y2 - y1 <= 0 || size <= 0)
    return;
  // Angle 0 moves the shadow left, 90 down and 180 right, each by the distance.
  const double a = (1 - angle / 180) * kPi;
  offset_x = std::cos(a) * distance;
  offset_y = std::sin(a) * distance;
  // A 30 x 100 rectangle with size 20 gets h = 30 / 2 / 20 = 0.75, so opacity 0.3 becomes 57 /
  // 255. The alpha is cut to a whole byte step.
  const double h = std::min({1.0, (x2 - x1) / 2 / size, (y2 - y1) / 2 / size});
  const double alpha = static_cast<int>(opacity * h * 255) / 255.0;
  const double w = corner / 2;
  const double s = size;

  ctx.save();
  ctx.translate(offset_x, offset_y);
  const ShadowEdges e = EdgesOf(x1, y1, x2, y2, w, s);

  // The gradient runs from clear, one size outside the rectangle, to full alpha on its edge. The
  // piece itself reaches w further at both ends.
  auto side =
      [&](double px1, double py1, double px2, double py2, double gx0, double gy0, double gx1, double gy1)
  {
    qg_paint paint = qg_paint::create_linear(gx0, gy0, gx1, gy1);
    paint.add_color_stop(0, 0, 0, 0, 0);
    paint.add_color_stop(1, 0, 0, 0, alpha);
    FillPiece(ctx, px1, py1, px2, py2, paint);
  };
  side(e.ol, e.t, e.l, e.b, x1 - s, y1, x1, y1);  // left
  side(e.l, e.ot, e.r, e.t, x1, y1 - s, x1, y1);  // top
  side(e.r, e.t, e.or_, e.b, x2 + s, y1, x2, y1); // right
  side(e.l, e.b, e.r, e.ob, x1, y2 + s, x1, y2);  // bottom

  // Share of the corner radius that keeps full alpha: w = 10 and s = 20 give 1/3, so it is solid
  // up to 10 and clear at 30. Around an inner corner that is not limited by the centre, this meets
  // the side gradients at the same distances.
  const double inner = w / (w + s);
  if (inner < 1)
  {
    auto cornerPiece = [&](double px1, double py1, double px2, double py2, double cx, double cy)
    {
      qg_paint paint = qg_paint::create_radial(cx, cy, 0, cx, cy, w + s);
      paint.add_color_stop(inner, 0, 0, 0, alpha);
      paint.add_color_stop(1, 0, 0, 0, 0);
      FillPiece(ctx, px1, py1, px2, py2, paint);
    };
    cornerPiece(e.ol, e.ot, e.l, e.t, e.l, e.t);
    cornerPiece(e.r, e.ot, e.or_, e.t, e.r, e.t);
    cornerPiece(e.ol, e.b, e.l, e.ob, e.l, e.b);
    cornerPiece(e.r, e.b, e.or_, e.ob, e.r, e.b);
  }
  ctx.restore();
}

void ShadowStyle::DrawRectShadow(IGraphicsDrawing& graphics, const RectF& rect, float cornerRadius)
{
  const float x1 = rect.left, y1 = rect.top, x2 = rect.right, y2 = rect.bottom;
  if (x2 - x1 <= 0 || y2 - y1 <= 0 || size <= 0)
    return;
  const float a = (1.f - angle / 180.f) * static_cast<float>(kPi);
  offsetX = std::cos(a) * distance;
  offsetY = std::sin(a) * distance;
  graphics.PushTransform();
  AffineMatrix m = graphics.GetTransform();
  // The translation applies before the current transform, so the offset is in the caller's units:
  // under a scale of 2, an offset of 5 moves the shadow by 10.
  m.Multiply(AffineMatrix::Translation(offsetX, offsetY));
  graphics.SetTransform(m);

  // Opacity is limited to 0..1 before the conversion; 0.3 gives alpha 76.
  const int alphaByte = static_cast<int>(std::min(1.f, std::max(0.f, opacity)) * 255);
  const ColorARGB clear(0, 0, 0, 0);
  const ColorARGB dark(alphaByte, 0, 0, 0);
  const float w = cornerRadius, s = size;
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float l = std::min(cx, x1 + w), t = std::min(cy, y1 + w), r = std::max(cx, x2 - w),
              b = std::max(cy, y2 - w);
  const float ol = x1 - s - w, ot = y1 - s - w, orr = x2 + s + w, ob = y2 + s + w;

  auto side = [&](const RectF& piece, float gx0, float gy0, float gx1, float gy1)
  {
    FillPattern pattern = FillPattern::MakeLinear(gx0, gy0, gx1, gy1, {{clear, 0.f}, {dark, 1.f}});
    // Neighbouring pieces share edges; smoothing both sides of one would cover its pixels only
    // partly and could show a seam.
    pattern.antiAlias = false;
    graphics.ClearPath();
    graphics.PathRect(piece);
    graphics.FillPath(pattern, 0, false);
  };
  side(RectF(ol, t, l, b), x1 - s, y1, x1, y1);
  side(RectF(l, ot, r, t), x1, y1 - s, x1, y1);
  side(RectF(r, t, orr, b), x2 + s, y1, x2, y1);
  side(RectF(l, b, r, ob), x1, y2 + s, x1, y2);

  const float inner = w / (w + s);
  if (inner < 1.f)
  {
    // Each quarter is centred on an inner corner, the last two arguments, and fades outward from
    // there.
    auto cornerPiece = [&](float px1, float py1, float px2, float py2, float ccx, float ccy)
    {
      FillPattern pattern = FillPattern::MakeRadial(ccx, ccy, w + s, {{dark, inner}, {clear, 1.f}});
      pattern.antiAlias = false;
      graphics.ClearPath();
      graphics.PathMoveTo(px1, py1);
      graphics.PathLineTo(px2, py1);
      graphics.PathLineTo(px2, py2);
      graphics.PathLineTo(px1, py2);
      graphics.PathClose();
      graphics.FillPath(pattern, 0, false);
    };
    cornerPiece(ol, ot, l, t, l, t);
    cornerPiece(r, ot, orr, t, r, t);
    cornerPiece(ol, b, l, ob, l, b);
    cornerPiece(r, b, orr, ob, r, b);
  }
  graphics.PopTransform();
}
