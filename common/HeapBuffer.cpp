/*
 * Keeps the reserved and the used size of one heap block apart, so many size changes need no
 * reallocation. Copies and size changes go through Resize, which asks AllocationFor how much to
 * reserve; moves hand the block over instead. A pointer taken before a Resize may dangle after it.
 */
#include "common/HeapBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

HeapBuffer::~HeapBuffer()
{
  std::free(mData);
}

HeapBuffer::HeapBuffer(const HeapBuffer& other) : mGranularity(other.mGranularity)
{
  CopyFrom(other);
}

HeapBuffer& HeapBuffer::operator=(const HeapBuffer& other)
{
  if (this != &other)
    CopyFrom(other);
  return *this;
}

HeapBuffer::HeapBuffer(HeapBuffer&& other) noexcept
  : mData(std::exchange(other.mData, nullptr)), mAllocated(std::exchange(other.mAllocated, 0)),
    mSize(std::exchange(other.mSize, 0)), mGranularity(other.mGranularity)
{
}

HeapBuffer& HeapBuffer::operator=(HeapBuffer&& other) noexcept
{
  if (this != &other)
  {
    std::free(mData);
    mData = std::exchange(other.mData, nullptr);
    mAllocated = std::exchange(other.mAllocated, 0);
    mSize = std::exchange(other.mSize, 0);
    // A move takes the granularity along, whereas copy assignment keeps this buffer's own.
    mGranularity = other.mGranularity;
  }
  return *this;
}

int64_t HeapBuffer::AllocationFor(int newSize, int granularity)
{
  const int64_t n = std::max(newSize, 0);
  if (n == 0)
    return 0;
  if (granularity < kLargeGranularity)
    return n + std::max<int64_t>(n / 2, granularity);
  // Large buffers grow in whole pages; the 96 bytes leave room for the
  // allocator's own header so a block fills its pages exactly.
  int64_t spare = std::max<int64_t>(n / 2, granularity);
  // With n = 10000 and granularity 4096 the spare 5000 becomes 4096, and the total 14192 is cut to
  // 12288 - 96 = 12192. At least one page of spare makes up for that cut, so the result stays
  // above n.
  spare -= spare % kLargeGranularity;
  spare = std::clamp<int64_t>(spare, kLargeGranularity, kMaxLargeSpare);
  const int64_t total = n + 96 + spare;
  return total - total % kLargeGranularity - 96;
}

void* HeapBuffer::Resize(int newSize, bool allowShrink)
{
  const int n = std::max(newSize, 0);
  // Stays 0 when shrinking is not allowed, so no size falls below it. The lower bound of 1 lets a
  // resize to 0 free even a small block.
  int64_t shrinkBelow = 0;
  if (allowShrink && n < mSize)
    shrinkBelow = std::max<int64_t>(1, std::min<int64_t>(mAllocated / 2, int64_t(mAllocated) - 4LL * mGranularity));

  if (n == mSize)
    return Get();

  if (n > mAllocated || n < shrinkBelow)
  {
    const int64_t wanted = AllocationFor(n, mGranularity);
    if (wanted != mAllocated)
    {
      if (wanted == 0)
      {
        std::free(mData);
        mData = nullptr;
        mAllocated = 0;
        mSize = 0;
        return nullptr;
      }
      // An allocation past int32 cannot be described by the size fields.
      void* block = wanted <= INT_MAX ? std::realloc(mData, static_cast<size_t>(wanted)) : nullptr;
      if (!block && wanted <= INT_MAX)
      {
        // A failed realloc leaves the old block valid, so its bytes can still be copied.
        block = std::malloc(static_cast<size_t>(wanted));
        if (block)
        {
          if (mData)
            std::memcpy(block, mData, static_cast<size_t>(std::min(mSize, n)));
          std::free(mData);
        }
      }
      if (!block)
        return Get();
      mData = block;
      mAllocated = static_cast<int32_t>(wanted);
    }
  }
  mSize = n;
  return Get();
}

void HeapBuffer::CopyFrom(const HeapBuffer& source)
{
  if (&source == this)
    return;
  Resize(source.mSize, true);
  if (mSize == source.mSize)
  {
    if (mSize > 0)
      std::memcpy(mData, source.mData, static_cast<size_t>(mSize));
  }
  else
  {
    // The failed Resize kept the old size and contents, which must not pass for a copy.
    Resize(0, true);
  }
}
