#pragma once

#include <atomic>
#include <cstdint>

// The GUI ticks since the last audio block. The block processing sets it to 0 at every live
// block; the paused-measurement notice counts its ticks and fades in while the count grows.
class TicksWithoutBlock
{
public:
  // Audio thread (and a re-timed notice): a block arrived.
  void Restart() { mTicks.store(0, std::memory_order_release); }
  // GUI thread: one more tick without a block.
  void CountTick() { mTicks.fetch_add(1, std::memory_order_acq_rel); }
  int32_t Ticks() const { return mTicks.load(std::memory_order_acquire); }

private:
  std::atomic<int32_t> mTicks{0};
};
