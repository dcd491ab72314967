#pragma once
// The meter state chunk: the measurement state (results, histories, the values kept for
// editor controls), the A/B block and the parameter block. Chunks come from host projects,
// presets and files the user hands us, so every number read is checked before use.
// Needs the framework base, the engine, the transport and the histograms only; what
// belongs to the rest of the plug-in goes through MeterStateOwner.

#include "WDL/IPlug/StateChunk.h"
#include "meter/core/MeasurementStateExtras.h"
#include "meter/core/history/HistoryCoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class IPlugBase;
class LoudnessMeter;
class TransportTracker;
struct DistributionHistograms;

// What the state coder asks of the plug-in around it.
struct MeterStateOwner
{
  // Clears every measurement of the plug-in (a refused state, or before a state is read).
  std::function<void()> resetMeasurement;
  // A state of this version is read: the histogram-mode menu applies its host defaults
  // for that version.
  std::function<void(int32_t version)> stateVersionRead;
};

class MeterStateCoder
{
public:
  // Largest state file the import reads.
  static constexpr int64_t kMaxStateFileBytes = int64_t(1) << 30;

  MeterStateCoder(IPlugBase& plug, LoudnessMeter& engine, TransportTracker& transport,
                  DistributionHistograms& distributions, MeterStateOwner owner);
  MeterStateCoder(const MeterStateCoder&) = delete;
  MeterStateCoder& operator=(const MeterStateCoder&) = delete;

  // The whole chunk: measurement state, A/B block, parameter block. Hosts without chunk
  // support (Audacity, Final Cut) get nothing unless a state export runs.
  bool SaveState(StateChunk& chunk);
  // Returns the position after the chunk's blocks, or -1 with the measurement reset.
  int LoadState(const StateChunk& chunk, int position);
  // One measurement state; force includes the histories whatever parameter 49 says.
  void WriteMeasurementState(StateChunk& chunk, bool force);
  // Returns the position after the state, or -1 with the measurement reset.
  int ReadMeasurementState(StateChunk& chunk, int position);
  // One read step: a failing step (-1) resets the measurement.
  template <class Step> int RunReadStep(int position, Step&& step);
  // Resets the measurement and returns the size of its empty measurement state.
  int MeasureEmptyState();
  // Grows both A/B memories' storage to at least the given bytes (their content stays).
  void ReserveGraphMemories(int bytes);
  // "IMPORT" of a state file: true when the file's measurement and A/B memories were
  // taken; on failure the current measurement stays and errorText says why.
  bool ImportStateFile(const char* path, std::string& errorText);

  MeasurementStateExtras& Extras() { return mExtras; }
  // Version word of the last accepted measurement state.
  int32_t MeasurementStateVersion() const { return mMeasurementStateVersion; }
  // The A/B measurement memories.
  StateChunk& GraphMemoryA() { return mGraphMemoryA; }
  StateChunk& GraphMemoryB() { return mGraphMemoryB; }
  // Set by the state export for its run (the host workaround then does not apply).
  void SetStateExportRunning(bool running) { mStateExportRunning.store(running ? 1 : 0, std::memory_order_release); }
  bool IsStateExportRunning() const { return mStateExportRunning.load(std::memory_order_acquire) != 0; }
  // Set by the drop zone while it loads a state file.
  void SetStateFileLoading(bool loading) { mStateFileLoading.store(loading ? 1 : 0, std::memory_order_release); }
  bool IsStateFileLoading() const { return mStateFileLoading.load(std::memory_order_acquire) != 0; }

private:
  // The measurement, the measured extras and the true-peak bins, before a state is read or
  // when one is refused.
  void DiscardMeasurement();

  IPlugBase& mPlug;
  LoudnessMeter& mEngine;
  TransportTracker& mTransport;
  DistributionHistograms& mDistributions;
  MeterStateOwner mOwner;
  // Writes and reads the histories block of the measurement state (scratch chunk of
  // granularity 4096, version 20000, runs of 1024 values, room for 128 silent ranges).
  HistoryCoder mHistoryCoder;
  int32_t mMeasurementStateVersion = 20000;
  StateChunk mGraphMemoryA{4096};
  StateChunk mGraphMemoryB{4096};
  // The measuring pass's guard, the kept control values and the flags of the state
  // export, the import and the drop zone's state-file load.
  std::atomic<uint8_t> mMeasuringSave{0};
  MeasurementStateExtras mExtras;
  std::atomic<uint8_t> mStateExportRunning{0};
  std::atomic<uint8_t> mImportRunning{0};
  std::atomic<uint8_t> mStateFileLoading{0};
};

template <class Step> int MeterStateCoder::RunReadStep(int position, Step&& step)
{
  const int next = position < 0 ? -1 : step(position);
  if (next < 0)
  {
    DiscardMeasurement();
    return -1;
  }
  return next;
}
