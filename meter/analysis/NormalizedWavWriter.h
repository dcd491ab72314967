#pragma once

#include "meter/analysis/FileReadouts.h"
#include "meter/analysis/NormalizeSource.h"
#include "meter/analysis/NormalizedSampleFormat.h"
#include "meter/analysis/WavFileLayout.h"

#include <cstdint>
#include <string>
#include <vector>

struct NormalizedWriteOptions
{
  NormalizedFormat format = NormalizedFormat::Auto;
  // The bext carries the dialogue-gated loudness.
  bool dialogue = false;
  bool writeBext = true;
  // "ALWAYS EXPORT MULTI-MONO FILES": one mono file per channel when the layout names them all.
  bool alwaysSplit = false;
  // The channel names of the layout used.
  std::vector<std::string> layoutChannelNames;
  // A RIFF file whose size field would pass this is written as RF64.
  uint64_t riffLimit = kMaxRiffSize;
};

struct ChosenWavFormat
{
  NormalizedFormat format = NormalizedFormat::Float32;
  WavDataFormat data;
  // Audio bytes of one file for the input's frames.
  uint64_t dataBytes = 0;
};

// Writes the normalised audio into WAV files: one file, or one mono file per channel. Every
// final name is claimed by an exclusive create at Open and stays empty while the audio goes to a
// temporary file beside it, which Finish renames over it once complete; Abandon (also the
// destructor of a writer not finished) deletes everything opened, so no partial file ever
// carries a final name. Runs on the job's worker; the engine is not touched.
class NormalizedWavWriter
{
public:
  NormalizedWavWriter() = default;
  ~NormalizedWavWriter();
  NormalizedWavWriter(const NormalizedWavWriter&) = delete;
  NormalizedWavWriter& operator=(const NormalizedWavWriter&) = delete;

  // Auto keeps a WAV input's container and its PCM format of 8 to 32 bits; a 32-bit float WAV
  // and every other input become 32-bit float. A RIFF file that would pass riffLimit is RF64.
  static ChosenWavFormat ChooseFormat(const NormalizeSource& source, NormalizedFormat format, bool splitChannels,
                                      bool withBext, uint64_t riffLimit = kMaxRiffSize);

  // Claims the files for the wanted paths (MakeNormalizedOutputPaths) and writes their headers.
  // False, with nothing left behind, when there are no paths or a file cannot be made (no free
  // name included); the job reports that as a writing problem.
  bool Open(const std::vector<std::string>& paths, const NormalizeSource& source, const FileReadouts& readouts,
            const NormalizedWriteOptions& options);
  // frames interleaved frames of the input's channels; with split files each gets its channel.
  bool WriteBlock(const float* interleaved, int frames);
  // Completes the headers and gives every file its final name. False, with everything deleted,
  // when a file could not be completed.
  bool Finish();
  // Closes and deletes every file made so far (cancel, failure).
  void Abandon();

  bool SplitChannels() const { return mSplit; }
  const ChosenWavFormat& Format() const { return mFormat; }
  // The final names, from Open until Abandon.
  const std::vector<std::string>& Paths() const { return mPaths; }

private:
  struct OutputFile
  {
    std::string finalPath;
    std::string tempPath;
    int fd = -1;
    uint64_t dataBytes = 0;
    std::string bext;
  };

  bool OpenFile(std::string path, const NormalizeSource& source, const FileReadouts& readouts,
                const NormalizedWriteOptions& options);
  bool WriteBytes(OutputFile& file, const uint8_t* bytes, std::size_t count);
  bool Complete(OutputFile& file);

  ChosenWavFormat mFormat;
  bool mSplit = false;
  int mChannels = 0;
  uint64_t mFramesWritten = 0;
  uint64_t mRiffLimit = kMaxRiffSize;
  std::vector<OutputFile> mFiles;
  std::vector<std::string> mPaths;
  std::vector<float> mChannelSamples;
  std::vector<uint8_t> mBytes;
};
