/*
 * Draws through cairo while keeping its own record of the path, the current paint and a stack of
 * states. Path calls record an element and pass the same geometry to cairo; fill and stroke then
 * use cairo's path and clear both. The state stack moves in step with cairo's save stack, and its
 * top entry supplies opacity, saturation, brightness, operator and clip. A context of kind kNone
 * has no cairo object behind it, so the drawing calls return early. Arguments that cairo could not
 * use, such as NaN or a singular matrix, are dropped before they reach it, because a cairo error
 * is permanent for its context.
 */
#include "qgraphics/qg_context.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586;
// One minus the circle constant of cubic Bezier quarter arcs.
constexpr double kBezierArcK = 0.44771525069999996;

bool Finite(double a)
{
  return std::isfinite(a);
}
template <typename... T> bool Finite(double a, T... rest)
{
  return std::isfinite(a) && Finite(rest...);
}

double Unit(double v)
{
  // NaN counts as 0; cairo would otherwise turn it into garbage channel values.
  if (!(v > 0.0))
    return 0.0;
  return v > 1.0 ? 1.0 : v;
}

// The cast relies on the qg_context operator numbers following cairo's own order. A number outside
// the range draws as plain OVER.
cairo_operator_t CairoOperator(int op)
{
  if (op < qg_context::kClear || op > qg_context::kLuminosity)
    return CAIRO_OPERATOR_OVER;
  return static_cast<cairo_operator_t>(op);
}

// A surface type not listed gives kFailed, but create_for_cairo still draws on it, since the
// context's kind is set apart from the record's.
int SurfaceKindOf(cairo_surface_t* s)
{
  switch (cairo_surface_get_type(s))
  {
  case CAIRO_SURFACE_TYPE_IMAGE:
    return qg_surface::kImage;
  case CAIRO_SURFACE_TYPE_WIN32:
    return qg_surface::kDevice;
  case CAIRO_SURFACE_TYPE_QUARTZ:
    return qg_surface::kQuartz;
  case CAIRO_SURFACE_TYPE_PDF:
    return qg_surface::kPdf;
  case CAIRO_SURFACE_TYPE_SVG:
    return qg_surface::kSvg;
  default:
    return qg_surface::kFailed;
  }
}
} // namespace

std::uint64_t qg_context::next_serial()
{
  static std::atomic<std::uint64_t> last{0};
  // fetch_add returns the value before the addition, so the first serial is 1 and 0 can stand for
  // none. Relaxed order is enough because only uniqueness matters, not the order against other
  // memory.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

qg_context* qg_context::create_for_surface(qg_surface* surface)
{
  auto* c = new qg_context();
  // One state must exist from the start: the methods read states.back() without testing for an
  // empty stack.
  c->states.emplace_back();
  c->target = surface;
  // The range test needs the usable surface kinds to be numbered without gaps from kImage to kSvg.
  // The surface stays the caller's and must outlive the context.
  if (surface != nullptr && surface->kind >= qg_surface::kImage && surface->kind <= qg_surface::kSvg &&
      surface->cairoSurface != nullptr)
  {
    c->cr = cairo_create(surface->cairoSurface);
    c->kind = kCairo;
  }
  return c;
}

qg_context* qg_context::create_for_cairo(cairo_t* cr)
{
  auto* c = new qg_context();
  c->states.emplace_back();
  if (cr == nullptr)
    return c;
  // The context takes its own reference, so the caller still has to release the one it holds.
  c->cr = cairo_reference(cr);
  c->kind = kCairo;
  cairo_surface_t* t = cairo_get_target(cr);
  auto record = std::make_unique<qg_surface>();
  // cairo_get_target only lends the surface, so the record needs a reference of its own.
  record->cairoSurface = cairo_surface_reference(t);
  record->kind = SurfaceKindOf(t);
  double sx = 1.0, sy = 1.0;
  cairo_surface_get_device_scale(t, &sx, &sy);
  record->scale = sx > 0.0 ? sx : 1.0;
  if (cairo_surface_get_type(t) == CAIRO_SURFACE_TYPE_IMAGE)
  {
    record->pixelWidth = cairo_image_surface_get_width(t);
    record->pixelHeight = cairo_image_surface_get_height(t);
  }
  // The logical size is pixels over device scale: an image 800 pixels wide at scale 2 is 400 units
  // wide. Only image surfaces report their pixel size here.
  record->width = record->pixelWidth / record->scale;
  record->height = record->pixelHeight / record->scale;
  // Moving the unique_ptr does not move the record, so `target` stays valid after the next line.
  c->target = record.get();
  c->ownTarget = std::move(record);
  return c;
}

void qg_context::destroy(qg_context* context)
{
  delete context;
}

qg_context::~qg_context()
{
  fontCache.reset(); // its cairo font faces go before the cairo context that may use them
  if (cr != nullptr)
    cairo_destroy(cr);
  // Only a record made by create_for_cairo is destroyed here. release() hands it over, so the
  // unique_ptr does not delete it a second time.
  if (ownTarget)
    qg_surface::destroy(ownTarget.release());
}

bool qg_context::in_error() const
{
  // A cairo context that has failed stays failed and ignores further drawing.
  // qg_backend::check_resize asks this before a paint and builds a new pair.
  return cr != nullptr && cairo_status(cr) != CAIRO_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- state

void qg_context::save()
{
  if (kind == kNone)
    return;
  // The new top is a copy, so changes made after the save are lost again at the restore. Both
  // stacks must grow together.
  states.push_back(states.back());
  cairo_save(cr);
}

void qg_context::restore()
{
  if (kind == kNone || states.size() < 2)
    return; // an unmatched restore would put cairo into its error state
  cairo_restore(cr);
  states.pop_back();
  set_operator(states.back().op);
}

void qg_context::push_group()
{
  if (kind == kNone)
    return;
  // cairo_push_group saves cairo's state itself, so the state stack gets one entry to match. A
  // save made inside the group has to be restored before the group is popped.
  states.push_back(states.back());
  cairo_push_group(cr);
  ++groupDepth;
}

void qg_context::pop_group(double dx, double dy, double alpha)
{
  if (kind == kNone || groupDepth == 0)
    return; // an unmatched pop would put cairo into its error state
  --groupDepth;
  cairo_pattern_t* group = cairo_pop_group(cr);
  states.pop_back();
  set_operator(states.back().op);
  // A bad offset or alpha does not lose the group: it is painted in place at full alpha.
  if (!Finite(dx, dy, alpha))
  {
    dx = dy = 0.0;
    alpha = 1.0;
  }
  cairo_save(cr);
  // The source is set after the translation, so the group's pixels move by (dx, dy). The save and
  // restore around it keep the offset out of the caller's transform.
  cairo_translate(cr, dx, dy);
  cairo_set_source(cr, group);
  cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(cr);
  cairo_pattern_destroy(group);
  // The last paint set is the source again for what follows.
  const qg_paint last = paint;
  // set_source overwrites `paint`, hence the copy. A colour set inside the group therefore stays
  // in force after the pop, where cairo alone would go back to the one from before the push.
  set_source(last);
}

void qg_context::set_operator(int op)
{
  if (kind == kNone)
    return;
  // The number is stored as given, even when cairo gets OVER in its place, and restore and
  // pop_group pass it through here again.
  states.back().op = op;
  cairo_set_operator(cr, CairoOperator(op));
}

// ---------------------------------------------------------------- paint

void qg_context::set_effective_color(double r, double g, double b, double a)
{
  // Only the colour given to cairo is changed; `paint` keeps the plain one, so setting it again
  // does not apply the factors twice. A factor of 1 or more has no effect.
  const qg_state& s = states.back();
  if (s.opacity < 1.0)
    a *= s.opacity;
  if (s.saturation < 1.0)
  {
    // Mixes the colour with its grey value. Pure red at saturation 0.5 has luma 0.3 * 0.5 = 0.15
    // and becomes (0.65, 0.15, 0.15); brightness 0.5 would then halve each channel.
    const double luma = (0.3 * r + 0.59 * g + 0.11 * b) * (1.0 - s.saturation);
    r = r * s.saturation + luma;
    g = g * s.saturation + luma;
    b = b * s.saturation + luma;
  }
  if (s.brightness < 1.0)
  {
    r *= s.brightness;
    g *= s.brightness;
    b *= s.brightness;
  }
  cairo_set_source_rgba(cr, Unit(r), Unit(g), Unit(b), Unit(a));
}

void qg_context::set_source_rgba(double r, double g, double b, double a)
{
  if (kind == kNone)
    return;
  qg_paint p;
  p.kind = qg_paint::kSolid;
  p.red = Unit(r);
  p.green = Unit(g);
  p.blue = Unit(b);
  p.alpha = Unit(a);
  paint = std::move(p);
  set_effective_color(paint.red, paint.green, paint.blue, paint.alpha);
}

void qg_context::set_source_alpha(double a)
{
  if (kind == kNone)
    return;
  // Keeps the colour of a solid paint and changes its alpha. A gradient or image has no single
  // colour, so it is replaced by black at that alpha.
  set_source_rgba(paint.kind == qg_paint::kSolid ? paint.red : 0.0, paint.kind == qg_paint::kSolid ? paint.green : 0.0,
                  paint.kind == qg_paint::kSolid ? paint.blue : 0.0, a);
}

void qg_context::set_source(const qg_paint& source)
{
  if (kind == kNone)
    return;
  if (source.kind == qg_paint::kSolid)
  {
    set_source_rgba(source.red, source.green, source.blue, source.alpha);
    return;
  }
  if (source.kind == qg_paint::kImage)
  {
    // `source` may be this context's own `paint`, which set_source_surface replaces, so the matrix
    // is copied first.
    const bool applyMatrix = source.applyMatrix;
    const AffineMatrix matrix = source.matrix;
    set_source_surface(source.image, source.imageX, source.imageY);
    if (applyMatrix && paint.kind == qg_paint::kImage)
    {
      paint.matrix = matrix;
      cairo_matrix_t m;
      cairo_matrix_init(&m, matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0);
      // cairo_matrix_invert overwrites its argument, so m is built again before use. When the
      // matrix cannot be inverted, the plain offset set by set_source_surface stays.
      if (Finite(matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0) &&
          cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS)
      {
        cairo_matrix_init(&m, matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0);
        cairo_pattern_set_matrix(cairo_get_source(cr), &m);
      }
    }
    return;
  }
  if (source.kind != qg_paint::kLinear && source.kind != qg_paint::kRadial)
    return;

  cairo_pattern_t* pattern = nullptr;
  if (source.kind == qg_paint::kLinear)
  {
    if (!Finite(source.linearX0, source.linearY0, source.linearX1, source.linearY1))
      return;
    pattern = cairo_pattern_create_linear(source.linearX0, source.linearY0, source.linearX1, source.linearY1);
  }
  else
  {
    // Values that are not finite, or a negative radius, leave the previous paint in force.
    if (!Finite(source.radialCx0, source.radialCy0, source.radialR0, source.radialCx1, source.radialCy1,
                source.radialR1) ||
        source.radialR0 < 0.0 || source.radialR1 < 0.0)
      return;
    pattern = cairo_pattern_create_radial(source.radialCx0, source.radialCy0, source.radialR0, source.radialCx1,
                                          source.radialCy1, source.radialR1);
  }
  // The state's opacity goes into the stops: alpha 0.8 at opacity 0.5 becomes 0.4. `paint` later
  // stores the unscaled stops, so setting it again does not multiply twice. Saturation and
  // brightness are not applied to gradients.
  const double opacity = states.back().opacity < 1.0 ? states.back().opacity : 1.0;
  for (const qg_color_stop& s : source.stops)
    cairo_pattern_add_color_stop_rgba(pattern, Unit(s.offset), Unit(s.red), Unit(s.green), Unit(s.blue),
                                      Unit(s.alpha) * opacity);
  if (source.applyMatrix)
  {
    const AffineMatrix& mx = source.matrix;
    cairo_matrix_t m;
    cairo_matrix_init(&m, mx.xx, mx.yx, mx.xy, mx.yy, mx.x0, mx.y0);
    // The trial inversion works on a copy, because it overwrites its argument and m is still
    // needed.
    cairo_matrix_t check = m;
    if (Finite(mx.xx, mx.yx, mx.xy, mx.yy, mx.x0, mx.y0) && cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS)
      cairo_pattern_set_matrix(pattern, &m);
  }
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
  {
    cairo_pattern_destroy(pattern); // setting it would put the whole context into its error state
    return;
  }
  paint = source;
  paint.applyMatrix = false; // applied once
  cairo_set_source(cr, pattern);
  // cairo_set_source holds its own reference, so this one is released.
  cairo_pattern_destroy(pattern);
}

void qg_context::set_source_surface(const qg_surface* surface, double x, double y)
{
  if (kind == kNone)
    return;
  if (surface == nullptr || surface->cairoSurface == nullptr || !Finite(x, y) ||
      cairo_surface_status(surface->cairoSurface) != CAIRO_STATUS_SUCCESS)
    return;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface->cairoSurface);
  // Outside the image its edge pixels are repeated, so filtering at the border does not blend with
  // transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, surface->smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps user space to the image, hence the minus signs: with x = 30, user
  // position 35 reads image position 5.
  cairo_matrix_init_translate(&m, -x, -y);
  cairo_pattern_set_matrix(pattern, &m);
  if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
  {
    cairo_pattern_destroy(pattern);
    return;
  }
  qg_paint p;
  p.kind = qg_paint::kImage;
  // pop_group sets the last paint again and reads this surface once more, so it must still exist
  // then.
  p.image = surface;
  p.imageX = x;
  p.imageY = y;
  paint = std::move(p);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

void qg_context::set_antialias(bool best)
{
  if (kind == kNone)
    return;
  cairo_set_antialias(cr, best ? CAIRO_ANTIALIAS_BEST : CAIRO_ANTIALIAS_NONE);
}

// ---------------------------------------------------------------- path

void qg_context::record(const qg_path_element& e)
{
  path.push_back(e);
}

bool qg_context::last_point(double& x, double& y) const
{
  // An empty path also yields (0, 0); the return value tells it apart from a recorded point.
  x = 0.0;
  y = 0.0;
  if (path.empty())
    return false;
  const qg_path_element& e = path.back();
  switch (e.type)
  {
  case qg_path_element::kMoveTo:
  case qg_path_element::kLineTo:
    x = e.v[0];
    y = e.v[1];
    break;
  case qg_path_element::kCurveTo:
    x = e.v[4];
    y = e.v[5];
    break;
  default: // close, rectangle and arc leave the origin
    break;
  }
  return true;
}

void qg_context::new_path()
{
  if (kind == kNone)
    return;
  path.clear();
  cairo_new_path(cr);
}

void qg_context::move_to(double x, double y)
{
  if (kind == kNone || !Finite(x, y))
    return;
  record({qg_path_element::kMoveTo, {x, y, 0, 0, 0, 0}});
  cairo_move_to(cr, x, y);
}

void qg_context::line_to(double x, double y)
{
  if (kind == kNone || !Finite(x, y))
    return;
  // The first point of a path is recorded as a move, which is also how cairo treats a line without
  // a current point.
  if (path.empty())
  {
    move_to(x, y);
    return;
  }
  record({qg_path_element::kLineTo, {x, y, 0, 0, 0, 0}});
  cairo_line_to(cr, x, y);
}

void qg_context::curve_to(double x1, double y1, double x2, double y2, double x3, double y3)
{
  if (kind == kNone || !Finite(x1, y1, x2, y2, x3, y3))
    return;
  // cairo would start such a curve at its first control point. Here only the end point is kept, as
  // a move, so the record and cairo hold the same path.
  if (path.empty())
  {
    move_to(x3, y3);
    return;
  }
  record({qg_path_element::kCurveTo, {x1, y1, x2, y2, x3, y3}});
  cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
}

void qg_context::rel_move_to(double dx, double dy)
{
  if (kind == kNone || !Finite(dx, dy))
    return;
  double x, y;
  // On an empty path this gives (0, 0), so the offset counts as an absolute point. cairo's own
  // relative call would fail there for want of a current point.
  last_point(x, y);
  // Drawn as the absolute point that is recorded, so that the recorded path and cairo's agree.
  move_to(x + dx, y + dy);
}

void qg_context::rel_line_to(double dx, double dy)
{
  if (kind == kNone || !Finite(dx, dy))
    return;
  if (path.empty())
  {
    rel_move_to(dx, dy);
    return;
  }
  double x, y;
  last_point(x, y);
  line_to(x + dx, y + dy);
}

void qg_context::close_path()
{
  if (kind == kNone)
    return;
  record({qg_path_element::kClosePath, {0, 0, 0, 0, 0, 0}});
  cairo_close_path(cr);
}

void qg_context::rectangle(double x, double y, double w, double h)
{
  if (kind == kNone || !Finite(x, y, w, h))
    return;
  record({qg_path_element::kRectangle, {x, y, w, h, 0, 0}});
  cairo_rectangle(cr, x, y, w, h);
}

void qg_context::arc(double xc, double yc, double radius, double angle1, double angle2)
{
  if (kind == kNone || !Finite(xc, yc, radius, angle1, angle2))
    return;
  // The angles are recorded as given, before the adjustment below, so append_path replays the same
  // call.
  record({qg_path_element::kArc, {xc, yc, radius, angle1, angle2, 0}});
  // The end angle is brought to less than one turn past the start. From 3 to 1 the remainder is
  // -2, plus a turn 4.283, so the arc ends at 7.283. A gap of exactly one turn leaves a remainder
  // of 0 and an arc of no length.
  if (angle2 < angle1)
  {
    double rem = std::fmod(angle2 - angle1, kTwoPi);
    if (rem < 0.0)
      rem += kTwoPi;
    angle2 = angle1 + rem;
  }
  cairo_arc(cr, xc, yc, radius, angle1, angle2);
}

void qg_context::arc_negative(double xc, double yc, double radius, double angle1, double angle2)
{
  if (kind == kNone || !Finite(xc, yc, radius, angle1, angle2))
    return;
  record({qg_path_element::kArcNegative, {xc, yc, radius, angle1, angle2, 0}});
  // The mirror image of arc: the end is brought to less than one turn before the start. From 1 to
  // 3 the remainder is 2, less a turn -4.283, so the arc ends at -3.283.
  if (angle2 > angle1)
  {
    double rem = std::fmod(angle2 - angle1, kTwoPi);
    if (rem > 0.0)
      rem -= kTwoPi;
    angle2 = angle1 + rem;
  }
  cairo_arc_negative(cr, xc, yc, radius, angle1, angle2);
}

void qg_context::rounded_rectangle(double x, double y, double w, double h, double rTl, double rTr, double rBl,
                                   double rBr)
{
  if (kind == kNone || !Finite(x, y, w, h, rTl, rTr, rBl, rBr))
    return;
  if (!(rTl > 0.0 || rTr > 0.0 || rBl > 0.0 || rBr > 0.0))
  {
    rectangle(x, y, w, h);
    return;
  }
  // The signs let the corners point inwards when the width or height is negative.
  const double sx = w < 0.0 ? -1.0 : 1.0;
  const double sy = h < 0.0 ? -1.0 : 1.0;
  const double halfW = std::fabs(w) / 2.0;
  const double halfH = std::fabs(h) / 2.0;
  // Each axis limits the radius to half its own side, so a corner can become elliptical: 20 by 100
  // with radius 15 gives 10 across and 15 down.
  auto ext = [](double s, double r, double half) { return s * std::min(r, half); };
  const double rxTl = ext(sx, rTl, halfW), ryTl = ext(sy, rTl, halfH);
  const double rxTr = ext(sx, rTr, halfW), ryTr = ext(sy, rTr, halfH);
  const double rxBl = ext(sx, rBl, halfW), ryBl = ext(sy, rBl, halfH);
  const double rxBr = ext(sx, rBr, halfW), ryBr = ext(sy, rBr, halfH);
  const double x2 = x + w;
  const double y2 = y + h;
  const double k = kBezierArcK;
  // Runs from the left side along the bottom, up the right side and back along the top. Each
  // control point lies k times the radius from the corner: for radius 10 about 4.48 from the
  // corner and 5.52 from the curve's end.
  move_to(x, y + ryTl);
  line_to(x, y2 - ryBl);
  curve_to(x, y2 - k * ryBl, x + k * rxBl, y2, x + rxBl, y2);
  line_to(x2 - rxBr, y2);
  curve_to(x2 - k * rxBr, y2, x2, y2 - k * ryBr, x2, y2 - ryBr);
  line_to(x2, y + ryTr);
  curve_to(x2, y + k * ryTr, x2 - k * rxTr, y, x2 - rxTr, y);
  line_to(x + rxTl, y);
  curve_to(x + k * rxTl, y, x, y + k * ryTl, x, y + ryTl);
  close_path();
}

void qg_context::rounded_rectangle_clamped(double t, double px, double py, double bx, double by, double bw,
                                           double bh, double radiusLimit)
{
  if (kind == kNone || !Finite(t, px, py, bx, by, bw, bh, radiusLimit))
    return;
  const double bRight = bx + bw;
  const double bBottom = by + bh;
  // std::clamp needs its lower bound first, and a negative bw or bh puts the sides in reverse
  // order.
  px = std::clamp(px, std::min(bx, bRight), std::max(bx, bRight));
  py = std::clamp(py, std::min(by, bBottom), std::max(by, bBottom));
  // g is the reach of the box on every side of the point, and it comes from the width for both
  // axes. With t = 0.05 and bw = 100 it is 10; a point 4 from the left side reaches 4 to the left
  // and 10 to the right if there is room.
  const double g = 2.0 * t * bw;
  // Share of the distance to a side that the edge covers: min(g / distance, 1), 0 on the side.
  auto share = [g](double distance) { return distance == 0.0 ? 0.0 : std::min(g / distance, 1.0); };
  const double dl = px - bx, dr = bRight - px, dt = py - by, db = bBottom - py;
  const double left = px - dl * share(dl);
  const double right = px + dr * share(dr);
  const double top = py - dt * share(dt);
  const double bottom = py + db * share(db);
  const double r = std::min(g / 2.0, radiusLimit);
  rounded_rectangle(left, top, right - left, bottom - top, r, r, r, r);
}

void qg_context::append_path(const std::vector<qg_path_element>& elements)
{
  if (kind == kNone)
    return;
  const std::vector<qg_path_element> copy = elements; // `elements` may be this context's own path
  // Replaying through the public calls records the elements again and draws them under the current
  // transform. A line or curve that comes first on an empty path turns into a move.
  for (const qg_path_element& e : copy)
  {
    const double* v = e.v;
    switch (e.type)
    {
    case qg_path_element::kMoveTo:
      move_to(v[0], v[1]);
      break;
    case qg_path_element::kLineTo:
      line_to(v[0], v[1]);
      break;
    case qg_path_element::kCurveTo:
      curve_to(v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    case qg_path_element::kClosePath:
      close_path();
      break;
    case qg_path_element::kRectangle:
      rectangle(v[0], v[1], v[2], v[3]);
      break;
    case qg_path_element::kArc:
      arc(v[0], v[1], v[2], v[3], v[4]);
      break;
    case qg_path_element::kArcNegative:
      arc_negative(v[0], v[1], v[2], v[3], v[4]);
      break;
    default:
      break;
    }
  }
}

// ---------------------------------------------------------------- fill, stroke

void qg_context::fill_image_preserve()
{
  // The image pattern gets the state's opacity, which cairo only offers through paint_with_alpha:
  // clip to the path, paint, and rebuild the path (cairo_restore does not restore it).
  cairo_save(cr);
  // The copy must come before cairo_clip, which consumes the path.
  cairo_path_t* copy = cairo_copy_path(cr);
  cairo_clip(cr);
  const double opacity = states.back().opacity < 1.0 ? Unit(states.back().opacity) : 1.0;
  cairo_paint_with_alpha(cr, opacity);
  cairo_new_path(cr);
  // Appending a failed copy would pass its error on to the context.
  if (copy != nullptr && copy->status == CAIRO_STATUS_SUCCESS)
    cairo_append_path(cr, copy);
  cairo_path_destroy(copy);
  // Drops the temporary clip; the path just rebuilt stays, since it is not part of cairo's saved
  // state.
  cairo_restore(cr);
}

void qg_context::fill_preserve()
{
  if (kind == kNone || path.empty())
    return;
  // Solid colours and gradients took the state's opacity when they were set; an image takes it
  // only here.
  if (paint.kind == qg_paint::kImage)
    fill_image_preserve();
  else
    cairo_fill_preserve(cr);
}

void qg_context::fill()
{
  if (kind == kNone)
    return;
  fill_preserve();
  // Both paths are cleared even when there was nothing to fill, so the next shape starts afresh.
  new_path();
}

void qg_context::stroke_preserve()
{
  if (kind == kNone || path.empty())
    return;
  cairo_stroke_preserve(cr);
}

void qg_context::stroke()
{
  if (kind == kNone)
    return;
  stroke_preserve();
  new_path();
}

void qg_context::set_fill_rule(int rule)
{
  if (kind == kNone)
    return;
  // Any other number leaves the current rule as it is; the join and cap setters below do the same.
  if (rule == 0)
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  else if (rule == 1)
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

void qg_context::set_line_join(int join)
{
  if (kind == kNone)
    return;
  if (join == 0)
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  else if (join == 1)
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  else if (join == 2)
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
}

void qg_context::set_line_cap(int cap)
{
  if (kind == kNone)
    return;
  if (cap == 0)
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  else if (cap == 1)
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  else if (cap == 2)
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
}

void qg_context::set_line_width(double width)
{
  if (kind == kNone || !Finite(width))
    return;
  cairo_set_line_width(cr, std::max(0.0, width));
}

void qg_context::set_miter_limit(double limit)
{
  if (kind == kNone || !Finite(limit))
    return;
  cairo_set_miter_limit(cr, limit);
}

void qg_context::apply_stroke_options(const StrokeOptions& o)
{
  // Goes through the checked setters, so a limit that is not finite or an unknown cap or join
  // keeps its old value. The line width is not touched.
  set_miter_limit(o.miterLimit);
  set_line_cap(o.lineCap);
  set_line_join(o.lineJoin);
}

// ---------------------------------------------------------------- clip, transform

void qg_context::clip_rect(double x, double y, double w, double h)
{
  if (kind == kNone || !Finite(x, y, w, h))
    return;
  // The state holds just the newest rectangle, while cairo intersects it with earlier clips: after
  // 0 to 100, a clip of 50 to 150 is stored whole but lets only 50 to 100 be drawn.
  qg_state& s = states.back();
  s.clipX1 = x;
  s.clipY1 = y;
  s.clipX2 = std::max(x + w, x);
  s.clipY2 = std::max(y + h, y);
  // cairo clips through its path; that path is discarded, the recorded one is kept.
  cairo_new_path(cr);
  // Points added before this call are gone from cairo's path, so a clip has to be set before the
  // shape is built.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
}

void qg_context::reset_clip()
{
  if (kind == kNone)
    return;
  qg_state& s = states.back();
  s.clipX1 = 0.0;
  s.clipY1 = 0.0;
  s.clipX2 = qg_state::kNoClip;
  s.clipY2 = qg_state::kNoClip;
  cairo_reset_clip(cr);
  // cairo_reset_clip removes the base clip too, so it is applied again. It is stored as two
  // corners and clip_rect wants a size: 10 to 110 becomes a width of 100.
  if (s.has_base_clip())
    clip_rect(s.baseClipX1, s.baseClipY1, s.baseClipX2 - s.baseClipX1, s.baseClipY2 - s.baseClipY1);
}

void qg_context::translate(double dx, double dy)
{
  if (kind == kNone || !Finite(dx, dy))
    return;
  cairo_translate(cr, dx, dy);
}

void qg_context::scale(double sx, double sy)
{
  // A zero scale would make the transform singular, which is a permanent cairo error.
  if (kind == kNone || !Finite(sx, sy) || sx == 0.0 || sy == 0.0)
    return;
  cairo_scale(cr, sx, sy);
}

void qg_context::rotate(double radians)
{
  if (kind == kNone || !Finite(radians))
    return;
  cairo_rotate(cr, radians);
}

void qg_context::set_transform(const AffineMatrix& mx)
{
  if (kind == kNone || !Finite(mx.xx, mx.yx, mx.xy, mx.yy, mx.x0, mx.y0))
    return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, mx.xx, mx.yx, mx.xy, mx.yy, mx.x0, mx.y0);
  cairo_matrix_t check = m;
  // A singular matrix would put cairo into its error state, so the old transform is kept. The test
  // uses a copy because the inversion overwrites it.
  if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS)
    return;
  // Replaces the whole transform, whereas translate, scale and rotate add to the current one.
  cairo_set_matrix(cr, &m);
}

AffineMatrix qg_context::get_transform() const
{
  if (kind == kNone)
    return {};
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The order must match the members of AffineMatrix, with yx before xy as in cairo_matrix_init.
  // Without a cairo context the caller gets a default matrix.
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}
