// Decoded interleaved floats that a read did not take yet: decoders whose library hands over
// whole frames keep the rest here for the next read. Grows, never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PendingSamples
{
public:
  // Room for samples more values at the end; returns where to write them. Call Commit after.
  float* Append(int64_t samples);
  void Commit(int64_t samples) { mEnd += static_cast<size_t>(samples); }
  // Moves up to frames frames (of channels samples each) out; returns the frames moved.
  int64_t Take(float* interleaved, int64_t frames, int channels);
  int64_t Frames(int channels) const { return static_cast<int64_t>(mEnd - mBegin) / channels; }
  void Clear() { mBegin = mEnd = 0; }

private:
  std::vector<float> mSamples;
  size_t mBegin = 0;
  size_t mEnd = 0;
};
