#include "meter/analysis/VorbisFileDecoder.h"

#include "meter/analysis/OggVorbisHeaderCheck.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>

#include <climits>

std::unique_ptr<VorbisFileDecoder> VorbisFileDecoder::Open(const std::string& path)
{
  if (!OggVorbisHeadersAreBounded(path))
    return nullptr;
  int error = 0;
  stb_vorbis* stream = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
  if (!stream)
    return nullptr;
  std::unique_ptr<VorbisFileDecoder> decoder(new VorbisFileDecoder());
  decoder->mStream = stream;
  const stb_vorbis_info info = stb_vorbis_get_info(stream);
  DecodedFormat& format = decoder->mFormat;
  format.sampleRate = static_cast<int32_t>(info.sample_rate);
  format.channels = info.channels;
  // The last page's position: a cut file delivers less.
  format.frames = stb_vorbis_stream_length_in_samples(stream);
  format.framesEstimated = true;
  // Where the search for the last page fails (a file cut inside its first audio page) it
  // leaves the decoder mid-state, and the first read would give samples that no later pass
  // gives. Every pass starts from the same clean start.
  if (!stb_vorbis_seek_start(stream))
    return nullptr;
  return decoder;
}

VorbisFileDecoder::~VorbisFileDecoder()
{
  if (mStream)
    stb_vorbis_close(mStream);
}

int64_t VorbisFileDecoder::Read(float* interleaved, int64_t frames)
{
  const int channels = mFormat.channels;
  int64_t done = 0;
  while (done < frames)
  {
    const int64_t want = std::min<int64_t>(frames - done, INT_MAX / channels);
    const int got = stb_vorbis_get_samples_float_interleaved(mStream, channels, interleaved + done * channels,
                                                             static_cast<int>(want * channels));
    if (got <= 0)
      break;
    done += got;
  }
  return done;
}

bool VorbisFileDecoder::Rewind()
{
  return stb_vorbis_seek_start(mStream) != 0;
}
