// The vector icons the controls share. Each is drawn from a fixed grid scaled to its rect, on
// the current context, and restores the transform it found.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

namespace
{
// Round caps with mitred joins finish the open ends of a line softly but leave the page corners
// and stems built from straight segments sharp.
StrokeOptions RoundCaps()
{
  StrokeOptions options;
  options.lineCap = StrokeOptions::kCapRound;
  options.lineJoin = StrokeOptions::kJoinMiter;
  return options;
}

// Scales about (cx, cy) in the current transform.
AffineMatrix ScaledAbout(AffineMatrix m, double cx, double cy, double s)
{
  // The last factor acts on a point first: move the centre to the origin, scale, move back. The
  // centre therefore stays put; with s = 0.5 about 24, x = 44 goes to 20, then 10, then 34.
  // Swapping the factors would make the icon drift as it grows.
  m.Multiply(AffineMatrix::Translation(cx, cy));
  m.Multiply(AffineMatrix(s, 0, 0, s, 0, 0));
  m.Multiply(AffineMatrix::Translation(-cx, -cy));
  return m;
}

// The alpha of c is not read here. A caller that wants it passes c.a / 255.0, as the folder and
// drop icons do; the spinner passes its own opacity instead.
void SetRgba(qg_context& ctx, const ColorARGB& c, double alpha)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// Clamps to 0..1 and truncates to a whole step of 1/255, as an 8-bit alpha would: 0.5 becomes 127
// / 255, about 0.498.
double Quantised(double alpha)
{
  return static_cast<int>(std::clamp(alpha, 0.0, 1.0) * 255.0) / 255.0;
}

struct Pt
{
  double x, y;
};

// Inner notches and outer tips alternate, starting at the bottom notch and running over the right
// side to the top tip (24, 4). The order is the outline itself, so points cannot be rearranged.
constexpr Pt kStar[] = {{24, 34.54}, {36.36, 42}, {33.09, 27.94}, {44, 18.49}, {29.62, 17.25},
                        {24, 4},     {18.38, 17.25}, {4, 18.49},  {14.91, 27.94}, {11.64, 42}};
} // namespace

// The geometry fills a square of side h, then shrinks about its centre to 0.5 of that size, or
// 0.575 at hover 1.
void IGraphics::DrawImportIcon(const RectF& rect, const FillPattern& pattern, float hover)
{
  const float h = rect.H();
  const float L = rect.left, T = rect.top, B = rect.bottom;
  const float cx = L + h / 2.f;
  PushTransform();
  SetTransform(ScaledAbout(mTransform, cx, (T + B) / 2.f, 0.5 + 0.075 * hover));
  PathMoveTo(cx, T);
  PathLineTo(cx, T + 0.66f * h);
  PathMoveTo(cx - 0.165f * h, T + 0.495f * h);
  PathLineTo(cx, T + 0.66f * h);
  PathLineTo(cx + 0.165f * h, T + 0.495f * h);
  // The tray is left open along its top between 0.25 h and 0.75 h, which is the gap the arrow's
  // shaft passes through.
  PathMoveTo(L + 0.25f * h, T + 0.25f * h);
  PathLineTo(L, T + 0.25f * h);
  PathLineTo(L, B);
  PathLineTo(L + h, B);
  PathLineTo(L + h, T + 0.25f * h);
  PathLineTo(L + 0.75f * h, T + 0.25f * h);
  StrokePath(pattern, 2.5f, StrokeOptions::Rounded());
  PopTransform();
}

void IGraphics::DrawStarIcon(const RectF& rect, const FillPattern& pattern, float hover)
{
  const float h = rect.H();
  // The outline width below divides by h. Returning before PushTransform also keeps the transform
  // stack balanced.
  if (h <= 0.f)
    return;
  PushTransform();
  AffineMatrix m = mTransform;
  m.Multiply(AffineMatrix::Translation(rect.left, rect.top));
  m.Multiply(AffineMatrix(h / 48.0, 0, 0, h / 48.0, 0, 0));
  SetTransform(ScaledAbout(m, 24, 24, 0.65 + 0.075 * hover));
  for (std::size_t i = 0; i < std::size(kStar); ++i)
    i == 0 ? PathMoveTo(kStar[i].x, kStar[i].y) : PathLineTo(kStar[i].x, kStar[i].y);
  PathClose();
  // The path is kept so that the stroke can follow the same outline. Its width of 48 / h cancels
  // the grid scale of h / 48: at h = 24 it is 2 grid units, which is 1 unit before the hover
  // scale.
  FillPath(pattern, 0, true);
  StrokePath(pattern, 48.f / h, StrokeOptions::Rounded());
  PopTransform();
}

// The curves are put on the context directly, hence the null check next to the height check.
void IGraphics::DrawCurvedArrowIcon(const RectF& rect, const FillPattern& pattern, float hover)
{
  const float h = rect.H();
  if (h <= 0.f || mContext == nullptr)
    return;
  PushTransform();
  AffineMatrix m = mTransform;
  // The 2 units are added before the grid scale, so the shift to the right is the same at any
  // height. For h = 16 and hover 0, the arrow tip at grid x = 8 is pulled to 5.8 and lands 5.8 * 2
  // + 2 = 13.6 from the left edge.
  m.Multiply(AffineMatrix::Translation(rect.left + 2.0, rect.top));
  m.Multiply(AffineMatrix(h / 8.0, 0, 0, h / 8.0, 0, 0));
  SetTransform(ScaledAbout(m, 4, 4, 0.45 + 0.075 * hover));
  qg_context& c = *mContext;
  c.move_to(5, 0);
  c.line_to(5, 2);
  c.curve_to(1, 2, 0, 4.05, 0, 6.5);
  c.curve_to(0.52, 5.02, 2, 4, 4, 4);
  c.line_to(5, 4);
  c.line_to(5, 6);
  c.line_to(8, 2.84);
  c.line_to(5, 0);
  FillPath(pattern, 0, true);
  StrokePath(pattern, 8.f / h, StrokeOptions::Rounded());
  PopTransform();
}

void IGraphics::DrawSyncIcon(const RectF& rect, const FillPattern& pattern, float turn)
{
  const float h = rect.H();
  if (h <= 0.f || mContext == nullptr)
    return;
  PushTransform();
  AffineMatrix m = mTransform;
  m.Multiply(AffineMatrix::Translation(rect.left, rect.top));
  m.Multiply(AffineMatrix(h / 24.0, 0, 0, h / 24.0, 0, 0));
  // Turns about the grid centre (12, 12). Whole turns give the same picture, so an animation can
  // go from 1 back to 0 without a jump.
  m.Multiply(AffineMatrix::Translation(12, 12));
  m.Multiply(AffineMatrix::Rotation(turn * 2.0 * std::numbers::pi));
  m.Multiply(AffineMatrix::Translation(-12, -12));
  SetTransform(m);
  qg_context& c = *mContext;
  c.move_to(12, 6);
  c.line_to(12, 7.79);
  c.curve_to(12, 8.24, 12.54, 8.46, 12.85, 8.14);
  c.line_to(15.64, 5.35);
  c.curve_to(15.84, 5.15, 15.84, 4.84, 15.64, 4.64);
  c.line_to(12.85, 1.85);
  c.curve_to(12.54, 1.54, 12, 1.76, 12, 2.21);
  c.line_to(12, 4);
  c.curve_to(7.58, 4, 4, 7.58, 4, 12);
  c.curve_to(4, 13.04, 4.2, 14.04, 4.57, 14.95);
  c.curve_to(4.84, 15.62, 5.7, 15.8, 6.21, 15.29);
  c.curve_to(6.48, 15.02, 6.59, 14.61, 6.44, 14.25);
  c.curve_to(6.15, 13.56, 6, 12.79, 6, 12);
  c.curve_to(6, 8.69, 8.69, 6, 12, 6);
  // The second arrow is the first turned by half a circle: (x, y) there becomes (24 - x, 24 - y)
  // here, apart from rounding, as (6.21, 15.29) and (17.79, 8.71) show. Change both together.
  c.move_to(17.79, 8.71);
  c.curve_to(17.52, 8.98, 17.41, 9.4, 17.56, 9.75);
  c.curve_to(17.84, 10.45, 18, 11.21, 18, 12);
  c.curve_to(18, 15.31, 15.31, 18, 12, 18);
  c.line_to(12, 16.21);
  c.curve_to(12, 15.76, 11.46, 15.54, 11.15, 15.86);
  c.line_to(8.36, 18.65);
  c.curve_to(8.16, 18.85, 8.16, 19.16, 8.36, 19.36);
  c.line_to(11.15, 22.15);
  c.curve_to(11.46, 22.46, 12, 22.24, 12, 21.8);
  c.line_to(12, 20);
  c.curve_to(16.42, 20, 20, 16.42, 20, 12);
  c.curve_to(20, 10.96, 19.8, 9.96, 19.43, 9.05);
  c.curve_to(19.16, 8.38, 18.3, 8.2, 17.79, 8.71);
  FillPath(pattern, 0, false);
  PopTransform();
}

void IGraphics::DrawMessageBoxIcon(const RectF& rect, const FillPattern& pattern, float u, float animation)
{
  const float cx = (rect.left + rect.right) / 2.f, cy = (rect.top + rect.bottom) / 2.f;
  PushTransform();
  SetTransform(ScaledAbout(mTransform, cx, cy, 0.9 + 0.1 * animation));
  const RectF in(rect.left + u / 2.f, rect.top + u / 2.f, rect.right - u / 2.f, rect.bottom - u / 2.f);
  // Spacing unit for the "i". With a 24 unit square and u = 1, the inner height is 23 and k is
  // 2.8: the dot sits 5.6 below the inner top, and the stem runs from 8.9 to 17.4.
  const float k = 0.1f * in.H() + u / 2.f;
  // The circle and dot take one plain colour, so the pattern must have at least one stop; a
  // gradient would show only in the stem.
  const ColorARGB color = pattern.stops[0].color;
  DrawCircle(color, cx, (in.top + in.bottom) / 2.f, in.W() / 2.f, 0.75f * u);
  FillCircle(color, cx, in.top + 2.f * k, u / 2.f);
  PathMoveTo(cx, in.top + 3.f * k + u / 2.f);
  PathLineTo(cx, in.bottom - 2.f * k);
  StrokePath(pattern, u, RoundCaps());
  PopTransform();
}

void IGraphics::DrawClipboardIcon(const RectF& rect, const FillPattern& fill, const FillPattern& stroke, float u,
                                  float animation)
{
  const float cx = (rect.left + rect.right) / 2.f, cy = (rect.top + rect.bottom) / 2.f;
  PushTransform();
  SetTransform(ScaledAbout(mTransform, cx, cy, 0.9 + 0.1 * animation));
  const float T = rect.top + u / 2.f, B = rect.bottom - u / 2.f;
  const float H = B - T;
  // The page is 0.773 H wide and the folded corner cuts off a third of that. For H = 20, c is
  // about 5.15 and the text lines lie about 9.15, 12.6 and 16 below T.
  const float x0 = cx - 0.3865f * H, x1 = cx + 0.3865f * H;
  const float c = (x1 - x0) / 3.f;
  PathMoveTo(x0, T);
  PathLineTo(x1 - c, T);
  PathLineTo(x1, T + c);
  PathLineTo(x1, B);
  PathLineTo(x0, B);
  PathLineTo(x0, T);
  FillPath(fill, 0, true);
  StrokePath(stroke, u, RoundCaps());
  const float margin = 0.2f * H;
  const float y1 = T + c + margin, y3 = B - margin, y2 = (y1 + y3) / 2.f;
  for (float y : {y1, y2, y3})
  {
    PathMoveTo(x0 + margin, y);
    PathLineTo(x1 - margin, y);
  }
  StrokePath(stroke, u / 2.f, RoundCaps());
  PopTransform();
}

void IGraphics::DrawFolderIcon(const RectF& rect, const ColorARGB& color, float u, float hover)
{
  if (mContext == nullptr)
    return;
  qg_context& c = *mContext;
  const float w = rect.W(), h = rect.H();
  // Page height f, page width p, fold g and badge radius r. For h = 40 they are 26, about 21.7,
  // 5.2 and 5.2; below a height of about 30.8 the radius stays at 4 so the arrow remains readable.
  const double f = 0.65 * h, p = f / 1.2, g = 0.2 * f, r = std::max(g, 4.0);
  const float cx = (rect.left + rect.right) / 2.f, cy = (rect.top + rect.bottom) / 2.f;
  PushTransform();
  const AffineMatrix base = ScaledAbout(mTransform, cx, cy, 1.0 + 0.1 * hover);
  AffineMatrix page = base;
  page.Multiply(AffineMatrix::Translation(rect.left + (w - p) / 2.0, rect.top + (h - f) / 2.0));
  SetTransform(page);
  SetRgba(c, color, color.a / 255.0);
  c.set_line_width(u);
  c.new_path();
  // The outline stays open at the lower right, from the middle of the right edge to a point on the
  // bottom edge, to leave room for the badge.
  c.move_to(p - f / 2.0, f);
  c.line_to(0, f);
  c.line_to(0, g);
  c.line_to(g, 0);
  c.line_to(p, 0);
  c.line_to(p, f / 2.0);
  c.stroke();
  c.move_to(0.01 * f, g + 0.01 * f);
  c.line_to(g + 0.01 * f, 0.01 * f);
  c.line_to(g + 0.01 * f, g + 0.01 * f);
  c.close_path();
  c.fill();
  AffineMatrix badge = base;
  // At hover 1 the badge is centred on the page's right edge, f / 8 above its bottom. At hover 0
  // it sits 0.1 f further left and 0.05 f higher. Starting from base makes it grow together with
  // the page.
  badge.Multiply(AffineMatrix::Translation(cx + (hover - 1.0) * 0.1 * f, cy - f / 8.0 + (hover - 1.0) * 0.05 * f));
  SetTransform(badge);
  c.set_line_cap(StrokeOptions::kCapSquare);
  c.set_line_join(StrokeOptions::kJoinMiter);
  c.set_line_width(0.75 * u);
  c.new_path();
  c.arc(p / 2.0, f / 2.0, r, 0.0, 2.0 * std::numbers::pi);
  c.stroke();
  // The shaft starts 0.13125 r below the arrow's tip, inside the filled head, so that its square
  // cap does not blunt the point.
  c.move_to(p / 2.0, f / 2.0 - 0.45 * r + 0.13125 * r);
  c.line_to(p / 2.0, f / 2.0 + 0.45 * r);
  c.stroke();
  c.move_to(p / 2.0 - 0.375 * r, f / 2.0 - 0.075 * r);
  c.line_to(p / 2.0, f / 2.0 - 0.45 * r);
  c.line_to(p / 2.0 + 0.375 * r, f / 2.0 - 0.075 * r);
  c.close_path();
  c.fill();
  PopTransform();
}

void IGraphics::DrawDropIcon(const RectF& rect, const ColorARGB& color, float u, float progress)
{
  if (mContext == nullptr)
    return;
  qg_context& c = *mContext;
  const double sz = std::min(rect.W(), rect.H()), half = sz / 2.0, inset = sz / 5.0;
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
  // Reach of the cross along each axis at progress 1: for a 40 unit square, 20 - 8 = 12.
  const double d = half - inset;
  SetRgba(c, color, color.a / 255.0);
  c.set_line_width(u);
  c.new_path();
  const Pt corners[] = {{-d, -d}, {d, d}, {d, -d}, {-d, d}};
  for (const Pt& k : corners)
  {
    c.move_to(cx, cy);
    c.line_to(cx + progress * k.x, cy + progress * k.y);
  }
  c.stroke();
  c.set_line_width(1.21 * u);
  c.new_path();
  // The end stays at the right-hand side while the start runs backwards: a quarter circle from the
  // top at progress 0.25, a full one at 1. The radius exceeds half the square, about 25.5 for a
  // size of 40, so the ring reaches outside the rect.
  c.arc(cx, cy, sz / 1.57, -2.0 * std::numbers::pi * progress, 0.0);
  c.stroke();
}

void IGraphics::DrawSpinner(const RectF& rect, const ColorARGB& track, const ColorARGB& arc, float u, float opacity,
                            float phase)
{
  if (mContext == nullptr)
    return;
  qg_context& c = *mContext;
  const double o = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0, r = rect.H() / 2.0;
  const double pi = std::numbers::pi;
  c.save();
  c.set_line_width(2.0 * u);
  c.new_path();
  c.arc(cx, cy, r, 0.0, 2.0 * pi);
  // A faint dark ring twice as wide goes down first, so it shows as an edge on both sides of the
  // track drawn over it.
  SetRgba(c, ColorARGB(255, 26, 28, 32), Quantised(0.2 * o));
  c.stroke();
  c.set_line_width(u);
  c.arc(cx, cy, r, 0.0, 2.0 * pi);
  SetRgba(c, track, Quantised(o));
  c.stroke();
  // The start goes round once per 2 of phase, but the length follows the sine of phase in radians
  // and varies between 0.2 and 0.8 pi. At phase 1 the arc starts at pi and spans about 0.75 pi.
  // Wrapping phase at 2 would make the length jump.
  c.arc(cx, cy, r, phase * pi, (phase + 0.5 + 0.3 * std::sin(phase)) * pi);
  SetRgba(c, arc, Quantised(o));
  c.stroke();
  c.restore();
}
