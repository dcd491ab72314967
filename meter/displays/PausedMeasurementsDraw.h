#pragma once

#include "engine/LoudnessPrimitives.h"

#include <atomic>
#include <cstdint>

// The paused-measurement notice: it fades in while no audio block arrives. The block
// processing sets the counter to 0 at every block; the mode change re-times the envelope.
class PausedMeasurementsDraw
{
public:
  static constexpr double kEnvelopeRateHz = 60.0;
  static constexpr double kAttackMs = 12000.0;
  static constexpr double kReleaseMs = 5000.0;
  static constexpr int32_t kEnvelopeMode = 1;

  // Under the plug-in's spin lock.
  void RetimeEnvelope();
  const PeakEnvelope& Envelope() const { return mEnvelope; }

  void ResetBlockCounter() { mBlockCounter.store(0, std::memory_order_release); }
  int32_t BlockCounter() const { return mBlockCounter.load(std::memory_order_acquire); }
  // GUI thread: one more tick without a block.
  void CountTick() { mBlockCounter.fetch_add(1, std::memory_order_acq_rel); }

private:
  PeakEnvelope mEnvelope;
  std::atomic<int32_t> mBlockCounter{0};
};
