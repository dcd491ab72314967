#pragma once

#include "engine/LoudnessMeter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// What the meter's block processing keeps between blocks (the operations themselves are
// MeterProcessor's, in MeterProcessor.cpp). The parameter changes set the
// layout, gain and play values here under the plug-in lock.
struct MeterProcessingState
{
  // Input gain and the engine feed go in pieces of at most this many frames (and never
  // more than one 100 Hz position per piece).
  static constexpr int kFeedFrames = 4096;

  int32_t connectedInputs = 0;
  int32_t connectedOutputs = 0;
  // Channel count of the active layout (Param::ChannelConfiguration) and the layout last applied.
  int32_t layoutChannelCount = 0;
  int32_t lastAppliedLayout = -1;
  // 10^(dB / 20) of Param::InputGainCorrection, 0 at or below -200 dB.
  double inputGainFactor = 1.0;
  // Param::PlayPause at or above 0.5.
  bool playFlag = true;
  // Rate of the last Reset, -1 before the first.
  double lastSampleRateHz = -1.0;
  // The same rate for the GUI tick's kGraphsSampleRate effect: stored before the effect is
  // posted, as a Reset on another thread (the file job's) may write the rate meanwhile.
  std::atomic<int32_t> graphsSampleRateHz{0};
  // Why the host's last rate was refused (the measurement keeps the rate it had); empty
  // while the host's rate is one the engine measures at.
  std::string sampleRateRefusal;
  // The engine's integrated loudness after the last block.
  double cachedIntegratedDb = kNoValueDb;
  // Set by the file job while it owns the engine; live blocks then only output silence.
  std::atomic<uint8_t> offlineJobFlag{0};
  // The loudness and true-peak graphs and the graph scroll show their warm-up look while
  // the engine has counted 30 or fewer 10 Hz ticks.
  std::atomic<bool> graphsWarmingUp{true};

  // The gained copy of the inputs: the host's buffers are never written (a host that
  // processes in place would otherwise output the gain).
  std::vector<double> gainScratch = std::vector<double>(static_cast<size_t>(LoudnessMeter::kMaxChannels) * kFeedFrames);
  std::array<double*, LoudnessMeter::kMaxChannels> feedPointers{};
};

// Editor work that a reset or a layout change on the audio thread asks for. The audio
// thread only sets bits (release); the GUI tick takes them all at once (acquire) and
// does the work on the GUI thread.
class EditorEffectQueue
{
public:
  enum Effect : uint32_t
  {
    kMarkControlsDirty = 1u << 0,
    // Controls bound to Param::GraphTracking show its value.
    kGraphTrackingToControls = 1u << 1,
    // The graph window goes back to its start (the display settings' position reset).
    kResetGraphPosition = 1u << 2,
    // The drop zone's file texts are emptied.
    kClearFileTexts = 1u << 3,
    // The peak meter bars fall to kNoValueDb.
    kResetPeakBars = 1u << 4,
    // The graphs take the sample rate of the last Reset.
    kGraphsSampleRate = 1u << 5,
  };

  void Post(uint32_t effects) { mPending.fetch_or(effects, std::memory_order_release); }
  // Takes the pending effects of `mask`; the others stay for whoever handles them.
  uint32_t Take(uint32_t mask) { return mPending.fetch_and(~mask, std::memory_order_acquire) & mask; }
  uint32_t Peek() const { return mPending.load(std::memory_order_acquire); }

private:
  std::atomic<uint32_t> mPending{0};
};

// The engine's rate, or the refusal of one it does not measure at: recorded in the state
// and written to standard error (a host shows no other message of a plug-in here).
// True when the engine took the rate. Not the audio thread.
bool ApplyEngineSampleRate(LoudnessMeter& engine, MeterProcessingState& state, double rateHz);
