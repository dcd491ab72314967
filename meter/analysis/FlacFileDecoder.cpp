#include "meter/analysis/FlacFileDecoder.h"

#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <cstring>

struct FlacFileDecoder::Callbacks
{
  static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* data)
  {
    auto& self = *static_cast<FlacFileDecoder*>(data);
    const int channels = self.mFormat.channels;
    if (static_cast<int>(frame->header.channels) != channels || frame->header.bits_per_sample == 0)
    {
      self.mFailed = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Integer samples to full scale 1.0 by the frame's own bit depth: exact for up to 24 bits.
    const float scale = 1.0f / static_cast<float>(1u << (frame->header.bits_per_sample - 1));
    const unsigned blocksize = frame->header.blocksize;
    float* out = self.mPending.Append(static_cast<int64_t>(blocksize) * channels);
    for (unsigned j = 0; j < blocksize; ++j)
      for (int c = 0; c < channels; ++c)
        *out++ = static_cast<float>(buffer[c][j]) * scale;
    self.mPending.Commit(static_cast<int64_t>(blocksize) * channels);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
  {
    auto& self = *static_cast<FlacFileDecoder*>(data);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
      return;
    const auto& info = metadata->data.stream_info;
    self.mFormat.sampleRate = static_cast<int32_t>(info.sample_rate);
    self.mFormat.channels = static_cast<int32_t>(info.channels);
    self.mFormat.frames = info.total_samples;
    // The header's count may be absent (0) or promise more than a cut file holds.
    self.mFormat.framesEstimated = true;
    self.mStreamBits = static_cast<int32_t>(info.bits_per_sample);
    self.mHasInfo = true;
  }

  // Lost sync and bad frames are skipped, as libFLAC does; the read goes on.
  static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
};

std::unique_ptr<FlacFileDecoder> FlacFileDecoder::Open(const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return nullptr;
  char magic[4] = {};
  const bool ogg = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "OggS", 4) == 0;
  std::rewind(file);

  std::unique_ptr<FlacFileDecoder> decoder(new FlacFileDecoder());
  decoder->mDecoder = FLAC__stream_decoder_new();
  if (!decoder->mDecoder)
  {
    std::fclose(file);
    return nullptr;
  }
  // The decoder owns the file from here, also when the init fails.
  const auto init = ogg ? FLAC__stream_decoder_init_ogg_FILE(decoder->mDecoder, file, Callbacks::Write,
                                                             Callbacks::Metadata, Callbacks::Error, decoder.get())
                        : FLAC__stream_decoder_init_FILE(decoder->mDecoder, file, Callbacks::Write, Callbacks::Metadata,
                                                         Callbacks::Error, decoder.get());
  if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return nullptr;
  if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder->mDecoder) || !decoder->mHasInfo)
    return nullptr;
  return decoder;
}

FlacFileDecoder::~FlacFileDecoder()
{
  if (mDecoder)
  {
    FLAC__stream_decoder_finish(mDecoder);
    FLAC__stream_decoder_delete(mDecoder);
  }
}

int64_t FlacFileDecoder::Read(float* interleaved, int64_t frames)
{
  const int channels = mFormat.channels;
  int64_t done = mPending.Take(interleaved, frames, channels);
  while (done < frames)
  {
    if (mFailed)
      return done > 0 ? done : -1;
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(mDecoder);
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
      break;
    if (state > FLAC__STREAM_DECODER_END_OF_STREAM)
      return done > 0 ? done : -1;
    if (!FLAC__stream_decoder_process_single(mDecoder) && !mFailed)
    {
      // A read or memory failure ends the stream; what was decoded is delivered first.
      if (FLAC__stream_decoder_get_state(mDecoder) != FLAC__STREAM_DECODER_END_OF_STREAM)
        mFailed = true;
    }
    done += mPending.Take(interleaved + done * channels, frames - done, channels);
  }
  return done;
}

bool FlacFileDecoder::Rewind()
{
  mPending.Clear();
  mFailed = false;
  if (FLAC__stream_decoder_get_state(mDecoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
    FLAC__stream_decoder_flush(mDecoder);
  if (FLAC__stream_decoder_seek_absolute(mDecoder, 0))
    return true;
  // A stream without a usable seek table or length: start over from the file's beginning.
  return FLAC__stream_decoder_reset(mDecoder) != 0 && FLAC__stream_decoder_process_until_end_of_metadata(mDecoder);
}
