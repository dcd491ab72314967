/*
 * Draws histograms of loudness, dynamics and true peak from bins held in a shared object. Each
 * redraw copies those bins into mBins, turns the scale parameters into a range of bins, then
 * paints the bars and the scale lines over them. IsDirty decides whether a redraw is due and
 * consumes the histogram's changed flag while asking. The true peak display adds a step between
 * copy and paint: it scales the bars to the largest bin and lets them glide by elapsed clock time.
 */
#include "meter/displays/DistributionDisplays.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kLineWidth = 2.0;
// Longest catch-up after a pause of the redraws: two seconds of smoothing steps.
constexpr int kMaxCatchUpSteps = 120;
const ColorARGB kFaintWhite(20, 255, 255, 255);
const ColorARGB kScaleWhite(255, 250, 250, 250);
} // namespace

// Both results truncate toward zero and are not clamped here, so first is negative when the scale
// begins a whole bin or more below -offset. With top 0, span 30, offset 60 and 10 bins per unit,
// first is 300 and count is 600 - 301 = 299.
VisibleBins VisibleBins::Of(int top, double span, double offset, double resolution)
{
  VisibleBins v;
  v.first = static_cast<int>(std::trunc((top - span + offset) * resolution));
  v.count = static_cast<int>(std::trunc((top + offset) * resolution - (v.first + 1)));
  return v;
}

DistributionDisplayBase::DistributionDisplayBase(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram)
    : IControl(rect, -1), GraphsDraw(plug), ScaleDraw(plug), mHistogram(histogram)
{
  // mPlug is inherited, so it has to be assigned in the body rather than in the initialiser list.
  mPlug = plug;
  mBins.reserve(DistributionHistogram::kBinCount);
}

// Reads 0 without a plug-in or parameter, which the on/off parameters below treat as off.
double DistributionDisplayBase::ParamValue(int index) const
{
  const IParam* param = mPlug != nullptr ? mPlug->GetParam(index) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}

bool DistributionDisplayBase::IsDirty()
{
  // Both looks run every time: each takes what it saw.
  const bool binsChanged = mHistogram.TakeChanged();
  const bool paramsChanged = mPlug != nullptr && mParams.Changed(*mPlug);
  // The flag is only raised here, so a redraw requested elsewhere is kept even when neither look
  // found a change.
  if (binsChanged || paramsChanged)
    mDirty = true;
  return mDirty;
}

void DistributionDisplayBase::ReadBins()
{
  mHistogram.CopyTo(mBins);
}

LoudnessDistributionDisplay::LoudnessDistributionDisplay(IPlugBase* plug, const RectF& rect,
                                                         DistributionHistogram& histogram)
    : DistributionDisplayBase(plug, rect, histogram)
{
}

// The scale top loses its fraction toward zero (-0.5 becomes 0), while the range keeps its own
// until the bins are computed.
VisibleBins LoudnessDistributionDisplay::Visible() const
{
  return VisibleBins::Of(static_cast<int>(ParamValue(Param::LoudnessScaleOffset)),
                         ParamValue(Param::LoudnessScaleRange), mHistogram.OffsetDb(), mHistogram.Resolution());
}

void LoudnessDistributionDisplay::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  ReadBins();
  const VisibleBins v = Visible();
  if (ParamValue(Param::LoudnessColoredBackground) >= 0.5)
    DrawLoudnessColoredBackground(*ctx, mDrawRect);
  DrawLoudnessDistribution(*ctx, mBins, v.first, v.count, mDrawRect, kLineWidth);
  DrawLoudnessScaleLines(*ctx, kFaintWhite, 1.0, mDrawRect, true, false, false);
}

PlrDistributionDisplay::PlrDistributionDisplay(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram)
    : DistributionDisplayBase(plug, rect, histogram)
{
}

VisibleBins PlrDistributionDisplay::Visible() const
{
  VisibleBins v;
  // The dynamics scale begins at bin 0, so first keeps its default and only the length is derived:
  // a range of 20 at 10 bins per unit shows 200 bins.
  v.count = static_cast<int>(std::trunc(ParamValue(Param::DynamicsScaleRange) * mHistogram.Resolution()));
  return v;
}

void PlrDistributionDisplay::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  ReadBins();
  const double range = ParamValue(Param::DynamicsScaleRange);
  ctx->save();
  // The opacity parameter is a percentage: 50 is passed on as 0.5.
  DrawMirroredDistribution(*ctx, mBins, Visible().count, 0.0, range, mDrawRect, kLineWidth,
                           static_cast<float>(ParamValue(Param::GraphFillOpacity) / 100.0));
  ctx->restore();
  DrawPlrScaleLines(*ctx, kFaintWhite, 1.0, mDrawRect, true);
}

// The clock is kept by reference, so a caller that passes its own must keep it alive as long as
// the display.
TruePeakDistributionDisplay::TruePeakDistributionDisplay(IPlugBase* plug, const RectF& rect,
                                                         DistributionHistogram& histogram, const AnimationClock& clock)
    : DistributionDisplayBase(plug, rect, histogram), mClock(clock), mLastStep(clock.Now()),
      mTarget(DistributionHistogram::kBinCount, 0.f), mDisplayed(DistributionHistogram::kBinCount, 0.f)
{
  // One pass over zeros with the sizes and constants of UpdateDisplayed, followed by a reset, so
  // the bars start from zero.
  mSmoother.Process(mDisplayed, mDisplayed, kSmoothingMs, kSmoothingMs, kStepsPerSecond);
  mSmoother.Reset(0.0);
  mDisplayed.assign(mDisplayed.size(), 0.f);
}

VisibleBins TruePeakDistributionDisplay::Visible() const
{
  // Unlike the loudness display, the range is cut to a whole number too: 30.7 shows 30 units.
  return VisibleBins::Of(static_cast<int>(ParamValue(Param::PeakMeterScaleOffset)),
                         std::trunc(ParamValue(Param::PeakMeterScaleRange)), mHistogram.OffsetDb(),
                         mHistogram.Resolution());
}

void TruePeakDistributionDisplay::UpdateDisplayed()
{
  ReadBins();
  // The smallest positive normal float, not zero, so an empty histogram divides to 0 instead of
  // NaN. Bins 2, 8 and 4 become 0.25, 1 and 0.5.
  float largest = std::numeric_limits<float>::min();
  for (float b : mBins)
    largest = std::max(largest, b);
  for (std::size_t i = 0; i < mTarget.size() && i < mBins.size(); ++i)
    mTarget[i] = mBins[i] / largest;

  const AnimationClock::TimePoint now = mClock.Now();
  // The first update has no earlier one to measure from and takes exactly one step.
  int steps = 1;
  if (mStepped)
  {
    const double exact = AnimationClock::MsBetween(mLastStep, now) * kStepsPerSecond / 1000.0 + mStepRemainder;
    // The clock counts whole nanoseconds: 1/120 s twice must make one step.
    steps = static_cast<int>(std::floor(exact + 1e-6));
    // The fraction is carried over so the glide speed does not depend on the redraw rate: 25 ms
    // gives 1.5, hence one step and 0.5 kept, and the next 25 ms gives two. The lower bound
    // absorbs the small tolerance added above.
    mStepRemainder = std::max(0.0, exact - steps);
  }
  mStepped = true;
  // Time beyond the catch-up limit is dropped, because the start moves to now even when fewer
  // steps are run.
  mLastStep = now;
  for (int i = 0; i < std::min(steps, kMaxCatchUpSteps); ++i)
    mSmoother.Process(mTarget, mDisplayed, kSmoothingMs, kSmoothingMs, kStepsPerSecond);
}

bool TruePeakDistributionDisplay::IsDirty()
{
  // The base check must run first on each call, since it takes the changed flags.
  const bool base = DistributionDisplayBase::IsDirty();
  if (base)
    return true;
  // Still gliding towards the normalised bins.
  for (std::size_t i = 0; i < mTarget.size(); ++i)
    if (std::fabs(mDisplayed[i] - mTarget[i]) > kSettled)
      return true;
  return false;
}

void TruePeakDistributionDisplay::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // Advances the glide once per draw. A draw without a context returns before this, so its time
  // counts towards the next one.
  UpdateDisplayed();
  const VisibleBins v = Visible();
  if (ParamValue(Param::TruePeakColoredBackground) >= 0.5)
    DrawTruePeakColoredBackground(*ctx, mDrawRect);
  DrawTruePeakDistribution(*ctx, mDisplayed, v.first, v.count, mDrawRect, kLineWidth);
  DrawTruePeakScaleLines(*ctx, kScaleWhite, mDrawRect, 0.078, false, false);
}
