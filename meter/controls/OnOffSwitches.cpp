/*
 * Draws two kinds of on/off switch and lets a press flip the bound parameter and save it globally.
 * A press does not start the state animations itself: each draw compares the control's value with
 * the middle and sends them towards on or off, so changes from elsewhere slide the same way. Hover
 * runs separately, started by the mouse methods and read while drawing. Registration is repeated
 * at each draw through RegisterOnce.
 */
#include "meter/controls/OnOffSwitches.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ForwardMouseUpToPlug.h"
#include "meter/controls/ToggleRule.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <numbers>

namespace
{
const ColorARGB kWhite(255, 250, 250, 250);
const ColorARGB kAccent(255, 101, 148, 245);
const ColorARGB kThumbOutline(255, 29, 31, 35);
constexpr double kSwitchSlideSeconds = 0.3;
constexpr double kSwitchScale = 0.93;
constexpr double kTrackAlpha = 0.2;
constexpr double kHoverGlow = 0.3;
constexpr float kSwitchInsetX = 4.f;
constexpr float kSwitchInsetY = 3.5f;

// The centre stays where it is and other points move towards it or away: with cx 10 and s 0.5, x =
// 14 lands on 12. It multiplies the current transform, so calls add up until a restore.
void ScaleAbout(qg_context& ctx, double cx, double cy, double s)
{
  ctx.translate(cx, cy);
  ctx.scale(s, s);
  ctx.translate(-cx, -cy);
}

// Only adds to the current path; the caller starts the path and fills or strokes it.
void AddPill(qg_context& ctx, double l, double t, double r, double b)
{
  const double radius = (b - t) / 2.0;
  ctx.rounded_rectangle(l, t, r - l, b - t, radius, radius, radius, radius);
}
} // namespace

// ---- DisplaySwitch ----

DisplaySwitch::DisplaySwitch(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label,
                             const AnimationClock& clock)
    : IControl(rect, paramIdx), mLabel(label), mHover(clock), mState(clock)
{
  mPlug = plug;
  for (ControlAnimation* animation : {&mHover, &mState})
  {
    SetUpHoverAnimation(*animation);
    RegisterOnce(*animation, this);
  }
  // A quick second click counts as another press and toggles back.
  SetDblAsSingleClick(true);
}

void DisplaySwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  // The toggle comes first, so the value saved is the new one.
  ToggleBoundParameter(*this);
  SaveGlobalParameter(mPlug, mParamIdx);
}

void DisplaySwitch::OnMouseUp(float, float, const MouseModifiers&)
{
  ForwardMouseUpToPlug(mPlug);
}

void DisplaySwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void DisplaySwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void DisplaySwitch::Draw(IGraphics& graphics)
{
  RegisterOnce(mHover, this);
  RegisterOnce(mState, this);
  HeadToward(mState, mValue > 0.5);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const double s = mState.GetValue();
  ctx->new_path();
  ctx->arc((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, r.W() / 2.0, 0.0, 2.0 * std::numbers::pi);
  // Blends from grey (97, 109, 116) to the accent blue (101, 148, 245). Halfway the cast cuts the
  // sums down to (99, 128, 180).
  SetColor(*ctx,
           ColorARGB(255, static_cast<int>(97 + 4 * s), static_cast<int>(109 + 39 * s),
                     static_cast<int>(116 + 129 * s)),
           1.0);
  // The circle is kept for the hover glow, a second white fill of the same path at up to 0.3
  // alpha.
  ctx->fill_preserve();
  SetColor(*ctx, kWhite, kHoverGlow * mHover.GetValue());
  ctx->fill();
  ctx->new_path();

  // "D" sits one pixel right of the centre, where it looks centred.
  ctx->save();
  const bool nudge = !mLabel.empty() && mLabel[0] == 'D';
  const RectF labelRect = nudge ? RectF(r.left + 1.f, r.top, r.right + 1.f, r.bottom) : r;
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, kWhite), mLabel.c_str(), labelRect);
  ctx->restore();
}

// ---- MaterialDesignSwitch ----

MaterialDesignSwitch::MaterialDesignSwitch(IPlugBase* plug, const RectF& rect, int paramIdx,
                                           const AnimationClock& clock)
    : IControl(rect, paramIdx), mThumb(clock), mFill(clock), mHover(clock)
{
  mPlug = plug;
  SetUpAnimation(mThumb, 0.0, 1.0, kEaseQuintOut, kSwitchSlideSeconds, kSwitchSlideSeconds);
  SetUpAnimation(mFill, 0.0, 1.0, kEaseQuintOut, kSwitchSlideSeconds, kSwitchSlideSeconds);
  SetUpHoverAnimation(mHover, kThumbRestScale, kThumbHoverScale);
  // The grey fade runs on the same clock as the other animations, so a clock passed in drives them
  // all.
  mGreyed.Fade().SetClock(clock);
  RegisterOnce(mGreyed.Fade(), this);
  SetDblAsSingleClick(true);
}

void MaterialDesignSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
  SaveGlobalParameter(mPlug, mParamIdx);
}

void MaterialDesignSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void MaterialDesignSwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void MaterialDesignSwitch::Draw(IGraphics& graphics)
{
  for (ControlAnimation* animation : {&mThumb, &mFill, &mHover})
    RegisterOnce(*animation, this);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // Opens the greyed look if there is one; the matching end call must stay last, after the restore
  // below.
  const bool greyed = mGreyed.ApplyFade(this, *ctx);
  const double l = mDrawRect.left + kSwitchInsetX, r = mDrawRect.right - kSwitchInsetX;
  const double t = mDrawRect.top + kSwitchInsetY, b = mDrawRect.bottom - kSwitchInsetY;
  const double h = b - t;
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;

  const bool on = mValue >= 0.5;
  HeadToward(mThumb, on);
  HeadToward(mFill, on);
  const double p = mThumb.GetValue();
  const double q = mFill.GetValue();

  ctx->save();
  ScaleAbout(*ctx, cx, cy, kSwitchScale);
  // Once the fill has fully grown it covers the whole track, so the pale layer beneath is left
  // out.
  if (q < 1.0)
  {
    ctx->new_path();
    AddPill(*ctx, l, t, r, b);
    SetColor(*ctx, kWhite, kTrackAlpha);
    ctx->fill();
    ctx->new_path();
  }
  // The blue fill grows from a thumb-sized pill at the left to the whole track.
  const double fillRight = (l + h) * (1.0 - q) + r * q;
  // With l = 4, r = 44 and h = 20 the fill ends at 24 when off, at 34 halfway and at 44 when on.
  ctx->new_path();
  AddPill(*ctx, l, t, fillRight, b);
  // The fill fades in as it grows; the clamp keeps the alpha within 0 to 1 whatever the animation
  // returns.
  SetColor(*ctx, kAccent, static_cast<int>(std::clamp(q, 0.0, 1.0) * 255.0) / 255.0);
  ctx->fill();
  ctx->new_path();

  AddPill(*ctx, l, t, r, b);
  SetColor(*ctx, kWhite, kTrackAlpha);
  ctx->set_line_width(1.0);
  ctx->stroke();
  ctx->new_path();

  // The thumb's centre stays half a height from either end: for l = 4, r = 44 and h = 20 it runs
  // from 14 to 34.
  const double thumbX = (r - h) * p + (1.0 - p) * l + h / 2.0;
  SetColor(*ctx, kWhite, 1.0);
  // Acts on top of the switch's own scale, so the resting thumb is 0.93 * 0.83, about 0.77 of the
  // track's height. The one restore undoes both.
  ScaleAbout(*ctx, thumbX, cy, mHover.GetValue());
  ctx->arc(thumbX, cy, h / 2.0, 0.0, 2.0 * std::numbers::pi);
  ctx->fill_preserve();
  SetColor(*ctx, kThumbOutline, 63.0 / 255.0);
  ctx->set_line_width(1.0);
  ctx->stroke();
  ctx->new_path();
  ctx->restore();
  if (greyed)
    EndGreyedLook(*ctx);
}
