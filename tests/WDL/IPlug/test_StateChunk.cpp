/*
 * Tests the byte buffer that values, raw bytes and length-prefixed texts are appended to and read
 * from by position. A successful write returns the new size and a successful read the position
 * after the value, so reads can be chained by passing each result to the next. A failure returns
 * -1 and leaves the chunk or the destination as it was. The later tests cover the read-only mode,
 * which only counts bytes, and resizing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "WDL/IPlug/StateChunk.h"
#include "common/WDL_String.h"

namespace
{
template <class T> void ExpectRoundTrip(const T& value, const char* what)
{
  StateChunk chunk;
  // The single leading byte moves the value to position 1, where multi-byte types are not aligned.
  ASSERT_EQ(chunk.Put(int8_t(0x5A)), 1) << what;
  ASSERT_EQ(chunk.Put(value), 1 + int(sizeof(T))) << what;
  T read{};
  EXPECT_EQ(chunk.Get(&read, 1), 1 + int(sizeof(T))) << what;
  // Bytes are compared instead of values, because a NaN is not equal to itself and its payload has
  // to survive too.
  EXPECT_EQ(std::memcmp(&read, &value, sizeof(T)), 0) << what;
  // One byte short of the value fails and leaves the output alone.
  T untouched = value;
  EXPECT_EQ(chunk.Get(&untouched, 2), -1) << what;
  EXPECT_EQ(std::memcmp(&untouched, &value, sizeof(T)), 0) << what;
}
} // namespace

TEST(StateChunk, EveryTypedValueRoundTripsAtAnUnalignedPosition)
{
  ExpectRoundTrip(int8_t(-128), "int8");
  ExpectRoundTrip(uint8_t(255), "uint8");
  ExpectRoundTrip(int16_t(-32768), "int16");
  ExpectRoundTrip(uint16_t(65535), "uint16");
  ExpectRoundTrip(std::numeric_limits<int32_t>::min(), "int32 min");
  ExpectRoundTrip(std::numeric_limits<int32_t>::max(), "int32 max");
  ExpectRoundTrip(uint32_t(0xDEADBEEF), "uint32");
  ExpectRoundTrip(std::numeric_limits<int64_t>::min(), "int64 min");
  ExpectRoundTrip(uint64_t(0x0123456789ABCDEFull), "uint64");
  ExpectRoundTrip(-1.5f, "float");
  ExpectRoundTrip(std::numeric_limits<float>::denorm_min(), "float denormal");
  ExpectRoundTrip(-23.000000000000004, "double");
  ExpectRoundTrip(std::numeric_limits<double>::infinity(), "double infinity");
  ExpectRoundTrip(std::nan("0x7"), "double NaN payload");
  ExpectRoundTrip(true, "bool");
}

TEST(StateChunk, ValuesAreStoredAsLittleEndianImagesWithoutGaps)
{
  StateChunk chunk;
  chunk.Put(int32_t(0x01020304));
  chunk.Put(uint8_t(0xAA));
  chunk.Put(1.0);
  ASSERT_EQ(chunk.Size(), 13);
  // The int32 has its lowest byte first, then comes the single byte with no padding. The double
  // 1.0 is 0x3FF0000000000000, so its F0 and 3F come last: 4 + 1 + 8 = 13 bytes.
  const uint8_t expected[] = {0x04, 0x03, 0x02, 0x01, 0xAA, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(chunk.GetData(), expected, sizeof(expected)), 0);
}

TEST(StateChunk, ReadsOutsideTheDataFail)
{
  StateChunk chunk;
  int32_t value = 42;
  EXPECT_EQ(chunk.Get(&value, 0), -1) << "empty chunk";
  chunk.Put(int32_t(7));
  EXPECT_EQ(chunk.Get(&value, -1), -1);
  EXPECT_EQ(chunk.Get(&value, 1), -1);
  // Adding the 4 bytes of the value to this position would overflow an int, so the range check
  // must not rely on that sum.
  EXPECT_EQ(chunk.Get(&value, std::numeric_limits<int>::max()), -1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(chunk.Get(&value, 0), 4);
  EXPECT_EQ(value, 7);
  uint8_t bytes[4];
  EXPECT_EQ(chunk.GetBytes(bytes, -1, 0), -1);
  EXPECT_EQ(chunk.GetBytes(bytes, 0, 4), 4) << "an empty read at the end is fine";
}

TEST(StateChunk, PutBytesAppendsRawBytesAndRefusesNegativeCounts)
{
  StateChunk chunk;
  const char text[] = "abcdef";
  EXPECT_EQ(chunk.PutBytes(text, 6), 6);
  EXPECT_EQ(chunk.PutBytes(text, -1), -1);
  EXPECT_EQ(chunk.Size(), 6);
  char read[6];
  EXPECT_EQ(chunk.GetBytes(read, 6, 0), 6);
  EXPECT_EQ(std::memcmp(read, text, 6), 0);
}

TEST(StateChunk, GrowsPastManyGranules)
{
  StateChunk chunk(16);
  // Each Put returns the new size, which reaches 40000 bytes from a chunk constructed with 16.
  for (int32_t i = 0; i < 10000; ++i)
    ASSERT_EQ(chunk.Put(i), (i + 1) * 4);
  for (int32_t i = 0; i < 10000; i += 997)
  {
    int32_t v = -1;
    EXPECT_EQ(chunk.Get(&v, i * 4), i * 4 + 4);
    EXPECT_EQ(v, i);
  }
}

TEST(StateChunk, ReadOnlyChunkMeasuresWithoutStoringAndRefusesReads)
{
  StateChunk chunk;
  chunk.SetReadOnly(true);
  EXPECT_EQ(chunk.Put(1.0), 8);
  // A null source is fine here because nothing is copied; only the length grows, from 8 to 108.
  EXPECT_EQ(chunk.PutBytes(nullptr, 100), 108);
  EXPECT_EQ(chunk.Size(), 108);
  double value = 3.0;
  EXPECT_EQ(chunk.Get(&value, 0), -1);
  EXPECT_EQ(value, 3.0);
  // Leaving the mode makes the measured bytes real and zero.
  chunk.SetReadOnly(false);
  EXPECT_EQ(chunk.Size(), 108);
  EXPECT_EQ(chunk.Get(&value, 100), 108);
  EXPECT_EQ(value, 0.0);
}

TEST(StateChunk, LengthNeverOverflows)
{
  StateChunk chunk;
  chunk.SetReadOnly(true); // measures only, so no memory is needed
  // Two bytes remain below the limit, so the 4-byte value is refused while the 2 bytes at the end
  // still fit and reach the limit exactly.
  const int nearMax = std::numeric_limits<int32_t>::max() - 2;
  ASSERT_EQ(chunk.PutBytes(nullptr, nearMax), nearMax);
  EXPECT_EQ(chunk.Put(int32_t(1)), -1) << "a value that does not fit is refused, not wrapped";
  EXPECT_EQ(chunk.Size(), nearMax);
  EXPECT_EQ(chunk.PutBytes(nullptr, 2), nearMax + 2);
}

TEST(StateChunk, ResizeKeepsBytesBelowAndZeroesNewOnes)
{
  StateChunk chunk;
  // Storing -1 sets all bits, so after shrinking to 4 and growing back to 8 an old byte that came
  // back would not read as zero.
  chunk.Put(int32_t(-1));
  chunk.Put(int32_t(-1));
  EXPECT_TRUE(chunk.Resize(4));
  EXPECT_EQ(chunk.Size(), 4);
  EXPECT_TRUE(chunk.Resize(8));
  int32_t v = 5;
  EXPECT_EQ(chunk.Get(&v, 4), 8);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(chunk.Get(&v, 0), 4);
  EXPECT_EQ(v, -1);
  chunk.Clear();
  EXPECT_EQ(chunk.Size(), 0);
  EXPECT_EQ(chunk.GetData(), nullptr);
  EXPECT_EQ(chunk.legacyContainers, 0);
}

TEST(StateChunk, TextsReplaceTheWholeDestination)
{
  struct Case
  {
    const char* stored;
    const char* before;
  };
  // The cases put a short text over a longer one, an empty text over a filled one, a multi-byte
  // text over an empty one, and a text over itself. Lengths count bytes, not characters: the two
  // last characters of the third text take 2 and 3 bytes.
  const Case cases[] = {
      {"short", "a much longer text that was there before"},
      {"", "not empty"},
      {"Quorvan Meter 2 \xC3\xA9\xE2\x82\xAC", ""},
      {"same", "same"},
  };
  for (const Case& c : cases)
  {
    StateChunk chunk;
    ASSERT_EQ(chunk.PutString(c.stored), 4 + int(std::strlen(c.stored)));
    WDL_String out(c.before);
    EXPECT_EQ(chunk.GetString(out, 0), chunk.Size()) << "stored \"" << c.stored << "\"";
    EXPECT_STREQ(out.Get(), c.stored) << "stored \"" << c.stored << "\" over \"" << c.before << "\"";
  }
}

TEST(StateChunk, TextsAreALengthAndBytesWithoutTerminator)
{
  StateChunk chunk;
  chunk.PutString("abc");
  ASSERT_EQ(chunk.Size(), 7);
  const uint8_t expected[] = {3, 0, 0, 0, 'a', 'b', 'c'};
  EXPECT_EQ(std::memcmp(chunk.GetData(), expected, sizeof(expected)), 0);
  // Only a zero length field is added, which moves the size from 7 to 11.
  EXPECT_EQ(chunk.PutString(nullptr), 11) << "a null text is stored empty";
}

TEST(StateChunk, DamagedTextsFailAndLeaveTheDestination)
{
  struct Case
  {
    const char* what;
    int32_t length;
    int bytesAfter;
    int position;
  };
  // INT32_MAX tests that position plus length cannot wrap around and pass the check. Position 2 in
  // a 4-byte chunk leaves only half of a length field. bytesAfter may be at most 8, the length of
  // the literal it is copied from.
  const Case cases[] = {
      {"length 5, 3 bytes follow", 5, 3, 0}, {"negative length", -1, 8, 0},
      {"huge length", INT32_MAX, 8, 0},      {"length field cut", 0, 0, 2},
      {"negative position", 1, 1, -1},
  };
  for (const Case& c : cases)
  {
    StateChunk chunk;
    chunk.Put(c.length);
    chunk.PutBytes("xxxxxxxx", c.bytesAfter);
    WDL_String out("keep");
    EXPECT_EQ(chunk.GetString(out, c.position), -1) << c.what;
    EXPECT_STREQ(out.Get(), "keep") << c.what;
  }
  StateChunk readOnly;
  readOnly.PutString("abc");
  // The text is stored before the mode changes, so its bytes are complete and the mode alone makes
  // the read fail.
  readOnly.SetReadOnly(true);
  WDL_String out("keep");
  EXPECT_EQ(readOnly.GetString(out, 0), -1);
}

TEST(StateChunk, ConsecutiveTextsAndValuesReadBackInOrder)
{
  StateChunk chunk;
  chunk.PutString("first");
  chunk.Put(int64_t(-5));
  chunk.PutString("");
  chunk.PutString("third");
  // The second text starts as "x" so that reading an empty text has to clear it. The positions run
  // 9, 17, 21 and 30, the last being the size of the chunk.
  WDL_String a, b("x"), c;
  int64_t v = 0;
  int p = chunk.GetString(a, 0);
  p = chunk.Get(&v, p);
  p = chunk.GetString(b, p);
  p = chunk.GetString(c, p);
  EXPECT_EQ(p, chunk.Size());
  EXPECT_STREQ(a.Get(), "first");
  EXPECT_EQ(v, -5);
  EXPECT_STREQ(b.Get(), "");
  EXPECT_STREQ(c.Get(), "third");
}
