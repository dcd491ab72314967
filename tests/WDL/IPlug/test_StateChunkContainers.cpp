/*
 * Tests counted lists inside a chunk: a header with an int32 offset and count, or the count alone
 * in legacy chunks, followed by the elements. Hand-written records are read into a vector starting
 * at the offset, and a container that is damaged or cut short must return -1 without changing the
 * vector.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WDL/IPlug/StateChunk.h"

namespace
{
// Writes records exactly as the global settings file lays them out.
void PutRecord(StateChunk& chunk, int32_t idx, double value, int32_t flag)
{
  // The two pads bring a record to 4 + 4 + 8 + 4 + 4 = 24 bytes and put the double at byte 8.
  const int32_t pad = 0;
  chunk.Put(idx);
  chunk.Put(pad);
  chunk.Put(value);
  chunk.Put(flag);
  chunk.Put(pad);
}

StateChunk RecordChunk(int32_t offset, int32_t count, bool legacy)
{
  StateChunk chunk;
  if (!legacy)
    chunk.Put(offset);
  chunk.Put(count);
  for (int i = 0; i < count; ++i)
    PutRecord(chunk, 100 + i, 0.5 * i, i % 2);
  return chunk;
}
} // namespace

TEST(StateChunkContainers, SettingRecordsAreReadAtTheContainersOffset)
{
  StateChunk chunk = RecordChunk(2, 3, false);
  std::vector<SettingRecord> records(1);
  records[0].paramIdx = 7;
  ASSERT_EQ(chunk.GetSettingRecords(records, 0), chunk.Size());
  // Offset 2 plus 3 records gives 5 entries. Stored record 0 lands at index 2, so index 3 holds
  // record 1 with value 0.5 and flag 1.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].paramIdx, 7); // below the offset: kept
  EXPECT_EQ(records[2].paramIdx, 100);
  EXPECT_EQ(records[4].paramIdx, 102);
  EXPECT_DOUBLE_EQ(records[3].value, 0.5);
  EXPECT_EQ(records[3].flag, 1);
}

TEST(StateChunkContainers, LegacyChunksHaveNoOffsetField)
{
  StateChunk chunk = RecordChunk(0, 2, true);
  // The chunk itself does not say which layout it has; the flag must be set before reading, or the
  // count would be taken for an offset.
  chunk.legacyContainers = 1;
  std::vector<SettingRecord> records;
  ASSERT_EQ(chunk.GetSettingRecords(records, 0), chunk.Size());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].paramIdx, 101);
}

TEST(StateChunkContainers, DamagedContainersAreRefusedAndLeaveTheListAlone)
{
  struct Case
  {
    const char* what;
    int32_t offset, count;
    int truncateBy;
  };
  const Case cases[] = {
      {"negative offset", -1, 2, 0},
      {"negative count", 0, -2, 0},
      {"huge offset", 0x7fffffff, 1, 0},
      {"huge count", 0, 0x7fffffff, 0},
      {"truncated element", 0, 3, 1},
  };
  for (const Case& c : cases)
  {
    StateChunk chunk;
    chunk.Put(c.offset);
    chunk.Put(c.count);
    // A negative or huge count cannot be written out in full, so a single record follows it.
    const int written = c.count > 0 && c.count < 100 ? c.count : 1;
    for (int i = 0; i < written; ++i)
      PutRecord(chunk, i, 1.0, 0);
    chunk.Resize(chunk.Size() - c.truncateBy);
    std::vector<SettingRecord> records(1);
    EXPECT_EQ(chunk.GetSettingRecords(records, 0), -1) << c.what;
    EXPECT_EQ(records.size(), 1u) << c.what;
  }
  // Every truncation of a good container fails cleanly.
  StateChunk good = RecordChunk(0, 2, false);
  // Two records make 8 + 48 = 56 bytes, so the cuts run from 0 to 55.
  for (int cut = 0; cut < good.Size(); ++cut)
  {
    StateChunk shorter = good;
    shorter.Resize(cut);
    std::vector<SettingRecord> records;
    EXPECT_EQ(shorter.GetSettingRecords(records, 0), -1) << "cut at " << cut;
  }
}

TEST(StateChunkContainers, WrittenContainersReadBack)
{
  const int16_t values[] = {1, 0, 1, 1};
  StateChunk chunk;
  ASSERT_GT(chunk.PutSizedContainer(values, 4, sizeof(int16_t)), 0);
  int32_t offset = -1, count = -1;
  const int first = chunk.GetSizedContainerHeader(0, sizeof(int16_t), 1000, offset, count);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(count, 4);
  // The 4 stored elements exceed the limit of 3 passed here, although the chunk holds them all.
  EXPECT_EQ(chunk.GetSizedContainerHeader(0, sizeof(int16_t), 3, offset, count), -1) << "bound";
  EXPECT_EQ(chunk.PutSizedContainer(values, -1, 2), -1);
}
