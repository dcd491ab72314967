#pragma once
// The round button that clears every measurement: a red disc with a white X that lights up on
// hover and flashes for 7 ticks (about 42 ms) after a press.
//
// A press resets through the paths that never wait: the plug-in's measurement reset (engine,
// transport and histograms) and the true-peak bins under one short hold of the plug-in's spin
// lock, so the audio thread sees the old or the new state and never spins through a wait for a
// re-measurement. The GUI objects (graph position, peak bars, file texts) are reset on the GUI
// thread after the lock is released, then tracking is turned on.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <functional>

class DisplayProperties;
class DistributionHistogram;
class LoudnessMeter;
class QuorvanPeakMeterBars;
class TransportTracker;

class ResetSwitch : public IControl
{
public:
  static constexpr int kPressTicks = 7;

  ResetSwitch(DisplayProperties* display, TransportTracker& transport, LoudnessMeter& engine,
              QuorvanPeakMeterBars* peakBars, IPlugBase* plug, const RectF& rect,
              const AnimationClock& clock = AnimationClock::Steady());

  // The builder's wiring. The measurement reset must not wait (the plug-in's ResetMeasurement);
  // it runs under the spin lock, which it may take again.
  void SetMeasurementReset(std::function<void()> reset) { mMeasurementReset = std::move(reset); }
  void SetLoudnessDistribution(DistributionHistogram* histogram) { mLoudness = histogram; }
  void SetPlrDistribution(DistributionHistogram* histogram) { mPlr = histogram; }
  void SetTruePeakDistribution(DistributionHistogram* histogram) { mTruePeak = histogram; }
  // Empties the drop zone's file texts.
  void SetDragAndDropFileText(std::function<void()> clearTexts) { mClearFileTexts = std::move(clearTexts); }

  // The reset; any button, a double click being a second press.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // Keeps the pressed look for kPressTicks ticks after a press.
  void OnTick() override;
  void Draw(IGraphics& graphics) override;

  int ResetCount() const { return mResets; }
  const ControlAnimation& PressAnimation() const { return mPress; }
  const ControlAnimation& HoverAnimation() const { return mHover; }

private:
  void RegisterAnimations();
  // The graph view back to its start (GUI thread).
  void ResetGraphView();

  DisplayProperties* mDisplay;
  TransportTracker& mTransport;
  LoudnessMeter& mEngine;
  QuorvanPeakMeterBars* mPeakBars;
  DistributionHistogram* mLoudness = nullptr;
  DistributionHistogram* mPlr = nullptr;
  DistributionHistogram* mTruePeak = nullptr;
  std::function<void()> mMeasurementReset;
  std::function<void()> mClearFileTexts;
  int mPressTicks = 0;
  int mResets = 0;
  ControlAnimation mHover;
  ControlAnimation mPress;
};
