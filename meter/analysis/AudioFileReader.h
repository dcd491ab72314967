// The file job's decoding front end: opens one audio file, or a set of mono WAV files that
// together form one multichannel programme (multi-mono), reports its format and delivers it
// block by block as interleaved float, which the caller splits into the channel buffers.
// The decoder follows the lower-case extension; any other file, and any file a library
// decoder refuses, goes to the fallback decoder (FFmpeg). Every input is read to its end:
// a frame count taken from a header or a duration only drives progress.
//
// One thread at a time uses the reader (the drop zone's worker during a job). State, error,
// progress and cancel are the polled fields other threads read or set.
#pragma once

#include "engine/ChannelLayouts.h"
#include "meter/analysis/AudioDecoderBase.h"
#include "meter/analysis/ChannelBuffers.h"
#include "meter/analysis/WavFileDecoder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;

enum class DecoderKind : int32_t
{
  None = 0,
  Mp3 = 1,
  Wav = 2,
  Flac = 3,
  OggVorbis = 4,
  // FFmpeg, in the place of the operating system's media framework.
  MediaFramework = 5,
  MultiMonoWav = 6,
};

// The channel counts a file may have: 1 to 16 and 24.
inline constexpr std::array<int32_t, 17> kSupportedChannelCounts = {1, 2,  3,  4,  5,  6,  7,  8, 9,
                                                                    10, 11, 12, 13, 14, 15, 16, 24};
bool IsSupportedChannelCount(int64_t channels);

// The characters after the last "." of the file name, lower-cased (ASCII); a "." that is the
// last character is skipped and the search goes on to the left ("x.wav." gives "wav"); no
// "." gives an empty text.
std::string LowerCaseExtension(const std::string& path);

class AudioFileReader
{
public:
  // plugin resolves the automatic channel layout for multi-mono sets; may be null (STEREO).
  explicit AudioFileReader(IPlugBase* plugin);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  // Opens one file (state 2, error 0 first). False with state 8 and error 3 (no decoder
  // could open it; a stream without a positive sample rate counts as not opened) or 7 (a
  // channel count outside the table); the reader is then closed.
  bool Open(const std::string& path);
  // Opens a multi-mono set of mono WAV files. layout: a layout index, 1000 the plug-in's
  // automatic layout, -1 the default layout for the number of files. keepGivenOrder keeps the
  // files' order instead of the layout's channel order. False with state 8 and error 7 (file
  // count outside the table, files of different length or rate), 8 (names that do not match
  // the layout's channels), 9 (a file that is not mono) or 3 (a file that does not open).
  bool OpenMultiMono(const std::vector<std::string>& files, bool keepGivenOrder, ChannelLayout layout);
  // Sizes the blocks for blockFrames frames and rewinds progress. False with state 8 and
  // error 6 (no memory; buffers released) or 2 (no channels, or an exact frame count of 0).
  bool Prepare(int32_t blockFrames);
  // Decodes the next block into Interleaved(); frames past FramesInBlock() are zero. True
  // with FramesInBlock() 0 at the end of the data (progress 100). False with state 9 when
  // cancel is set, or state 8 and error 3 when the first block holds nothing or the decoder
  // fails.
  bool ReadBlock();
  // Back to the start of the data (frame is not used: every caller passes 0). False when
  // a decoder cannot go back.
  bool Seek(uint64_t frame);
  // Releases every decoder; the reader is closed. Always true; may be called repeatedly.
  bool Close();

  const std::string& Path() const { return mPath; }
  const std::string& Extension() const { return mExtension; }
  // The file or files opened, in channel order for multi-mono, and the channel name of each
  // (one empty name for a single file).
  const std::vector<std::string>& Files() const { return mFiles; }
  const std::vector<std::string>& ChannelNames() const { return mChannelNames; }
  int32_t SampleRate() const { return mSampleRate; }
  int32_t Channels() const { return mChannels; }
  // Frames of the input (of each file for multi-mono). Once a read reached the end of the
  // data, the frames actually delivered.
  uint64_t Frames() const { return mFrames; }
  // The count is a header's or a duration's until a read reached the end.
  bool FramesEstimated() const { return mFramesEstimated; }
  int64_t TimeReference() const { return mTimeReference; }
  int32_t BitsPerSample() const { return mBitsPerSample; }
  // A WAV-family input's sample coding (kWavFormatPcm or kWavFormatFloat; 0 for other
  // codings, for a multi-mono set whose files differ, and for every other decoder).
  uint16_t FormatTag() const { return mFormatTag; }
  DecoderKind Kind() const { return mKind; }
  // The container of a WAV-family input (single file or multi-mono).
  WavContainer Container() const { return mContainer; }

  int32_t BlockFrames() const { return mBlockFrames; }
  int64_t FramesInBlock() const { return mFramesInBlock; }
  // Frames delivered since the last rewind.
  uint64_t Position() const { return mPosition; }
  const float* Interleaved() const { return mInterleaved.data(); }
  float* Interleaved() { return mInterleaved.data(); }
  ChannelBuffers& Buffers() { return mChannelBuffers; }
  // Zeroes the channel buffers and empties the interleaved block (the job's end).
  void ClearBlocks();

  // Polled from other threads (sequentially consistent).
  int32_t GetProgress() const { return mProgress.load(); }
  void SetProgress(int32_t percent) { mProgress.exchange(percent); }
  int32_t GetState() const { return mState.load(); }
  void SetState(int32_t state) { mState.exchange(state); }
  int32_t GetError() const { return mError.load(); }
  void SetError(int32_t error) { mError.exchange(error); }
  bool IsCancelRequested() const { return mCancel.load() != 0; }
  void SetCancel(bool cancel) { mCancel.exchange(cancel ? 1 : 0); }

private:
  // Failure of an open or a read: the error, then state 8 (observers read the error after
  // the state that announces it).
  void Fail(int32_t error);
  bool OpenFallback();
  void TakeFormat(const DecodedFormat& format);
  int64_t ReadMultiMono(int64_t want);

  IPlugBase* mPlugin;
  std::string mPath;
  std::string mExtension;
  std::vector<std::string> mFiles;
  std::vector<std::string> mChannelNames;
  int32_t mSampleRate = 44100;
  int32_t mChannels = 2;
  uint64_t mFrames = 0;
  bool mFramesEstimated = false;
  int64_t mTimeReference = 0;
  int32_t mBitsPerSample = -1;
  uint16_t mFormatTag = 0;
  DecoderKind mKind = DecoderKind::None;
  WavContainer mContainer = WavContainer::Riff;
  std::atomic<int32_t> mProgress{0};
  std::atomic<int32_t> mState{0};
  std::atomic<int32_t> mError{0};
  std::atomic<uint8_t> mCancel{0};
  int32_t mBlockFrames = 1024;
  int64_t mFramesInBlock = 0;
  uint64_t mPosition = 0;
  // Set by the first read after an open or a rewind, so that a rewind before it needs no
  // decoder to go back (an input that cannot seek is still read once).
  bool mReadSinceRewind = false;
  std::vector<std::vector<float>> mFileBlocks;
  std::vector<float> mInterleaved;
  ChannelBuffers mChannelBuffers;
  // The decoder of a single file, or one WAV decoder per file of a multi-mono set.
  DecoderHandle mDecoder;
  std::vector<std::unique_ptr<WavFileDecoder>> mMonoDecoders;
};
