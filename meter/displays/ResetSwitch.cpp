/*
 * A press on this control clears the measurements and then brings the rest of the editor into
 * line. The order matters: measured data goes first under the plug-in's spin lock, the GUI objects
 * follow once it is released, and the parameter notifications come last. The pressed look travels
 * through mValue, which OnMouseDown and OnTick raise and Draw consumes, turning it into a run of
 * the press animation. The hover animation is separate and is driven by the mouse events alone.
 */
#include "meter/displays/ResetSwitch.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/LoudnessMeter.h"
#include "meter/controls/ForwardMouseUpToPlug.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/PeakMeterBars.h"
#include "qgraphics/qg_context.h"

#include <numbers>

namespace
{
constexpr double kHoverInSeconds = 0.3;
constexpr double kHoverOutSeconds = 0.6;
constexpr int kHandCursor = 11;
constexpr int kArrowCursor = 0;
// The change handler's source for the editor and for the reset event.
constexpr int kSourceEditor = 2;
constexpr int kSourceReset = 0;

// Hover and press share these settings, so both light up in 0.3 s and fade in 0.6 s.
void SetUp(ControlAnimation& animation)
{
  animation.SetRange(0.0, 1.0, 0);
  animation.SetEasing(kEaseQuintOut);
  animation.SetForwardDuration(kHoverInSeconds);
  animation.SetBackwardDuration(kHoverOutSeconds);
}
} // namespace

ResetSwitch::ResetSwitch(DisplayProperties* display, TransportTracker& transport, LoudnessMeter& engine,
                         QuorvanPeakMeterBars* peakBars, IPlugBase* plug, const RectF& rect,
                         const AnimationClock& clock)
    : IControl(rect, -1), mDisplay(display), mTransport(transport), mEngine(engine), mPeakBars(peakBars),
      mHover(clock), mPress(clock)
{
  mPlug = plug;
  SetUp(mHover);
  SetUp(mPress);
  SetDblAsSingleClick(true);
}

void ResetSwitch::RegisterAnimations()
{
  if (!mHover.IsRegistered())
    mHover.Register(this, nullptr, false);
  if (!mPress.IsRegistered())
    mPress.Register(this, nullptr, false);
}

void ResetSwitch::OnMouseDown(float, float, const MouseModifiers&)
{
  mValue = 1.0;
  mPressTicks = 0;
  ++mResets;
  if (mPlug != nullptr)
  {
    // One short hold: the measurement reset aborts a running re-measurement instead of
    // waiting for it, so the audio thread never spins through a wait.
    SpinLockGuard guard(*mPlug);
    // Without a wired callback only the engine is reset here, still under the same lock.
    if (mMeasurementReset)
      mMeasurementReset();
    else
      mEngine.Reset();
    // A histogram that was not wired is null and is skipped. The clearing stays inside the guard's
    // block so that it belongs to the same locked step as the reset above.
    for (DistributionHistogram* h : {mLoudness, mPlr, mTruePeak})
      if (h != nullptr)
        h->Clear();
  }

  // GUI objects, after the lock.
  ResetGraphView();
  // Calling an empty std::function throws, so an unwired callback has to be tested first.
  if (mClearFileTexts)
    mClearFileTexts();
  if (mPeakBars != nullptr)
    mPeakBars->ResetBars();

  if (mPlug != nullptr)
  {
    IParam* tracking = mPlug->GetParam(Param::GraphTracking);
    // Set returns the value actually stored, and that one is normalized for the host, so the
    // parameter and the host agree before the change handler runs.
    const double stored = tracking->Set(tracking->Constrain(1.0));
    mPlug->HostSetParamValue(Param::GraphTracking, tracking->ToNormalized(stored));
    mPlug->HandleParamChange(Param::GraphTracking, kSourceEditor);
    // The reset event: the distributions and the clipping indicator refresh.
    mPlug->HandleParamChange(Param::RefreshDistributions, kSourceReset);
  }
  SetDirty(false);
}

void ResetSwitch::ResetGraphView()
{
  if (mDisplay == nullptr)
    return;
  mDisplay->ResetDisplays();
}

void ResetSwitch::OnMouseUp(float, float, const MouseModifiers&)
{
  ForwardMouseUpToPlug(mPlug);
}

void ResetSwitch::OnMouseOver(float, float, const MouseModifiers&)
{
  RegisterAnimations();
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(kHandCursor);
  // Mouse-over events can repeat while the pointer stays on the button; a run already going up, or
  // a finished one, is left alone.
  if (!(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kForward) && mHover.GetValue() < 1.0)
    mHover.StartForward();
}

void ResetSwitch::OnMouseOut()
{
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(kArrowCursor);
  if (!(mHover.IsRunning() && mHover.GetDirection() == ControlAnimation::kBackward) && mHover.GetValue() > 0.0)
    mHover.StartBackward();
}

void ResetSwitch::OnTick()
{
  // Draw sets mValue back to 0, so it is raised again on each of these ticks. A press restarts the
  // count at 0, and after the seventh tick the next Draws see 0 and let the flash fade.
  if (mPressTicks < kPressTicks)
  {
    SetDirty(false);
    mValue = 1.0;
    ++mPressTicks;
  }
}

void ResetSwitch::Draw(IGraphics& graphics)
{
  RegisterAnimations();
  if (mValue >= 0.5)
  {
    if (!(mPress.IsRunning() && mPress.GetDirection() == ControlAnimation::kForward) && mPress.GetValue() < 1.0)
      mPress.StartForward();
  }
  else if (!(mPress.IsRunning() && mPress.GetDirection() == ControlAnimation::kBackward) && mPress.GetValue() > 0.0)
    mPress.StartBackward();
  qg_context* ctx = graphics.GetContext();
  if (ctx != nullptr)
  {
    const RectF& r = mDrawRect;
    const double p = mPress.GetValue(), h = mHover.GetValue();
    ctx->save();
    ctx->new_path();
    ctx->arc((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, r.H() / 2.0, 0.0, 2.0 * std::numbers::pi);
    // The disc goes from (201, 120, 120) at rest to (255, 178, 178) when fully pressed. The path
    // is kept after this fill so that the hover tint, at most 20 % opaque, covers the same disc.
    const int red = static_cast<int>(p * 54 + 201), other = static_cast<int>(p * 58 + 120);
    ctx->set_source_rgba(red / 255.0, other / 255.0, other / 255.0, 1.0);
    ctx->fill_preserve();
    ctx->set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, h * 0.2);
    ctx->fill_preserve();
    ctx->new_path();
    // The cross is inset by a quarter of the width on all sides: on a button 20 wide its strokes
    // run from 5 to 15.
    const double d = r.W() / 4.0;
    ctx->move_to(r.left + d, r.top + d);
    ctx->line_to(r.right - d, r.bottom - d);
    ctx->move_to(r.right - d, r.top + d);
    ctx->line_to(r.left + d, r.bottom - d);
    ctx->set_source_rgba(229 / 255.0, 229 / 255.0, 229 / 255.0, 1.0);
    ctx->set_line_cap(StrokeOptions::kCapRound);
    ctx->set_line_width(2.0);
    ctx->stroke_preserve();
    ctx->new_path();
    ctx->restore();
  }
  // The pressed state lasts for one draw unless a tick or a press raises it again.
  mValue = 0.0;
}
