/*
 * Shows the tab bar and turns a press into a parameter write. Each draw reads the chosen tab back
 * from the parameter, lays out the tab rects, steers the animations and paints panel, hover glows,
 * pill and labels in that order. Hit tests and the pill's edges use the rects of the last draw.
 * The slide state is the pair of previous and current tab, which only ChangeTab sets.
 */
#include "meter/controls/MultiTabs.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/SelectionControlSupport.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
const ColorARGB kPanelFill(38, 20, 20, 20);
const ColorARGB kOutline(25, 250, 250, 250);
constexpr double kLabelSize = 15.0;
} // namespace

MultiTabs::MultiTabs(IPlugBase* plug, const RectF& rect, int paramIdx, std::vector<std::string> labels,
                     const AnimationClock& clock)
    : IControl(rect, paramIdx), mLabels(std::move(labels)), mTabRects(mLabels.size())
{
  mPlug = plug;
  SetDblAsSingleClick(true);
  // One hover and one selection animation per label, each behind its own pointer so that growing
  // the vectors does not move it.
  for (std::size_t i = 0; i < mLabels.size(); ++i)
  {
    mHover.push_back(std::make_unique<ControlAnimation>(clock));
    selection::SetUp(*mHover.back(), selection::kHoverInSeconds, selection::kHoverOutSeconds);
    mSelection.push_back(std::make_unique<ControlAnimation>(clock));
    selection::SetUp(*mSelection.back(), kSlideSeconds, kSlideSeconds);
  }
}

void MultiTabs::OnAttached()
{
  for (std::size_t i = 0; i < mLabels.size(); ++i)
  {
    selection::Register(*mHover[i], this);
    selection::Register(*mSelection[i], this);
  }
}

// An empty list clamps to 0. Going from tab 0 to 2 gives previous 0, current 2 and direction +1;
// an unchanged tab keeps the old direction.
void MultiTabs::ChangeTab(int tab)
{
  mPrevious = mCurrent;
  mCurrent = std::clamp(tab, 0, std::max(0, TabCount() - 1));
  if (mPrevious < mCurrent)
    mSlideDirection = 1;
  else if (mPrevious > mCurrent)
    mSlideDirection = -1;
}

int MultiTabs::TabAt(float x, float y) const
{
  for (int i = 0; i < TabCount(); ++i)
    if (selection::Hits(mTabRects[static_cast<std::size_t>(i)], x, y))
      return i;
  return -1;
}

void MultiTabs::OnMouseDown(float x, float y, const MouseModifiers&)
{
  const int tab = TabAt(x, y);
  // A press on the current tab must stop here: ChangeTab would set previous to current and cut a
  // running slide short.
  if (tab < 0 || tab == mCurrent || mPlug == nullptr)
    return;
  // Comes before the commit, so the slide direction is already right when the change handler reads
  // it.
  ChangeTab(tab);
  selection::Commit(*mPlug, mParamIdx, tab);
  SetDirty(false);
}

void MultiTabs::OnMouseOver(float x, float y, const MouseModifiers&)
{
  selection::ShowPointer(*this, true);
  const int tab = TabAt(x, y);
  for (int i = 0; i < TabCount(); ++i)
    HeadToward(*mHover[static_cast<std::size_t>(i)], i == tab);
}

void MultiTabs::OnMouseOut()
{
  selection::ShowPointer(*this, false);
  for (auto& hover : mHover)
    HeadToward(*hover, false);
}

// Blends the two left edges by the current tab's selection animation. With edges at 0 and 200 and
// a value of 0.25 the pill starts at 50.
double MultiTabs::PillLeft() const
{
  if (TabCount() < 1)
    return mDrawRect.left;
  const double l = mSelection[static_cast<std::size_t>(mCurrent)]->GetValue();
  return TabRect(mPrevious).left * (1 - l) + TabRect(mCurrent).left * l;
}

double MultiTabs::PillRight() const
{
  if (TabCount() < 1)
    return mDrawRect.right;
  const double l = mSelection[static_cast<std::size_t>(mCurrent)]->GetValue();
  return TabRect(mPrevious).right * (1 - l) + TabRect(mCurrent).right * l;
}

void MultiTabs::Draw(IGraphics& graphics)
{
  const int n = TabCount();
  if (n < 1)
    return;
  if (mPlug != nullptr)
  {
    // Picks up changes made outside this control as well. After a press the two indices already
    // agree, so the slide is not started twice.
    const int chosen = selection::SelectedIndex(*mPlug, mParamIdx, n);
    if (chosen != mCurrent)
      ChangeTab(chosen);
  }
  const RectF& r = mDrawRect;
  const float w = r.W() / static_cast<float>(n);
  // Neighbours compute their shared edge from the same product, so no gap opens between tabs.
  for (int i = 0; i < n; ++i)
    mTabRects[static_cast<std::size_t>(i)] = RectF(r.left + i * w, r.top, r.left + (i + 1) * w, r.bottom);
  for (int i = 0; i < n; ++i)
    HeadToward(*mSelection[static_cast<std::size_t>(i)], i == mCurrent);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;

  const double h = r.H();
  graphics.FillRoundRect(kPanelFill, r, static_cast<float>(h / 2));
  // The half-pixel inset keeps the one-pixel outline inside the panel, and the radius shrinks with
  // it.
  graphics.DrawRoundRect(kOutline, RectF(r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f),
                         static_cast<float>((h - 1) / 2), 1.f);

  for (int i = 0; i < n; ++i)
  {
    const double v = mHover[static_cast<std::size_t>(i)]->GetValue();
    if (v <= 0.001)
      continue;
    const RectF& tab = mTabRects[static_cast<std::size_t>(i)];
    const double cx = (tab.left + tab.right) / 2.0;
    ctx->save();
    selection::SetColor(*ctx, selection::kWhite, 0.2 * v);
    // Widens the glow about the tab's own centre, from 90 % to full width; the height stays.
    ctx->translate(cx, 0);
    ctx->scale(0.9 + 0.1 * v, 1);
    ctx->translate(-cx, 0);
    ctx->new_path();
    ctx->rounded_rectangle(tab.left, tab.top, tab.W(), h, h / 2, h / 2, h / 2, h / 2);
    ctx->fill();
    ctx->restore();
  }

  // Painted over the glows and under the labels, so the text stays readable while the pill passes.
  ctx->save();
  selection::SetColor(*ctx, selection::kAccentBlue, 1.0);
  const double x0 = PillLeft();
  ctx->new_path();
  ctx->rounded_rectangle(x0, r.top, PillRight() - x0, h, h / 2, h / 2, h / 2, h / 2);
  ctx->fill();
  ctx->restore();

  font_index = ctx->find_font(selection::kFontName);
  for (int i = 0; i < n; ++i)
    qgraphics_text::draw(*ctx, mLabels[static_cast<std::size_t>(i)], kLabelSize, selection::kWhite,
                         mTabRects[static_cast<std::size_t>(i)], 1, 1);
}
