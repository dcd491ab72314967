/*
 * Wraps and scrolls a text, keeping its scroll position as a share from 0 to 1 of the hidden
 * height. Draw measures the text and sets the bar's track, thumb and visible fraction; the mouse
 * methods work on that geometry and change the position or the hover, which the next draw shows.
 * Init comes first, as it supplies the text object.
 */
#include "meter/controls/MultilineTextDraw.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
constexpr double kHoverInSeconds = 0.15;
constexpr double kHoverOutSeconds = 0.3;
constexpr double kLinesPerNotch = 3.0;

// stroke_preserve keeps the path, so it is emptied afterwards to keep it out of the next shape.
void StrokeVertical(qg_context& ctx, double x, double y1, double y2)
{
  ctx.new_path();
  ctx.move_to(x, y1);
  ctx.line_to(x, y2);
  ctx.stroke_preserve();
  ctx.new_path();
}
} // namespace

void MultilineTextDraw::Init(IGraphics* graphics)
{
  mBar = ScrollBarGeometry();
  mLineCount = 0;
  mBarShown = false;
  mText = qgraphics_text(graphics);
}

void MultilineTextDraw::SetupAnimations(IPlugBase* plug, IControl* owner)
{
  // Draw calls this every time, hence the check before registering.
  if (!mHover.IsRegistered())
    mHover.Register(owner, plug, false);
  mHover.SetRange(0.0, 1.0, 0);
  mHover.SetEasing(kEaseQuintOut);
  mHover.SetForwardDuration(kHoverInSeconds);
  mHover.SetBackwardDuration(kHoverOutSeconds);
}

void MultilineTextDraw::Draw(qg_context& ctx, IControl* owner, std::string_view text, double fontSize,
                             const ColorARGB& color, const RectF& rect)
{
  mText.font_index = ctx.find_font("OpenSans-SemiBold");
  const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  // Leaves out a 10 px margin at top and bottom: a rect 200 high shows 180.
  const double viewHeight = B - T - 20;
  ctx.save();
  SetupAnimations(owner != nullptr ? owner->GetPlug() : nullptr, owner);
  mBar.track = mBar.thumb = RectF(R - 17.5f, T + 20, R - 2.5f, B - 20);
  // The width of the last draw: text that starts to overflow is laid out once at full width.
  float textRight = mBarShown ? R - 17.5f : R - 10;
  const qg_wrapped_size size = mText.measure_wrapped(ctx, text, fontSize, RectF(L + 10, T + 10, textRight, B - 10));
  mLineCount = size.lines;
  if (size.height > viewHeight && size.height > 0)
  {
    mBar.visibleFraction = viewHeight / size.height;
    // The same length as the track, which is inset 20 px at both ends, so drawing and dragging
    // agree on the scale.
    mBar.PlaceThumb(B - T - 40);
    mBarShown = true;
  }
  else
  {
    mBar.visibleFraction = 1.0;
    mBarShown = false;
    // Text that fits gets the full width back in this same draw.
    textRight = R - 10;
  }
  const bool scrolled = mBar.visibleFraction < 1.0;
  ctx.save();
  // Keeps scrolled lines out of the margins. For text 360 high in a view of 180, position 0.5 then
  // moves it up by 90.
  ctx.clip_rect(L + 10, T + 10, textRight - (L + 10), viewHeight);
  if (scrolled)
    ctx.translate(0, -(size.height - viewHeight) * mBar.position);
  mText.draw_wrapped(ctx, text, fontSize, color, RectF(L + 10, T + 10, textRight, B - 10), 0, 0);
  ctx.restore();
  if (scrolled)
  {
    ctx.set_line_cap(StrokeOptions::kCapRound);
    ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, 0.3);
    ctx.set_line_width(2.0);
    StrokeVertical(ctx, R - 10, T + 20, B - 20);
    ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    ctx.set_line_width(4.0 + 3.0 * mHover.GetValue());
    StrokeVertical(ctx, R - 10, mBar.thumb.top, mBar.thumb.bottom);
  }
  ctx.restore();
}

void MultilineTextDraw::OnMouseDown(float x, float y)
{
  mBar.MouseDown(x, y, TrackLength());
}

void MultilineTextDraw::OnMouseDrag(float, float y)
{
  mBar.MouseDrag(y, TrackLength());
}

void MultilineTextDraw::OnMouseWheel(float delta)
{
  // Nothing is hidden, or there is no line count to divide by.
  if (mBar.visibleFraction >= 1.0 || mLineCount <= 0)
    return;
  // With 60 lines one notch moves the position by 3 / 60 = 0.05.
  mBar.position = std::clamp(mBar.position - delta * kLinesPerNotch / mLineCount, 0.0, 1.0);
}

void MultilineTextDraw::OnMouseOver(float x, float y)
{
  if (mBar.visibleFraction >= 1.0)
    return;
  const bool over = ScrollBarGeometry::Hit(mBar.track, x, y) || mBar.InThumbZone(x, y);
  // Mouse moves arrive in a stream, so an animation already running the right way is not started
  // again.
  if (over && !(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kForward))
    mHover.StartForward();
  else if (!over && !(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kBackward))
    mHover.StartBackward();
}
