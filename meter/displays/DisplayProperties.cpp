/*
 * Keeps the scroll state of the time graphs and drives the display copies from the editor tick.
 * OnTick() turns the posted flags into requests, publishes the view through Sync(), takes over a
 * loaded view or a finished swap, and ends with UpdateScroll(), which is paced by a divider from
 * the refresh parameter. The visible range follows from the end, the window and the offset, which
 * counts positions back from the end. UpdateScroll() asks for a redraw, and the next tick turns
 * that request into dirty graphs.
 */
#include "meter/displays/DisplayProperties.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "common/SettingsStore.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanProcessing.h"
#include "meter/core/TransportTracker.h"
#include "meter/editor/EditorFonts.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

DisplayProperties::DisplayProperties() : IControl(RectF(0.f, 0.f, 1.f, 1.f))
{
  SetDrawAlways(true);
}

DisplayProperties::DisplayProperties(const DisplayLinks& links) : DisplayProperties()
{
  SetLinks(links);
}

bool DisplayProperties::SetWindowLength(double length)
{
  if (mWindowLength.load(std::memory_order_acquire) == length)
    return false;
  mWindowLength.store(length, std::memory_order_release);
  MarkChanged();
  return true;
}

double DisplayProperties::Param(int index) const
{
  return mLinks.plug ? mLinks.plug->GetParam(index)->Value() : 0.0;
}

int DisplayProperties::ParamWindow() const
{
  return GraphTimeSpan(static_cast<int>(Param(Param::GraphWindowSize)), static_cast<int>(Param(Param::CustomWindowLength)));
}

// A negative offset moves the right edge past the end: in time code a window of 1000 gives -100,
// so the view runs from end - 900 to end + 100.
void DisplayProperties::ResetGraphPosition(bool timeCodeMode, bool tracking)
{
  // The end sits at 90 % of the width.
  const double target = timeCodeMode ? std::trunc(WindowLength() / -10.0) : 0.0;
  if (tracking)
  {
    // A reset during a running glide keeps where that glide began.
    if (!mGliding)
      mFromOffset = mTargetOffset;
    mTargetOffset = target;
    mGliding = true;
    mGlideStart = mClock->Now();
    return;
  }
  mTargetOffset = target;
  mFromOffset = target;
  mGliding = false;
}

void DisplayProperties::ResetGraphPosition()
{
  const bool timeCode = mLinks.transport && mLinks.transport->Mode() == MeasurementMode::TimeCode;
  ResetGraphPosition(timeCode, Param(Param::GraphTracking) >= 0.5);
}

// Halfway through a glide from 200 to 0, at 0.15 s, eased is 1 - 0.5^5 = 0.96875, so the offset is
// already down to 6.25.
double DisplayProperties::ViewOffsetAt(double secondsSinceReset) const
{
  if (!mGliding || secondsSinceReset >= kGlideSeconds)
    return mTargetOffset;
  const double t = secondsSinceReset <= 0.0 ? 0.0 : secondsSinceReset / kGlideSeconds;
  // Quintic ease-out.
  const double eased = 1.0 - std::pow(1.0 - t, 5.0);
  return mFromOffset + (mTargetOffset - mFromOffset) * eased;
}

int DisplayProperties::AnimatedLength()
{
  if (mGliding)
  {
    const double seconds = AnimationClock::MsBetween(mGlideStart, mClock->Now()) / 1000.0;
    if (seconds >= kGlideSeconds)
      FinishGlide();
    else
      return static_cast<int>(std::trunc(static_cast<float>(ViewOffsetAt(seconds))));
  }
  return static_cast<int>(mTargetOffset);
}

void DisplayProperties::SetLength(int offset)
{
  mTargetOffset = offset;
  FinishGlide();
}

int DisplayProperties::RefreshDivider(int parameterValue, int window)
{
  if (parameterValue == 6)
    return 0;
  static constexpr int kSteps[] = {125, 250, 500, 1000, 2000, 4000};
  const int steps = parameterValue >= 0 && parameterValue <= 5 ? kSteps[parameterValue] : 1000;
  // The factor just under 1 drops an exact quotient to the next lower integer: a window of 1000
  // gives 0 for 1000 steps and 7 for 125.
  return static_cast<int>(std::trunc(static_cast<double>(window) / steps * 0.999999));
}

void DisplayProperties::ResetDisplays()
{
  ResetGraphPosition();
  mFirst = mCount = mLength = mPreviousLength = mEnd = mPreviousEnd = 0;
  RequestClear();
}

void DisplayProperties::OnTick()
{
  if (mTickHook)
    mTickHook();
  if (mLinks.settings)
    mLinks.settings->Save();
  if (mLinks.news)
    mLinks.news->Save();
  SetDrawRect(RectF(0.f, 0.f, 1.f, 1.f));
  // The reset, recompute and swap requests are gathered before Sync(), so that it carries them out
  // in this same tick.
  if (mLinks.effects && mLinks.effects->Take(EditorEffectQueue::kResetGraphPosition))
    ResetDisplays();
  if (TakeChanged())
    mGraphChangeRequest = true;
  if (TakeFullRecompute())
  {
    RequestClear();
    mGraphChangeRequest = true;
  }
  if (TakeABSwitched())
    RequestABSwap();

  mDivider = RefreshDivider(static_cast<int>(Param(Param::GuiRefreshRate)), mWindow);
  if (mGraphChangeRequest)
  {
    mGraphChangeRequest = false;
    mGraphsDirty = true;
  }
  else if (mGraphsDirty)
    mGraphsDirty = false;
  if (mLinks.plug)
  {
    mWindow = ParamWindow();
    SetWindowLength(mWindow);
  }
  else
    mWindow = static_cast<int>(WindowLength());
  ComputeVisibleRange();
  mView = {AnimatedLength(), mEnd};
  if (Sync())
  {
    if (mViewLoaded)
    {
      SetLength(mLoadedView.offset);
      // With the loaded end in place, UpdateScroll() measures its next shift from there instead of
      // from the old end.
      mEnd = mPreviousEnd = mLoadedView.end;
      mView = mLoadedView;
    }
    if (TakeSwapped())
    {
      mGraphsDirty = true;
      mForce = true;
    }
  }
  UpdateScroll();
}

void DisplayProperties::UpdateScroll()
{
  mTracking = Param(Param::GraphTracking) >= 0.5;
  if (mDivider != 0)
  {
    if (mTickCounter == 1)
      mTickCounter = 2;
    else
    {
      // The counter runs from 2 up to the divider and back to 1, so a divider of 7 lets one tick
      // in seven through; a forced update does not restart the count.
      mTickCounter = mTickCounter < mDivider ? mTickCounter + 1 : 1;
      if (!mForce)
        return;
    }
  }
  mPreviousLength = mLength;
  mLength = PublishedLength();
  mForce = false;
  mGraphChangeRequest = true;
  mPreviousEnd = mEnd;
  if (mLinks.transport && mLinks.transport->Mode() == MeasurementMode::TimeCode)
  {
    if (mLinks.transport->Running() || Param(Param::SyncPlayheadWhilePaused) >= 0.5)
      mEnd = std::max(mLinks.engine ? mLinks.engine->Current100HzIndex() : 0, 0);
  }
  else
    mEnd = std::max(mLength - 1, 0);
  // Not tracking: the view stays on the same data while new data arrive.
  if (!mTracking)
  {
    // Raising the offset by as much as the end moved holds the right edge: end 5000 with offset
    // 200 and end 5010 with offset 210 both give 4800.
    mTargetOffset += mEnd - mPreviousEnd;
    if (!mGliding)
      mFromOffset = mTargetOffset;
  }
  if (mLinks.plug)
    mWindow = ParamWindow();
  ComputeVisibleRange();
}

void DisplayProperties::ComputeVisibleRange()
{
  const double q = Ratio();
  const int start = HistoryStart();
  const int target = static_cast<int>(mTargetOffset);
  // While the offset shrinks, the first position follows the glide but the count reaches to the
  // target's right edge: end 5000, window 1000, shown offset 100 and target 0 give first 3900 and
  // count 1100.
  const int b = mGliding && mFromOffset < mTargetOffset ? target : AnimatedLength();
  int64_t first = std::max<int64_t>(static_cast<int64_t>(mEnd) - mWindow - b, 0);
  first = std::max<int64_t>(first, start);
  int64_t count = std::max<int64_t>(static_cast<int64_t>(mEnd) - target - first, 0);
  first = std::min<int64_t>(first, std::max(mLength - 1, 0));
  count = std::min<int64_t>(count, mLength - first);
  // Rounds down to a position where a display entry starts: at a ratio of 0.5, 4901 becomes 4900
  // and leaves a remainder of 1.
  const auto align = [q](int64_t v) { return static_cast<int64_t>(std::trunc(std::trunc(v * q) / q)); };
  const int64_t alignedFirst = align(first);
  const int64_t alignedCount = align(count);
  // One value serves both: the count's remainder is used only when the first position is aligned.
  mRemainder = static_cast<int>(first - alignedFirst != 0 ? first - alignedFirst : count - alignedCount);
  mFirst = static_cast<int>(alignedFirst);
  mCount = static_cast<int>(alignedCount);
  const int64_t alignedStart = align(start);
  if (start - alignedStart != 0)
    mStartRemainder = static_cast<int>(start - alignedStart);
  else
  {
    const int64_t x = std::max(mLength - start, 0);
    mStartRemainder = static_cast<int>(x - align(x));
  }
}

void DisplayProperties::Draw(IGraphics& graphics)
{
  qg_context* context = graphics.GetContext();
  if (context == nullptr || !context->missingGlyph)
    return;
  if (mLinks.fallbackFonts)
    RegisterFallbackFonts(graphics, *mLinks.fallbackFonts);
  // Cleared even without a font registry, so registration waits until the flag is raised again.
  context->missingGlyph = false;
}

void DisplayProperties::OnWindowOpen()
{
  RebuildFromHistoryStart();
}
