/*
 * Handles round icon switches that each flip one on/off parameter, and draws them. A press changes
 * the parameter and reports it through the plug-in; the switch keeps no open or closed state of
 * its own, since its colour is worked out from the parameters at each draw. Two animations feed
 * the drawing: the hover value sets the icon's scale and the halo's strength, the hop value lifts
 * the icon. The base class's Draw sets up the transform and the source colour, then calls the
 * derived class's DrawIcon for the shape.
 */
#include "meter/controls/WindowSwitches.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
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
constexpr double kHopRise = 5.0;   // units the icon rises at the top of a hop of height 1
constexpr double kHopSeconds = 0.3;
constexpr double kRestScale = 0.9; // at rest; 1 when hovered
constexpr double kHaloAlpha = 0.1;

const ColorARGB kLightThemeIcon(255, 29, 31, 35);
const ColorARGB kOpenIcon(255, 250, 250, 250);
const ColorARGB kClosedIcon(255, 210, 210, 210);

// A missing plug-in or parameter reads as 0, so IconColor then falls back to the light theme's
// colour.
double ParamValue(IPlugBase* plug, int paramIdx)
{
  const IParam* param = plug != nullptr ? plug->GetParam(paramIdx) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}

// The view icon's contrast sign: the rounded square (8, 8)-(16, 16) with a pointed bump at the
// middle of each side. Each side is given as it runs along the bottom, in offsets (a, b) from the
// centre (12, 12), and turned a quarter for the next side.
void AddContrastSquare(qg_context& ctx)
{
  struct Offset
  {
    double a, b;
  };
  // Side 0 ends its corner curve at offset (4, 3.5), the point (16, 15.5); side 1 starts from
  // offset (-3.5, 4), which is the same point. The sides therefore join without a gap, and the
  // last one ends on the starting point (8.5, 16).
  auto at = [](int side, Offset o, double& x, double& y) {
    switch (side)
    {
    case 0: x = 12 + o.a, y = 12 + o.b; break; // bottom, rightwards
    case 1: x = 12 + o.b, y = 12 - o.a; break; // right, upwards
    case 2: x = 12 - o.a, y = 12 - o.b; break; // top, leftwards
    default: x = 12 - o.b, y = 12 + o.a; break; // left, downwards
    }
  };
  double x = 0, y = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  at(0, {-3.5, 4}, x, y);
  ctx.move_to(x, y);
  for (int side = 0; side < 4; ++side)
  {
    at(side, {-1.5, 4}, x, y);
    ctx.line_to(x, y);
    at(side, {-0.35, 5.15}, x, y);
    ctx.line_to(x, y);
    at(side, {-0.15, 5.35}, x, y);
    at(side, {0.16, 5.35}, x1, y1);
    at(side, {0.36, 5.15}, x2, y2);
    ctx.curve_to(x, y, x1, y1, x2, y2);
    at(side, {1.5, 4}, x, y);
    ctx.line_to(x, y);
    at(side, {3.5, 4}, x, y);
    ctx.line_to(x, y);
    at(side, {3.72, 4}, x, y);
    at(side, {4, 3.72}, x1, y1);
    at(side, {4, 3.5}, x2, y2);
    ctx.curve_to(x, y, x1, y1, x2, y2);
  }
  ctx.close_path();
}
} // namespace

// ---- WindowSwitch ----

WindowSwitch::WindowSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                           double hopDelaySeconds, const AnimationClock& clock)
    : IControl(rect, paramIdx), mHover(clock), mHop(clock)
{
  mPlug = plug;
  SetUpHoverAnimation(mHover);
  SetUpAnimation(mHop, 0.0, hopHeight, kEaseQuintOut, kHopSeconds, kHopSeconds);
  mHop.SetForwardDelay(hopDelaySeconds);
  RegisterOnce(mHover, this);
  RegisterOnce(mHop, this);
  // The second press of a double-click toggles like any other, so two fast clicks bring the window
  // back to where it was.
  SetDblAsSingleClick(true);
}

void WindowSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  IParam* param = mPlug != nullptr ? mPlug->GetParam(mParamIdx) : nullptr;
  if (param == nullptr)
    return;
  // Read from the parameter at each press, so a change made elsewhere is toggled from its real
  // state.
  const double next = param->Value() > 0.5 ? 0.0 : 1.0;
  const double stored = param->Set(param->Constrain(next));
  // Opening one window closes the other two: the plug-in's handler does that.
  mPlug->SetParamFromEditor(mParamIdx, param->ToNormalized(stored));
  // Redraw only: the parameter already holds the new value, so the control must not push its own.
  SetDirty(false);
}

void WindowSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void WindowSwitch::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

void WindowSwitch::OnTick()
{
  RegisterOnce(mHop, this);
  // The phase is the only record that the hop was started; putting mHop back to idle would play it
  // again.
  if (mHop.GetPhase() == ControlAnimation::kPhaseIdle)
  {
    mHop.SetOneShot(false); // done stays done: the hop plays once per editor
    mHop.SetPhase(ControlAnimation::kPhaseForward);
  }
}

ColorARGB WindowSwitch::IconColor() const
{
  if (ParamValue(mPlug, Param::PluginDarkTheme) < 0.5)
    return kLightThemeIcon;
  return ParamValue(mPlug, mParamIdx) >= 0.5 ? kOpenIcon : kClosedIcon;
}

void WindowSwitch::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const double v = mHover.GetValue();
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const ColorARGB color = AdjustColor(IconColor());

  ctx->save();
  // Negative because y grows downwards. It comes before the scaling, so the rise stays 5 units at
  // hop value 1 whatever the hover scale.
  ctx->translate(0.0, -kHopRise * mHop.GetValue());
  // Hover 0 gives 0.9, 0.5 gives 0.95 and 1 gives 1.
  const double scale = 1.0 - (1.0 - kRestScale) * (1.0 - v);
  // Moving the centre to the origin and back makes the icon scale about its own centre; without
  // this it would also shift as it grows.
  ctx->translate(cx, cy);
  ctx->scale(scale, scale);
  ctx->translate(-cx, -cy);

  ctx->new_path();
  ctx->arc(cx, cy, (r.bottom - r.top) / 2.0, 0.0, 2.0 * std::numbers::pi);
  SetColor(*ctx, color, kHaloAlpha * v);
  ctx->fill();

  // The halo left the source at an alpha of 0.1 or less; DrawIcon counts on an opaque colour being
  // set.
  SetColor(*ctx, color, 1.0);
  ctx->new_path();
  DrawIcon(*ctx, r);
  ctx->new_path();
  ctx->restore();
}

// ---- ViewSelectorButton ----

ViewSelectorButton::ViewSelectorButton(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                                       const AnimationClock& clock)
    : WindowSwitch(plug, rect, paramIdx, hopHeight, kHopDelaySeconds, clock)
{
}

// Draw calls this before the halo and the icon, so both get the same adjusted colour.
ColorARGB ViewSelectorButton::AdjustColor(const ColorARGB& color) const
{
  return ThroughColorStack(color);
}

void ViewSelectorButton::DrawIcon(qg_context& ctx, const RectF& r)
{
  constexpr double kInset = 5.0, kGrid = 24.0;
  const double top = r.top + kInset, bottom = r.bottom - kInset;
  ctx.save();
  ctx.translate(r.left + kInset, top);
  // The height alone sets the scale: a rect 34 high gives (34 - 10) / 24 = 1 unit per grid step,
  // and grid point (12, 12) lands 17 right of and below the top-left corner. The icon is centred
  // only in a square rect.
  const double unit = (bottom - top) / kGrid;
  ctx.scale(unit, unit);

  // Window frame: the outer outline leftwards from (21, 3), the inner one the other way round.
  ctx.move_to(21, 3);
  ctx.line_to(3, 3);
  ctx.curve_to(1.9, 3, 1, 3.9, 1, 5);
  ctx.line_to(1, 19);
  ctx.curve_to(1, 20.1, 1.9, 21, 3, 21);
  ctx.line_to(21, 21);
  ctx.curve_to(22.1, 21, 23, 20.1, 23, 19);
  ctx.line_to(23, 5);
  ctx.curve_to(23, 3.9, 22.1, 3, 21, 3);
  ctx.close_path();
  // Running against the outer outline makes the windings inside the frame cancel to 0, which
  // leaves it open. The contrast sign runs the same way as the outer outline and so fills again.
  ctx.move_to(20, 19.01);
  ctx.line_to(4, 19.01);
  ctx.curve_to(3.45, 19.01, 3, 18.56, 3, 18.01);
  ctx.line_to(3, 5.99);
  ctx.curve_to(3, 5.44, 3.45, 4.99, 4, 4.99);
  ctx.line_to(20, 4.99);
  ctx.curve_to(20.55, 4.99, 21, 5.44, 21, 5.99);
  ctx.line_to(21, 18.01);
  ctx.curve_to(21, 18.56, 20.55, 19.01, 20, 19.01);
  ctx.close_path();

  // Contrast sign with the right half of its inner disc cut out (drawn the other way round).
  AddContrastSquare(ctx);
  ctx.move_to(12, 9);
  ctx.curve_to(13.66, 9, 15, 10.34, 15, 12);
  ctx.curve_to(15, 12, 13.66, 15, 12, 15);
  ctx.line_to(12, 9);
  ctx.close_path();

  ctx.set_fill_rule(0);
  ctx.fill();
  ctx.restore();
}

// ---- ExportSwitch ----

ExportSwitch::ExportSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                           const AnimationClock& clock)
    : WindowSwitch(plug, rect, paramIdx, hopHeight, kHopDelaySeconds, clock)
{
}

void ExportSwitch::DrawIcon(qg_context& ctx, const RectF& rect)
{
  constexpr double kInset = 10.0, kLine = 2.5, kHead = 0.6;
  const double l = rect.left + kInset, t = rect.top + kInset, r = rect.right - kInset, b = rect.bottom - kInset;
  const double hw = (r - l) / 2.0, hh = (b - t) / 2.0;
  ctx.set_line_width(kLine);
  ctx.set_line_join(StrokeOptions::kJoinRound);
  ctx.set_line_cap(StrokeOptions::kCapSquare);

  // In a 40 by 40 rect at the origin the box runs (20, 10), (10, 10), (10, 30), (30, 30), (30,
  // 20), which leaves the top-right quarter open for the arrow.
  ctx.move_to(r - hw, t);
  ctx.line_to(l, t);
  ctx.line_to(l, b);
  ctx.line_to(r, b);
  ctx.line_to(r, t + hh);
  ctx.stroke();

  ctx.move_to(l + hw, b - hh);
  // The shaft stops short of the corner because its square cap adds half a line width; ending at
  // the corner, it would stick out past the head.
  ctx.line_to(r - kLine, t + kLine);
  ctx.stroke();

  ctx.set_line_width(5.0 / 6.0);
  ctx.move_to(r - kHead * hw, t);
  ctx.line_to(r, t);
  ctx.line_to(r, t + kHead * hh);
  ctx.close_path();
  // The path is kept for the thin stroke that follows, whose round joins soften the head's
  // corners.
  ctx.fill_preserve();
  ctx.stroke();
}

// ---- SettingsSwitch ----

SettingsSwitch::SettingsSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                               const AnimationClock& clock)
    : WindowSwitch(plug, rect, paramIdx, hopHeight, kHopDelaySeconds, clock)
{
}

void SettingsSwitch::DrawIcon(qg_context& ctx, const RectF& r)
{
  constexpr int kTeeth = 7;
  constexpr double pi = std::numbers::pi;
  const double w = r.right - r.left;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double tip = mGearSize * w / 2.0, root = mGearSize * w / 2.7, hole = mGearSize * w / 3.7;
  auto point = [&](double angle, double radius, bool first) {
    const double x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
    if (first)
      ctx.move_to(x, y);
    else
      ctx.line_to(x, y);
  };
  for (int k = 0; k < kTeeth; ++k)
  {
    // The offset of pi / 14 puts tooth k = 5 at 3 pi / 2, which is straight up, so the gear stands
    // symmetrical. The gap's centre g lies half a tooth step further on.
    const double c = pi / 14.0 + k * 2.0 * pi / kTeeth;
    const double g = c + pi / 7.0;
    point(c - pi / 28.0, tip, k == 0);
    point(c + pi / 28.0, tip, false);
    point(g - pi / 20.0, root, false);
    point(g + pi / 20.0, root, false);
  }
  ctx.close_path();
  // Starts a new contour where the arc begins, so no line joins the teeth to the hole. The arc
  // then runs against the teeth's direction, so the windings cancel inside it.
  ctx.move_to(cx + hole, cy);
  ctx.arc_negative(cx, cy, hole, 0.0, -2.0 * pi);
  ctx.close_path();
  ctx.set_fill_rule(0);
  ctx.fill();
}
