// Ogg Vorbis files through stb_vorbis.
#pragma once

#include "meter/analysis/AudioDecoderBase.h"

#include <string>

struct stb_vorbis;

class VorbisFileDecoder final : public AudioDecoderBase
{
public:
  // Null when stb_vorbis cannot open the file as Ogg Vorbis, or when its header packets claim
  // more than they hold (OggVorbisHeadersAreBounded).
  static std::unique_ptr<VorbisFileDecoder> Open(const std::string& path);
  ~VorbisFileDecoder() override;

  int64_t Read(float* interleaved, int64_t frames) override;
  bool Rewind() override;

private:
  VorbisFileDecoder() = default;
  stb_vorbis* mStream = nullptr;
};
