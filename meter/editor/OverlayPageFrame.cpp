/*
 * Draws the frame of a sliding window and turns presses on it into a close request. Presses on the
 * panel's header or on the close strip go through CloseWindowFromEditor, which changes the
 * window's open parameter and leaves the hiding to whoever handles that change. The panel and the
 * strip read the theme parameter at every draw, but only the panel fades between the two palettes.
 * The panel's header rectangle is recorded while drawing, so hit testing depends on a draw having
 * happened.
 */
#include "meter/editor/OverlayPageFrame.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/WindowAnimations.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qgraphics_shadow.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr double kPanelRadius = 2.0;

// Without a plug-in or a theme parameter the light theme applies.
bool DarkTheme(IPlugBase* plug)
{
  const IParam* theme = plug != nullptr ? plug->GetParam(Param::PluginDarkTheme) : nullptr;
  return theme != nullptr && theme->Value() >= 0.5;
}

void FillRgb(qg_context& ctx, double r, double g, double b)
{
  ctx.set_source_rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
}
} // namespace

// Set takes the plain value and SetParamFromEditor the normalized one, so 0 is converted for the
// second call. The parameter already holds 0 when the plug-in is told.
void CloseWindowFromEditor(IPlugBase* plug, int windowParam)
{
  IParam* param = plug != nullptr ? plug->GetParam(windowParam) : nullptr;
  if (param == nullptr)
    return;
  param->Set(param->Constrain(0.0));
  plug->SetParamFromEditor(windowParam, param->ToNormalized(0.0));
}

// ---- WindowBackgroundShadow ----

WindowBackgroundShadow::WindowBackgroundShadow(IPlugBase* plug, const RectF& windowRect)
    : IControl(RectF(windowRect.left - kShadowSize, windowRect.top, windowRect.right + kShadowSize, windowRect.bottom))
{
  mPlug = plug;
  // An empty target rectangle keeps presses in the widened margins away from the shadow.
  SetTargetRect(RectF());
}

void WindowBackgroundShadow::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  qgraphics_panel_shadow shadow;
  shadow.opacity = 0.2;
  shadow.size = kShadowSize;
  shadow.distance = 0.0;
  // Takes off the margins the constructor added: a window from 1000 to 1400 gives a control from
  // 960 to 1440, and this returns to 1000 to 1400. Top and bottom were not widened.
  const RectF window(mDrawRect.left + kShadowSize, mDrawRect.top, mDrawRect.right - kShadowSize, mDrawRect.bottom);
  shadow.draw(*ctx, window, 0.0);
}

// ---- WindowBackground ----

WindowBackground::WindowBackground(IPlugBase* plug, const RectF& windowRect, int windowParam,
                                   const AnimationClock& clock)
    : IControl(windowRect, windowParam), mTheme(clock)
{
  mPlug = plug;
  SetUpAnimation(mTheme, 0.0, 1.0, kEaseQuintOut, kThemeSeconds, kThemeSeconds);
  RegisterOnce(mTheme, this);
  SetDblAsSingleClick(true);
}

// Before the first draw the header rectangle is all zero and presses are ignored. A window whose
// parameter is already 0 ignores them too, for instance while it slides out.
void WindowBackground::OnMouseDown(float x, float y, const MouseModifiers&)
{
  const RectF& h = mHeaderRect;
  const bool inHeader = x >= h.left && x < h.right && y >= h.top && y < h.bottom;
  if (h.IsAllZero() || !inHeader || mPlug == nullptr)
    return;
  const IParam* param = mPlug->GetParam(mParamIdx);
  if (param == nullptr || param->Value() <= 0.5)
    return;
  CloseWindowFromEditor(mPlug, mParamIdx);
  SetDirty(false);
}

void WindowBackground::Draw(IGraphics& graphics)
{
  RegisterOnce(mTheme, this);
  const bool dark = DarkTheme(mPlug);
  HeadToward(mTheme, dark);
  if (!mInitialised)
  {
    // The first frame shows the theme as it is, without a fade (the light one is where the
    // animation rests).
    if (dark)
      CompleteAnimationRun(mTheme);
    mInitialised = true;
  }
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const double a = mTheme.GetValue();
  const RectF& r = mDrawRect;
  ctx->new_path();
  // Blends from light (97, 109, 116) at 0 to dark (75, 78, 81) at 1, dropping fractions: 0.5 gives
  // (86, 93, 98).
  FillRgb(*ctx, int(97 - 22 * a), int(109 - 31 * a), int(116 - 35 * a));
  ctx->rounded_rectangle(r.left, r.top, r.W(), r.H(), kPanelRadius, kPanelRadius, kPanelRadius, kPanelRadius);
  ctx->fill();
  // Taken from the current draw rectangle each time, so the area that accepts a press follows the
  // panel when it moves.
  mHeaderRect = RectF(r.left, r.top, r.right, r.top + kHeaderHeight);
  FillRgb(*ctx, int(255 - 158 * a), int(255 - 154 * a), int(255 - 151 * a));
  ctx->rectangle(mHeaderRect.left, mHeaderRect.top, mHeaderRect.W(), mHeaderRect.H());
  ctx->fill();
}

// ---- WindowBackgroundExit ----

WindowBackgroundExit::WindowBackgroundExit(IPlugBase* plug, const RectF& headerRect, int windowParam,
                                           const AnimationClock& clock)
    : IControl(headerRect, windowParam), mVisibility(clock), mHover(clock)
{
  mPlug = plug;
  SetUpAnimation(mVisibility, 0.0, 1.0, kEaseQuintOut, kFadeSeconds, kFadeSeconds);
  SetUpAnimation(mHover, 0.0, 1.0, kEaseQuintOut, kFadeSeconds, kFadeSeconds);
  RegisterOnce(mVisibility, this);
  RegisterOnce(mHover, this);
  SetDblAsSingleClick(true);
}

void WindowBackgroundExit::OnMouseDown(float, float, const MouseModifiers&)
{
  CloseWindowFromEditor(mPlug, mParamIdx);
  SetDirty(false);
}

void WindowBackgroundExit::OnMouseOver(float, float, const MouseModifiers&)
{
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorHandKind);
  // A running hover animation is left alone, so repeated pointer moves do not restart it.
  if (!mHoverSuppressed && !mHover.IsRunning())
    mHover.RunForward();
}

void WindowBackgroundExit::OnMouseOut()
{
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrowKind);
  if (mHover.GetValue() > 0.0 || mHover.IsRunning())
    mHover.RunBackward();
  mHoverSuppressed = false;
  SetDirty(false);
}

void WindowBackgroundExit::OnTick()
{
  RegisterOnce(mVisibility, this);
  RegisterOnce(mHover, this);
  HeadToward(mVisibility, !IsHidden());
}

// The query has a side effect: asking a hidden strip sets the flag that OnMouseOver tests. A strip
// that reappears under a resting pointer therefore stays unlit until OnMouseOut clears the flag.
bool WindowBackgroundExit::IsDirty()
{
  if (IsHidden())
    mHoverSuppressed = true;
  return IControl::IsDirty();
}

void WindowBackgroundExit::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const bool dark = DarkTheme(mPlug);
  const double h = mHover.GetValue();
  const double s = mVisibility.GetValue();
  const RectF& r = mDrawRect;
  ctx->new_path();
  if (dark)
    FillRgb(*ctx, 97, 101, 104);
  else
    FillRgb(*ctx, 250, 250, 250);
  ctx->rounded_rectangle(r.left, r.top, r.W(), r.H(), kPanelRadius, kPanelRadius, kPanelRadius, kPanelRadius);
  ctx->fill();

  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  // The half size grows from 7.5 to 8.625 at full hover, and the disc behind, at twice that, from
  // radius 15 to 17.25.
  const double e = kCrossHalfSize * (1.0 + 0.15 * h);
  mCrossRect = RectF(float(cx - e), float(cy - e), float(cx + e), float(cy + e));
  const double ink = dark ? 250.0 / 255.0 : 29.0 / 255.0;
  const double inkG = dark ? 250.0 / 255.0 : 31.0 / 255.0;
  const double inkB = dark ? 250.0 / 255.0 : 35.0 / 255.0;
  // A fully visible strip has a disc of opacity 0.1, rising to 0.25 under the pointer.
  ctx->set_source_rgba(ink, inkG, inkB, 0.15 * h + 0.1 * s);
  ctx->arc(cx, cy, 2.0 * e, 0.0, 2.0 * std::numbers::pi);
  ctx->fill();
  ctx->set_source_rgba(ink, inkG, inkB, s);
  ctx->set_line_width(2.0);
  ctx->set_line_cap(1);
  ctx->move_to(cx - e, cy - e);
  ctx->line_to(cx + e, cy + e);
  ctx->move_to(cx + e, cy - e);
  ctx->line_to(cx - e, cy + e);
  ctx->stroke();
  // The context belongs to the graphics object, so the cross's fade must not remain on it.
  ctx->set_source_alpha(1.0);
}
