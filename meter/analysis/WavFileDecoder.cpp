#include "meter/analysis/WavFileDecoder.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Wave64 names its chunks by GUID: the four characters, then this common tail.
constexpr std::array<unsigned char, 12> kW64GuidTail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                                        0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// Description, originator, originator reference, date and time come before the reference.
constexpr uint64_t kBextTimeReferenceOffset = 256 + 32 + 32 + 10 + 8;

uint64_t LittleEndian(const unsigned char* bytes, int count)
{
  uint64_t value = 0;
  for (int k = count - 1; k >= 0; --k)
    value = (value << 8) | bytes[k];
  return value;
}

// libsndfile reads no bext chunk from Wave64: the chunk list is walked here. 0 when the file
// has no complete bext chunk; sizes that leave the file end the walk.
int64_t ReadW64TimeReference(const std::string& path)
{
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
    return 0;
  const long end = std::ftell(file.get());
  // The riff GUID and size, then the wave GUID.
  uint64_t position = 40;
  while (end > 0 && position + 24 <= static_cast<uint64_t>(end))
  {
    unsigned char header[24];
    if (std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof(header), file.get()) != sizeof(header))
      return 0;
    const uint64_t size = LittleEndian(header + 16, 8);
    if (size < 24 || size > static_cast<uint64_t>(end) - position)
      return 0;
    if (std::memcmp(header, "bext", 4) == 0 && std::memcmp(header + 4, kW64GuidTail.data(), 12) == 0)
    {
      unsigned char reference[8];
      if (size < 24 + kBextTimeReferenceOffset + 8 ||
          std::fseek(file.get(), static_cast<long>(position + 24 + kBextTimeReferenceOffset), SEEK_SET) != 0 ||
          std::fread(reference, 1, sizeof(reference), file.get()) != sizeof(reference))
        return 0;
      return static_cast<int64_t>(LittleEndian(reference, 8));
    }
    position += (size + 7) / 8 * 8;
  }
  return 0;
}

// The WAV family's first bytes: RIFF, RIFX, RF64 and BW64 before "WAVE", or Wave64's riff
// GUID. libsndfile would open any format it knows, and some of its other readers (Ogg) lose
// memory on a damaged file; the WAV decoder takes only these, the rest is the fallback's.
bool StartsLikeWav(const std::string& path)
{
  // A pipe cannot be read twice: its first bytes are left to libsndfile, which reads pipes.
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return true;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  unsigned char start[16] = {};
  if (!file || std::fread(start, 1, sizeof(start), file.get()) != sizeof(start))
    return false;
  static constexpr unsigned char kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                                 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  if (std::memcmp(start, kW64Riff, sizeof(kW64Riff)) == 0)
    return true;
  const bool riffFamily = std::memcmp(start, "RIFF", 4) == 0 || std::memcmp(start, "RIFX", 4) == 0 ||
                          std::memcmp(start, "RF64", 4) == 0 || std::memcmp(start, "BW64", 4) == 0;
  return riffFamily && std::memcmp(start + 8, "WAVE", 4) == 0;
}

int32_t BitsOfSubtype(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_DOUBLE:
      return 64;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
      return 4;
    default:
      return 16;
  }
}

uint16_t FormatTagOfSubtype(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      return kWavFormatPcm;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      return kWavFormatFloat;
    default:
      return 0;
  }
}

}  // namespace

std::unique_ptr<WavFileDecoder> WavFileDecoder::Open(const std::string& path)
{
  if (!StartsLikeWav(path))
    return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return nullptr;
  std::unique_ptr<WavFileDecoder> decoder(new WavFileDecoder());
  decoder->mFile = file;
  switch (info.format & SF_FORMAT_TYPEMASK)
  {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      decoder->mContainer = WavContainer::Riff;
      break;
    case SF_FORMAT_RF64:
      decoder->mContainer = WavContainer::Rf64;
      break;
    case SF_FORMAT_W64:
      decoder->mContainer = WavContainer::W64;
      break;
    default:
      // AIFF, CAF and the rest are the fallback decoder's.
      return nullptr;
  }
  DecodedFormat& format = decoder->mFormat;
  format.sampleRate = info.samplerate;
  format.channels = info.channels;
  // libsndfile counts the frames the file really holds when the data chunk promises more.
  format.frames = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
  format.bitsPerSample = BitsOfSubtype(info.format);
  format.formatTag = FormatTagOfSubtype(info.format);
  SF_BROADCAST_INFO bext{};
  if (decoder->mContainer == WavContainer::W64)
    format.timeReference = ReadW64TimeReference(path);
  else if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof(bext)) == SF_TRUE)
    format.timeReference = static_cast<int64_t>((static_cast<uint64_t>(bext.time_reference_high) << 32) |
                                                bext.time_reference_low);
  return decoder;
}

WavFileDecoder::~WavFileDecoder()
{
  if (mFile)
    sf_close(mFile);
}

int64_t WavFileDecoder::Read(float* interleaved, int64_t frames)
{
  const sf_count_t read = sf_readf_float(mFile, interleaved, frames);
  if (read > 0)
    return read;
  return sf_error(mFile) == SF_ERR_NO_ERROR ? 0 : -1;
}

bool WavFileDecoder::Rewind()
{
  return sf_seek(mFile, 0, SEEK_SET) == 0;
}
