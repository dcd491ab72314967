#pragma once

#include "engine/LoudnessPrimitives.h"
#include "meter/core/TicksWithoutBlock.h"

#include <cstdint>

// The paused-measurement notice: it fades in while no audio block arrives. It reads the
// plug-in's count of ticks without a block (the block processing sets it to 0 at every
// block); the mode change re-times the envelope.
class PausedMeasurementsDraw
{
public:
  static constexpr double kEnvelopeRateHz = 60.0;
  static constexpr double kAttackMs = 12000.0;
  static constexpr double kReleaseMs = 5000.0;
  static constexpr int32_t kEnvelopeMode = 1;

  // The counter is the plug-in's and outlives the notice.
  explicit PausedMeasurementsDraw(TicksWithoutBlock& ticksWithoutBlock) : mTicksWithoutBlock(ticksWithoutBlock) {}

  // Under the plug-in's spin lock.
  void RetimeEnvelope();
  const PeakEnvelope& Envelope() const { return mEnvelope; }

  void ResetBlockCounter() { mTicksWithoutBlock.Restart(); }
  int32_t BlockCounter() const { return mTicksWithoutBlock.Ticks(); }
  // GUI thread: one more tick without a block.
  void CountTick() { mTicksWithoutBlock.CountTick(); }

private:
  PeakEnvelope mEnvelope;
  TicksWithoutBlock& mTicksWithoutBlock;
};
