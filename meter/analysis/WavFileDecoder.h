// WAV, RF64 and W64 files through libsndfile, with the broadcast-WAV time reference.
#pragma once

#include "meter/analysis/AudioDecoderBase.h"
#include "meter/analysis/WavFileLayout.h"

#include <string>

struct sf_private_tag;

class WavFileDecoder final : public AudioDecoderBase
{
public:
  // Null when libsndfile cannot open the file or it is not a WAV, RF64 or W64 file.
  static std::unique_ptr<WavFileDecoder> Open(const std::string& path);
  ~WavFileDecoder() override;

  int64_t Read(float* interleaved, int64_t frames) override;
  bool Rewind() override;
  WavContainer Container() const { return mContainer; }

private:
  WavFileDecoder() = default;
  sf_private_tag* mFile = nullptr;
  WavContainer mContainer = WavContainer::Riff;
};
