// The editor's path, stroke, fill, transform and clip operations on the current drawing context.
// Without a context (no window, nothing being painted) they do nothing.

#include <cmath>
#include <numbers>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_paint.h"

namespace
{
// 0 is straight up and angles grow clockwise.
double ArcRadians(float degrees)
{
  // Drawing angles start at the positive x axis, so 90 degrees are taken off first: 0 becomes
  // -pi/2, which points up because y grows downward, and 90 becomes 0, which points right.
  return (static_cast<double>(degrees) - 90.0) / 180.0 * std::numbers::pi;
}
} // namespace

// Shared by StrokePath and FillPath, which have checked the context before they pass it as a
// reference. A solid pattern takes its colour from the first stop and ignores both stopCount and
// the transform; the other types build a gradient paint.
void IGraphics::SetSourcePattern(qg_context& context, const FillPattern& pattern)
{
  context.set_operator(qg_context::kOver);
  if (pattern.type == FillPattern::kSolid)
  {
    const ColorARGB& c = pattern.stops[0].color;
    context.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    return;
  }
  // The pattern's transform maps user space into pattern space; its inverse brings the pattern
  // points (0, 0) and (0, 1) back.
  AffineMatrix inverse = pattern.transform;
  // The inversion works on a copy, because the pattern is const and the radial branch below still
  // reads the original matrix.
  inverse.Invert();
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 1.0;
  inverse.TransformPoint(x0, y0);
  inverse.TransformPoint(x1, y1);
  qg_paint paint;
  if (pattern.type == FillPattern::kLinear)
  {
    paint = qg_paint::create_linear(x0, y0, x1, y1);
  }
  else
  {
    const AffineMatrix& m = pattern.transform;
    const double det = m.xx * m.yy - m.xy * m.yx;
    // This is the first diagonal element of the inverse matrix, the user-space length of one
    // pattern unit along x. With xx = yy = 0.01 and no skew, det is 0.0001 and the radius is 0.01
    // / 0.0001 = 100. A zero determinant gives radius 0 instead of a division by zero.
    const double r = det != 0.0 ? m.yy / det : 0.0;
    paint = qg_paint::create_radial(x0, y0, 0.0, x0, y0, r);
  }
  // A stopCount above kMaxStops is cut down to it, and a count of zero or less adds no stops at
  // all.
  const int n = std::min(pattern.stopCount, FillPattern::kMaxStops);
  for (int i = 0; i < n; ++i)
  {
    const FillStop& stop = pattern.stops[i];
    paint.add_color_stop(stop.offset, stop.color.r / 255.0, stop.color.g / 255.0, stop.color.b / 255.0,
                         stop.color.a / 255.0);
  }
  context.set_source(paint);
}

// The Draw and Fill shape helpers call this first, so that a path kept by an earlier preservePath
// or keepPath call is not painted along with the new shape.
void IGraphics::ClearPath()
{
  if (mContext != nullptr)
    mContext->new_path();
}

void IGraphics::PathRect(const RectF& r)
{
  if (mContext == nullptr)
    return;
  mContext->move_to(r.left, r.top);
  mContext->line_to(r.right, r.top);
  mContext->line_to(r.right, r.bottom);
  mContext->line_to(r.left, r.bottom);
  // Closing the path, rather than drawing a fourth line, makes a stroke join at the first corner
  // instead of ending there with two caps.
  mContext->close_path();
}

void IGraphics::PathRoundRect(const RectF& r, float topLeft, float topRight, float bottomLeft, float bottomRight)
{
  if (mContext == nullptr)
    return;
  // The plain rectangle is used only when all four radii are zero or negative. One positive radius
  // is enough to take the rounded route, and the other radii are then passed on as they are.
  if (topLeft <= 0.f && topRight <= 0.f && bottomLeft <= 0.f && bottomRight <= 0.f)
  {
    PathRect(r);
    return;
  }
  mContext->rounded_rectangle(r.left, r.top, r.W(), r.H(), topLeft, topRight, bottomLeft, bottomRight);
}

void IGraphics::PathArc(float cx, float cy, float r, float startDegrees, float endDegrees)
{
  if (mContext != nullptr)
    mContext->arc(cx, cy, r, ArcRadians(startDegrees), ArcRadians(endDegrees));
}

void IGraphics::PathCircle(float cx, float cy, float r)
{
  if (mContext == nullptr)
    return;
  // Starts at the top of the circle, which is where an arc from 0 degrees begins, so the sub-path
  // has no stray segment leading in from the centre or from an earlier point.
  mContext->move_to(cx, cy - r);
  PathArc(cx, cy, r, 0.f, 360.f);
  mContext->close_path();
}

void IGraphics::PathMoveTo(float x, float y)
{
  if (mContext != nullptr)
    mContext->move_to(x, y);
}

void IGraphics::PathLineTo(float x, float y)
{
  if (mContext != nullptr)
    mContext->line_to(x, y);
}

void IGraphics::PathClose()
{
  if (mContext != nullptr)
    mContext->close_path();
}

void IGraphics::StrokePath(const FillPattern& pattern, float width, const StrokeOptions& options)
{
  if (mContext == nullptr)
    return;
  // Every stroke setting is written on each call, so a stroke never depends on what the previous
  // one left in the context.
  mContext->set_antialias(pattern.antiAlias);
  mContext->set_line_cap(options.lineCap);
  mContext->set_line_join(options.lineJoin);
  mContext->set_miter_limit(options.miterLimit);
  mContext->set_line_width(width);
  SetSourcePattern(*mContext, pattern);
  if (options.preservePath)
    mContext->stroke_preserve();
  else
    mContext->stroke();
}

void IGraphics::FillPath(const FillPattern& pattern, int rule, bool keepPath)
{
  if (mContext == nullptr)
    return;
  mContext->set_antialias(pattern.antiAlias);
  // Only 1 selects the second fill rule; any other value falls back to 0, which is also what the
  // Fill helpers pass.
  mContext->set_fill_rule(rule == 1 ? 1 : 0);
  SetSourcePattern(*mContext, pattern);
  if (keepPath)
    mContext->fill_preserve();
  else
    mContext->fill();
}

void IGraphics::DrawLine(const ColorARGB& color, float x1, float y1, float x2, float y2, float width)
{
  ClearPath();
  PathMoveTo(x1, y1);
  PathLineTo(x2, y2);
  StrokePath(FillPattern::MakeSolid(color), width, StrokeOptions());
}

void IGraphics::DrawRect(const ColorARGB& color, const RectF& rect, float width)
{
  ClearPath();
  PathRect(rect);
  StrokePath(FillPattern::MakeSolid(color), width, StrokeOptions());
}

void IGraphics::DrawRoundRect(const ColorARGB& color, const RectF& rect, float radius, float width)
{
  ClearPath();
  PathRoundRect(rect, radius, radius, radius, radius);
  StrokePath(FillPattern::MakeSolid(color), width, StrokeOptions());
}

void IGraphics::DrawCircle(const ColorARGB& color, float cx, float cy, float r, float width)
{
  ClearPath();
  PathCircle(cx, cy, r);
  StrokePath(FillPattern::MakeSolid(color), width, StrokeOptions());
}

void IGraphics::FillRect(const ColorARGB& color, const RectF& rect)
{
  ClearPath();
  PathRect(rect);
  FillPath(FillPattern::MakeSolid(color), 0, false);
}

void IGraphics::FillRoundRect(const ColorARGB& color, const RectF& rect, float radius)
{
  FillRoundRectCorners(color, rect, radius, radius, radius, radius);
}

void IGraphics::FillRoundRectCorners(const ColorARGB& color, const RectF& rect, float topLeft, float topRight,
                                     float bottomLeft, float bottomRight)
{
  ClearPath();
  PathRoundRect(rect, topLeft, topRight, bottomLeft, bottomRight);
  FillPath(FillPattern::MakeSolid(color), 0, false);
}

void IGraphics::FillCircle(const ColorARGB& color, float cx, float cy, float r)
{
  ClearPath();
  PathCircle(cx, cy, r);
  FillPath(FillPattern::MakeSolid(color), 0, false);
}

// mTransform is the editor's own copy and changes even without a context; only handing it to the
// context is skipped then.
void IGraphics::ApplyTransform()
{
  if (mContext != nullptr)
    mContext->set_transform(mTransform);
}

void IGraphics::PushTransform()
{
  mTransformStack.push_back(mTransform);
}

void IGraphics::PopTransform()
{
  // A pop without a matching push is ignored and leaves the current transform in force.
  if (mTransformStack.empty())
    return;
  mTransform = mTransformStack.back();
  mTransformStack.pop_back();
  ApplyTransform();
}

void IGraphics::SetTransform(const AffineMatrix& transform)
{
  mTransform = transform;
  ApplyTransform();
}

void IGraphics::Rotate(float degrees)
{
  // Plain degrees to radians, without the quarter turn that ArcRadians takes off: 90 gives pi/2.
  mTransform.Multiply(AffineMatrix::Rotation(degrees / 180.0 * std::numbers::pi));
  ApplyTransform();
}

void IGraphics::PopState()
{
  if (mContext != nullptr)
    mContext->restore();
  // The order matters: PopTransform ends by applying mTransform, so the editor's saved matrix has
  // the last word over the one restore brought back. The transform stack is popped even when there
  // is no context.
  PopTransform();
}

// An all-zero rect means the whole current control. Any other rect is cut to the control's bounds:
// a control spanning 10 to 110 and a rect spanning 50 to 200 give 50 to 110, a width of 60. A rect
// entirely outside gives an empty clip, so nothing shows.
void IGraphics::ClipToRect(const RectF& rect)
{
  RectF clip = mCurrentControlRect;
  if (!rect.IsAllZero())
  {
    if (rect.Intersects(mCurrentControlRect))
      clip = RectF(std::max(rect.left, mCurrentControlRect.left), std::max(rect.top, mCurrentControlRect.top),
                   std::min(rect.right, mCurrentControlRect.right),
                   std::min(rect.bottom, mCurrentControlRect.bottom));
    else
      clip = RectF();
  }
  if (mContext == nullptr)
    return;
  // The old clip is dropped first, so successive calls replace the clip instead of narrowing it
  // further.
  mContext->reset_clip();
  mContext->clip_rect(clip.left, clip.top, clip.W(), clip.H());
}
