#include "meter/analysis/OggVorbisHeaderCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// What all codebooks together may hold (entries, and entries x dimensions of those with a
// value lookup): far above what encoders write, far below what would exhaust memory.
constexpr uint64_t kMaxTotalEntries = uint64_t{1} << 22;
constexpr uint64_t kMaxTotalLookupValues = uint64_t{1} << 22;

// The first three packets of the stream, joined from the pages in file order as stb_vorbis
// reads them. False when the file ends first.
bool ReadHeaderPackets(FILE* file, std::vector<std::string>& packets)
{
  std::string current;
  while (packets.size() < 3)
  {
    unsigned char header[27];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, "OggS", 4) != 0)
      return false;
    unsigned char lacing[255];
    const size_t segments = header[26];
    if (std::fread(lacing, 1, segments, file) != segments)
      return false;
    for (size_t k = 0; k < segments; ++k)
    {
      const size_t at = current.size();
      current.resize(at + lacing[k]);
      if (lacing[k] > 0 && std::fread(&current[at], 1, lacing[k], file) != lacing[k])
        return false;
      if (lacing[k] < 255)
      {
        packets.push_back(std::move(current));
        current.clear();
        if (packets.size() == 3)
          return true;
      }
    }
  }
  return true;
}

// Vorbis packs its fields from the least significant bit of each byte on.
class BitReader
{
public:
  explicit BitReader(const std::string& bytes, size_t startByte) : mBytes(bytes), mBit(startByte * 8) {}

  // False once a read would pass the end of the packet.
  bool Read(int bits, uint64_t& value)
  {
    if (bits < 0 || RemainingBits() < static_cast<uint64_t>(bits))
      return false;
    value = 0;
    for (int k = 0; k < bits; ++k, ++mBit)
      if ((static_cast<unsigned char>(mBytes[mBit / 8]) >> (mBit % 8)) & 1u)
        value |= uint64_t{1} << k;
    return true;
  }
  uint64_t RemainingBits() const { return mBytes.size() * 8 - mBit; }

private:
  const std::string& mBytes;
  uint64_t mBit;
};

bool IsHeader(const std::string& packet, char type)
{
  return packet.size() >= 7 && packet[0] == type && packet.compare(1, 6, "vorbis") == 0;
}

uint32_t Little32(const std::string& bytes, size_t at)
{
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
  return value;
}

bool IdentificationIsSound(const std::string& packet)
{
  if (!IsHeader(packet, 1) || packet.size() < 30)
    return false;
  const unsigned channels = static_cast<unsigned char>(packet[11]);
  const uint32_t rate = Little32(packet, 12);
  const unsigned small = static_cast<unsigned char>(packet[28]) & 15u;
  const unsigned large = static_cast<unsigned char>(packet[28]) >> 4;
  return Little32(packet, 7) == 0 && channels > 0 && rate > 0 && small >= 6 && large <= 13 && small <= large &&
         (packet[29] & 1) != 0;
}

// Vendor and comments each a length and that many bytes, all inside the packet.
bool CommentsAreInside(const std::string& packet)
{
  if (!IsHeader(packet, 3))
    return false;
  size_t at = 7;
  const auto takeLength = [&](uint64_t& length)
  {
    if (packet.size() - at < 4)
      return false;
    length = Little32(packet, at);
    at += 4;
    return true;
  };
  uint64_t vendor = 0;
  if (!takeLength(vendor) || vendor > packet.size() - at)
    return false;
  at += vendor;
  uint64_t comments = 0;
  if (!takeLength(comments) || comments > (packet.size() - at) / 4)
    return false;
  for (uint64_t k = 0; k < comments; ++k)
  {
    uint64_t length = 0;
    if (!takeLength(length) || length > packet.size() - at)
      return false;
    at += length;
  }
  // The framing bit.
  return at < packet.size() && (packet[at] & 1) != 0;
}

int BitsFor(uint64_t value)
{
  int bits = 0;
  for (; value > 0; value >>= 1)
    ++bits;
  return bits;
}

// The largest r with r^dimensions <= entries.
uint64_t Lookup1Values(uint64_t entries, uint64_t dimensions)
{
  uint64_t r = 1;
  for (;;)
  {
    uint64_t power = 1;
    for (uint64_t d = 0; d < dimensions && power <= entries; ++d)
      power *= r + 1;
    if (power > entries)
      return r;
    ++r;
  }
}

// The codebooks at the start of the setup header: every field inside the packet, lengths that
// form a prefix code, and sizes within the totals.
bool CodebooksAreBounded(const std::string& packet)
{
  if (!IsHeader(packet, 5))
    return false;
  BitReader bits(packet, 7);
  uint64_t count = 0;
  if (!bits.Read(8, count))
    return false;
  uint64_t totalEntries = 0;
  uint64_t totalLookupValues = 0;
  for (uint64_t book = 0; book <= count; ++book)
  {
    uint64_t sync = 0, dimensions = 0, entries = 0, ordered = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dimensions) || !bits.Read(24, entries) ||
        !bits.Read(1, ordered))
      return false;
    if (dimensions == 0 && entries != 0)
      return false;
    totalEntries += entries;
    if (totalEntries > kMaxTotalEntries)
      return false;
    // Kraft's sum over the used lengths, in units of 2^-32: above 2^32 no prefix code exists.
    uint64_t kraft = 0;
    if (ordered != 0)
    {
      uint64_t length = 0;
      if (!bits.Read(5, length))
        return false;
      ++length;
      for (uint64_t entry = 0; entry < entries; ++length)
      {
        uint64_t run = 0;
        if (length >= 32 || !bits.Read(BitsFor(entries - entry), run) || run > entries - entry)
          return false;
        entry += run;
        kraft += run << (32 - length);
        if (kraft > (uint64_t{1} << 32))
          return false;
      }
    }
    else
    {
      uint64_t sparse = 0;
      if (!bits.Read(1, sparse))
        return false;
      for (uint64_t entry = 0; entry < entries; ++entry)
      {
        uint64_t present = 1, length = 0;
        if (sparse != 0 && !bits.Read(1, present))
          return false;
        if (present == 0)
          continue;
        if (!bits.Read(5, length) || length + 1 >= 32)
          return false;
        kraft += uint64_t{1} << (32 - (length + 1));
        if (kraft > (uint64_t{1} << 32))
          return false;
      }
    }
    uint64_t lookup = 0;
    if (!bits.Read(4, lookup) || lookup > 2)
      return false;
    if (lookup == 0)
      continue;
    uint64_t minimum = 0, delta = 0, valueBits = 0, sequence = 0;
    if (!bits.Read(32, minimum) || !bits.Read(32, delta) || !bits.Read(4, valueBits) || !bits.Read(1, sequence))
      return false;
    ++valueBits;
    // The decoder expands every lookup to entries x dimensions values.
    totalLookupValues += entries * dimensions;
    if (totalLookupValues > kMaxTotalLookupValues)
      return false;
    const uint64_t values = lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions;
    if (values == 0 || values * valueBits > bits.RemainingBits())
      return false;
    uint64_t ignored = 0;
    for (uint64_t k = 0; k < values; ++k)
      bits.Read(static_cast<int>(valueBits), ignored);
  }
  return true;
}
} // namespace

bool OggVorbisHeadersAreBounded(const std::string& path)
{
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file)
    return false;
  std::vector<std::string> packets;
  return ReadHeaderPackets(file.get(), packets) && packets.size() == 3 && IdentificationIsSound(packets[0]) &&
         CommentsAreInside(packets[1]) && CodebooksAreBounded(packets[2]);
}
