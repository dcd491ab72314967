#pragma once
// The loudness graph and the true-peak graph of the main page. Both draw the visible window of
// the display copies through the renderer: curves, strips, shadings, scale lines, the live
// position, the selection and, under the pointer, a box with the time and the values there.

#include "meter/displays/TimeGraphControl.h"

#include <atomic>
#include <string>

// What both graphs share with the meter core: the sample rate and the recompute and redraw
// requests that every parameter change raises.
class GraphDisplayBase : public TimeGraphControl
{
public:
  using TimeGraphControl::TimeGraphControl;

  // Stores the rate and rate / 50 (integers).
  void SetSampleRate(int rateHz);
  int SampleRate() const { return mSampleRate; }
  int SamplesPer20Ms() const { return mSamplesPer20Ms; }

  GraphsDraw& Graphs() { return *this; }
  // Full recomputation and redraw at the next draw; any thread.
  void RequestRecomputeAndRedraw();
  void RequestRedraw() { mRedraw.store(true, std::memory_order_release); }
  bool TakeRedraw() { return mRedraw.exchange(false, std::memory_order_acq_rel); }
  bool IsRedrawRequested() const { return mRedraw.load(std::memory_order_acquire); }
  // The display properties' graphs-dirty tick, or a redraw a parameter change asked for.
  bool IsDirty() override;

  // The values under the pointer at the last draw of the hover box (-120: none).
  double HoverMomentary() const { return mHoverMomentary; }
  double HoverShortTerm() const { return mHoverShortTerm; }
  double HoverTruePeak() const { return mHoverTruePeak; }
  // The block processing's warm-up flag (false without one).
  bool WarmingUp() const;
  // "-12.3 dB" or "-" at -70 and below.
  static std::string PeakValueText(double value);
  // The true-peak row's colour: red above the rounded true-peak maximum.
  static ColorARGB TruePeakColor(double value, double truePeakMax);

protected:
  // The hover values sampled from the display series of the given kinds.
  void SampleHover(bool momentary, bool shortTerm, bool truePeak);
  void BeginLevelDrag() override { mTopAtPress = mTop; }
  // The level-range top follows a vertical drag between its limits, through the host.
  void DragTop(float dy, int param, double lower, double upper);

  int mTop = 0, mSpan = 0;
  double mTopAtPress = 0.0;
  double mHoverMomentary = -120.0, mHoverShortTerm = -120.0, mHoverTruePeak = -120.0;

private:
  int mSampleRate = 44100;
  int mSamplesPer20Ms = 0;
  std::atomic<bool> mRedraw{false};
};

// The loudness graph: momentary and short-term curves, true-peak clipping strip, dialogue bar,
// relative-gate line, pause and warm-up shading.
class LoggerDisplay : public GraphDisplayBase
{
public:
  LoggerDisplay(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport, IPlugBase* plug,
                GraphSelection& selection, const RectF& rect, const Colors& colors);
  void Draw(IGraphics& graphics) override;

  // A loudness value as the hover box prints it: "-" at -70 and below, else one decimal (less
  // the target when relative and with units), then " LUFS" / " LKFS", " LU" / " LK" or " dB".
  static std::string ValueText(double value, bool withUnits, bool relative, double target, bool lkfs);
  // The short-term row's colour: red above the rounded upper alert, orange below the rounded
  // lower one, white at either bound and at -70 and below.
  static ColorARGB ShortTermColor(double value, double upper, double lower);

protected:
  void LevelDrag(float dy) override;

  void DrawHoverBox(IGraphics& graphics, RectF box) override;

private:
  bool mShowShortTerm = true, mShowMomentary = true, mShowTruePeak = true;
};

// The true-peak graph.
class TruePeakDisplay : public GraphDisplayBase
{
public:
  TruePeakDisplay(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport, IPlugBase* plug,
                  GraphSelection& selection, const RectF& rect, const Colors& colors);
  void Draw(IGraphics& graphics) override;

protected:
  void LevelDrag(float dy) override;
  void DrawHoverBox(IGraphics& graphics, RectF box) override;
};
