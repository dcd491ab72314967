#pragma once
// The three histogram displays: short-term loudness, dynamics (mirrored about its middle) and
// true peak. They read the plug-in's bins (DistributionHistogram) without a lock and draw the
// visible part. They redraw only when a bin changed (the histogram's changed flag, taken at the
// redraw check), a parameter changed, or, for the true peak, its smoothed bars still move.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/DisplaySmoother.h"
#include "meter/displays/GraphsDraw.h"
#include "meter/displays/ParamWatch.h"
#include "meter/displays/ScaleDraw.h"

#include <vector>

class DistributionHistogram;

// The bins of the scale range [top - span, top] on a histogram of `resolution` bins per unit
// whose bin 0 lies at -offset.
struct VisibleBins
{
  int first = 0;
  int count = 0;
  static VisibleBins Of(int top, double span, double offset, double resolution);
};

class DistributionDisplayBase : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  DistributionDisplayBase(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram);
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  bool IsDirty() override;
  // The visible bins at the current parameters.
  virtual VisibleBins Visible() const = 0;

protected:
  // The bins as one whole read of each; allocates only on the first call.
  void ReadBins();
  double ParamValue(int index) const;

  DistributionHistogram& mHistogram;
  std::vector<float> mBins;
  ParamWatch mParams;
};

class LoudnessDistributionDisplay : public DistributionDisplayBase
{
public:
  LoudnessDistributionDisplay(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram);
  VisibleBins Visible() const override;
  void Draw(IGraphics& graphics) override;
};

class PlrDistributionDisplay : public DistributionDisplayBase
{
public:
  PlrDistributionDisplay(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram);
  VisibleBins Visible() const override;
  void Draw(IGraphics& graphics) override;
};

class TruePeakDistributionDisplay : public DistributionDisplayBase
{
public:
  static constexpr double kSmoothingMs = 100.0;
  static constexpr double kStepsPerSecond = 60.0;
  // The bars count as settled when no displayed value is further than this from its target.
  static constexpr float kSettled = 1e-4f;

  TruePeakDistributionDisplay(IPlugBase* plug, const RectF& rect, DistributionHistogram& histogram,
                              const AnimationClock& clock = AnimationClock::Steady());
  VisibleBins Visible() const override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  // Normalises the bins to their largest and smooths the displayed vector by the 1/60 s steps
  // that elapsed since the last update (one at the first); the bins keep their counts.
  void UpdateDisplayed();
  const std::vector<float>& Displayed() const { return mDisplayed; }
  const DisplaySmoother& Smoother() const { return mSmoother; }

private:
  const AnimationClock& mClock;
  AnimationClock::TimePoint mLastStep;
  double mStepRemainder = 0.0;
  bool mStepped = false;
  std::vector<float> mTarget;
  std::vector<float> mDisplayed;
  DisplaySmoother mSmoother;
};
