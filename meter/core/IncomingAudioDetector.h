#pragma once

#include <atomic>
#include <cstdint>

class IPlugBase;
class TransportTracker;

// Tells the paused-measurement notice that audio keeps arriving while the host's playback is
// stopped. The plug-in's block processing runs Detect once per live block (plug-in builds) or
// Clear (the standalone program and the analyser, which have no host transport); the notice
// reads the flag at its tick and clears it after its buttons. Both values are whole atomics.
class IncomingAudioDetector
{
public:
  enum TransportState : int32_t
  {
    kTransportUnknown = -1,
    kNoTransport = 0, // the host reports no transport position: treated as always stopped
    kTransport = 1,
  };
  // A sample must be louder than -60 dBFS to count.
  static constexpr double kThreshold = 0.001;

  // Audio thread, under the plug-in's lock, after the transport's update for this block.
  // Reads the first min(layoutChannels, connected inputs from input 0) channels; an unconnected
  // input 0 or a null channel pointer is never read.
  void Detect(IPlugBase& plug, const TransportTracker& transport, const double* const* inputs, int frames,
              int layoutChannels);
  // Any thread: no incoming audio.
  void Clear() { mIncomingAudio.store(0, std::memory_order_release); }

  bool IncomingAudio() const { return mIncomingAudio.load(std::memory_order_acquire) != 0; }
  int32_t Transport() const { return mTransportState.load(std::memory_order_acquire); }

private:
  std::atomic<int32_t> mTransportState{kTransportUnknown};
  std::atomic<int32_t> mIncomingAudio{0};
};
