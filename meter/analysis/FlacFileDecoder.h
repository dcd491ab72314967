// FLAC and Ogg FLAC files through libFLAC's stream decoder.
#pragma once

#include "meter/analysis/AudioDecoderBase.h"
#include "meter/analysis/PendingSamples.h"

#include <FLAC/stream_decoder.h>

#include <string>

class FlacFileDecoder final : public AudioDecoderBase
{
public:
  // Null when libFLAC cannot open the file or finds no stream information in it.
  static std::unique_ptr<FlacFileDecoder> Open(const std::string& path);
  ~FlacFileDecoder() override;

  int64_t Read(float* interleaved, int64_t frames) override;
  bool Rewind() override;

private:
  FlacFileDecoder() = default;
  // libFLAC's callbacks (FlacFileDecoder.cpp).
  struct Callbacks;

  FLAC__StreamDecoder* mDecoder = nullptr;
  PendingSamples mPending;
  int32_t mStreamBits = 16;
  bool mHasInfo = false;
  // A frame whose format differs from the stream information: the data cannot go on.
  bool mFailed = false;
};
