/*
 * Draws and drives the page bar and its row of dots. A click on the bar turns the current index
 * into its neighbour and commits it to the plug-in; no index is stored here, so the next draw or
 * tick reads the new page back. Hover and dot brightness come from animations that are set up in
 * the constructors, registered on attachment, steered by mouse events or ticks and sampled in
 * Draw. Without a plug-in, clicks and ticks do nothing and the bar falls back to index 0.
 */
#include "meter/controls/PageSwitcher.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/SelectionControlSupport.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
// The alpha of 38 makes the panel about 15 % opaque; Draw passes it on separately as 38 / 255.
const ColorARGB kPanelFill(38, 20, 20, 20);
constexpr double kNameSize = 22.0;
constexpr double kDotSeconds = 0.6;
} // namespace

PageSwitcher::PageSwitcher(IPlugBase* plug, const RectF& rect, int paramIdx,
                           std::vector<std::string> pageNames, const AnimationClock& clock)
    : IControl(rect, paramIdx), mPageNames(std::move(pageNames)), mLeftHover(clock), mRightHover(clock)
{
  mPlug = plug;
  SetDblAsSingleClick(true);
  for (ControlAnimation* hover : {&mLeftHover, &mRightHover})
    selection::SetUp(*hover, selection::kHoverInSeconds, selection::kHoverOutSeconds);
}

void PageSwitcher::OnAttached()
{
  selection::Register(mLeftHover, this);
  selection::Register(mRightHover, this);
}

int PageSwitcher::CurrentPage() const
{
  return mPlug == nullptr ? 0 : selection::SelectedIndex(*mPlug, mParamIdx, PageCount());
}

void PageSwitcher::OnMouseDown(float x, float, const MouseModifiers&)
{
  const int n = PageCount();
  if (mPlug == nullptr || n < 1)
    return;
  int page = CurrentPage();
  // Wraps at both ends: with 4 pages a left click on page 0 gives 3 and a right click on page 3
  // gives 0. With one page both halves give 0.
  if (x < (mDrawRect.left + mDrawRect.right) / 2)
    page = page - 1 < 0 ? n - 1 : page - 1;
  else
    page = page + 1 > n - 1 ? 0 : page + 1;
  selection::Commit(*mPlug, mParamIdx, page);
}

void PageSwitcher::OnMouseOver(float x, float, const MouseModifiers&)
{
  selection::ShowPointer(*this, true);
  // The halves get opposite targets, so crossing the middle sends one arrow's hover back while the
  // other's comes in.
  const bool left = x < (mDrawRect.left + mDrawRect.right) / 2;
  HeadToward(mLeftHover, left);
  HeadToward(mRightHover, !left);
}

void PageSwitcher::OnMouseOut()
{
  selection::ShowPointer(*this, false);
  HeadToward(mLeftHover, false);
  HeadToward(mRightHover, false);
}

void PageSwitcher::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const double h = r.H();
  const double q = h / 4;
  const double cy = (r.top + r.bottom) / 2.0;

  ctx->save();
  selection::SetColor(*ctx, kPanelFill, kPanelFill.a / 255.0);
  ctx->new_path();
  ctx->rounded_rectangle(r.left, r.top, r.W(), h, h / 2, h / 2, h / 2, h / 2);
  ctx->fill();
  ctx->restore();

  // The name is looked up by index, so an empty list must skip this block.
  if (PageCount() > 0)
  {
    font_index = ctx->find_font(selection::kFontName);
    qgraphics_text::draw(*ctx, mPageNames[static_cast<std::size_t>(CurrentPage())], kNameSize,
                         selection::kWhite, r, 1, 1);
  }

  // The arrow spans are centred on the discs: with h = 30, q is 7.5 and the left span runs from
  // 10.5 to 19.5 past the edge, around the disc centre at 15.
  const double leftX0 = r.left + q + 3;
  const double leftX1 = r.left + q + h / 2 - 3;
  const double rightX0 = r.right - q - h / 2 + 3;
  const double rightX1 = r.right - q - 3;
  const double radius = (h - 6) / 2;
  const double centres[2] = {r.left + h / 2, r.right - h / 2};
  const double hovers[2] = {mLeftHover.GetValue(), mRightHover.GetValue()};

  ctx->save();
  selection::SetColor(*ctx, selection::kWhite, 0.2);
  for (double cx : centres)
    selection::FillDisc(*ctx, cx, cy, radius);
  for (int i = 0; i < 2; ++i)
  {
    const double v = hovers[i];
    if (v <= 0.001)
      continue;
    selection::SetColor(*ctx, selection::kAccentBlue, std::floor(255 * std::clamp(v, 0.0, 1.0)) / 255);
    selection::FillDisc(*ctx, centres[i], cy, radius * v);
  }
  ctx->restore();

  ctx->save();
  ctx->set_line_cap(1);
  DrawChevron(*ctx, leftX0, leftX1, hovers[0], true);
  DrawChevron(*ctx, rightX0, rightX1, hovers[1], false);
  ctx->restore();
}

void PageSwitcher::DrawChevron(qg_context& ctx, double x0, double x1, double hover, bool left) const
{
  ctx.save();
  x0 -= 2;
  x1 += 2;
  const double y0 = mDrawRect.top + 3;
  const double y1 = mDrawRect.bottom - 3;
  const double cx = (x0 + x1) / 2;
  const double cy = (y0 + y1) / 2;
  const double s = 0.65 + 0.1 * hover;
  ctx.translate(cx, cy);
  ctx.scale(s, s);
  ctx.translate(-cx, -cy);
  ctx.set_line_width(2.4 / s);
  selection::SetColor(ctx, selection::kWhite, 1.0);
  const double e = 1.5 / s;
  ctx.new_path();
  if (left)
  {
    ctx.move_to(x1 - e, y0 + e);
    ctx.line_to(x0 + e, cy);
    ctx.line_to(x1 - e, y1 - e);
  }
  else
  {
    ctx.move_to(x0 + e, y0 + e);
    ctx.line_to(x1 - e, cy);
    ctx.line_to(x0 + e, y1 - e);
  }
  ctx.stroke();
  ctx.restore();
}

PageSwitcherIndicator::PageSwitcherIndicator(IPlugBase* plug, const RectF& rect, int paramIdx, int dotCount,
                                             const AnimationClock& clock)
    : IControl(rect, paramIdx), mDotCount(std::max(0, dotCount))
{
  mPlug = plug;
  SetDblAsSingleClick(true);
  for (int i = 0; i < mDotCount; ++i)
  {
    mDots.push_back(std::make_unique<ControlAnimation>(clock));
    selection::SetUp(*mDots.back(), kDotSeconds, kDotSeconds);
  }
}

void PageSwitcherIndicator::OnAttached()
{
  for (auto& dot : mDots)
    selection::Register(*dot, this);
}

void PageSwitcherIndicator::OnTick()
{
  if (mPlug == nullptr)
    return;
  const int current = selection::SelectedIndex(*mPlug, mParamIdx, mDotCount);
  for (int i = 0; i < mDotCount; ++i)
    HeadToward(*mDots[static_cast<std::size_t>(i)], i == current);
}

double PageSwitcherIndicator::DotCentreX(int i) const
{
  const double mid = (mDrawRect.left + mDrawRect.right) / 2.0;
  if (mDotCount < 2)
    return mid;
  // The outer centres lie at the two ends of this length: 3 dots give 1.5 * 2 + 6 * 3 = 21, so the
  // centres are 10.5 left of the middle, the middle and 10.5 right of it. The early return also
  // avoids dividing by zero for one dot.
  const double length = kDotGap * (mDotCount - 1) + 2 * kDotRadius * mDotCount;
  const double first = mid - length / 2;
  return first + length * i / (mDotCount - 1);
}

void PageSwitcherIndicator::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || mDotCount < 1)
    return;
  const double cy = (mDrawRect.top + mDrawRect.bottom) / 2.0;
  for (int i = 0; i < mDotCount; ++i)
  {
    const double v = mDots[static_cast<std::size_t>(i)]->GetValue();
    ctx->save();
    // Opacity runs from 51 / 255 (0.2) at v = 0 to 1 at v = 1; v = 0.5 gives 153 / 255 = 0.6.
    selection::SetColor(*ctx, selection::kWhite, (51 + std::trunc(204 * v)) / 255);
    selection::FillDisc(*ctx, DotCentreX(i), cy, kDotRadius);
    ctx->restore();
  }
}
