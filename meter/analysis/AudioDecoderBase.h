// What every decoder behind the audio file reader offers: the stream's format, interleaved
// float frames from the start to the end of the data, and a rewind to the start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct DecodedFormat
{
  int32_t sampleRate = 44100;
  int32_t channels = 2;
  // Total frames. When framesEstimated is set the count comes from a duration or a header
  // and may be wrong either way: it only drives progress, the data is read to its end.
  uint64_t frames = 0;
  bool framesEstimated = false;
  // Bits per sample of a WAV input, -1 for every other decoder.
  int32_t bitsPerSample = -1;
  // How a WAV input codes its samples: kWavFormatPcm, kWavFormatFloat, or 0 for any other
  // coding (a-law, ADPCM...) and for every other decoder.
  uint16_t formatTag = 0;
  // Broadcast-WAV time reference (samples since midnight), 0 when the file has none.
  int64_t timeReference = 0;
};

class AudioDecoderBase
{
public:
  virtual ~AudioDecoderBase() = default;

  const DecodedFormat& Format() const { return mFormat; }
  // Decodes up to frames frames into interleaved (frames x channels floats, full scale 1.0).
  // Returns the frames delivered, 0 at the end of the data, -1 when the decoder failed.
  virtual int64_t Read(float* interleaved, int64_t frames) = 0;
  // Back to the first frame; false when the decoder cannot go back.
  virtual bool Rewind() = 0;

protected:
  DecodedFormat mFormat;
};

using DecoderHandle = std::unique_ptr<AudioDecoderBase>;
