// MP3 files through libmpg123, gapless: the encoder delay and padding that the encoder's
// header states are not programme and are not delivered.
#pragma once

#include "meter/analysis/AudioDecoderBase.h"

#include <string>

struct mpg123_handle_struct;

class Mp3FileDecoder final : public AudioDecoderBase
{
public:
  // Null when libmpg123 finds no MPEG audio in the file.
  static std::unique_ptr<Mp3FileDecoder> Open(const std::string& path);
  ~Mp3FileDecoder() override;

  int64_t Read(float* interleaved, int64_t frames) override;
  // False when the input cannot seek (a pipe); it was still read to its end once.
  bool Rewind() override;

private:
  Mp3FileDecoder() = default;
  // Opens mPath on a new handle and reads its format; false when that is not float output.
  bool OpenStream(long& rate, int& channels);

  std::string mPath;
  mpg123_handle_struct* mHandle = nullptr;
  // The open could scan the stream, so the input can seek and be opened again.
  bool mSeekable = false;
};
