/*
 * Appends bytes to a growing buffer and reads them back by position. Writes return the new length
 * and reads the position after the data, or -1 on failure; a -1 passed on as a position fails
 * again, so reads can be chained and checked once. In read-only mode writes only advance the
 * length, which measures data without storing it.
 */
#include "WDL/IPlug/StateChunk.h"

#include <limits>

namespace
{
constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();
}

StateChunk::StateChunk(int granularity) : mData(granularity > 0 ? granularity : kDefaultGranularity)
{
}

bool StateChunk::EnsureCapacity(int64_t bytes)
{
  if (bytes <= mData.GetSize())
    return true;
  if (bytes > kMaxLength)
    return false;
  mData.Resize(static_cast<int>(bytes), false);
  return mData.GetSize() >= bytes;
}

int StateChunk::PutBytes(const void* bytes, int n)
{
  if (n < 0)
    return -1;
  // The sum is 64-bit, so it cannot wrap before it is compared with the limit.
  const int64_t newLength = static_cast<int64_t>(mLength) + n;
  if (newLength > kMaxLength)
    return -1;
  if (mReadOnly)
  {
    mLength = static_cast<int32_t>(newLength);
    return mLength;
  }
  if (!EnsureCapacity(newLength))
    return -1;
  if (n > 0 && bytes)
    std::memcpy(Bytes() + mLength, bytes, static_cast<size_t>(n));
  else if (n > 0)
    std::memset(Bytes() + mLength, 0, static_cast<size_t>(n));
  mLength = static_cast<int32_t>(newLength);
  return mLength;
}

int StateChunk::PutString(const char* text)
{
  // Null is stored like an empty text. "ab" takes 6 bytes: 4 for the length and 2 characters, with
  // no terminator.
  const size_t n = text ? std::strlen(text) : 0;
  if (n > static_cast<size_t>(kMaxLength))
    return -1;
  const int32_t length = static_cast<int32_t>(n);
  // Check the whole text fits before writing its length.
  if (static_cast<int64_t>(mLength) + 4 + length > kMaxLength)
    return -1;
  if (Put(length) < 0)
    return -1;
  return PutBytes(text, length);
}

int StateChunk::GetBytes(void* out, int n, int position) const
{
  // A read-only chunk holds a measured length but no matching bytes, so reads are refused.
  if (mReadOnly || position < 0 || n < 0)
    return -1;
  const int64_t end = static_cast<int64_t>(position) + n;
  if (end > mLength)
    return -1;
  if (n > 0)
    std::memcpy(out, Bytes() + position, static_cast<size_t>(n));
  return static_cast<int>(end);
}

bool StateChunk::Resize(int newLength)
{
  if (newLength < 0)
    newLength = 0;
  if (!mReadOnly && !EnsureCapacity(newLength))
    return false;
  // Shrinking leaves old bytes in the buffer, so growing again must clear them.
  if (!mReadOnly && newLength > mLength)
    std::memset(Bytes() + mLength, 0, static_cast<size_t>(newLength - mLength));
  mLength = newLength;
  return true;
}

void StateChunk::SetReadOnly(bool readOnly)
{
  if (mReadOnly && !readOnly && mLength > 0)
  {
    // Nothing was stored while measuring: the measured bytes become zeros.
    if (EnsureCapacity(mLength))
      std::memset(Bytes(), 0, static_cast<size_t>(mLength));
    else
      mLength = 0;
  }
  mReadOnly = readOnly;
}
