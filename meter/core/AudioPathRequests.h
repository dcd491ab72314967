#pragma once

#include <atomic>
#include <cstdint>

// Work the audio path leaves to a thread that may allocate, tell the host and reach the
// editor (the GUI thread's tick, or the file job before it feeds). The audio thread only
// sets bits (release); the other thread takes them all at once (acquire).
class AudioPathRequests
{
public:
  enum Request : uint32_t
  {
    // The layout changed on the audio path: the peak-meter panel rule runs (parameter 20's
    // change handling after its engine part, source 1).
    kLayoutFollowUp = 1u << 0,
    // Measuring resumed with a layout saved before a file analysis: it comes back.
    kRestoreSavedLayout = 1u << 1,
  };

  void Post(uint32_t requests) { mPending.fetch_or(requests, std::memory_order_release); }
  uint32_t TakeAll() { return mPending.exchange(0, std::memory_order_acquire); }
  uint32_t Peek() const { return mPending.load(std::memory_order_acquire); }

private:
  std::atomic<uint32_t> mPending{0};
};
