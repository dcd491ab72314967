/*
 * The pill and the spinner both watch one GraphSelection and share no other state. On a tick the
 * pill passes the selection's ends to the engine's re-measurement, and a press on it clears the
 * selection and turns graph tracking on. The spinner only reads whether that re-measurement is
 * busy. Neither appears or vanishes at once: RunTowards starts a fade, called from Draw for the
 * pill and from OnTick for the spinner, and the drawing takes its opacity from the fade's current
 * value.
 */
#include "meter/displays/RecalculationIndicators.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/GraphSelection.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double kFadeSeconds = 0.3;
constexpr int kHandCursor = 11;
constexpr int kArrowCursor = 0;
constexpr int kWindingFill = 0;
const ColorARGB kTextColor(255, 29, 31, 35);
const ColorARGB kRing(255, 69, 80, 94);
const ColorARGB kArc(255, 101, 148, 245);

void SetUp(ControlAnimation& animation)
{
  animation.SetRange(0.0, 1.0, 0);
  animation.SetEasing(kEaseQuintOut);
  animation.SetForwardDuration(kFadeSeconds);
  animation.SetBackwardDuration(kFadeSeconds);
}

// Runs the animation towards 1 or 0 unless it already goes that way.
void RunTowards(ControlAnimation& animation, bool up)
{
  const auto direction = up ? ControlAnimation::kForward : ControlAnimation::kBackward;
  // Callers repeat the request on ticks, draws and mouse events, so a run that already has the
  // wanted direction is left to finish, and one resting at its end value is not started again.
  if (animation.IsRunning() && animation.GetDirection() == direction)
    return;
  if (up ? animation.GetValue() >= 1.0 : animation.GetValue() <= 0.0)
    return;
  if (up)
    animation.StartForward();
  else
    animation.StartBackward();
}

QuorvanRecalculate* RecalculationOf(const GraphSelection& selection)
{
  // The result is null without an engine as well as without its re-measurement, so callers test
  // one pointer for both.
  return selection.Engine() != nullptr ? selection.Engine()->Recalculation() : nullptr;
}

int Alpha(double v)
{
  return static_cast<int>(255.0 * std::clamp(v, 0.0, 1.0));
}
} // namespace

// ---- the pill

RecalculateSelectionIndicator::RecalculateSelectionIndicator(IPlugBase* plug, GraphSelection& selection,
                                                             const RectF& rect, const AnimationClock& clock)
    : IControl(rect, -1), mSelection(selection), mShow(clock), mHover(clock)
{
  mPlug = plug;
  SetUp(mShow);
  SetUp(mHover);
  // The second press of a double click arrives as a plain press and stops at the Exists test,
  // because the first has cleared the selection.
  SetDblAsSingleClick(true);
}

void RecalculateSelectionIndicator::RegisterAnimations()
{
  // Ticks, mouse events and Draw all come through here, so whichever runs first registers the
  // animations and the later calls change nothing.
  if (!mShow.IsRegistered())
    mShow.Register(this, nullptr, false);
  if (!mHover.IsRegistered())
    mHover.Register(this, nullptr, false);
}

std::string RecalculateSelectionIndicator::RangeText(int first, int last)
{
  // Integer division drops the hundredths: 6500 and 6599 both give 65 seconds, shown as 00:01:05.
  const int t1 = std::max(first / 100, 0), t2 = std::max(last / 100, 0);
  char text[64];
  std::snprintf(text, sizeof text, "%02i:%02i:%02i - %02i:%02i:%02i", t1 / 3600, t1 % 3600 / 60, t1 % 60, t2 / 3600,
                t2 % 3600 / 60, t2 % 60);
  return text;
}

void RecalculateSelectionIndicator::OnTick()
{
  RegisterAnimations();
  QuorvanRecalculate* r = RecalculationOf(mSelection);
  if (r == nullptr)
    return;
  const int a = mSelection.Start(), b = mSelection.End();
  r->UpdateSelection(a, b, mSelection.Engine()->RelativeGateFactor());
  // A refused run never publishes: without this the readouts would show a range that was
  // never measured until the user cleared it.
  if (r->PushFailed() && a != b && mSelection.Exists())
  {
    // Clearing comes before the message box, so a tick that runs while the box is open no longer
    // finds a selection to report.
    mSelection.Clear();
    if (mGraphics != nullptr)
      mGraphics->ShowMessageBox(r->PushError().c_str(), "Error", kBoxOk, nullptr);
  }
}

void RecalculateSelectionIndicator::OnMouseDown(float, float, const MouseModifiers&)
{
  // A pill that is still fading out takes hits, so a press can arrive when nothing is selected;
  // tracking must then stay as it is.
  if (!mSelection.Exists())
    return;
  mSelection.Clear();
  IParam* tracking = mPlug != nullptr ? mPlug->GetParam(Param::GraphTracking) : nullptr;
  if (tracking == nullptr)
    return;
  // The control receives the value that Set returned, normalized, so it shows what the parameter
  // really holds.
  const double stored = tracking->Set(1.0);
  if (mGraphics != nullptr)
    mGraphics->SetControlValueByParam(Param::GraphTracking, tracking->ToNormalized(stored));
}

void RecalculateSelectionIndicator::OnMouseOver(float, float, const MouseModifiers&)
{
  RegisterAnimations();
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(kHandCursor);
  RunTowards(mHover, true);
}

void RecalculateSelectionIndicator::OnMouseOut()
{
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(kArrowCursor);
  RunTowards(mHover, false);
}

bool RecalculateSelectionIndicator::IsHit(float x, float y)
{
  // Only a fully faded pill lets the mouse through to what lies beneath; at any other value the
  // normal hit test applies.
  if (mShow.GetValue() == 0.0)
    return false;
  return IControl::IsHit(x, y);
}

void RecalculateSelectionIndicator::Draw(IGraphics& graphics)
{
  RegisterAnimations();
  RunTowards(mShow, mSelection.Exists());
  const double s = mShow.GetValue(), h = mHover.GetValue();
  const RectF& r = mDrawRect;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0 + 5.0;
  // The pill grows from 70 % to full size as it fades in; at s = 0.5 the factor is 0.85.
  const double k = 0.7 + 0.3 * s;

  graphics.PushTransform();
  AffineMatrix m = graphics.GetTransform();
  // The scale sits between two opposite translations, so the point (cx, cy), 5 units below the
  // pill's centre, stays in place while the pill grows.
  m.Multiply(AffineMatrix::Translation(cx, cy));
  m.Multiply(AffineMatrix(k, 0, 0, k, 0, 0));
  m.Multiply(AffineMatrix::Translation(-cx, -cy));
  graphics.SetTransform(m);
  graphics.ClearPath();
  const float radius = r.H() / 2.f;
  graphics.PathRoundRect(r, radius, radius, radius, radius);
  graphics.FillPath(FillPattern::MakeSolid(ColorARGB(Alpha(s), 229, 127, 0)), kWindingFill, false);
  graphics.PopTransform();

  // The two texts cross-fade over the same spot and are drawn after PopTransform, so they do not
  // scale with the pill. With s = 1 and h = 0.25 the time has alpha 191 and DISMISS 63.
  TextStyle style("OpenSans-SemiBold", 13.f, ColorARGB(Alpha((1.0 - h) * s), kTextColor.r, kTextColor.g, kTextColor.b));
  graphics.DrawText(style, RangeText(mSelection.Start(), mSelection.End()).c_str(), r);
  style.color.a = Alpha(h * s);
  graphics.DrawText(style, "DISMISS", r);
}

// ---- the spinner

RecalculateLoadingAnimation::RecalculateLoadingAnimation(const RectF& rect, GraphSelection& selection,
                                                         const AnimationClock& clock)
    : IControl(rect, -1), mSelection(selection), mFade(clock)
{
}

void RecalculateLoadingAnimation::OnAttached()
{
  // A repeated attach must not set up and register the fade again.
  if (mFade.IsRegistered())
    return;
  SetUp(mFade);
  mFade.Register(this, nullptr, false);
}

void RecalculateLoadingAnimation::OnTick()
{
  const QuorvanRecalculate* r = RecalculationOf(mSelection);
  RunTowards(mFade, mSelection.Exists() && r != nullptr && r->IsBusy());
  // The phase advances on hidden ticks too, so the ring keeps turning while it fades out.
  mPhase += 0.03;
}

void RecalculateLoadingAnimation::Draw(IGraphics& graphics)
{
  const double v = mFade.GetValue();
  if (v < 0.001)
    return;
  const RectF& r = mDrawRect;
  graphics.DrawSpinner(RectF(r.left + 5, r.top + 5, r.right - 5, r.bottom - 5), kRing, kArc, 5.f,
                       static_cast<float>(v), static_cast<float>(mPhase));
}
