/*
 * Provides two editor buttons: one sets the window to its minimum size and stores that, the other
 * toggles its bound parameter and is drawn as a plain tab whose colours fade with the dark theme.
 * Both pass hover to shared helpers, and their animations are set up in the constructors. The
 * drawing also feeds the input: the reset button accepts presses only inside the rectangle of its
 * last draw.
 */
#include "meter/controls/WindowButtons.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

namespace
{
const ColorARGB kResetFill(76, 200, 200, 200);
const ColorARGB kWhite(255, 250, 250, 250);
constexpr float kBarsTabInset = 5.f;
} // namespace

ResetWindowSize::ResetWindowSize(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, -1)
{
  mPlug = plug;
  Init();
  SetDesignClock(*this, clock);
  mGreyed.Fade().SetClock(clock);
  RegisterOnce(mGreyed.Fade(), this);
  SetDblAsSingleClick(true);
}

void ResetWindowSize::OnMouseDown(float x, float y, const MouseModifiers&)
{
  const RectF& r = mClickRect;
  // Draw fills mClickRect, so presses are ignored while it is still all zero. The right and bottom
  // edges are outside: with left 10 and right 50, x = 50 misses.
  if (r.IsAllZero() || !(x >= r.left && x < r.right && y >= r.top && y < r.bottom))
    return;
  if (IGraphicsResize* resize = IGraphicsResize::FromPlug(mPlug))
  {
    resize->SetWindowSize(resize->GetMinWidth(), resize->GetMinHeight());
    resize->StoreSize();
  }
  // Runs for each accepted press, even when no resize interface was found.
  StartClickAnimation(this, x, y);
}

void ResetWindowSize::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void ResetWindowSize::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void ResetWindowSize::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const bool greyed = mGreyed.ApplyFade(this, *ctx);
  mClickRect = mDrawRect;
  DrawBox(*ctx, mDrawRect, kResetFill, false, true, kWhite);
  DrawButtonBackground(*ctx, mDrawRect);
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, kWhite), kLabel, mDrawRect);
  if (greyed)
    EndGreyedLook(*ctx);
}

HideTopBottomBarsButton::HideTopBottomBarsButton(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::HideTopBottomBars), mTheme(clock)
{
  mPlug = plug;
  Init();
  SetDesignClock(*this, clock);
  SetUpHoverAnimation(mTheme);
  RegisterOnce(mTheme, this);
  SetDblAsSingleClick(true);
}

void HideTopBottomBarsButton::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
}

void HideTopBottomBarsButton::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void HideTopBottomBarsButton::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void HideTopBottomBarsButton::Draw(IGraphics& graphics)
{
  RegisterOnce(mTheme, this);
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  // A missing plug-in or parameter counts as the light theme. The target is set before the context
  // check, so the fade follows the theme even when nothing can be drawn.
  HeadToward(mTheme, theme != nullptr && theme->Value() >= 0.5);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const double x = mTheme.GetValue();
  // The tab is painted 5 units inside the control on each side, but OnMouseDown tests no
  // coordinates, so a press on that margin toggles too.
  const RectF box(mDrawRect.left + kBarsTabInset, mDrawRect.top + kBarsTabInset, mDrawRect.right - kBarsTabInset,
                  mDrawRect.bottom - kBarsTabInset);
  // The fill goes from 199, 199, 199 at x = 0 to 80, 82, 86 at x = 1; halfway, the casts cut it to
  // 139, 140, 142. The outline ends at an even 123.
  const ColorARGB fill(255, static_cast<int>(199 - 119 * x), static_cast<int>(199 - 117 * x),
                       static_cast<int>(199 - 113 * x));
  const ColorARGB outline(255, static_cast<int>(156 - 33 * x), static_cast<int>(158 - 35 * x),
                          static_cast<int>(162 - 39 * x));
  DrawBox(*ctx, box, fill, false, true, outline);
}
