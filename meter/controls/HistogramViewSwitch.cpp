/*
 * Lays out three disc tabs, draws their icons and runs the hover, selection and icon animations.
 * Draw computes the tab rectangles and the mouse handlers test against them, so hits depend on the
 * latest draw. A press only writes the view parameter; the next draw reads it back and sends the
 * selection animations toward the new tab. The icon methods are const and merely read the
 * animation values, which the mouse handlers and Draw set in motion.
 */
#include "meter/controls/HistogramViewSwitch.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/SelectionControlSupport.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <numbers>

namespace
{
const ColorARGB kSelectedDisc(255, 201, 120, 120);
constexpr double kSelectionSeconds = 0.3;
constexpr double kWaveSeconds = 0.3;
// Index 0 is the widest arc and starts at once; the inner two follow 0.1 s apart.
constexpr double kWaveDelays[3] = {0.0, 0.1, 0.2};
constexpr double kWaveformSeconds = 0.6;

double Radians(double degrees)
{
  return degrees * std::numbers::pi / 180.0;
}

struct InnerBox
{
  // The margin is taken off all four sides, so the centre stays that of the tab.
  InnerBox(const RectF& tab, double margin)
      : x0(tab.left + margin), x1(tab.right - margin), y0(tab.top + margin), y1(tab.bottom - margin)
  {
  }
  double W() const { return x1 - x0; }
  double H() const { return y1 - y0; }
  double Cx() const { return (x0 + x1) / 2; }
  double Cy() const { return (y0 + y1) / 2; }
  double x0, x1, y0, y1;
};

// The true-peak icon's inner box, its limits g and k and their distance E.
struct TruePeakGeometry
{
  // The limits lie 30% in from the top and bottom of the box, leaving a span of 40% of its height:
  // a box from 0 to 100 has g = 30, k = 70 and a span of 40.
  explicit TruePeakGeometry(const RectF& tab) : box(tab, 0.15 * tab.W() + 1.5)
  {
    g = box.y0 + 0.3 * box.H();
    k = box.y1 - 0.3 * box.H();
  }
  double Span() const { return k - g; }
  InnerBox box;
  double g, k;
};
} // namespace

HistogramViewSwitch::HistogramViewSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::HistogramView)
{
  mPlug = plug;
  // A quick second press then counts as another press on a tab, not as a double-click.
  SetDblAsSingleClick(true);
  for (int i = 0; i < kTabCount; ++i)
  {
    mHover[i].SetClock(clock);
    selection::SetUp(mHover[i], selection::kHoverInSeconds, selection::kHoverOutSeconds);
    mSelection[i].SetClock(clock);
    selection::SetUp(mSelection[i], kSelectionSeconds, kSelectionSeconds);
  }
  for (int i = 0; i < 3; ++i)
  {
    mWaves[i].SetClock(clock);
    selection::SetUp(mWaves[i], kWaveSeconds, kWaveSeconds, kEaseQuintOut, true);
    mWaves[i].SetForwardDelay(kWaveDelays[i]);
  }
  mWaveform.SetClock(clock);
  selection::SetUp(mWaveform, kWaveformSeconds, kWaveformSeconds, kEaseQuadOut, true);
}

void HistogramViewSwitch::OnAttached()
{
  for (int i = 0; i < kTabCount; ++i)
  {
    selection::Register(mHover[i], this);
    selection::Register(mSelection[i], this);
  }
  for (ControlAnimation& wave : mWaves)
    selection::Register(wave, this, true);
  selection::Register(mWaveform, this, true);
}

void HistogramViewSwitch::OnMouseDown(float x, float y, const MouseModifiers&)
{
  for (int i = 0; i < kTabCount; ++i)
  {
    // The loop goes on after a hit, but the insets keep the tabs apart, so one press commits at
    // most one view.
    if (!selection::Hits(mTabRects[i], x, y) || mPlug == nullptr)
      continue;
    selection::Commit(*mPlug, Param::HistogramView, i);
    if (mGraphics != nullptr)
      mGraphics->SetAllControlsDirty(false);
  }
  SetDirty(false);
}

void HistogramViewSwitch::OnMouseOver(float x, float y, const MouseModifiers&)
{
  selection::ShowPointer(*this, true);
  int hovered = -1;
  for (int i = 0; i < kTabCount; ++i)
  {
    const bool over = selection::Hits(mTabRects[i], x, y);
    HeadToward(mHover[i], over);
    if (!over)
      continue;
    // mHovered still holds the tab of the previous move until the loop ends, so this is true only
    // on entry and moving about inside the tab does not restart the waves. HeadToward starts
    // nothing when a run already heads forward, hence the reset first.
    if (i == 0 && mHovered != 0)
      for (ControlAnimation& wave : mWaves)
      {
        selection::SetToZero(wave);
        HeadToward(wave, true);
      }
    if (i == 1 && mHovered != 1)
    {
      selection::SetToZero(mWaveform);
      HeadToward(mWaveform, true);
    }
    hovered = i;
  }
  // Stays -1 in the gaps between tabs, so coming back from a gap replays the icon's animation.
  mHovered = hovered;
}

void HistogramViewSwitch::OnMouseOut()
{
  selection::ShowPointer(*this, false);
  // Only the hover discs run back; the waves and the waveform are not touched and may finish.
  for (ControlAnimation& hover : mHover)
    HeadToward(hover, false);
  mHovered = -1;
}

double HistogramViewSwitch::TruePeakSpan() const
{
  return TruePeakGeometry(mTabRects[2]).Span();
}

double HistogramViewSwitch::TruePeakAmplitude() const
{
  // DrawTruePeakIcon computes the same amplitude for itself, so change both together.
  return (0.4 + 0.2 * mHover[2].GetValue()) * TruePeakSpan();
}

void HistogramViewSwitch::Draw(IGraphics& graphics)
{
  const RectF& r = mDrawRect;
  // With a rectangle 300 wide and 100 high, a slot is 100 and the inset 10, so the first tab runs
  // from 10 to 90 both ways.
  const float slot = r.W() / kTabCount;
  const float inset = 0.1f * r.H();
  for (int i = 0; i < kTabCount; ++i)
    mTabRects[i] =
        RectF(r.left + i * slot + inset, r.top + inset, r.left + (i + 1) * slot - inset, r.bottom - inset);
  const int view = mPlug == nullptr ? 0 : selection::SelectedIndex(*mPlug, Param::HistogramView, kTabCount);
  // Done before the context check, so the selection follows the parameter even when nothing can be
  // drawn. Reading it here also picks up changes that did not come from a press.
  for (int i = 0; i < kTabCount; ++i)
    HeadToward(mSelection[i], i == view);
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;

  for (int i = 0; i < kTabCount; ++i)
    DrawIconFrame(*ctx, i);

  // A second pass, so that the hover discs lie over the finished icons.
  for (int i = 0; i < kTabCount; ++i)
  {
    const double v = mHover[i].GetValue();
    // Also keeps a scale of zero, which has no inverse, away from the context.
    if (v <= 0.001)
      continue;
    const RectF& tab = mTabRects[i];
    const double cx = (tab.left + tab.right) / 2.0;
    const double cy = (tab.top + tab.bottom) / 2.0;
    ctx->save();
    // Scales about the tab's centre: at v = 0.5 the disc has half its radius and an alpha of 0.1.
    ctx->translate(cx, cy);
    ctx->scale(v, v);
    ctx->translate(-cx, -cy);
    selection::SetColor(*ctx, selection::kWhite, 0.2 * v);
    selection::FillDisc(*ctx, cx, cy, tab.W() / 2.0);
    ctx->restore();
  }
}

void HistogramViewSwitch::DrawIconFrame(qg_context& ctx, int i) const
{
  const RectF& tab = mTabRects[static_cast<std::size_t>(i)];
  const double w = tab.W();
  const double cx = (tab.left + tab.right) / 2.0;
  const double cy = (tab.top + tab.bottom) / 2.0;
  const double x = mSelection[static_cast<std::size_t>(i)].GetValue();
  ctx.save();
  ctx.set_line_width(1.5);
  ctx.set_line_join(1);
  ctx.set_line_cap(1);
  selection::SetColor(ctx, selection::kWhite, 0.2);
  selection::FillDisc(ctx, cx, cy, w / 2);
  // The selected disc grows and fades in together: for a tab 80 wide, x = 0.5 gives radius 20 at
  // half alpha.
  if (w / 2 * x > 0.001)
  {
    selection::SetColor(ctx, kSelectedDisc, x);
    selection::FillDisc(ctx, cx, cy, w / 2 * x);
  }
  // The icon methods set no colour of their own and rely on this one, as well as on the line
  // settings above.
  selection::SetColor(ctx, selection::kWhite, 1.0);
  if (i == 0)
    DrawLoudnessIcon(ctx, tab);
  else if (i == 1)
    DrawDynamicsIcon(ctx, tab);
  else
    DrawTruePeakIcon(ctx, tab);
  ctx.restore();
}

void HistogramViewSwitch::DrawLoudnessIcon(qg_context& ctx, const RectF& tab) const
{
  const InnerBox b(tab, 0.2 * tab.W() + 1.5);
  const double d = b.W() / 4;
  const double shift = 0.05 * b.W();
  ctx.new_path();
  // The loudspeaker outline: a box 0.3 of the height tall, then a cone that opens to 0.6 at its
  // right edge. The closing line is the top of the box.
  ctx.move_to(b.x0 - shift, b.Cy() - 0.15 * b.H());
  ctx.rel_line_to(0, 0.3 * b.H());
  ctx.rel_line_to(d, 0);
  ctx.rel_line_to(d, 0.15 * b.H());
  ctx.rel_line_to(0, -0.6 * b.H());
  ctx.rel_line_to(-d, 0.15 * b.H());
  ctx.close_path();
  ctx.stroke();
  // Full radii are 1/4, 5/12 and 7/12 of the box width, so 15, 25 and 35 for a width of 60.
  const double radii[3] = {d * mWaves[2].GetValue(), (d + b.W() / 6) * mWaves[1].GetValue(),
                           (d + b.W() / 3) * mWaves[0].GetValue()};
  for (double radius : radii)
  {
    // An arc still waiting out its delay has no radius yet.
    if (radius <= 0.0)
      continue;
    ctx.new_path();
    ctx.arc(b.Cx() + shift, b.Cy(), radius, Radians(-80), Radians(80));
    ctx.stroke();
  }
}

void HistogramViewSwitch::DrawDynamicsIcon(qg_context& ctx, const RectF& tab) const
{
  const InnerBox b(tab, 0.1 * tab.W() + 1.5);
  const double step = b.W() / 8;
  const double h2 = b.H() / 2;
  const double v = mWaveform.GetValue();
  // Each peak grows over a fifth of the run, starting at t0. At v = 0.5 the first two peaks are
  // full, the one starting at 0.4 is half grown and the later ones are flat.
  const auto ramp = [v](double t0) { return std::min(1.0, 5 * std::max(0.0, v - t0)); };
  const double offsets[9] = {0,
                             0,
                             -0.4 * h2 * ramp(0),
                             0.8 * h2 * ramp(0.2),
                             -0.8 * h2 * ramp(0.4),
                             0.4 * h2 * ramp(0.6),
                             -0.2 * h2 * ramp(0.8),
                             0,
                             0};
  ctx.new_path();
  for (int j = 0; j < 9; ++j)
  {
    const double px = b.x0 + j * step;
    const double py = b.Cy() + offsets[j];
    if (j == 0)
      ctx.move_to(px, py);
    else
      ctx.line_to(px, py);
  }
  ctx.stroke();
}

void HistogramViewSwitch::DrawTruePeakIcon(qg_context& ctx, const RectF& tab) const
{
  const TruePeakGeometry geometry(tab);
  const InnerBox& b = geometry.box;
  const double e = geometry.Span();
  // With a span of 40 the wave is 16 high at rest and 24 when fully hovered. That passes the
  // limits by 4 but stays inside the two lines, which lie 12 beyond them.
  const double a = (0.4 + 0.2 * mHover[2].GetValue()) * e;
  const double q = b.W() / 4;
  ctx.save();
  ctx.translate(b.x0, (geometry.g + geometry.k) / 2);
  ctx.new_path();
  ctx.move_to(0, 0);
  // Three curves from the left edge to the right, through (q, a) and (3q, -a). The control points
  // beside each crest share its height, so the curves join smoothly there.
  ctx.curve_to(0, 0, q / 2, a, q, a);
  ctx.curve_to(2 * q, a, 2 * q, -a, 3 * q, -a);
  ctx.curve_to(3.5 * q, -a, 4 * q, 0, 4 * q, 0);
  ctx.stroke();
  ctx.restore();
  for (double y : {geometry.g - 0.3 * e, geometry.k + 0.3 * e})
  {
    ctx.new_path();
    ctx.move_to(b.Cx() - 0.4 * b.W(), y);
    ctx.line_to(b.Cx() + 0.4 * b.W(), y);
    ctx.stroke();
  }
}
