#pragma once

#include "meter/displays/DisplayBuffers.h"
#include "meter/displays/GraphsDraw.h"

#include <atomic>
#include <cstdint>

// What the loudness graph and the true-peak graph share with the meter core: the sample
// rate, the warm-up flag the distribution update sets, and the recompute and redraw requests
// that every parameter change raises.
class GraphDisplayBase
{
public:
  // Stores the rate and rate / 50 (integers).
  void SetSampleRate(int rateHz);
  int SampleRate() const { return mSampleRate; }
  int SamplesPer20Ms() const { return mSamplesPer20Ms; }

  void SetWarmUp(bool warmUp) { mWarmUp.store(warmUp ? 1 : 0, std::memory_order_release); }
  bool IsWarmUp() const { return mWarmUp.load(std::memory_order_acquire) != 0; }

  GraphsDraw& Graphs() { return mGraphs; }
  // The renderer draws the display copies of these properties.
  void LinkDisplayCopies(const DisplayBuffers& copies) { mGraphs.series = &copies.Series(); }
  // Full recomputation and redraw at the next draw.
  void RequestRecomputeAndRedraw();
  void RequestRedraw() { mRedraw.store(true, std::memory_order_release); }
  bool TakeRedraw() { return mRedraw.exchange(false, std::memory_order_acq_rel); }
  bool IsRedrawRequested() const { return mRedraw.load(std::memory_order_acquire); }

private:
  int mSampleRate = 0;
  int mSamplesPer20Ms = 0;
  std::atomic<uint8_t> mWarmUp{0};
  std::atomic<bool> mRedraw{false};
  GraphsDraw mGraphs;
};

// The loudness graph.
class LoggerDisplay : public GraphDisplayBase
{
};

// The true-peak graph.
class TruePeakDisplay : public GraphDisplayBase
{
};
