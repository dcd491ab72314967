/*
 * Shows a page taller than its view through a scroll bar at the right edge. Mouse, file-drop and
 * tick calls are passed on to the page, some after the bar has used them. Draw measures the page
 * first, then moves its rects by the scroll offset just for the time it paints and puts them back.
 * The page's stored rects therefore stay unscrolled, and the offset is worked out afresh from the
 * bar's position.
 */
#include "meter/controls/PageScrollControl.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
constexpr double kHoverInSeconds = 0.15;
constexpr double kHoverOutSeconds = 0.3;

RectF Shifted(const RectF& r, float dx, float dy)
{
  return RectF(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}
} // namespace

PageScrollControl::PageScrollControl(const RectF& rect, IControl* page, double step, const AnimationClock& clock)
    : IControl(rect, -1), mPage(page), mStep(step), mHover(clock)
{
  mHover.SetRange(0.0, 1.0, 0);
  mHover.SetEasing(kEaseQuintOut);
  mHover.SetForwardDuration(kHoverInSeconds);
  mHover.SetBackwardDuration(kHoverOutSeconds);
}

// The bar appears when the page reaches below the view's bottom. A view 400 high on a page of 1000
// gives a visible fraction of 0.4; the height check keeps the division from meeting zero.
void PageScrollControl::Measure()
{
  const RectF& r = mDrawRect;
  mBar.track = RectF(r.right - 15, r.top + 10, r.right, r.bottom - 10);
  mBar.thumb = mBar.track;
  const RectF page = mPage != nullptr ? mPage->GetDrawRect() : RectF();
  // Heights, not the two bottom edges: the share must not depend on where the view sits.
  if (page.bottom > r.bottom && page.bottom > 0 && page.H() > 0)
  {
    mBar.visibleFraction = static_cast<double>(r.H()) / page.H();
    mBar.PlaceThumb(TrackLength());
    mBarShown = true;
  }
  else
  {
    mBar.visibleFraction = 1.0;
    mBarShown = false;
  }
}

void PageScrollControl::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  // Uses the track from the last Measure, so the bar answers to what was last drawn.
  mBar.MouseDown(x, y, TrackLength());
  if (mPage != nullptr)
    mPage->OnMouseDown(x, y, mod);
}

void PageScrollControl::OnMouseUp(float x, float y, const MouseModifiers& mod)
{
  if (mPage != nullptr)
    mPage->OnMouseUp(x, y, mod);
}

void PageScrollControl::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  mBar.MouseDrag(y, TrackLength());
  if (mPage != nullptr)
    mPage->OnMouseDrag(x, y, dx, dy, mod);
}

void PageScrollControl::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  if (mPage != nullptr)
    mPage->OnMouseDblClick(x, y, mod);
}

void PageScrollControl::OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta)
{
  if (mBar.visibleFraction < 1.0)
  {
    // The number of steps in one view height. With a view of 400 and a step of 50, k is 8 and a
    // notch moves the position by 0.125 of the whole scroll range, not by 50 px. A zero step uses
    // the delta itself.
    const double k = mStep != 0.0 ? mDrawRect.H() / mStep : 0.0;
    mBar.position = std::clamp(mBar.position - (k > 0 ? delta / k : delta), 0.0, 1.0);
    SetDirty(false);
  }
  if (mPage != nullptr)
    mPage->OnMouseWheel(x, y, mod, delta);
}

void PageScrollControl::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  if (mBar.visibleFraction < 1.0)
  {
    const bool over = ScrollBarGeometry::Hit(mBar.track, x, y) || mBar.InThumbZone(x, y);
    // An animation already heading the right way is left to run, as this is called for each mouse
    // move.
    if (over && !(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kForward))
      mHover.StartForward();
    else if (!over && !(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kBackward))
      mHover.StartBackward();
  }
  if (mPage != nullptr)
    mPage->OnMouseOver(x, y, mod);
}

void PageScrollControl::OnMouseOut()
{
  // Not tied to the visible fraction, so a thickened thumb also relaxes if the bar went away
  // meanwhile.
  if (!(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kBackward))
    mHover.StartBackward();
  if (mPage != nullptr)
    mPage->OnMouseOut();
}

void PageScrollControl::OnFilesDragOver(float x, float y)
{
  if (mPage != nullptr)
    mPage->OnFilesDragOver(x, y);
}

void PageScrollControl::OnFilesDragLeave()
{
  if (mPage != nullptr)
    mPage->OnFilesDragLeave();
}

void PageScrollControl::OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                                       const std::vector<bool>& isDirectory)
{
  if (mPage != nullptr)
    mPage->OnFilesDropped(x, y, paths, isDirectory);
}

void PageScrollControl::SetDrawRect(const RectF& rect)
{
  // Kept before the base call overwrites it, as the page moves by the difference: a view going
  // from left 10 to 30 shifts the page by 20 and leaves its size alone.
  const RectF old = mDrawRect;
  IControl::SetDrawRect(rect);
  if (mPage != nullptr)
    mPage->SetDrawRect(Shifted(mPage->GetDrawRect(), rect.left - old.left, rect.top - old.top));
}

void PageScrollControl::SetTargetRect(const RectF& rect)
{
  IControl::SetTargetRect(rect);
  if (mPage != nullptr)
    mPage->SetTargetRect(
        Shifted(mPage->GetTargetRect(), rect.left - mDrawRect.left, rect.top - mDrawRect.top));
}

void PageScrollControl::SetRects(const RectF& rect)
{
  // The old position is needed after the base call here too; the page's new rects start from its
  // draw rect.
  const RectF old = mDrawRect;
  IControl::SetRects(rect);
  if (mPage != nullptr)
    mPage->SetRects(Shifted(mPage->GetDrawRect(), rect.left - old.left, rect.top - old.top));
}

void PageScrollControl::OnTick()
{
  if (mPage != nullptr)
    mPage->OnTick();
}

bool PageScrollControl::IsDirty()
{
  // The page is painted inside this control's Draw, so a change in either one has to cause a
  // redraw.
  return mDirty || (mPage != nullptr && mPage->IsDirty());
}

void PageScrollControl::Draw(IGraphics& graphics)
{
  // Must run before the rest, which relies on the fresh thumb and on whether the bar is shown.
  Measure();
  qg_context* ctx = graphics.GetContext();
  const RectF& r = mDrawRect;
  if (ctx != nullptr && mBarShown)
  {
    ctx->save();
    ctx->set_line_cap(StrokeOptions::kCapRound);
    ctx->set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, 0.3);
    ctx->set_line_width(2.0);
    ctx->new_path();
    // 7.5 px from the edge is the middle of the 15 px wide track.
    ctx->move_to(r.right - 7.5, r.top + 10);
    ctx->line_to(r.right - 7.5, r.bottom - 10);
    ctx->stroke_preserve();
    ctx->new_path();
    ctx->set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
    // The thumb grows from 4 to 7 px under the pointer.
    ctx->set_line_width(4.0 + 3.0 * mHover.GetValue());
    ctx->move_to(r.right - 7.5, mBar.thumb.top);
    ctx->line_to(r.right - 7.5, mBar.thumb.bottom);
    ctx->stroke_preserve();
    ctx->new_path();
    ctx->restore();
  }
  if (mPage == nullptr)
    return;
  const RectF page = mPage->GetDrawRect();
  // The hidden height times the position: a page ending at 1000 in a view ending at 400 moves up
  // 300 at position 0.5. The max keeps a page that fits from moving down.
  mContentOffset = -static_cast<float>(std::max(0.0f, page.bottom - r.bottom) * mBar.position);
  const RectF draw = page, target = mPage->GetTargetRect();
  // The page's own operations, not this control's overrides, so its children stay put.
  mPage->IControl::SetDrawRect(RectF(draw.left, draw.top + mContentOffset, draw.right - (mBarShown ? kBarInset : 0.f),
                                     draw.bottom + mContentOffset));
  // The target rect moves with the draw rect, so both describe the same scrolled place while the
  // page paints.
  mPage->IControl::SetTargetRect(Shifted(target, 0, mContentOffset));
  if (ctx != nullptr)
    ctx->save();
  if (mPage->backend != nullptr)
    mPage->PrepareContext();
  mPage->Draw(graphics);
  if (ctx != nullptr)
  {
    if (mPage->clipToOwnRect)
      ctx->reset_clip();
    ctx->restore();
  }
  // Without this the next draw would measure an already shifted page and the offsets would pile
  // up.
  mPage->IControl::SetDrawRect(draw);
  mPage->IControl::SetTargetRect(target);
}

void PageScrollControl::OnAttached()
{
  if (!mHover.IsRegistered())
    mHover.Register(this, nullptr, false);
  if (mPage != nullptr)
    mPage->OnAttached();
}

void PageScrollControl::SetPlug(IPlugBase* plug)
{
  if (mPage != nullptr)
  {
    mPage->SetPlug(plug);
    // With its own clipping off, the page also skips the clip reset in Draw.
    mPage->clipToOwnRect = false;
  }
  IControl::SetPlug(plug);
}

void PageScrollControl::SetGlobal(void* global)
{
  // A page of another type, or none, gives a null cast and is passed over.
  if (auto* shared = dynamic_cast<QuorvanIGraphicsGlobal*>(mPage))
    shared->SetGlobal(global);
  QuorvanIGraphicsGlobal::SetGlobal(global);
}
