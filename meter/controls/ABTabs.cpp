/*
 * Turns presses on the two halves of a rectangle into a two-valued parameter and paints both
 * letters from that parameter. Draw does the central work: it reads the theme and the chosen
 * state, lays out the two tab rectangles and gives the selection, theme and mark animations their
 * targets. The mouse handlers test against the rectangles of the last draw, so a draw has to come
 * before presses can be told apart. The two state memories are only asked for their size.
 */
#include "meter/controls/ABTabs.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/StateChunk.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/SelectionControlSupport.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
const ColorARGB kAccent(255, 191, 86, 73);
constexpr double kMarkRadius = 2.0;

// Channel by channel from `from` toward `to` by the share, truncated.
ColorARGB Blend(const ColorARGB& from, const ColorARGB& to, double share)
{
  // Truncation drops the fraction toward zero: from 250 toward 73 at a share of 0.25 gives 205.75,
  // stored as 205. Shares of 0 and 1 give the end colours exactly.
  const auto channel = [share](int a, int b) { return static_cast<int>(std::trunc(a + (b - a) * share)); };
  return ColorARGB(channel(from.a, to.a), channel(from.r, to.r), channel(from.g, to.g),
                   channel(from.b, to.b));
}

RectF RaisedBottom(const RectF& rect, double by)
{
  return RectF(rect.left, rect.top, rect.right, static_cast<float>(rect.bottom - by));
}
} // namespace

// The two memories are kept as references, so they must outlive the control; in return each draw
// sees their current size. The -1 binds no parameter to the control, which is why the code names
// Param::StateAB itself.
ABTabs::ABTabs(IPlugBase* plug, const StateChunk& memoryA, const StateChunk& memoryB, const RectF& rect,
               const AnimationClock& clock)
    : IControl(rect, -1), mMemoryA(memoryA), mMemoryB(memoryB), mSelection(clock), mHoverA(clock),
      mHoverB(clock), mMarkA(clock), mMarkB(clock), mTheme(clock)
{
  mPlug = plug;
  SetDblAsSingleClick(true);
  selection::SetUp(mSelection, 0.0, 0.0);
  for (ControlAnimation* a : {&mHoverA, &mHoverB, &mMarkA, &mMarkB})
    selection::SetUp(*a, selection::kHoverInSeconds, selection::kHoverOutSeconds);
}

void ABTabs::OnAttached()
{
  for (ControlAnimation* a : {&mSelection, &mHoverA, &mHoverB, &mMarkA, &mMarkB})
    selection::Register(*a, this);
  // The theme fade gets its durations here, while the other five animations have theirs from the
  // constructor.
  selection::SetUp(mTheme, selection::kHoverInSeconds, selection::kHoverOutSeconds);
  selection::Register(mTheme, this);
}

// Runs from (29, 31, 35) at 0 to (250, 250, 250) at 1, each channel truncated on its own. Halfway,
// 221 * 0.5 = 110.5 adds 110, so the colour is (139, 140, 142).
ColorARGB ABTabs::ThemeColor() const
{
  const double v = mTheme.GetValue();
  return ColorARGB(255, 29 + static_cast<int>(std::trunc(221 * v)),
                   31 + static_cast<int>(std::trunc(219 * v)), 35 + static_cast<int>(std::trunc(215 * v)));
}

void ABTabs::OnMouseDown(float x, float y, const MouseModifiers&)
{
  // Stays -1 for a press in the margins or in the gap around the divider; such a press writes
  // nothing.
  int chosen = -1;
  if (selection::Hits(mTabA, x, y))
    chosen = 0;
  else if (selection::Hits(mTabB, x, y))
    chosen = 1;
  if (chosen >= 0 && mPlug != nullptr)
  {
    // Set at once so that State() is right before the next draw, which reads the parameter again
    // and has the last word.
    mState = chosen;
    selection::Commit(*mPlug, Param::StateAB, chosen);
  }
  // False because Commit has already written the parameter; only a redraw is wanted.
  SetDirty(false);
}

void ABTabs::OnMouseOver(float x, float y, const MouseModifiers&)
{
  selection::ShowPointer(*this, true);
  // Both tabs get a target on every move, so going straight from A to B fades one out while the
  // other fades in, without a mouse-out between them.
  HeadToward(mHoverA, selection::Hits(mTabA, x, y));
  HeadToward(mHoverB, selection::Hits(mTabB, x, y));
}

void ABTabs::OnMouseOut()
{
  selection::ShowPointer(*this, false);
  HeadToward(mHoverA, false);
  HeadToward(mHoverB, false);
}

void ABTabs::Draw(IGraphics& graphics)
{
  if (mPlug == nullptr)
    return;
  const IParam* theme = mPlug->GetParam(Param::PluginDarkTheme);
  // A missing theme parameter counts as the light theme.
  HeadToward(mTheme, theme != nullptr && theme->Value() >= 0.5);
  const ColorARGB themeColor = ThemeColor();
  mState = selection::SelectedIndex(*mPlug, Param::StateAB, 2);

  const RectF& r = mDrawRect;
  const float cx = (r.left + r.right) / 2;
  // Laid out before the context is checked, so the hit areas are current even when nothing can be
  // painted. A rectangle from 0 to 100 has its centre at 50 and gives A 5 to 45 and B 55 to 95.
  mTabA = RectF(r.left + 5, r.top, cx - 5, r.bottom);
  mTabB = RectF(cx + 5, r.top, r.right - 5, r.bottom);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  ctx->save();
  ctx->set_line_width(2);
  selection::SetColor(*ctx, themeColor, 1.0);

  // Immediate: both durations are 0, so the value is at its end once updated.
  HeadToward(mSelection, mState == 1);
  mSelection.Update(false);
  // s is 0 with A chosen and 1 with B chosen, so A is weighted by 1 - s and B by s. With A chosen,
  // its letter has size 26 in the accent colour and B has size 20 in the theme colour.
  const double s = mSelection.GetValue();

  const ColorARGB colorA = Blend(themeColor, kAccent, 1 - s);
  const ColorARGB colorB = Blend(themeColor, kAccent, s);
  font_index = ctx->find_font(selection::kFontName);
  ctx->save();
  qgraphics_text::draw(*ctx, "A", 20 + 6 * (1 - s), colorA, RaisedBottom(mTabA, 2.5 * (1 - s)), 1, 1);
  ctx->new_path();
  // The divider covers the middle third: with a height of 30 it runs from 10 to 20 below the top.
  ctx->move_to(cx, r.top + r.H() / 3);
  ctx->line_to(cx, r.top + 2 * r.H() / 3);
  selection::SetColor(*ctx, themeColor, 1.0);
  ctx->set_line_width(2);
  ctx->stroke();
  qgraphics_text::draw(*ctx, "B", 20 + 6 * s, colorB, RaisedBottom(mTabB, 1.25 * s), 1, 1);
  ctx->restore();

  // A mark shows only on the unchosen tab, whose blended colour is then the plain theme colour, so
  // the dot never takes the accent.
  DrawMark(*ctx, mMarkA, mMemoryA.Size() > 0 && mState != 0, mTabA, colorA);
  DrawMark(*ctx, mMarkB, mMemoryB.Size() > 0 && mState != 1, mTabB, colorB);
  DrawHover(*ctx, mHoverA, mTabA, themeColor);
  DrawHover(*ctx, mHoverB, mTabB, themeColor);
  ctx->restore();
}

// Sets the target before the early return, so the animation also runs back while nothing is
// painted. The dot therefore fades in but disappears at once.
void ABTabs::DrawMark(qg_context& ctx, ControlAnimation& mark, bool stored, const RectF& tab,
                      const ColorARGB& color)
{
  HeadToward(mark, stored);
  if (!stored)
    return;
  ctx.save();
  selection::SetColor(ctx, color, mark.GetValue());
  selection::FillDisc(ctx, tab.right - 7, tab.top + 10.5, kMarkRadius);
  ctx.restore();
}

// Draws a disc that grows from the tab's centre and gets stronger with the hover value. In a 40 by
// 30 tab the full radius is 15; at 0.5 it appears as 7.5 with a strength of 0.1.
void ABTabs::DrawHover(qg_context& ctx, const ControlAnimation& hover, const RectF& tab,
                       const ColorARGB& color) const
{
  const double h = hover.GetValue();
  // Skips an invisible disc and keeps a scale of zero out of the context's transform.
  if (h <= 0.001)
    return;
  const double cx = (tab.left + tab.right) / 2.0;
  const double cy = (tab.top + tab.bottom) / 2.0;
  ctx.save();
  // Moving the centre to the origin, scaling and moving back keeps the disc in place; scaling
  // alone would also shift it.
  ctx.translate(cx, cy);
  ctx.scale(h, h);
  ctx.translate(-cx, -cy);
  selection::SetColor(ctx, color, 0.2 * h);
  selection::FillDisc(ctx, cx, cy, std::min(tab.W(), tab.H()) / 2.0);
  ctx.restore();
}
