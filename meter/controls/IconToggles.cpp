/*
 * Draws three parameter-bound toggle signs and handles the mouse for them. A press only toggles
 * the bound parameter; the next Draw compares mValue with its threshold, steers the state
 * animation and takes colour or opacity from its value, so any change of mValue animates in the
 * same way. Hover runs on a second animation and shows as a translucent white layer over the same
 * shape. The state animation is steered before the context is fetched, so it keeps following the
 * parameter even when there is nothing to draw on.
 */
#include "meter/controls/IconToggles.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <cmath>
#include <numbers>

namespace
{
const ColorARGB kWhite(255, 250, 250, 250);
constexpr double kSignGlow = 0.4;
constexpr double kDiscGlow = 0.2;
// One minus the circle constant of a quarter arc drawn as a cubic.
constexpr double kHookCurve = 0.44771525;
constexpr double kHookTurn = 3.14;

// The state animation gets the same set-up as the hover one, so both run with the same range and
// timing. Double clicks count as single ones so that each press of a quick pair toggles.
void SetUpToggle(IControl* owner, ControlAnimation& hover, ControlAnimation& state)
{
  for (ControlAnimation* animation : {&hover, &state})
  {
    SetUpHoverAnimation(*animation);
    RegisterOnce(*animation, owner);
  }
  owner->SetDblAsSingleClick(true);
}

// The current path in the colour, then again in white by the hover.
void StrokeWithGlow(qg_context& ctx, const ColorARGB& color, double hover)
{
  SetColor(ctx, color, 1.0);
  // Keeping the path lets the white stroke trace the same line; its opacity runs from 0 without
  // hover to 0.4 at full hover.
  ctx.stroke_preserve();
  SetColor(ctx, kWhite, kSignGlow * hover);
  ctx.stroke_preserve();
  // Callers rely on this empty path: they begin the next figure without clearing it themselves.
  ctx.new_path();
}

// An open rounded outline from the left middle of the box along the bottom and the right side
// to the middle of the top.
void AddHook(qg_context& ctx, double x0, double y0, double x1, double y1)
{
  // The corner radius is half the height, so the vertical lines have no length. For a box from 0,0
  // to 30,10, d is 5: the path starts at (0,5), rounds to (5,10), runs to (25,10), rounds through
  // (30,5) to (25,0) and ends at (15,0). The box must be at least as wide as it is high, or the
  // bottom line would run backwards.
  const double d = std::fabs(y1 - y0) / 2.0;
  const double k = kHookCurve * d;
  ctx.move_to(x0, y0 + d);
  ctx.line_to(x0, y1 - d);
  ctx.curve_to(x0, y1 - k, x0 + k, y1, x0 + d, y1);
  ctx.line_to(x1 - d, y1);
  ctx.curve_to(x1 - k, y1, x1, y1 - k, x1, y1 - d);
  ctx.line_to(x1, y0 + d);
  ctx.curve_to(x1, y0 + k, x1 - k, y0, x1 - d, y0);
  ctx.line_to((x0 + x1) / 2.0, y0);
}
} // namespace

// The casts drop fractions: a = 0 gives 97,109,116, a = 0.5 gives 163,118,58 and a = 1 gives
// 229,127,0. Keep a within 0 to 1, since blue turns negative above it.
ColorARGB TrackingSignColor(double a)
{
  return ColorARGB(255, static_cast<int>(97 + 132 * a), static_cast<int>(109 + 18 * a),
                   static_cast<int>(116 - 116 * a));
}

// ---- TrackingSwitch ----

TrackingSwitch::TrackingSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::GraphTracking), mHover(clock), mOn(clock)
{
  mPlug = plug;
  SetUpToggle(this, mHover, mOn);
}

void TrackingSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
}

void TrackingSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void TrackingSwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void TrackingSwitch::Draw(IGraphics& graphics)
{
  RegisterOnce(mHover, this);
  RegisterOnce(mOn, this);
  HeadToward(mOn, mValue > 0.5);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  // The sign is laid out in a square of the control's width, centred vertically. For a 26 by 26
  // rect at the origin v is 4, the triangle is (4,6), (4,20), (18,13) and the bar stands at x =
  // 19, one unit right of the tip.
  const double w = r.W();
  const double top = r.top + (r.H() - w) / 2.0;
  const double y0 = top + 2.0, y1 = top + w - 2.0, cy = (y0 + y1) / 2.0;
  const double v = (w - 4.0) / 5.5;
  const double h = mHover.GetValue();
  const ColorARGB color = TrackingSignColor(mOn.GetValue());

  ctx->save();
  ctx->new_path();
  ctx->move_to(r.left + v, y0 + v);
  ctx->line_to(r.left + v, y1 - v);
  ctx->line_to(r.right - 4.0 - v, cy);
  ctx->close_path();
  SetColor(*ctx, color, 1.0);
  // The triangle's path has to survive both fills, because StrokeWithGlow then outlines it to
  // round its corners.
  ctx->fill_preserve();
  SetColor(*ctx, kWhite, kSignGlow * h);
  ctx->fill_preserve();
  ctx->set_line_width(2.0);
  ctx->set_line_join(StrokeOptions::kJoinRound);
  ctx->set_line_cap(StrokeOptions::kCapRound);
  StrokeWithGlow(*ctx, color, h);

  ctx->move_to(r.right - 3.0 - v, y0 + v);
  ctx->line_to(r.right - 3.0 - v, y1 - v);
  StrokeWithGlow(*ctx, color, h);
  ctx->restore();
}

// ---- TrackingSyncPausedSwitch ----

TrackingSyncPausedSwitch::TrackingSyncPausedSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::SyncPlayheadWhilePaused), mHover(clock), mOn(clock)
{
  mPlug = plug;
  SetUpToggle(this, mHover, mOn);
  // The fade lives inside mGreyed, which is built without a clock, so it gets the shared one here.
  mGreyed.Fade().SetClock(clock);
  RegisterOnce(mGreyed.Fade(), this);
}

void TrackingSyncPausedSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
}

void TrackingSyncPausedSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void TrackingSyncPausedSwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void TrackingSyncPausedSwitch::Draw(IGraphics& graphics)
{
  RegisterOnce(mHover, this);
  RegisterOnce(mOn, this);
  HeadToward(mOn, mValue > 0.5);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // Comes after the null check on purpose: once this returns true, EndGreyedLook must follow at
  // the end of the drawing, with the saves and restores in between balanced.
  const bool greyed = mGreyed.ApplyFade(this, *ctx);
  const RectF& r = mDrawRect;
  // Each hook takes 60% of the inner width, so the two overlap. At width 48 the left one spans 4
  // to 28 and the right one 20 to 44.
  const double hookWidth = 0.6 * (r.W() - 8.0);
  const double h = mHover.GetValue();
  const ColorARGB color = TrackingSignColor(mOn.GetValue());

  ctx->save();
  ctx->set_line_width(1.5);
  ctx->set_line_join(StrokeOptions::kJoinRound);
  ctx->set_line_cap(StrokeOptions::kCapRound);
  // The left hook is the right one turned half a circle about its own box's centre.
  const double lx0 = r.left + 4.0, lx1 = lx0 + hookWidth, y0 = r.top + 2.0, y1 = r.bottom - 2.0;
  ctx->save();
  ctx->translate((lx0 + lx1) / 2.0, (y0 + y1) / 2.0);
  ctx->rotate(kHookTurn);
  ctx->translate(-(lx0 + lx1) / 2.0, -(y0 + y1) / 2.0);
  ctx->new_path();
  AddHook(*ctx, lx0, y0, lx1, y1);
  StrokeWithGlow(*ctx, color, h);
  // Undoes the turn, so that the right hook is drawn in plain control coordinates.
  ctx->restore();
  AddHook(*ctx, r.right - 4.0 - hookWidth, y0, r.right - 4.0, y1);
  StrokeWithGlow(*ctx, color, h);
  ctx->restore();
  if (greyed)
    EndGreyedLook(*ctx);
}

// ---- PlayPauseSwitch ----

PlayPauseSwitch::PlayPauseSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::PlayPause), mHover(clock), mRunning(clock)
{
  mPlug = plug;
  SetUpToggle(this, mHover, mRunning);
}

void PlayPauseSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
}

void PlayPauseSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void PlayPauseSwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void PlayPauseSwitch::Draw(IGraphics& graphics)
{
  RegisterOnce(mHover, this);
  RegisterOnce(mRunning, this);
  // The meter measures from 0.5 up, as its play flag does.
  HeadToward(mRunning, mValue >= 0.5);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const double a = mRunning.GetValue();
  const double h = mHover.GetValue();
  const double f = r.W() / 4.0;
  const double cy = (r.top + r.bottom) / 2.0;

  ctx->save();
  ctx->new_path();
  ctx->arc((r.left + r.right) / 2.0, cy, r.H() / 2.0, 0.0, 2.0 * std::numbers::pi);
  // Blue 101,148,245 while paused, fading to slate 97,109,116 while measuring.
  SetColor(*ctx,
           ColorARGB(255, static_cast<int>(101 - 4 * a), static_cast<int>(148 - 39 * a),
                     static_cast<int>(245 - 129 * a)),
           1.0);
  ctx->fill_preserve();
  SetColor(*ctx, kWhite, kDiscGlow * h);
  ctx->fill();
  ctx->new_path();

  // The resume sign: two triangles, one a quarter width right of the other.
  ctx->save();
  // The two signs cross-fade: this one has opacity 1 - a and the pause sign a, so halfway through
  // both show at half strength.
  SetColor(*ctx, kWhite, 1.0 - a);
  for (int i = 0; i < 2; ++i)
  {
    ctx->new_path();
    // For a 40 by 40 rect f is 10: the first triangle runs from x = 11 to its tip at 22, the
    // second from 21 to 32.
    ctx->move_to(r.left + f + 1.0, r.top + f);
    ctx->line_to(r.left + f + 1.0, r.bottom - f);
    ctx->line_to(r.right - 1.9 * f + 1.0, cy);
    ctx->close_path();
    ctx->fill();
    // The shift adds up in the context, so the restore after the loop is needed to keep the pause
    // sign in place.
    ctx->translate(f, 0.0);
  }
  ctx->restore();

  // The pause sign.
  ctx->new_path();
  SetColor(*ctx, kWhite, a);
  ctx->set_line_width(2.0);
  for (const double x : {r.left + r.W() / 3.0, r.right - r.W() / 3.0})
  {
    ctx->move_to(x, r.top + f);
    ctx->line_to(x, r.bottom - f);
  }
  ctx->stroke();
  ctx->new_path();
  ctx->restore();
}
