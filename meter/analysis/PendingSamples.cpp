/*
 * Queues interleaved floats in one vector: Append hands out space past mEnd, Commit counts what
 * was written there, and Take copies from mBegin and moves it on.
 */
#include "meter/analysis/PendingSamples.h"

#include <algorithm>
#include <cstring>

float* PendingSamples::Append(int64_t samples)
{
  if (mBegin == mEnd)
    mBegin = mEnd = 0;
  const size_t needed = mEnd + static_cast<size_t>(samples);
  if (needed > mSamples.size())
  {
    // Move what is left to the front before growing.
    if (mBegin > 0)
    {
      std::memmove(mSamples.data(), mSamples.data() + mBegin, (mEnd - mBegin) * sizeof(float));
      mEnd -= mBegin;
      mBegin = 0;
    }
    // The move may have freed enough room, so the size is tested again before growing.
    if (mEnd + static_cast<size_t>(samples) > mSamples.size())
      mSamples.resize(std::max(mSamples.size() * 2, mEnd + static_cast<size_t>(samples)));
  }
  // Valid until the next Append, which may move or reallocate the samples.
  return mSamples.data() + mEnd;
}

int64_t PendingSamples::Take(float* interleaved, int64_t frames, int channels)
{
  const int64_t moved = std::min(frames, Frames(channels));
  const size_t samples = static_cast<size_t>(moved) * static_cast<size_t>(channels);
  if (samples > 0)
    std::memcpy(interleaved, mSamples.data() + mBegin, samples * sizeof(float));
  mBegin += samples;
  return moved;
}
