/*
 * Builds the bytes around the sample data of a RIFF, RF64 or Wave64 file. WavHeaderBytes ends
 * right after the data chunk's size field, the samples follow, and WavTrailerBytes closes the
 * file. The sizes come from dataBytes and not from the samples, so header and trailer need the
 * same final count. RiffSizeOf serves both the choice of container and the header.
 */
#include "meter/analysis/WavFileLayout.h"

namespace
{
constexpr uint32_t kFmtBytes = 16;
constexpr uint32_t kDs64Bytes = 28;
// GUID of 16 bytes plus a size of 8. Wave64 sizes include this header, while RIFF chunk sizes
// leave out their own.
constexpr uint64_t kW64ChunkHeader = 24;

// A W64 chunk's GUID: the RIFF four-character code followed by the fixed tail
// ACF3-11D3-8CD1-00C04F8EDB8A; the riff GUID has a tail of its own.
const char kW64Tail[12] = {'\xF3', '\xAC', '\xD3', '\x11', '\x8C', '\xD1', '\x00', '\xC0', '\x4F', '\x8E', '\xDB', '\x8A'};
const char kW64RiffTail[12] = {'\x2E', '\x91', '\xCF', '\x11', '\xA5', '\xD6', '\x28', '\xDB', '\x04', '\xC1', '\x00', '\x00'};

void PutW64Guid(std::string& out, const char* code)
{
  out.append(code, 4);
  // Among the codes used here only "riff" starts with an r.
  out.append(code[0] == 'r' ? kW64RiffTail : kW64Tail, 12);
}

// 18 becomes 24, and 16 stays 16.
uint64_t AlignTo8(uint64_t bytes)
{
  return (bytes + 7) & ~uint64_t{7};
}

std::string FmtBody(const WavDataFormat& format)
{
  std::string body;
  AppendLittleEndian(body, format.formatTag, 2);
  AppendLittleEndian(body, format.channels, 2);
  AppendLittleEndian(body, format.sampleRate, 4);
  AppendLittleEndian(body, static_cast<uint64_t>(format.sampleRate) * format.BlockAlign(), 4);
  AppendLittleEndian(body, format.BlockAlign(), 2);
  AppendLittleEndian(body, format.bitsPerSample, 2);
  return body;
}

// Adds no pad byte, so an odd-sized body would put the next chunk at an odd offset.
void PutRiffChunk(std::string& out, const char* code, const std::string& body)
{
  out.append(code, 4);
  AppendLittleEndian(out, body.size(), 4);
  out += body;
}

void PutW64Chunk(std::string& out, const char* code, const std::string& body)
{
  PutW64Guid(out, code);
  AppendLittleEndian(out, kW64ChunkHeader + body.size(), 8);
  out += body;
  // The padding is not counted in the size field above; readers round up to find the next chunk.
  out.append(AlignTo8(body.size()) - body.size(), '\0');
}

// The chunks are built first because the riff size covers them. Without bext the header takes 24 +
// 16 + 40 + 24 = 104 bytes.
std::string W64Header(const WavDataFormat& format, const std::string& bext, uint64_t dataBytes)
{
  std::string chunks;
  PutW64Chunk(chunks, "fmt ", FmtBody(format));
  if (!bext.empty())
    PutW64Chunk(chunks, "bext", bext);
  // The data chunk comes last: nothing follows it, so it is not padded.
  const uint64_t fileBytes = kW64ChunkHeader + 16 + chunks.size() + kW64ChunkHeader + dataBytes;
  std::string out;
  PutW64Guid(out, "riff");
  AppendLittleEndian(out, fileBytes, 8);
  PutW64Guid(out, "wave");
  out += chunks;
  PutW64Guid(out, "data");
  AppendLittleEndian(out, kW64ChunkHeader + dataBytes, 8);
  return out;
}
} // namespace

void AppendLittleEndian(std::string& out, uint64_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t RiffSizeOf(bool withBext, uint64_t dataBytes)
{
  // Leaves out the first 8 bytes, the RIFF code and this size. Without bext, 1001 data bytes give
  // 4 + 24 + 8 + 1001 + 1 = 1038. A bext body must be exactly kBextChunkBytes long for the sum to
  // hold.
  return 4 + (8 + kFmtBytes) + (withBext ? 8 + kBextChunkBytes : 0) + 8 + dataBytes + (dataBytes & 1);
}

WavContainer ContainerForSize(WavContainer wanted, bool withBext, uint64_t dataBytes, uint64_t riffLimit)
{
  if (wanted == WavContainer::Riff && RiffSizeOf(withBext, dataBytes) > riffLimit)
    return WavContainer::Rf64;
  return wanted;
}

std::string WavHeaderBytes(const WavDataFormat& format, const std::string& bext, uint64_t dataBytes, uint64_t frames)
{
  if (format.container == WavContainer::W64)
    return W64Header(format, bext, dataBytes);
  const bool rf64 = format.container == WavContainer::Rf64;
  // RF64 counts the ds64 chunk too; RIFF has none.
  const uint64_t riffSize = RiffSizeOf(!bext.empty(), dataBytes) + (rf64 ? 8 + kDs64Bytes : 0);
  std::string out;
  out += rf64 ? "RF64" : "RIFF";
  // In RF64 the 32-bit sizes are only markers; the real ones stand in ds64, which must come first
  // after "WAVE".
  AppendLittleEndian(out, rf64 ? kMaxRiffSize : riffSize, 4);
  out += "WAVE";
  if (rf64)
  {
    std::string ds64;
    AppendLittleEndian(ds64, riffSize, 8);
    AppendLittleEndian(ds64, dataBytes, 8);
    AppendLittleEndian(ds64, frames, 8);
    // An empty table of further chunk sizes; with it the body reaches kDs64Bytes, 3 * 8 + 4.
    AppendLittleEndian(ds64, 0, 4);
    PutRiffChunk(out, "ds64", ds64);
  }
  PutRiffChunk(out, "fmt ", FmtBody(format));
  if (!bext.empty())
    PutRiffChunk(out, "bext", bext);
  out += "data";
  AppendLittleEndian(out, rf64 ? kMaxRiffSize : dataBytes, 4);
  return out;
}

std::string WavTrailerBytes(const WavDataFormat& format, uint64_t dataBytes)
{
  // One zero byte after an odd count, the same one RiffSizeOf adds.
  return std::string(format.container == WavContainer::W64 ? 0 : dataBytes & 1, '\0');
}
