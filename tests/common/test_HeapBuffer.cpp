/*
 * Pins down how HeapBuffer sizes, keeps and releases its block across calls to Resize. Used and
 * allocated size are separate: growth adds spare room so that later requests can reuse the block,
 * and shrinking waits for a threshold. Many of the byte counts are exact, so a change to the
 * growth rule breaks them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/HeapBuffer.h"

// The spare room is the larger of one granule and half the request: 10 + 128 = 138, and 200 + 128
// = 328 because half of 200 is less than 128.
TEST(HeapBuffer, SmallGranularityGrowthLeavesHalfOrOneGranuleSpare)
{
  HeapBuffer buffer(128);
  EXPECT_EQ(buffer.Get(), nullptr);
  ASSERT_NE(buffer.Resize(10), nullptr);
  EXPECT_EQ(buffer.GetSize(), 10);
  EXPECT_EQ(buffer.GetAllocatedSize(), 138);
  void* block = buffer.Get();
  buffer.Resize(100);
  EXPECT_EQ(buffer.GetAllocatedSize(), 138);
  EXPECT_EQ(buffer.Get(), block);
  buffer.Resize(200);
  EXPECT_EQ(buffer.GetAllocatedSize(), 328);
}

TEST(HeapBuffer, PageGranularityAllocatesWholePagesLessAllocatorHeader)
{
  struct Row
  {
    int size;
    int expected;
  };
  // 10'000 plus half is 15'000, which holds three whole pages, 12'288 bytes; less 96 that is
  // 12'192. For 1 byte the spare is a full granule, and 4097 bytes hold one page.
  const Row rows[] = {{10'000, 12'192}, {100'000, 147'360}, {1, 4096 - 96}};
  for (const Row& row : rows)
  {
    HeapBuffer buffer(4096);
    buffer.Resize(row.size);
    EXPECT_EQ(buffer.GetAllocatedSize(), row.expected) << "size " << row.size;
  }
  // The spare room is capped at 4 MiB.
  EXPECT_EQ(HeapBuffer::AllocationFor(64 << 20, 4096), (64 << 20) + (4 << 20) - 96);
}

TEST(HeapBuffer, ShrinksOnlyWhenAllowedAndBelowThreshold)
{
  struct Row
  {
    int granularity;
    int keepsAt;
    int shrinksAt;
  };
  // 1000 bytes allocated: granularity 128 shrinks below 1000 - 512, 16 below 500.
  const Row rows[] = {{128, 488, 487}, {16, 500, 499}};
  for (const Row& row : rows)
  {
    HeapBuffer buffer(row.granularity);
    // Pick the request that allocates exactly 1000 bytes.
    const int request = 667;
    // Half of 667 is 333 in integer division and exceeds both granules, so 667 + 333 = 1000 in
    // either row.
    buffer.Resize(request);
    ASSERT_EQ(buffer.GetAllocatedSize(), 1000) << "granularity " << row.granularity;
    buffer.Resize(row.keepsAt);
    EXPECT_EQ(buffer.GetAllocatedSize(), 1000) << "granularity " << row.granularity;
    buffer.Resize(row.shrinksAt, false);
    EXPECT_EQ(buffer.GetAllocatedSize(), 1000) << "granularity " << row.granularity;
    // Going back up to keepsAt is needed: a request equal to the current size never reallocates,
    // so repeating shrinksAt directly would leave the block alone.
    buffer.Resize(row.keepsAt);
    buffer.Resize(row.shrinksAt);
    EXPECT_LT(buffer.GetAllocatedSize(), 1000) << "granularity " << row.granularity;
  }
}

TEST(HeapBuffer, ResizeToCurrentSizeNeverReallocates)
{
  HeapBuffer buffer(128);
  buffer.Resize(300);
  buffer.Resize(10, false);
  const int allocated = buffer.GetAllocatedSize();
  void* block = buffer.Get();
  EXPECT_EQ(buffer.Resize(10, true), block);
  EXPECT_EQ(buffer.GetAllocatedSize(), allocated);
}

TEST(HeapBuffer, GrowthKeepsContentAndZeroFreesBlock)
{
  HeapBuffer buffer(128);
  std::memcpy(buffer.Resize(5), "abcde", 5);
  char* grown = static_cast<char*>(buffer.Resize(5000));
  EXPECT_EQ(std::memcmp(grown, "abcde", 5), 0);
  // A negative size acts like zero and releases the block, so grown must not be used after this.
  EXPECT_EQ(buffer.Resize(-3), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);
  EXPECT_EQ(buffer.GetAllocatedSize(), 0);
}

// A refused request returns the old block and not null, so a caller has to look at GetSize to
// learn that it failed.
TEST(HeapBuffer, ImpossibleAllocationLeavesBufferAsItWas)
{
  HeapBuffer buffer(4096);
  std::memcpy(buffer.Resize(4), "keep", 4);
  void* block = buffer.Get();
  // Past int32 once the spare room is added: no block can be described.
  EXPECT_EQ(buffer.Resize(0x7FFFFF00), block);
  EXPECT_EQ(buffer.GetSize(), 4);
  EXPECT_EQ(std::memcmp(buffer.Get(), "keep", 4), 0);
}

// The copy takes over the source's used size, so 900 drops to 3, and an empty source leaves 0.
TEST(HeapBuffer, CopyFromCopiesUsedBytes)
{
  HeapBuffer source(128);
  std::memcpy(source.Resize(3), "xyz", 3);
  HeapBuffer copy(16);
  copy.Resize(900);
  copy.CopyFrom(source);
  ASSERT_EQ(copy.GetSize(), 3);
  EXPECT_EQ(std::memcmp(copy.Get(), "xyz", 3), 0);
  HeapBuffer empty(128);
  copy.CopyFrom(empty);
  EXPECT_EQ(copy.GetSize(), 0);
}
