#include "meter/analysis/WavFileDecoder.h"

#include <sndfile.h>

namespace {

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

}  // namespace

std::unique_ptr<WavFileDecoder> WavFileDecoder::Open(const std::string& path)
{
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
  SF_BROADCAST_INFO bext{};
  if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof(bext)) == SF_TRUE)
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
