/*
 * Computes CRC-32 with lookup tables built at compile time: Crc32Update takes eight bytes per step
 * and the rest singly, and Crc32Hex applies it to a whole text.
 */
#include "common/Crc32.h"

#include <array>

namespace
{
using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Slicing-by-8: entry n of table k is entry n of table k-1 advanced by one
// more zero byte, so eight bytes are consumed with eight lookups.
constexpr Tables MakeTables()
{
  Tables tables{};
  for (uint32_t n = 0; n < 256; ++n)
  {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n)
    {
      const uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  return tables;
}

constexpr Tables kTables = MakeTables();
} // namespace

void Crc32Update(uint32_t& running, const void* bytes, size_t count)
{
  const auto* p = static_cast<const unsigned char*>(bytes);
  // Undoes the final inversion of the previous call, which makes pieces chainable; a running value
  // of 0 becomes the initial 0xFFFFFFFF.
  uint32_t c = ~running;
  while (count >= 8)
  {
    // Assembled by shifts, so byte order and alignment of the machine do not matter.
    const uint32_t low = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    p += 8;
    count -= 8;
  }
  while (count-- > 0)
    c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  running = ~c;
}

std::string Crc32Hex(std::string_view text)
{
  uint32_t running = 0;
  Crc32Update(running, text.data(), text.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  // Filled from the right because the lowest digit comes first; leading zeros stay, so 0x1A gives
  // "0000001a".
  for (int i = 7; i >= 0; --i)
  {
    hex[static_cast<size_t>(i)] = kDigits[running & 0xF];
    running >>= 4;
  }
  return hex;
}
