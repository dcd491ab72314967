#pragma once
// Growable byte buffer that carries every saved state: host project chunks,
// presets, projects and state files. Values are stored as raw native
// little-endian images with no alignment gaps and no type tags.
// Every read tests its bounds and returns the next position, or -1.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#include "common/HeapBuffer.h"

class WDL_String;

// One global setting as its file stores it: a 24-byte record {int32 parameter
// index, 4 bytes padding, double value, int32 flag, 4 bytes padding}.
struct SettingRecord
{
  int32_t paramIdx = 0;
  double value = 0.0;
  int32_t flag = 0;
};

class StateChunk
{
public:
  static constexpr int kDefaultGranularity = 4096;

  explicit StateChunk(int granularity = kDefaultGranularity);

  // Appends the image of one value; returns the new length, or -1 (nothing
  // changed) when the chunk cannot grow: the length would pass 2^31 - 1 or the
  // storage cannot be allocated.
  template <class T> int Put(const T& value)
  {
    static_assert(std::is_arithmetic_v<T>, "only plain numbers have a stored image");
    return PutBytes(&value, static_cast<int>(sizeof(T)));
  }
  // Appends n raw bytes; -1 when n is negative or the chunk cannot grow.
  int PutBytes(const void* bytes, int n);
  // Appends a text as int32 length n and n bytes without a terminator.
  int PutString(const char* text);

  // Reads one value at `position`; returns the next position, or -1 (the output
  // keeps what the caller put there) when the chunk is read-only, the position
  // is negative or the value runs past the end.
  template <class T> int Get(T* out, int position) const
  {
    static_assert(std::is_arithmetic_v<T>, "only plain numbers have a stored image");
    return GetBytes(out, static_cast<int>(sizeof(T)), position);
  }
  int GetBytes(void* out, int n, int position) const;
  // Reads int32 n and n bytes of text. The text replaces the output's whole
  // content (n = 0 gives an empty text); -1 on a negative n or a text that
  // runs past the end, leaving the output unchanged.
  int GetString(WDL_String& out, int position) const;

  // Sized container: int32 offset (absent in legacy chunks), int32 count n, then
  // n elements of elementSize bytes. The writer always writes the offset field, as 0.
  // Returns the new length, or -1 when the chunk cannot grow or count is negative.
  int PutSizedContainer(const void* elements, int count, int elementSize);
  // Reads a container header at `position`. On success stores the offset (0 in
  // legacy chunks) and the count and returns the position of the first element;
  // -1 when a field is missing, offset or count is negative, offset + count
  // exceeds maxElements, or the elements run past the end of the chunk.
  int GetSizedContainerHeader(int position, int elementSize, int64_t maxElements, int32_t& offset,
                              int32_t& count) const;
  // Reads a container of setting records into `records` at the container's
  // offset (the list grows to offset + count; entries below the offset stay).
  // Returns the next position or -1, leaving `records` unchanged.
  int GetSettingRecords(std::vector<SettingRecord>& records, int position) const;

  int Size() const { return mLength; }
  // Sets the length, keeping the bytes below it; new bytes are zero. False when
  // the storage cannot grow.
  bool Resize(int newLength);
  void Clear() { mLength = 0; }
  uint8_t* GetData() { return mLength > 0 ? Bytes() : nullptr; }
  const uint8_t* GetData() const { return mLength > 0 ? Bytes() : nullptr; }

  // While read-only, appends only advance the length (to measure what would be
  // written) and every read fails.
  // Leaving read-only mode makes the measured length real (zero bytes); when
  // that storage cannot be had the chunk becomes empty.
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return mReadOnly; }

  // Set by the state reader for chunks of older versions, whose sized
  // containers carry no offset field.
  uint8_t legacyContainers = 0;

private:
  bool EnsureCapacity(int64_t bytes);
  uint8_t* Bytes() { return static_cast<uint8_t*>(mData.Get()); }
  const uint8_t* Bytes() const { return static_cast<const uint8_t*>(mData.Get()); }

  // Its used size is the storage; it never falls below the length unless the
  // chunk is read-only.
  HeapBuffer mData;
  int32_t mLength = 0;
  bool mReadOnly = false;
};
