/*
 * Turns the host transport state of a block into flags and a sample counter that say where the
 * next frame is measured and whether earlier results go. Update reads the host, finds the start of
 * playback, a position jump and a possible loop, then ApplyModeRules keeps, drops or converts
 * these findings by mode. Jump and loop are worked out afresh per block, while reset and restart
 * requests stay set until cleared. Blocks must arrive in order, since each is compared with the
 * position, length, tempo and running flag of the one before.
 */
#include "meter/core/TransportTracker.h"

#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

int64_t TransportTracker::LocalSecondsNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_gmtoff is the zone offset in seconds, daylight saving included: at UTC+2 it adds 7200,
  // which makes local midnight a multiple of 86400.
  localtime_r(&now, &local);
  return static_cast<int64_t>(now) + static_cast<int64_t>(local.tm_gmtoff);
}

TransportTracker::TransportTracker(IPlugBase& owner) : mOwner(owner) {}

void TransportTracker::MarkStartNow()
{
  const int64_t now = mClock();
  mStartLocalSeconds = now;
  // The remainder takes the sign of the dividend: -3600 stays -3600, and the added day turns it
  // into 82800, which is 23:00.
  int64_t timeOfDay = now % kSecondsPerDay;
  if (timeOfDay < 0)
    timeOfDay += kSecondsPerDay;
  mStartTimeOfDay.store(static_cast<int32_t>(timeOfDay), std::memory_order_relaxed);
}

void TransportTracker::RescaleToSampleRate(double oldRateHz, double newRateHz)
{
  if (!(oldRateHz > 0.0) || !(newRateHz > 0.0) || oldRateHz == newRateHz)
    return;
  const double ratio = newRateHz / oldRateHz;
  mSampleCounter = std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(mSampleCounter) * ratio));
  // -1 stands for no position yet and must not be scaled, or Update would take the result for a
  // real position.
  if (mPreviousPosition >= 0)
    mPreviousPosition = static_cast<int64_t>(static_cast<double>(mPreviousPosition) * ratio);
  mPreviousBlockFrames = static_cast<int64_t>(static_cast<double>(mPreviousBlockFrames) * ratio);
}

// Audio thread: no allocation, locks or I/O.
void TransportTracker::Update(int frames)
{
  const double previousTempo = mTimeInfo.mTempo;
  int64_t previousPosition = mPreviousPosition;

  TimeInfo info = TimeInfo::NoHostTransport();
  mOwner.GetTimeInfo(&info);
  mTimeInfo = info;
  mHostTransport = !(info == TimeInfo::NoHostTransport());

  // Taken before the store below, while Running() still holds the last block's flag; in the
  // reverse order a start of playback would go unseen.
  mPreviousRunning = Running();
  const bool running = info.mTransportIsRunning != 0;
  mRunning.store(running, std::memory_order_relaxed);
  const bool startedPlaying = running && !mPreviousRunning;

  const double sampleRate = mOwner.GetSampleRate();
  const int64_t position = std::isfinite(info.mSamplePos) ? NearestSample(info.mSamplePos) : -1;
  mPreviousPosition = position;
  if (previousPosition == -1)
    previousPosition = position;

  mJump = mLoop = false;
  // With blocks of 512 frames the tolerance is 2048 samples: the normal advance of 512 passes, a
  // move of 2049 in either direction is a jump.
  int64_t tolerance = 2 * (mPreviousBlockFrames + frames);
  if (mOwner.GetHostId() == kHostSADiE)
    tolerance += static_cast<int64_t>(sampleRate);

  mJump = std::llabs(position - previousPosition) > tolerance;
  // Two tempos that are both unusable count as the same tempo.
  const bool tempoChanged = (std::isfinite(previousTempo) || std::isfinite(info.mTempo)) && previousTempo != info.mTempo;
  if (tempoChanged)
    mJump = false;
  // The loop points are in beats: without a usable tempo there is no loop to detect.
  const bool tempoUsable = std::isfinite(info.mTempo) && info.mTempo > 0.0;
  if (mJump && tempoUsable)
  {
    // At 120 BPM and 48 kHz a beat is 24000 samples, so a cycle from beat 4 to 8 spans 96000 to
    // 192000, and a jump from near its end to near its start is a loop. mJump stays set beside
    // mLoop, so the mode rules have to test both.
    const double samplesPerBeat = 60.0 / info.mTempo * sampleRate;
    const double loopStart = samplesPerBeat * info.mCycleStart;
    const double loopEnd = samplesPerBeat * info.mCycleEnd;
    if (std::isfinite(loopStart) && std::isfinite(loopEnd))
    {
      const int64_t start = NearestSample(loopStart);
      const int64_t end = NearestSample(loopEnd);
      if (start != end && std::llabs(start - position) <= tolerance && std::llabs(end - previousPosition) <= tolerance)
        mLoop = true;
    }
  }

  ApplyModeRules(startedPlaying);
  mPreviousBlockFrames = frames;
}

void TransportTracker::ApplyModeRules(bool startedPlaying)
{
  const auto paramOn = [this](int index) { return mOwner.GetParam(index)->Bool(); };
  const double sampleRate = mOwner.GetSampleRate();
  switch (Mode())
  {
  case MeasurementMode::Elapsed:
    if (!mAutoReset)
    {
      mJump = false;
      break;
    }
    {
      const bool resetOnLoop = paramOn(Param::ResetWhenAudioLoops);
      if ((mJump && !mLoop) || (mLoop && resetOnLoop))
      {
        mRestartRequest = true;
        mSampleCounter = 0;
      }
      // An ignored loop also holds back the reset for playback that starts in the same block.
      const bool ignoredLoop = mLoop && !resetOnLoop;
      if (!ignoredLoop && (mJump || startedPlaying))
        mResetPending = true;
    }
    break;
  case MeasurementMode::TimeCode:
    if (mJump)
      mRestartRequest = true;
    // mPreviousPosition already holds this block's position here; without a host transport the
    // counter keeps its own count.
    if (((Running() && (mJump || startedPlaying)) || paramOn(Param::SyncPlayheadWhilePaused)) && mHostTransport)
      mSampleCounter = std::max<int64_t>(0, mPreviousPosition);
    if (mAutoReset && (mJump || startedPlaying))
      mResetPending = true;
    break;
  case MeasurementMode::SystemTime:
    if (!mAutoReset)
      mJump = false;
    if (startedPlaying)
    {
      // Measured from the full local time of the start, so the count goes on past midnight.
      const int64_t elapsed = std::max<int64_t>(0, mClock() - mStartLocalSeconds);
      mElapsedSeconds = static_cast<int32_t>(std::min<int64_t>(elapsed, INT32_MAX));
      mSampleCounter = std::max<int64_t>(0, static_cast<int64_t>(std::llround(mElapsedSeconds * sampleRate)));
    }
    if (mAutoReset && !mLoop && (mJump || startedPlaying))
      mResetPending = true;
    break;
  default: // MeasurementMode::Continuous and values outside the menu
    mJump = mLoop = mRestartRequest = false;
    break;
  }
}
