#pragma once
// The per-channel true-peak meter: one bar per channel of the layout (or of parameter 199) with
// its held maximum, the channel name under it, the held value above it and the true-peak scale
// beside the bars. The bars rise at once and fall by at most 1 dB per 1/60 s, then pass an
// envelope at 60 steps per second; the steps follow elapsed time, so the bars move at the same
// speed whatever the redraw rate. Redrawn only when a bar, a hold or a label changes.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/DisplayChannelNames.h"
#include "meter/displays/GraphsDraw.h"
#include "meter/displays/ParamWatch.h"
#include "meter/displays/ScaleDraw.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EditorEffectQueue;
class LoudnessMeter;

// The ballistics of one bar, advanced in steps of 1/60 s.
struct PeakBarBallistics
{
  static constexpr double kStepsPerSecond = 60.0;
  static constexpr double kAttackMs = 10.0;
  static constexpr double kReleaseMs = 30.0;

  double current = -120.0;  // the channel's current true peak, dBTP
  double hold = -120.0;     // its held maximum
  double stepped = -120.0;  // after the rise and fall limits
  double riseStep = 1000.0; // dB per step
  double fallStep = 1.0;
  double envelope = 0.0; // the value drawn
  double attack = 1.0;
  double release = 1.0;
  bool rectify = true;

  // Everything back to -120 with the envelope times of 10 ms attack and 30 ms release.
  void Reset();
  void Step();
};

class QuorvanPeakMeterBars : public IControl, public ScaleDraw
{
public:
  static constexpr int kMaxBars = 24;
  static constexpr float kBarWidth = 10.f;
  static constexpr float kGap = 15.f;

  // effects: where the audio thread's kResetPeakBars arrives (taken at every tick); may be null.
  QuorvanPeakMeterBars(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect,
                       const AnimationClock& clock = AnimationClock::Steady(), EditorEffectQueue* effects = nullptr);

  void ResetBars();
  // Bars drawn for the current parameters and layout.
  int BarCount();
  // Channel-name size: 12, or 9 when a name of the layout has 4 or more characters.
  static double NameSize(const std::vector<std::string>& names);
  // "-" below -99, else the value with one decimal.
  static std::string HoldText(double hold);
  const PeakBarBallistics& Bar(int index) const { return mBars[static_cast<std::size_t>(index)]->ballistics; }
  const RectF& GetConstructorRect() const { return mConstructorRect; }

  // Takes a posted reset, reads the engine and steps the bars by the time since the last tick.
  void OnTick() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnWindowClose() override;

private:
  struct BarRecord
  {
    GraphsDraw graphs; // each bar keeps its own colour surfaces
    PeakBarBallistics ballistics;
  };
  void ReadEngine();
  // The picture of the current state, in whole numbers.
  void ComputeKey(std::vector<std::int64_t>& key);

  const LoudnessMeter& mEngine;
  const AnimationClock& mClock;
  EditorEffectQueue* mEffects;
  RectF mConstructorRect;
  std::array<std::unique_ptr<BarRecord>, kMaxBars> mBars;
  DisplayChannelNames mNames;
  ParamWatch mParams;
  AnimationClock::TimePoint mLastStep;
  double mStepRemainder = 0.0;
  std::vector<std::int64_t> mKey;
  std::vector<std::int64_t> mDrawnKey;
};
