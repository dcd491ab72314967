#pragma once

#include "WDL/IPlug/IPlugStructs.h"
#include "engine/MeasurementMode.h"

#include <atomic>
#include <cstdint>

class IPlugBase;

// Decides, once per audio block, when and where the meter measures: follows the host
// transport (play, stop, position jumps, loops) under the rules of the histogram mode
// (Param::MeasurementMode) and keeps the sample counter, the measurement time line's position of
// the next frame.
class TransportTracker
{
public:
  // Local wall-clock time in seconds since the epoch (time zone applied), so that the
  // time of day is its remainder by 86400. Replaceable for tests.
  using LocalClock = int64_t (*)();
  static int64_t LocalSecondsNow();
  static constexpr int64_t kSecondsPerDay = 86400;

  explicit TransportTracker(IPlugBase& owner);

  // Audio thread: no allocation, locks or I/O. Reads the host transport and applies
  // the mode's rules for a block of `frames`.
  void Update(int frames);

  // Param::MeasurementMode and Param::AutoClear (auto reset); both follow their parameters'
  // changes. A mode value outside the menu follows the CONTINUOUS rules.
  // The mode, the running flag and the start time of day are read by the GUI while the audio
  // thread writes them: whole relaxed values.
  void SetMode(MeasurementMode mode) { mMode.store(mode, std::memory_order_relaxed); }
  MeasurementMode Mode() const { return mMode.load(std::memory_order_relaxed); }
  void SetAutoReset(bool on) { mAutoReset = on; }
  bool AutoReset() const { return mAutoReset; }

  const TimeInfo& HostTime() const { return mTimeInfo; }
  bool Running() const { return mRunning.load(std::memory_order_relaxed); }
  bool PreviousRunning() const { return mPreviousRunning; }
  bool HostReportsTransport() const { return mHostTransport; }

  int64_t SampleCounter() const { return mSampleCounter; }
  void SetSampleCounter(int64_t samples) { mSampleCounter = samples; }
  // A new sample rate: the counter and the last host position move to the same time
  // at the new rate (truncated toward zero, never negative), so the time line and the
  // jump detection stay where they were.
  void RescaleToSampleRate(double oldRateHz, double newRateHz);

  // The measurement's start: the time of day (seconds since local midnight) and the
  // local time it was taken at, so that elapsed time keeps counting across midnight.
  void MarkStartNow();
  int32_t StartTimeOfDay() const { return mStartTimeOfDay.load(std::memory_order_relaxed); }
  int32_t ElapsedSeconds() const { return mElapsedSeconds; }
  void SetClock(LocalClock clock) { mClock = clock ? clock : &LocalSecondsNow; }

  bool Jump() const { return mJump; }
  bool Loop() const { return mLoop; }
  bool ResetPending() const { return mResetPending; }
  bool RestartRequest() const { return mRestartRequest; }
  void ClearResetPending() { mResetPending = false; }
  // The file job feeds the engine: set from its start until it hands live metering back.
  void SetFileJob(bool on) { mFileJob = on; }
  bool FileJob() const { return mFileJob; }
  void SetRestartRequest(bool on) { mRestartRequest = on; }
  // After a frame was measured on the running time line.
  void ClearJumpLoopAndRestart() { mJump = mLoop = mRestartRequest = false; }

private:
  static int64_t NearestSample(double position) { return static_cast<int64_t>(position < 0 ? position - 0.5 : position + 0.5); }
  void ApplyModeRules(bool startedPlaying);

  IPlugBase& mOwner;
  TimeInfo mTimeInfo = TimeInfo::NoHostTransport();
  std::atomic<MeasurementMode> mMode{MeasurementMode::Continuous};
  std::atomic<bool> mRunning{false};
  bool mPreviousRunning = false;
  bool mHostTransport = false;
  int64_t mPreviousBlockFrames = 0;
  int64_t mSampleCounter = 0;
  // The last host position (nearest sample), -1 before the first block.
  int64_t mPreviousPosition = -1;
  std::atomic<int32_t> mStartTimeOfDay{0};
  int64_t mStartLocalSeconds = 0;
  int32_t mElapsedSeconds = 0;
  bool mJump = false;
  bool mLoop = false;
  bool mAutoReset = false;
  bool mResetPending = false;
  bool mRestartRequest = false;
  bool mFileJob = false;
  LocalClock mClock = &LocalSecondsNow;
};
