/*
 * Keeps one array of doubles per channel, all of one length, and splits interleaved float blocks
 * into them. Resize has to succeed before Deinterleave can store anything, because the frame count
 * is cut to the current length, which is 0 after Release.
 */
#include "meter/analysis/ChannelBuffers.h"

#include <algorithm>
#include <new>
#include <stdexcept>

bool ChannelBuffers::Resize(int64_t length)
{
  if (length != mLength || !mAllocated)
  {
    // Releasing first keeps the old and the new arrays from being in memory together.
    Release();
    try
    {
      for (size_t c = 0; c < mArrays.size(); ++c)
      {
        mArrays[c].assign(static_cast<size_t>(length), 0.0);
        mPointers[c] = mArrays[c].data();
      }
    }
    catch (const std::bad_alloc&)
    {
      Release();
      return false;
    }
    catch (const std::length_error&)
    {
      Release();
      return false;
    }
    mLength = length;
    mAllocated = true;
  }
  Zero();
  return true;
}

void ChannelBuffers::Deinterleave(const float* interleaved, int channels, int64_t frames, double gain)
{
  const int used = std::min(channels, kMaxLayoutChannels);
  frames = std::min(frames, mLength);
  for (int c = 0; c < used; ++c)
  {
    double* out = mPointers[static_cast<size_t>(c)];
    // The start c and the stride pick out one channel: with 2 channels, c = 1 reads samples 1, 3,
    // 5.
    const float* in = interleaved + c;
    for (int64_t j = 0; j < frames; ++j)
      out[j] = static_cast<double>(in[j * channels]) * gain;
  }
}

void ChannelBuffers::Zero()
{
  for (auto& array : mArrays)
    std::fill(array.begin(), array.end(), 0.0);
}

void ChannelBuffers::Release()
{
  for (size_t c = 0; c < mArrays.size(); ++c)
  {
    std::vector<double>().swap(mArrays[c]);
    mPointers[c] = nullptr;
  }
  mLength = 0;
  mAllocated = false;
}
