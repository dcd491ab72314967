// The per-channel double buffers a decoded block is split into for the engine: 24 arrays of
// one common length, reused for every block.
#pragma once

#include "engine/ChannelLayouts.h"

#include <array>
#include <cstdint>
#include <vector>

class ChannelBuffers
{
public:
  // When length differs from the current one, reallocates all 24 arrays; then zeroes them.
  // Returns Allocated(): false (and every array released) when the memory was not there.
  bool Resize(int64_t length);
  bool Allocated() const { return mAllocated; }
  int64_t Length() const { return mLength; }
  // The 24 channel pointers (null until allocated), as the engine's feed takes them.
  double** Pointers() { return mPointers.data(); }
  // Channel c = interleaved[c + j x channels] x gain for every frame j below frames and every
  // channel below min(channels, 24); frames is at most Length().
  void Deinterleave(const float* interleaved, int channels, int64_t frames, double gain);
  void Zero();
  void Release();

private:
  std::array<std::vector<double>, kMaxLayoutChannels> mArrays;
  std::array<double*, kMaxLayoutChannels> mPointers{};
  int64_t mLength = 0;
  bool mAllocated = false;
};
