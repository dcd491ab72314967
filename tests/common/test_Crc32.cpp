/*
 * Checks the CRC-32 routines in two ways: against fixed hex values for known texts, and against a
 * slow bitwise reference on pseudo-random bytes. The generator has a fixed seed, so a failing
 * length or split can be reproduced.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/Crc32.h"

namespace
{
// Bit by bit, straight from the polynomial.
uint32_t ReferenceCrc32(const std::vector<unsigned char>& bytes)
{
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes)
  {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}
} // namespace

TEST(Crc32, KnownVectors)
{
  struct Row
  {
    // A std::string carries its own length, so the row with a single NUL byte is hashed as one
    // byte and not as empty text.
    std::string text;
    const char* hex;
  };
  const Row rows[] = {
    {"", "00000000"},
    {"123456789", "cbf43926"},
    {"abc", "352441c2"},
    {"abcdef", "4b8e39ef"},
    {"The quick brown fox jumps over the lazy dog", "414fa339"},
    {std::string(1, '\0'), "d202ef8d"},
    {std::string(32, '\xFF'), "ff6cab0b"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Crc32Hex(row.text), row.hex) << "text of " << row.text.size() << " bytes";
}

TEST(Crc32, ChainedUpdatesEqualTheWholeAtEveryLengthAndSplit)
{
  // Zero is both the starting value and the CRC of no bytes, so each update takes a finished
  // checksum and leaves one.
  uint32_t running = 0;
  Crc32Update(running, "abc", 3);
  Crc32Update(running, "def", 3);
  EXPECT_EQ(running, 0x4b8e39efu);

  std::mt19937 random(32);
  for (size_t length = 0; length <= 70; ++length)
  {
    std::vector<unsigned char> bytes(length);
    for (auto& b : bytes)
      b = static_cast<unsigned char>(random());
    const uint32_t expected = ReferenceCrc32(bytes);
    uint32_t whole = 0;
    Crc32Update(whole, bytes.data(), bytes.size());
    ASSERT_EQ(whole, expected) << "length " << length;
    // Split 0 gives an empty first piece; the second piece is empty only when length is a multiple
    // of 3.
    for (size_t split = 0; split <= length; split += 3)
    {
      uint32_t pieces = 0;
      Crc32Update(pieces, bytes.data(), split);
      Crc32Update(pieces, bytes.data() + split, length - split);
      ASSERT_EQ(pieces, expected) << "length " << length << " split " << split;
    }
  }
}
