#include "meter/analysis/Mp3FileDecoder.h"

#include <mpg123.h>

#include <mutex>

namespace {

// Only the first call does anything in current libmpg123, but older ones want it once.
bool InitMpg123()
{
  static std::once_flag once;
  static int result = MPG123_ERR;
  std::call_once(once, [] { result = mpg123_init(); });
  return result == MPG123_OK;
}

}  // namespace

std::unique_ptr<Mp3FileDecoder> Mp3FileDecoder::Open(const std::string& path)
{
  if (!InitMpg123())
    return nullptr;
  std::unique_ptr<Mp3FileDecoder> decoder(new Mp3FileDecoder());
  decoder->mPath = path;
  long rate = 0;
  int channels = 0;
  if (!decoder->OpenStream(rate, channels))
    return nullptr;
  // The scan walks every frame header once for the exact (gapless) length and needs a
  // seekable input; without it the length is the header's or the file size's estimate.
  const bool scanned = mpg123_scan(decoder->mHandle) == MPG123_OK;
  const off_t length = mpg123_length(decoder->mHandle);
  DecodedFormat& format = decoder->mFormat;
  format.sampleRate = static_cast<int32_t>(rate);
  format.channels = channels;
  format.frames = length > 0 ? static_cast<uint64_t>(length) : 0;
  format.framesEstimated = !scanned;
  decoder->mSeekable = scanned;
  return decoder;
}

bool Mp3FileDecoder::OpenStream(long& rate, int& channels)
{
  if (mHandle)
  {
    mpg123_close(mHandle);
    mpg123_delete(mHandle);
  }
  int error = MPG123_OK;
  mHandle = mpg123_new(nullptr, &error);
  if (!mHandle)
    return false;
  mpg123_param(mHandle, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
  // Float output at the stream's own rate and channel count.
  mpg123_format_none(mHandle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t k = 0; k < rateCount; ++k)
    mpg123_format(mHandle, rates[k], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open(mHandle, mPath.c_str()) != MPG123_OK)
    return false;
  int encoding = 0;
  return mpg123_getformat(mHandle, &rate, &channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_FLOAT_32;
}

Mp3FileDecoder::~Mp3FileDecoder()
{
  if (mHandle)
  {
    mpg123_close(mHandle);
    mpg123_delete(mHandle);
  }
}

int64_t Mp3FileDecoder::Read(float* interleaved, int64_t frames)
{
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(mFormat.channels);
  auto* out = reinterpret_cast<unsigned char*>(interleaved);
  size_t filled = 0;
  const size_t wanted = static_cast<size_t>(frames) * frameBytes;
  while (filled < wanted)
  {
    size_t done = 0;
    const int result = mpg123_read(mHandle, out + filled, wanted - filled, &done);
    filled += done;
    if (result == MPG123_DONE)
      break;
    if (result == MPG123_NEW_FORMAT)
    {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(mHandle, &rate, &channels, &encoding);
      if (channels != mFormat.channels || rate != mFormat.sampleRate)
        return filled >= frameBytes ? static_cast<int64_t>(filled / frameBytes) : -1;
      continue;
    }
    if (result != MPG123_OK)
      return filled >= frameBytes ? static_cast<int64_t>(filled / frameBytes) : -1;
  }
  return static_cast<int64_t>(filled / frameBytes);
}

bool Mp3FileDecoder::Rewind()
{
  // Opened again on a new handle rather than sought: a handle keeps decoder state (the bit
  // reservoir) from where it was, and a damaged stream that reaches back into it then decodes
  // to other samples on the second pass. An input that could not be scanned cannot seek
  // either (a pipe would block on a new open).
  if (!mSeekable)
    return false;
  long rate = 0;
  int channels = 0;
  if (!OpenStream(rate, channels) || rate != mFormat.sampleRate || channels != mFormat.channels ||
      mpg123_scan(mHandle) != MPG123_OK)
  {
    mSeekable = false;
    return false;
  }
  return true;
}
