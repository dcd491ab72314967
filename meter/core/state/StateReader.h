#pragma once
// Checked reads of a state chunk that may come from anywhere: every length and count is
// held to the bytes the chunk holds before anything is copied or reserved.

#include "WDL/IPlug/StateChunk.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Sequential checked reads; the first failure sticks (position -1).
class StateReader
{
public:
  StateReader(const StateChunk& chunk, int position) : mChunk(chunk), mPosition(position) {}

  int Position() const { return mPosition; }
  bool Ok() const { return mPosition >= 0; }
  int64_t Remaining() const { return Ok() ? int64_t(mChunk.Size()) - mPosition : 0; }

  template <class T> bool Get(T& out)
  {
    if (Ok())
      mPosition = mChunk.Get(&out, mPosition);
    return Ok();
  }
  bool Skip(int64_t bytes)
  {
    if (!Ok() || bytes < 0 || bytes > Remaining())
      return Fail();
    mPosition += static_cast<int>(bytes);
    return true;
  }
  // int32 length n, then n bytes.
  bool GetText(std::string& out)
  {
    int32_t length = 0;
    if (!Get(length) || length < 0 || length > Remaining())
      return Fail();
    out.assign(reinterpret_cast<const char*>(mChunk.GetData()) + mPosition, static_cast<size_t>(length));
    mPosition += length;
    return true;
  }
  // Sized container of e-byte elements into a vector of T (e = sizeof(T)); the
  // header check bounds offset + count by the bytes the chunk holds.
  template <class T> bool GetContainer(std::vector<T>& out)
  {
    int32_t offset = 0, count = 0;
    if (!Ok())
      return false;
    const int at = mChunk.GetSizedContainerHeader(mPosition, static_cast<int>(sizeof(T)), mChunk.Size(), offset, count);
    if (at < 0)
      return Fail();
    const size_t needed = static_cast<size_t>(offset) + static_cast<size_t>(count);
    if (count > 0 && out.size() < needed)
      out.resize(needed);
    if (count > 0)
      std::memcpy(out.data() + offset, mChunk.GetData() + at, static_cast<size_t>(count) * sizeof(T));
    mPosition = at + count * static_cast<int>(sizeof(T));
    return true;
  }
  bool GetContainerText(std::string& out)
  {
    std::vector<char> bytes(out.begin(), out.end());
    if (!GetContainer(bytes))
      return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
  }
  bool Fail()
  {
    mPosition = -1;
    return false;
  }

private:
  const StateChunk& mChunk;
  int mPosition;
};
