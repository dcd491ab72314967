#pragma once
// Plain records the framework base passes around.

#include <cstdint>

// One legal channel configuration.
struct ChannelIOPair
{
  int32_t inputs = 0;
  int32_t outputs = 0;
  bool operator==(const ChannelIOPair&) const = default;
};

// The host's transport as it last reported it; musical positions in beats.
struct TimeInfo
{
  double mTempo = 120.0;
  double mSamplePos = -1.0;
  double mPPQPos = -1.0;     // beat position
  double mLastBar = -1.0;    // bar start
  double mCycleStart = -1.0; // loop start
  double mCycleEnd = -1.0;   // loop end
  int32_t mNumerator = 4;
  int32_t mDenominator = 4;
  uint8_t mTransportIsRunning = 0;
  uint8_t mTransportLoopEnabled = 0;

  bool operator==(const TimeInfo&) const = default;

  // What a wrapper without a host transport reports (standalone program and
  // command-line analyser). A record equal to it means "no host transport".
  static constexpr TimeInfo NoHostTransport()
  {
    TimeInfo info;
    info.mTempo = 120.0;
    info.mSamplePos = info.mPPQPos = info.mLastBar = info.mCycleStart = info.mCycleEnd = -1.0;
    info.mNumerator = 4;
    info.mDenominator = 4;
    info.mTransportIsRunning = 1;
    info.mTransportLoopEnabled = 0;
    return info;
  }
};

struct MidiMessage
{
  int32_t mOffset = 0; // sample offset in the block
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
};

struct SysExMessage
{
  int32_t mOffset = 0;
  int32_t mSize = 0;
  const uint8_t* mData = nullptr;
};

// API kinds the entry layers pass to the framework base.
enum ApiKind : int32_t
{
  kApiVst2 = 0,
  kApiVst3 = 1,
  kApiAax = 4,
  kApiStandalone = 5, // also the command-line analyser
};

// Sources of a parameter change, as IPlugBase::HandleParamChange receives them.
enum ParamChangeSource : int32_t
{
  kParamSourceHost = 0,      // also preset-target application and reset
  kParamSourceStateLoad = 1, // state loads and the refresh
  kParamSourceEditor = 2,    // also the file job on its worker
  kParamSourceHostDefaults = 3,
};
