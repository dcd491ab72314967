#pragma once
// Growable heap block: the storage of WDL_String and of the framework's byte,
// sample and scratch buffers. Growth leaves spare room (half the requested size,
// at least one granule) so repeated appends reallocate rarely; the block shrinks
// only on request and only below roughly half its allocation.
// Resize never throws: when memory cannot be had the buffer stays as it was and
// the caller sees a size smaller than it asked for.

#include <cstdint>

class HeapBuffer
{
public:
  static constexpr int kLargeGranularity = 4096;
  static constexpr int kMaxLargeSpare = 4 * 1024 * 1024;

  explicit HeapBuffer(int granularity = 128) : mGranularity(granularity > 0 ? granularity : 1) {}
  ~HeapBuffer();

  HeapBuffer(const HeapBuffer& other);
  HeapBuffer& operator=(const HeapBuffer& other);
  HeapBuffer(HeapBuffer&& other) noexcept;
  HeapBuffer& operator=(HeapBuffer&& other) noexcept;

  // Sets the used size (negative counts as 0); returns the data, or null when
  // the size is 0 or the block could not be had while empty.
  void* Resize(int newSize, bool allowShrink = true);

  // Copies the used bytes of `source`; on allocation failure this buffer
  // becomes empty.
  void CopyFrom(const HeapBuffer& source);

  void* Get() { return mSize > 0 ? mData : nullptr; }
  const void* Get() const { return mSize > 0 ? mData : nullptr; }
  int GetSize() const { return mSize; }
  int GetAllocatedSize() const { return mAllocated; }
  int GetGranularity() const { return mGranularity; }

  // The allocation a resize to `newSize` would choose with this granularity.
  static int64_t AllocationFor(int newSize, int granularity);

private:
  void* mData = nullptr;
  int32_t mAllocated = 0;
  int32_t mSize = 0;
  int32_t mGranularity;
};
