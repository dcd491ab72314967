/*
 * Draws a rounded box with hover glow, click ripple and spin chevrons, and fades greyed controls.
 * DrawBox records the box colour and pill shape that DrawButtonBackground reads afterwards, so the
 * box has to be drawn first. A click stores its position and restarts the two ripple animations,
 * whose values the background drawing samples. The arrow animations are run by HoverIn and
 * HoverOut, while the hover value is only read here. The disabled fade works apart from this, by
 * scaling the saturation and brightness of the context's current state.
 */
#include "meter/controls/QKnobDesignQG.h"

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <numbers>

namespace
{
// At rest the chevrons are a quarter turn away from upright and at 70 % size; hovering brings them
// to angle 0 and full size.
constexpr double kArrowRestAngle = -std::numbers::pi / 2.0;
constexpr double kArrowRestScale = 0.7;
constexpr double kHoverInSeconds = 0.3;
constexpr double kHoverOutSeconds = 0.6;
constexpr double kRippleGrowthEnd = 3.0;
constexpr double kSpinArrowSize = 5.0;
constexpr double kSpinArrowLineWidth = 2.0;

// The first value is the resting one, so a forward run means toward hovered (or greyed) and a
// backward run means back to rest.
void SetupHoverLike(ControlAnimation& animation, double from, double to)
{
  animation.SetRange(from, to, 0);
  animation.SetEasing(kEaseQuintOut);
  animation.SetForwardDuration(kHoverInSeconds);
  animation.SetBackwardDuration(kHoverOutSeconds);
}

// Alphas above 1 or below 0 would wrap in the 8-bit quantisation, so they are clamped first.
double QuantisedAlpha(float alpha)
{
  const float clamped = std::clamp(alpha, 0.f, 1.f);
  // Truncates to a step of 1 / 255: 0.5 becomes 127 / 255, about 0.498.
  return static_cast<int>(clamped * 255.f) / 255.0;
}

// The colour's own alpha is ignored; a caller that wants it has to multiply it into the alpha
// argument.
void SetRgbWithAlpha(qg_context& ctx, const ColorARGB& color, double alpha)
{
  ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, alpha);
}
} // namespace

void QKnobDesignQG::Init()
{
  mClickX = 0.0;
  mClickY = 0.0;
  mBoxColor = ColorARGB(255, 0, 0, 0);
  mActiveColor = ColorARGB(255, 0, 0, 0);
  mRippleGrowthDuration = kRippleDurationSeconds;
  mRippleFadeDuration = kRippleDurationSeconds;
  mHoverFactor = static_cast<double>(0.2f);
  mOpacity = 1.0;
  mLineWidth = kDefaultLineWidth;
  mPill = false;
  mActive = false;
  mForcedPill = false;
  mRippleFade.SetEasing(kEaseLinear);
  mRippleFade.SetForwardDuration(mRippleFadeDuration);
  mRippleFade.SetBackwardDuration(mRippleFadeDuration);
  mRippleGrowth.SetEasing(kEaseLinear);
  mRippleGrowth.SetForwardDuration(mRippleGrowthDuration);
  mRippleGrowth.SetBackwardDuration(mRippleGrowthDuration);
  SetupHoverLike(mArrowAngle, kArrowRestAngle, 0.0);
  SetupHoverLike(mArrowScale, kArrowRestScale, 1.0);
  SetupHoverLike(mHover, 0.0, 1.0);
}

double QKnobDesignQG::BoxRadius(const RectF& rect) const
{
  // A forced pill changes only the corners; the arrows and the hover scaling follow the pill
  // argument of DrawBox.
  return mPill || mForcedPill ? (rect.bottom - rect.top) / 2.0 : kBoxCornerRadius;
}

void QKnobDesignQG::AddBoxPath(qg_context& ctx, const RectF& rect) const
{
  const double w = mLineWidth;
  const double radius = BoxRadius(rect);
  // Half the line width on each side keeps the stroke inside: at width 2, a 100 by 30 box gives a
  // 98 by 28 path starting 1 unit in, and its stroke reaches exactly to the edge.
  ctx.rounded_rectangle(rect.left + w / 2.0, rect.top + w / 2.0, rect.right - rect.left - w,
                        rect.bottom - rect.top - w, radius, radius, radius, radius);
}

void QKnobDesignQG::DrawBox(qg_context& ctx, const RectF& rect, const ColorARGB& color, bool pill,
                            bool filled, const ColorARGB& strokeColor)
{
  ctx.save();
  const float hover = static_cast<float>(mHover.GetValue());
  if (!pill)
  {
    const double cx = (rect.left + rect.right) / 2.0;
    const double cy = (rect.top + rect.bottom) / 2.0;
    const double s = 0.97 + 0.03 * hover;
    ctx.translate(cx, cy);
    ctx.scale(s, s);
    ctx.translate(-cx, -cy);
  }
  // Kept for the glow and ripple, with the alpha replaced (178 is about 70 %) so that they show
  // even when the box colour is transparent. mPill must be set before AddBoxPath, which takes the
  // corner radius from it.
  mBoxColor = color;
  mBoxColor.a = filled ? 255 : 178;
  mPill = pill;

  ctx.new_path();
  AddBoxPath(ctx, rect);
  if (filled)
  {
    // One path serves three passes, hence the preserving fills: the colour, a near-white veil of
    // up to about 20 % at full hover, then a thin outline at a fifth of the stroke colour's alpha.
    SetRgbWithAlpha(ctx, color, color.a / 255.0 * mOpacity);
    ctx.fill_preserve();
    SetRgbWithAlpha(ctx, ColorARGB(255, 250, 250, 250),
                    QuantisedAlpha(hover * 0.2f * static_cast<float>(mOpacity)));
    ctx.fill_preserve();
    SetRgbWithAlpha(ctx, strokeColor, strokeColor.a / 255.0 * 0.2 * mOpacity);
    ctx.set_line_width(1.0);
  }
  else
  {
    SetRgbWithAlpha(ctx, color, QuantisedAlpha(static_cast<float>(mOpacity)));
    ctx.set_line_width(mLineWidth);
  }
  ctx.stroke_preserve();
  ctx.new_path();

  if (pill)
  {
    // No colour is set for the arrows, so they take the one last used for the box outline. The
    // inset is a fifteenth of the width: 6 for a box 90 wide.
    DrawSpinArrows(ctx, kSpinArrowSize, rect, (rect.right - rect.left) / 15.f);
    ctx.set_line_width(kSpinArrowLineWidth);
    ctx.stroke_preserve();
    ctx.new_path();
  }
  ctx.restore();
}

void QKnobDesignQG::DrawSpinArrows(qg_context& ctx, double size, const RectF& rect, float rightInset)
{
  // Two chevrons and a gap, each size high, are centred vertically: height 30 and size 5 give m =
  // 7.5, with the chevrons at 7.5 to 12.5 and 17.5 to 22.5.
  const double m = ((rect.bottom - rect.top) - 3.0 * size) / 2.0;
  const double y1 = rect.top + m;
  const double y2 = y1 + size;
  const double y4 = rect.bottom - m;
  const double y3 = y4 - size;
  const double xR = rect.right - rightInset;
  const double xL = xR - 2.0 * size;
  const double cx = xR - size;
  const double scale = mArrowScale.GetValue();
  const double angle = mArrowAngle.GetValue();

  // Both chevrons turn and shrink about their own centres.
  auto transformAbout = [&](double cy)
  {
    ctx.translate(cx, cy);
    ctx.scale(scale, scale);
    ctx.translate(-cx, -cy);
    ctx.translate(cx, cy);
    ctx.rotate(angle);
    ctx.translate(-cx, -cy);
  };

  ctx.new_path();
  ctx.save();
  transformAbout((y1 + y2) / 2.0);
  ctx.move_to(xL, y2);
  ctx.line_to(cx, y1);
  ctx.line_to(xR, y2);
  // The turn and scale end here, after the points are added, so the caller's stroke width is not
  // scaled with them.
  ctx.restore();

  ctx.save();
  transformAbout((y3 + y4) / 2.0);
  ctx.move_to(xL, y3);
  ctx.line_to(cx, y4);
  ctx.line_to(xR, y3);
  ctx.restore();
}

void QKnobDesignQG::DrawButtonBackground(qg_context& ctx, const RectF& rect)
{
  const float hover = static_cast<float>(mHover.GetValue());
  const ColorARGB& glow = mActive ? mActiveColor : mBoxColor;
  // The factors multiply: a box alpha of 178 at full hover with factor 0.2 gives about 0.14, and
  // no hover gives 0.
  SetRgbWithAlpha(ctx, glow, glow.a / 255.0 * hover * mHoverFactor);
  ctx.new_path();
  AddBoxPath(ctx, rect);
  ctx.fill_preserve();
  ctx.new_path();

  const float fade = static_cast<float>(mRippleFade.GetValue());
  if (fade > 0.f)
  {
    ctx.save();
    SetRgbWithAlpha(ctx, mBoxColor, mBoxColor.a / 255.0 * fade * mHoverFactor);
    const double w = mLineWidth;
    ctx.rounded_rectangle_clamped(mRippleGrowth.GetValue(), mClickX, mClickY, rect.left + w / 2.0,
                                  rect.top + w / 2.0, rect.right - rect.left - w, rect.bottom - rect.top - w,
                                  BoxRadius(rect));
    ctx.fill_preserve();
    ctx.new_path();
    ctx.restore();
  }
}

void QKnobDesignQG::StartClickAnimation(IControl* owner, double x, double y)
{
  mClickX = x;
  mClickY = y;
  IPlugBase* plug = owner != nullptr ? owner->GetPlug() : nullptr;
  // Registered at the first click, since Init knows no owner; the check keeps later clicks from
  // registering again.
  if (!mRippleFade.IsRegistered())
    mRippleFade.Register(owner, plug, false);
  if (!mRippleGrowth.IsRegistered())
    mRippleGrowth.Register(owner, plug, false);
  mRippleFade.SetRange(1.0, 0.0, 0);
  mRippleFade.SetForwardDuration(mRippleFadeDuration);
  mRippleFade.SetBackwardDuration(mRippleFadeDuration);
  mRippleGrowth.SetRange(0.0, kRippleGrowthEnd, 0);
  mRippleGrowth.SetForwardDuration(mRippleGrowthDuration);
  mRippleGrowth.SetBackwardDuration(mRippleGrowthDuration);
  mRippleFade.StartForward();
  mRippleGrowth.StartForward();
}

void QKnobDesignQG::RegisterArrows(IControl* owner)
{
  IPlugBase* plug = owner != nullptr ? owner->GetPlug() : nullptr;
  for (ControlAnimation* a : {&mArrowAngle, &mArrowScale})
    if (!a->IsRegistered())
      a->Register(owner, plug, false);
}

void QKnobDesignQG::HoverIn(IControl* owner)
{
  if (IGraphics* graphics = owner != nullptr ? owner->GetGUI() : nullptr)
    graphics->SetCursorKind(kCursorResizeNorthSouth);
  RegisterArrows(owner);
  for (ControlAnimation* a : {&mArrowAngle, &mArrowScale})
    if (a->GetDirection() == ControlAnimation::kBackward)
      a->StartForward();
}

void QKnobDesignQG::HoverOut(IControl* owner)
{
  if (IGraphics* graphics = owner != nullptr ? owner->GetGUI() : nullptr)
    graphics->SetCursorKind(kCursorArrow);
  RegisterArrows(owner);
  for (ControlAnimation* a : {&mArrowAngle, &mArrowScale})
    if (a->GetDirection() == ControlAnimation::kForward)
      a->StartBackward();
}

GrayOutControl::GrayOutControl()
{
  SetupHoverLike(mFade, 0.0, 1.0);
}

bool GrayOutControl::ApplyFade(IControl* owner, qg_context& ctx)
{
  if (!mFade.IsRegistered() && owner != nullptr)
    mFade.Register(owner, owner->GetPlug(), false);
  SetupHoverLike(mFade, 0.0, 1.0);
  const bool grayed = owner != nullptr && owner->IsGrayed();
  // ApplyFade runs at each draw, so the direction is checked to start a run only when the greyed
  // state has changed.
  if (grayed && mFade.GetDirection() == ControlAnimation::kBackward)
    mFade.StartForward();
  else if (!grayed && mFade.GetDirection() == ControlAnimation::kForward)
    mFade.StartBackward();
  const float f = static_cast<float>(mFade.GetValue());
  if (f <= 0.01f)
    return false;
  qg_state& state = ctx.top();
  // Multiplying keeps adjustments already in the state. At f = 0.5 saturation is halved and
  // brightness becomes 0.85 of what it was.
  state.saturation *= 1.f - f;
  state.brightness *= (1.f - f) * 0.3f + 0.7f;
  return true;
}
