// The fallback decoder: every input FFmpeg can demux and decode (other formats, a video's
// audio, and files a library decoder refused). Its first audio stream is converted to
// interleaved float by libswresample, which scales each integer source by its own bit depth,
// so nothing is rescaled after it.
#pragma once

#include "meter/analysis/AudioDecoderBase.h"
#include "meter/analysis/PendingSamples.h"

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class AudioDecoder final : public AudioDecoderBase
{
public:
  // Null when FFmpeg finds no decodable audio stream in the file.
  static std::unique_ptr<AudioDecoder> Open(const std::string& path);
  ~AudioDecoder() override;

  int64_t Read(float* interleaved, int64_t frames) override;
  bool Rewind() override;

private:
  AudioDecoder() = default;
  // Opens the input and its decoder from mPath; Release undoes it (both keep mFormat's
  // meaning: Start fills it).
  bool Start();
  void Release();
  // Decodes the next frame into mPending; false at the end of the stream or on a failure.
  bool DecodeMore();
  bool Convert(const AVFrame* frame);

  std::string mPath;
  AVFormatContext* mFormatContext = nullptr;
  AVCodecContext* mCodec = nullptr;
  AVPacket* mPacket = nullptr;
  AVFrame* mFrame = nullptr;
  SwrContext* mResampler = nullptr;
  int mStream = -1;
  PendingSamples mPending;
  bool mDraining = false;
  bool mEnded = false;
  bool mFailed = false;
};
