#pragma once

#include <cstdint>
#include <string>

// The containers of WAV-family files, read and written.
enum class WavContainer : int
{
  Riff = 0,
  W64 = 1,
  Rf64 = 2,
};

// Plain PCM (tag 1) or IEEE float (tag 3); the writer uses no WAVE_FORMAT_EXTENSIBLE.
constexpr uint16_t kWavFormatPcm = 1;
constexpr uint16_t kWavFormatFloat = 3;

struct WavDataFormat
{
  WavContainer container = WavContainer::Riff;
  uint16_t formatTag = kWavFormatPcm;
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;

  uint32_t BlockAlign() const { return static_cast<uint32_t>(channels) * bitsPerSample / 8u; }
};

// Appends the low `bytes` bytes of value, least significant first, as every WAV field is stored.
void AppendLittleEndian(std::string& out, uint64_t value, int bytes);

// The largest size a RIFF header's size field holds.
constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;
// Bytes of a version-2 bext chunk without coding history.
constexpr uint32_t kBextChunkBytes = 602;

// The RIFF size field (the file's length less 8) of a RIFF file with these chunks:
// "WAVE", fmt, the bext chunk when there is one, the data chunk with its pad byte.
uint64_t RiffSizeOf(bool withBext, uint64_t dataBytes);
// RIFF becomes RF64 when the RIFF size would pass the limit; W64 and RF64 stay.
WavContainer ContainerForSize(WavContainer wanted, bool withBext, uint64_t dataBytes,
                              uint64_t riffLimit = kMaxRiffSize);

// Everything before the audio of a file holding dataBytes of audio and, when bext is not
// empty, that bext chunk body: RIFF header, fmt, bext, data header (with RF64's ds64 after its
// header, W64's chunks under their GUIDs and aligned to 8 bytes). frames goes into ds64.
std::string WavHeaderBytes(const WavDataFormat& format, const std::string& bext, uint64_t dataBytes, uint64_t frames);
// Zero bytes that follow the audio: RIFF and RF64 pad an odd data chunk to even; W64's data
// chunk is the last one and needs no padding.
std::string WavTrailerBytes(const WavDataFormat& format, uint64_t dataBytes);
