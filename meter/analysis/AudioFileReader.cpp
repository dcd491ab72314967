/*
 * Chooses a decoder for a file and feeds its frames to the caller in fixed-size blocks. The order
 * is Open or OpenMultiMono, Prepare, then ReadBlock until it delivers 0 frames; Seek starts
 * another pass over the same decoders. Both ways of opening leave the format in the same members,
 * and mKind tells later calls whether to read mDecoder or the set in mMonoDecoders. ReadBlock also
 * publishes progress and checks for a cancel request.
 */
#include "meter/analysis/AudioFileReader.h"

#include "WDL/IPlug/IPlugBase.h"
#include "engine/MultiMonoMatching.h"
#include "meter/analysis/AudioDecoder.h"
#include "meter/analysis/FlacFileDecoder.h"
#include "meter/analysis/JobCodes.h"
#include "meter/analysis/Mp3FileDecoder.h"
#include "meter/analysis/VorbisFileDecoder.h"

#include <algorithm>
#include <new>

bool IsSupportedChannelCount(int64_t channels)
{
  return std::find(kSupportedChannelCounts.begin(), kSupportedChannelCounts.end(), channels) !=
         kSupportedChannelCounts.end();
}

std::string LowerCaseExtension(const std::string& path)
{
  // Only the file name counts: a dot in a folder name is no extension.
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t end = path.size();
  // For "a/x.wav." the name starts at 2 and end is 8: the dot at 7 has nothing after it, so end
  // becomes 7, and the dot at 3 then gives the three characters "wav".
  while (end > nameStart)
  {
    const size_t dot = path.rfind('.', end - 1);
    if (dot == std::string::npos || dot < nameStart)
      return {};
    if (dot + 1 < end)
    {
      std::string extension = path.substr(dot + 1, end - dot - 1);
      for (char& ch : extension)
        if (ch >= 'A' && ch <= 'Z')
          ch = static_cast<char>(ch - 'A' + 'a');
      return extension;
    }
    // A dot that ends the name (after the skipped ones) is skipped too.
    end = dot;
  }
  return {};
}

AudioFileReader::AudioFileReader(IPlugBase* plugin) : mPlugin(plugin) {}

AudioFileReader::~AudioFileReader()
{
  Close();
}

void AudioFileReader::Fail(int32_t error)
{
  SetError(error);
  SetState(JobState::kFailed);
}

void AudioFileReader::TakeFormat(const DecodedFormat& format)
{
  mSampleRate = format.sampleRate;
  mChannels = format.channels;
  mFrames = format.frames;
  mFramesEstimated = format.framesEstimated;
  mBitsPerSample = format.bitsPerSample;
  mFormatTag = format.formatTag;
  mTimeReference = format.timeReference;
}

bool AudioFileReader::Open(const std::string& path)
{
  SetError(JobError::kNone);
  SetState(JobState::kOpening);
  // Close sets mKind to None, and it gets another value only once a decoder is accepted, so a
  // failed open leaves the reader closed.
  Close();
  mPath = path;
  mFiles = {path};
  mChannelNames = {std::string()};
  mTimeReference = 0;
  mExtension = LowerCaseExtension(path);
  mContainer = WavContainer::Riff;

  DecoderKind kind = DecoderKind::None;
  if (mExtension == "mp3")
  {
    kind = DecoderKind::Mp3;
    mDecoder = Mp3FileDecoder::Open(path);
  }
  else if (mExtension == "wav" || mExtension == "w64" || mExtension == "rf64")
  {
    // W64 and RF64 under their own extensions keep the WAV decoder's time reference and
    // container, which the normalised copy follows.
    kind = DecoderKind::Wav;
    auto wav = WavFileDecoder::Open(path);
    if (wav)
      mContainer = wav->Container();
    mDecoder = std::move(wav);
  }
  else if (mExtension == "flac")
  {
    kind = DecoderKind::Flac;
    mDecoder = FlacFileDecoder::Open(path);
  }
  else if (mExtension == "ogg")
  {
    kind = DecoderKind::OggVorbis;
    mDecoder = VorbisFileDecoder::Open(path);
  }

  if (kind != DecoderKind::None)
  {
    // A stream without a rate cannot be measured: that decoder refused the file.
    if (mDecoder && mDecoder->Format().sampleRate <= 0)
      mDecoder.reset();
    // A failure noted here lasts only until OpenFallback, which clears it and tries the same path
    // with FFmpeg.
    if (!mDecoder)
      Fail(JobError::kDecoding);
    else if (!IsSupportedChannelCount(mDecoder->Format().channels))
    {
      Fail(JobError::kChannelCount);
      mDecoder.reset();
    }
    else
    {
      mKind = kind;
      TakeFormat(mDecoder->Format());
      if (kind != DecoderKind::Wav)
        mBitsPerSample = -1;
      return true;
    }
  }
  return OpenFallback();
}

bool AudioFileReader::OpenFallback()
{
  SetError(JobError::kNone);
  SetState(JobState::kOpening);
  // A WAV decoder that opened but was then refused may have left its own container here.
  mContainer = WavContainer::Riff;
  mDecoder = AudioDecoder::Open(mPath);
  if (!mDecoder || mDecoder->Format().sampleRate <= 0)
  {
    mDecoder.reset();
    Fail(JobError::kDecoding);
    return false;
  }
  if (!IsSupportedChannelCount(mDecoder->Format().channels))
  {
    mDecoder.reset();
    Fail(JobError::kChannelCount);
    return false;
  }
  mKind = DecoderKind::MediaFramework;
  TakeFormat(mDecoder->Format());
  mBitsPerSample = -1;
  return true;
}

bool AudioFileReader::OpenMultiMono(const std::vector<std::string>& files, bool keepGivenOrder, ChannelLayout layout)
{
  SetError(JobError::kNone);
  SetState(JobState::kOpening);
  Close();
  mTimeReference = 0;
  mChannels = static_cast<int32_t>(files.size());
  auto fail = [this](int32_t error)
  {
    mMonoDecoders.clear();
    Fail(error);
    return false;
  };
  if (!IsSupportedChannelCount(static_cast<int64_t>(files.size())))
    return fail(JobError::kChannelCount);
  if (layout == -1)
    layout = DefaultLayoutForChannelCount(mChannels);
  AutomaticLayout automatic;
  if (mPlugin)
    automatic.defaultLayout = mPlugin->GetDefaultChannelLayout(static_cast<int>(mPlugin->GetHostInputChannelValue()));
  const ChannelFileMatch match = MatchMultiMonoFiles(automatic, files, layout, !keepGivenOrder);
  // Each file must come back with one label, and none may be lost, or the channels would no longer
  // match the files.
  if (match.mismatch || match.files.empty() || match.files.size() != match.labels.size() ||
      match.files.size() != files.size())
    return fail(JobError::kMultiMonoSet);
  if (std::any_of(match.files.begin(), match.files.end(), [](const std::string& f) { return f.empty(); }))
    return fail(JobError::kDecoding);

  mFiles = match.files;
  mChannelNames = match.labels;
  // mFiles now runs in channel order, so index k below is also the channel's place in the
  // interleaved block.
  mPath = mFiles.front();
  mExtension = LowerCaseExtension(mPath);
  mBitsPerSample = -1;
  mFormatTag = 0;
  for (size_t k = 0; k < mFiles.size(); ++k)
  {
    auto decoder = WavFileDecoder::Open(mFiles[k]);
    if (!decoder || decoder->Format().sampleRate <= 0)
      return fail(JobError::kDecoding);
    const DecodedFormat& format = decoder->Format();
    // The first file sets length and rate for the rest. This test comes before the mono test, so a
    // later stereo file of another length reports kChannelCount.
    if (k > 0 && (format.frames != mFrames || format.sampleRate != mSampleRate))
      return fail(JobError::kChannelCount);
    if (format.channels != 1)
      return fail(JobError::kMultiMonoNotMono);
    mFrames = format.frames;
    mSampleRate = format.sampleRate;
    // The deepest file counts: 16 and 24 bits give 24.
    mBitsPerSample = std::max(mBitsPerSample, format.bitsPerSample);
    // Files of different codings have no one format to keep.
    mFormatTag = k == 0 || format.formatTag == mFormatTag ? format.formatTag : 0;
    // With several non-zero references the last one in channel order stays.
    if (format.timeReference != 0)
      mTimeReference = format.timeReference;
    mContainer = decoder->Container();
    mMonoDecoders.push_back(std::move(decoder));
  }
  mFramesEstimated = false;
  mKind = DecoderKind::MultiMonoWav;
  return true;
}

bool AudioFileReader::Prepare(int32_t blockFrames)
{
  mBlockFrames = blockFrames;
  mFramesInBlock = 0;
  if (blockFrames < 1 || !mChannelBuffers.Resize(blockFrames))
  {
    mChannelBuffers.Release();
    Fail(JobError::kLowMemory);
    return false;
  }
  // An exact count of 0 has nothing to measure; an estimated one is read all the same.
  if (mChannels <= 0 || mKind == DecoderKind::None || (mFrames == 0 && !mFramesEstimated))
  {
    Fail(JobError::kWriting);
    return false;
  }
  try
  {
    mInterleaved.assign(static_cast<size_t>(mChannels) * static_cast<size_t>(blockFrames), 0.0f);
    mFileBlocks.assign(mKind == DecoderKind::MultiMonoWav ? mMonoDecoders.size() : 0,
                       std::vector<float>(static_cast<size_t>(blockFrames)));
  }
  catch (const std::bad_alloc&)
  {
    mChannelBuffers.Release();
    // The swap gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(mInterleaved);
    mFileBlocks.clear();
    Fail(JobError::kLowMemory);
    return false;
  }
  // Only the counters start over here; the decoder stays where it is, and Seek is what moves it
  // back.
  mPosition = 0;
  SetProgress(0);
  return true;
}

int64_t AudioFileReader::ReadMultiMono(int64_t want)
{
  // The set advances by the shortest read: 1024, 1024 and 1000 frames give 1000, and one file at
  // its end gives 0, the end for the whole set.
  int64_t fewest = want;
  for (size_t k = 0; k < mMonoDecoders.size(); ++k)
  {
    const int64_t read = mMonoDecoders[k]->Read(mFileBlocks[k].data(), want);
    if (read < 0)
      return -1;
    fewest = std::min(fewest, read);
  }
  const size_t channels = mMonoDecoders.size();
  for (size_t k = 0; k < channels; ++k)
  {
    const float* block = mFileBlocks[k].data();
    // Frame j of file k lands at k + j * channels: with two files, frame 3 of the second goes to
    // index 7 (both counted from 0).
    for (int64_t j = 0; j < fewest; ++j)
      mInterleaved[k + static_cast<size_t>(j) * channels] = block[j];
  }
  return fewest;
}

bool AudioFileReader::ReadBlock()
{
  if (IsCancelRequested())
  {
    SetState(JobState::kCancelled);
    return false;
  }
  const int64_t want = mBlockFrames;
  // Stays -1, and so becomes a failure, when no decoder is open or a single file's block is too
  // small, as after ClearBlocks.
  int64_t read = -1;
  if (mKind == DecoderKind::MultiMonoWav)
    read = ReadMultiMono(want);
  else if (mDecoder && mInterleaved.size() >= static_cast<size_t>(want) * static_cast<size_t>(mChannels))
    read = mDecoder->Read(mInterleaved.data(), want);
  // Set even when the read failed: the decoder may have moved, and the next Seek must rewind it.
  mReadSinceRewind = true;
  // A failing decoder is a decoding problem, not the end of the data.
  if (read < 0 || (read == 0 && mPosition == 0))
  {
    mFramesInBlock = 0;
    Fail(JobError::kDecoding);
    return false;
  }
  mFramesInBlock = read;
  // A short read would leave old samples behind it: 1000 of 1024 stereo frames clear indices 2000
  // to 2047.
  std::fill(mInterleaved.begin() + static_cast<ptrdiff_t>(read * mChannels), mInterleaved.end(), 0.0f);
  if (read == 0)
  {
    // The end of the data: from now on the count is the one delivered.
    mFrames = mPosition;
    mFramesEstimated = false;
    SetProgress(100);
    return true;
  }
  mPosition += static_cast<uint64_t>(read);
  // 48000 of 192000 frames give 25. The cap covers an estimate that is too low; an unknown length
  // (0) shows 0 until the end is reached.
  const uint64_t percent = mFrames > 0 ? std::min<uint64_t>(100, mPosition * 100 / mFrames) : 0;
  SetProgress(static_cast<int32_t>(percent));
  return true;
}

bool AudioFileReader::Seek(uint64_t)
{
  mPosition = 0;
  mFramesInBlock = 0;
  if (!mReadSinceRewind)
    return mKind != DecoderKind::None;
  bool rewound = true;
  if (mKind == DecoderKind::MultiMonoWav)
  {
    // Rewind stands before the && so that one failure does not keep the remaining files from being
    // rewound.
    for (auto& decoder : mMonoDecoders)
      rewound = decoder->Rewind() && rewound;
  }
  else
    rewound = mDecoder && mDecoder->Rewind();
  // After a failed rewind the flag stays set, so another Seek tries again instead of taking the
  // early return.
  mReadSinceRewind = !rewound;
  return rewound;
}

void AudioFileReader::ClearBlocks()
{
  // The channel buffers keep their size, but the other blocks lose theirs, so Prepare has to run
  // before the next read.
  mChannelBuffers.Zero();
  mInterleaved.clear();
  mFileBlocks.clear();
}

bool AudioFileReader::Close()
{
  mDecoder.reset();
  mMonoDecoders.clear();
  mKind = DecoderKind::None;
  mReadSinceRewind = false;
  return true;
}
