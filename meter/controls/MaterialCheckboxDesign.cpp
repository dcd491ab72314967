/*
 * Draws an animated checkbox for a control that owns it. FollowChecked steers the fill and the
 * tick together, the hover calls steer a scale factor, and Draw reads all three values: it scales
 * the context, fills the box around a shrinking hole, strokes the frame and lays the tick on top.
 */
#include "meter/controls/MaterialCheckboxDesign.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
// Leaves room for the hover growth: 0.93 times 1.07 is 0.9951, so the grown box still fits inside
// its rect.
constexpr double kBoxScale = 0.93;
constexpr double kCornerRadius = 2.0;
constexpr double kTickTurn = -0.7853;
// 1 - v below this: the box counts as full and has no hole.
constexpr double kFullBox = 0.001;
constexpr double kNoTick = 0.0001;
const ColorARGB kTickColor(255, 250, 250, 250);

void ScaleAbout(qg_context& ctx, double cx, double cy, double s)
{
  ctx.translate(cx, cy);
  ctx.scale(s, s);
  ctx.translate(-cx, -cy);
}

void AddRoundedBox(qg_context& ctx, double l, double t, double r, double b, double radius)
{
  ctx.rounded_rectangle(l, t, r - l, b - t, radius, radius, radius, radius);
}
} // namespace

MaterialCheckboxDesign::MaterialCheckboxDesign(const AnimationClock& clock) : mCheck(clock), mTick(clock), mHover(clock)
{
  SetUp();
}

// Called by the constructor and again by every Draw, so nothing that would restart a running
// animation belongs here.
void MaterialCheckboxDesign::SetUp()
{
  mLineWidth = kLineWidth;
  SetUpAnimation(mCheck, 0.0, 1.0, kEaseLinear, kCheckSeconds, kCheckSeconds);
  SetUpAnimation(mTick, 0.0, 1.0, kEaseLinear, kCheckSeconds, kCheckSeconds);
  // This animation's value is the scale itself, from 1 to 1.07, not a 0 to 1 progress.
  SetUpAnimation(mHover, 1.0, kHoverScale, kEaseQuintOut, kHoverForwardSeconds, kHoverForwardSeconds);
}

// Gives 250,250,250 at v = 0 and 101,148,245 at v = 1.
ColorARGB MaterialCheckboxDesign::BoxColor(double v)
{
  return ColorARGB(255, static_cast<int>(250 - 149 * v), static_cast<int>(250 - 102 * v),
                   static_cast<int>(250 - 5 * v));
}

void MaterialCheckboxDesign::FollowChecked(bool checked)
{
  HeadToward(mCheck, checked);
  HeadToward(mTick, checked);
}

void MaterialCheckboxDesign::HoverIn(IControl& owner)
{
  ToggleHoverIn(owner, mHover);
}

void MaterialCheckboxDesign::HoverOut(IControl& owner)
{
  ToggleHoverOut(owner, mHover);
}

void MaterialCheckboxDesign::Draw(IPlugBase*, IControl* owner, qg_context& ctx, const RectF& rect)
{
  for (ControlAnimation* animation : {&mCheck, &mTick, &mHover})
    RegisterOnce(*animation, owner);
  SetUp();
  const double w = mLineWidth;
  const double v = mCheck.GetValue();
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
  mBoxColor = BoxColor(v);

  ctx.save();
  ScaleAbout(ctx, cx, cy, kBoxScale);
  ScaleAbout(ctx, cx, cy, mHover.GetValue());

  // The outer box minus a hole that shrinks as the box is checked.
  ctx.save();
  ctx.new_path();
  SetColor(ctx, mBoxColor, 1.0);
  AddRoundedBox(ctx, rect.left + w / 2, rect.top + w / 2, rect.right - w / 2, rect.bottom - w / 2, kCornerRadius);
  const double hole = 1.0 - v;
  if (hole > kFullBox)
  {
    // Pulls each inner edge toward the centre. In a box from 0 to 20 the inner edges are 2 and 18;
    // at v = 0.5 they come to 6 and 14.
    const auto in = [&](double edge, double centre) { return centre + (edge - centre) * hole; };
    AddRoundedBox(ctx, in(rect.left + w, cx), in(rect.top + w, cy), in(rect.right - w, cx), in(rect.bottom - w, cy),
                  kCornerRadius * hole);
    // Both boxes are traced the same way round, so this rule is what leaves the inner one empty.
    // The restore below confines it to this fill.
    ctx.set_fill_rule(1);
  }
  ctx.fill();
  ctx.new_path();
  ctx.restore();

  ctx.set_line_width(w);
  SetColor(ctx, mBoxColor, 1.0);
  // The line is centred half its width inside the rect, so its outer edge lies on the rect's edge.
  AddRoundedBox(ctx, rect.left + w / 2, rect.top + w / 2, rect.right - w / 2, rect.bottom - w / 2, kCornerRadius);
  ctx.stroke();
  ctx.new_path();

  DrawTick(ctx, rect);
  ctx.restore();
}

void MaterialCheckboxDesign::DrawTick(qg_context& ctx, const RectF& rect)
{
  const double t = mTick.GetValue();
  // The first half of the animation draws the short leg, the second half the long one. In a box
  // from 0 to 24, t = 0.25 takes the short leg from (6,4) to (6,8); at t = 0.75 it has reached
  // (6,12) and the long leg has got to x = 13 of 20.
  const double b = std::min(1.0, 2.0 * t);
  if (b < kNoTick)
    return;
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
  const double g = (rect.right - rect.left) / 6.0;
  const double x0 = rect.left + g + 2.0;
  const double y0 = rect.top + g;
  const double t2 = std::clamp(2.0 * (t - 0.5), 0.0, 1.0);
  const double ym = (1.0 - b) * y0 + b * cy;
  const double xe = (rect.right - g) * t2 + (1.0 - t2) * x0;

  ctx.save();
  ctx.set_line_width(2.0);
  SetColor(ctx, kTickColor, 1.0);
  ctx.translate(cx, cy);
  // The legs are drawn as an upright L; an eighth of a turn makes it a tick. The shift after it
  // acts along the turned axes, so the order matters.
  ctx.rotate(kTickTurn);
  ctx.translate(-cx, -cy);
  ctx.translate(g / 4.0 + 1.0, g / 4.0);
  ctx.new_path();
  ctx.move_to(x0, y0);
  ctx.line_to(x0, ym);
  ctx.line_to(xe, ym);
  ctx.stroke();
  ctx.new_path();
  ctx.restore();
}
