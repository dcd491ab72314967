/*
 * Each Detect call ends in one store to the flag: 0 when detection is disabled, measuring is
 * continuous or a known transport is running, otherwise 1 if a sample it reads exceeds the
 * threshold. The transport state is settled before that choice, because Running() counts only once
 * the host has reported a position.
 */
#include "meter/core/IncomingAudioDetector.h"

#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
// A position the host does not give is negative (or not a number).
bool Reported(double position)
{
  return position >= 0.0;
}

bool AnySampleAbove(const double* channel, int frames, double threshold)
{
  for (int i = 0; i < frames; ++i)
    if (std::fabs(channel[i]) > threshold)
      return true;
  return false;
}
} // namespace

void IncomingAudioDetector::Detect(IPlugBase& plug, const TransportTracker& transport, const double* const* inputs,
                                   int frames, int layoutChannels)
{
  if (plug.GetParam(Param::DisableSignalDetect)->Bool())
  {
    Clear();
    return;
  }

  // Decided anew until the host shows a transport once.
  if (mTransportState.load(std::memory_order_relaxed) != kTransport)
  {
    const TimeInfo& host = transport.HostTime();
    const bool positioned =
        Reported(host.mSamplePos) || Reported(host.mPPQPos) || Reported(host.mLastBar) || Reported(host.mCycleStart);
    mTransportState.store(positioned ? kTransport : kNoTransport, std::memory_order_release);
  }

  // Under kNoTransport the result of Running() is ignored, so the samples are examined even if it
  // returns true.
  if (transport.Mode() == MeasurementMode::Continuous ||
      (mTransportState.load(std::memory_order_relaxed) == kTransport && transport.Running()))
  {
    Clear();
    return;
  }

  // Connected inputs from input 0 up to the first unconnected one.
  int connected = 0;
  while (connected < plug.NInChannels() && plug.IsInChannelConnected(connected))
    ++connected;
  // A null input array gives 0 channels, so the flag is stored as 0; 6 layout channels with 2
  // connected inputs give 2.
  const int channels = inputs ? std::min(std::max(layoutChannels, 0), connected) : 0;
  bool audio = false;
  for (int c = 0; c < channels && !audio; ++c)
    if (inputs[c])
      audio = AnySampleAbove(inputs[c], frames, kThreshold);
  mIncomingAudio.store(audio ? 1 : 0, std::memory_order_release);
}
