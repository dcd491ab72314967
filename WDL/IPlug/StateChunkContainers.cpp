/*
 * Writes and reads counted arrays inside a state chunk: a short header, then the elements back to
 * back. Reading goes through GetSizedContainerHeader, which bounds the whole extent first, so
 * GetSettingRecords can allocate and decode without testing each field. Outputs are assigned only
 * after the checks have passed.
 */
#include "WDL/IPlug/StateChunk.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int kSettingRecordBytes = 24;
// The parameter block has 221 entries; a longer record list can only come
// from a damaged or hostile file, so it is refused before anything is allocated.
constexpr int64_t kMaxSettingRecords = 1 << 16;
} // namespace

int StateChunk::PutSizedContainer(const void* elements, int count, int elementSize)
{
  if (count < 0 || elementSize < 0)
    return -1;
  const int64_t bytes = static_cast<int64_t>(count) * elementSize;
  // Tested before the first Put, so a container that would be too long leaves no header behind.
  // The 8 covers the two int32 header fields.
  if (static_cast<int64_t>(mLength) + 8 + bytes > std::numeric_limits<int32_t>::max())
    return -1;
  const int32_t offset = 0;
  if (Put(offset) < 0 || Put(static_cast<int32_t>(count)) < 0)
    return -1;
  return PutBytes(elements, static_cast<int>(bytes));
}

int StateChunk::GetSizedContainerHeader(int position, int elementSize, int64_t maxElements,
                                        int32_t& offset, int32_t& count) const
{
  int32_t storedOffset = 0, storedCount = 0;
  int pos = position;
  if (!legacyContainers)
    pos = Get(&storedOffset, pos);
  if (pos < 0)
    return -1;
  pos = Get(&storedCount, pos);
  if (pos < 0 || storedOffset < 0 || storedCount < 0)
    return -1;
  if (static_cast<int64_t>(storedOffset) + storedCount > maxElements)
    return -1;
  // pos already stands behind the header: 3 records of 24 bytes starting at pos 8 need a chunk of
  // at least 80 bytes.
  if (static_cast<int64_t>(pos) + static_cast<int64_t>(storedCount) * elementSize > mLength)
    return -1;
  offset = storedOffset;
  count = storedCount;
  return pos;
}

int StateChunk::GetSettingRecords(std::vector<SettingRecord>& records, int position) const
{
  int32_t offset = 0, count = 0;
  int pos = GetSizedContainerHeader(position, kSettingRecordBytes, kMaxSettingRecords, offset, count);
  if (pos < 0)
    return -1;
  std::vector<SettingRecord> read(static_cast<size_t>(count));
  for (SettingRecord& r : read)
  {
    // Every field lies inside the container, which the header check bounded.
    Get(&r.paramIdx, pos);
    Get(&r.value, pos + 8);
    Get(&r.flag, pos + 16);
    pos += kSettingRecordBytes;
  }
  // Offset 2 with 3 records needs 5 entries; a list that is already longer keeps its tail.
  const size_t needed = static_cast<size_t>(offset) + read.size();
  if (records.size() < needed)
    records.resize(needed);
  std::copy(read.begin(), read.end(), records.begin() + offset);
  return pos;
}
