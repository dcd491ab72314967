/*
 * Draws the true-peak bars from values the engine supplies per channel. OnTick takes a pending
 * reset, copies the engine's values into every bar record and advances the shown bars by whole
 * steps of elapsed time; Draw paints from the resulting envelope and hold. IsDirty and Draw share
 * ComputeKey: Draw keeps the key of what it painted and IsDirty compares a fresh one with it, so
 * anything new that changes the picture has to enter the key or the parameter watch.
 */
#include "meter/displays/PeakMeterBars.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanProcessing.h"
#include "common/Formatting.h"
#include "meter/displays/MeterBars.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
const ColorARGB kWhite(255, 250, 250, 250);
const ColorARGB kOver(255, 255, 0, 0);
constexpr double kLabelReach = 20.25; // gap x 1.35 above and below the bar
// Longest catch-up after the redraws paused: two seconds of steps.
constexpr int kMaxCatchUpSteps = 120;
} // namespace

// Must run before the first Step: the member defaults leave attack and release at 1, with which
// the envelope would never move.
void PeakBarBallistics::Reset()
{
  current = hold = stepped = -120.0;
  attack = std::exp(-1.0 / (kStepsPerSecond * kAttackMs * 0.001));
  release = std::exp(-1.0 / (kStepsPerSecond * kReleaseMs * 0.001));
  rectify = false;
  envelope = -120.0;
}

void PeakBarBallistics::Step()
{
  // With stepped and envelope at -10 and current at -40, stepped goes to -11 and the envelope,
  // which keeps about 0.574 of its distance per release step, to about -10.43. A riseStep of 1000
  // exceeds the whole distance up from -120, so a rise arrives in one step.
  const double limited = current > stepped ? std::min(current, stepped + riseStep) : std::max(current, stepped - fallStep);
  stepped = std::max(limited, -120.0);
  const double x = rectify ? std::fabs(stepped) : stepped;
  envelope = x + (envelope - x) * (x > envelope ? attack : release);
}

QuorvanPeakMeterBars::QuorvanPeakMeterBars(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect,
                                           const AnimationClock& clock, EditorEffectQueue* effects)
    : IControl(rect, -1), ScaleDraw(plug), mEngine(engine), mClock(clock), mEffects(effects), mConstructorRect(rect),
      mLastStep(clock.Now())
{
  mPlug = plug;
  for (auto& bar : mBars)
  {
    bar = std::make_unique<BarRecord>();
    bar->graphs.plug = plug;
  }
  // The measurement reset that follows the editor's construction would do the same.
  ResetBars();
  // A key has at most 2 + 3 x 24 = 74 entries, so these vectors do not grow while the meter runs.
  mKey.reserve(8 + 4 * kMaxBars);
  mDrawnKey.reserve(8 + 4 * kMaxBars);
}

void QuorvanPeakMeterBars::ResetBars()
{
  for (auto& bar : mBars)
    bar->ballistics.Reset();
  mStepRemainder = 0.0;
  mLastStep = mClock.Now();
}

double QuorvanPeakMeterBars::NameSize(const std::vector<std::string>& names)
{
  std::size_t longest = 0;
  for (const std::string& name : names)
    longest = std::max(longest, name.size());
  return longest <= 3 ? 12.0 : 9.0;
}

std::string QuorvanPeakMeterBars::HoldText(double hold)
{
  return hold < -99.0 ? std::string(1, '-') : FormatTenths(hold);
}

int QuorvanPeakMeterBars::BarCount()
{
  if (mPlug == nullptr)
    return 0;
  int n = mPlug->GetParam(Param::PeakMeterChannels)->Int();
  // Below 1 the parameter hands the count to the channel layout. The cap applied afterwards is the
  // size of mBars.
  if (n < 1)
    n = static_cast<int>(mNames.Current(*mPlug).size());
  return std::min(n, kMaxBars);
}

void QuorvanPeakMeterBars::ReadEngine()
{
  // The engine keeps no per-channel values per selection: a selection shows the
  // measurement's holds.
  for (int i = 0; i < kMaxBars; ++i)
  {
    PeakBarBallistics& b = mBars[static_cast<std::size_t>(i)]->ballistics;
    b.current = mEngine.ChannelTruePeakDb(i);
    b.hold = mEngine.ChannelMaxTruePeakDb(i);
  }
}

void QuorvanPeakMeterBars::OnTick()
{
  if (mEffects != nullptr && mEffects->Take(EditorEffectQueue::kResetPeakBars) != 0)
  {
    ResetBars();
    SetDirty(false);
  }
  ReadEngine();
  const AnimationClock::TimePoint now = mClock.Now();
  // The clock counts whole nanoseconds: 1/120 s twice must make one step.
  const double exact = AnimationClock::MsBetween(mLastStep, now) * PeakBarBallistics::kStepsPerSecond / 1000.0 +
                       mStepRemainder;
  mLastStep = now;
  if (!(exact > 0.0))
    return;
  // The fraction is carried over: 25 ms is 1.5 steps, so one runs and 0.5 stays; the next 25 ms
  // then gives 2. The small addend can round up, hence the floor of 0 on the remainder.
  const int steps = static_cast<int>(std::floor(exact + 1e-6));
  mStepRemainder = std::max(0.0, exact - steps);
  const int n = BarCount();
  for (int s = 0; s < std::min(steps, kMaxCatchUpSteps); ++s)
    for (int i = 0; i < n; ++i)
      mBars[static_cast<std::size_t>(i)]->ballistics.Step();
}

void QuorvanPeakMeterBars::ComputeKey(std::vector<std::int64_t>& key)
{
  key.clear();
  const int n = BarCount();
  key.push_back(n);
  key.push_back(mNames.Layout());
  const double top = std::trunc(mPlug->GetParam(Param::PeakMeterScaleOffset)->Value());
  const double span = std::max(1.0, std::trunc(mPlug->GetParam(Param::PeakMeterScaleRange)->Value()));
  // The same 30 above and below the bar as in Draw; the two must change together.
  const double height = mDrawRect.H() - 60;
  for (int i = 0; i < n; ++i)
  {
    const PeakBarBallistics& b = mBars[static_cast<std::size_t>(i)]->ballistics;
    // The position is a fraction of the span below the top: top 0, span 60 and envelope -15 give
    // 0.25.
    key.push_back(EighthUnits((top - b.envelope) / span, height));
    key.push_back(EighthUnits((top - b.hold) / span, height));
    // The hold's text and colour follow it in 0.1 dB steps.
    key.push_back(b.hold < -99.0 ? -1000000 : std::llround(RoundToOneDecimal(b.hold) * 10));
  }
}

bool QuorvanPeakMeterBars::IsDirty()
{
  if (mPlug == nullptr)
    return mDirty;
  // Asked before mDirty is tested, so the watch stores the new values even when the redraw is
  // certain; otherwise the same change would be reported again later.
  const bool params = mParams.Changed(*mPlug);
  if (mDirty || params)
    return true;
  ComputeKey(mKey);
  return mKey != mDrawnKey;
}

void QuorvanPeakMeterBars::OnWindowClose()
{
  for (auto& bar : mBars)
    bar->graphs.ReleaseCachedSurfaces();
}

void QuorvanPeakMeterBars::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || mPlug == nullptr)
    return;
  const std::vector<std::string>& names = mNames.Current(*mPlug);
  const int nameCount = static_cast<int>(names.size());
  const int n = BarCount();
  ComputeKey(mDrawnKey);
  const float x0 = mDrawRect.left + 40, yt = mDrawRect.top + 30, yb = mDrawRect.bottom - 30;
  const float pitch = kGap + kBarWidth;
  // With n bars there are n + 1 gaps, and each gap of 15 carries the lines in its middle 5.
  for (int k = 0; k <= n; ++k)
    DrawTruePeakScaleLines(*ctx, kWhite, RectF(x0 + 5 + k * pitch, yt, x0 + 10 + k * pitch, yb), 1.0, false, false);

  const double threshold = RoundToOneDecimal(mPlug->GetParam(Param::TruePeakMax)->Value());
  const double nameSize = NameSize(names);
  const double valueSize = 9.0 * TextSizeFactor(mPlug->GetParam(Param::TextScaling)->Int());
  for (int i = 0; i < n; ++i)
  {
    BarRecord& bar = *mBars[static_cast<std::size_t>(i)];
    const float left = x0 + kGap + i * pitch;
    bar.graphs.DrawPeakBar(*ctx, RectF(left, yt, left + kBarWidth, yb), bar.ballistics.envelope, bar.ballistics.hold);
    // The parameter can ask for more bars than the layout has names; those extra bars get neither
    // name nor held value.
    if (i >= nameCount)
      continue;
    const ColorARGB color = bar.ballistics.hold > threshold ? kOver : kWhite;
    const RectF labels(left - 10, static_cast<float>(yt - kLabelReach), left + kBarWidth + 10,
                       static_cast<float>(yb + kLabelReach));
    graphics.DrawText(TextStyle("OpenSans-SemiBold", static_cast<float>(nameSize), color, TextStyle::kCenter,
                                TextStyle::kBottom),
                      names[static_cast<std::size_t>(i)].c_str(), labels);
    graphics.DrawText(TextStyle("OpenSans-ExtraBold", static_cast<float>(valueSize), color, TextStyle::kCenter,
                                TextStyle::kTop),
                      HoldText(bar.ballistics.hold).c_str(), labels);
  }
  DrawTruePeakScaleText(*ctx, kWhite, 15.0, RectF(x0 - 15, yt, x0, yb));
}
