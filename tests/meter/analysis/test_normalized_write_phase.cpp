// The write phase over a scripted input: the gained audio reaches the file whole, and a cancel,
// a read failure or a missing folder leaves no file and gives the job's code.

#include "meter/analysis/NormalizedOutputPaths.h"
#include "meter/analysis/NormalizedSampleFormat.h"
#include "meter/analysis/NormalizedWritePhase.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Delivers the samples in full zero-padded blocks as the reader does, with the real frame
// count of each; can cancel or fail at a given block.
class ScriptedInput : public NormalizedBlockSource
{
public:
  ScriptedInput(std::vector<float> samples, int channels) : mSamples(std::move(samples)), mChannels(channels) {}

  // Sizes the block to the frame count the phase asks for and goes back to the first sample.
  // blocksRead is not reset, so the scripted block numbers count reads over the object's whole
  // life.
  bool Rewind(int blockFrames) override
  {
    mBlockFrames = blockFrames;
    mPosition = 0;
    mBlock.assign(static_cast<std::size_t>(blockFrames * mChannels), 0.0f);
    return !failRewind;
  }
  // True only while the read count equals cancelAtBlock: 0 cancels before the first read, 2 once
  // two reads have been made, and the default -1 never matches.
  bool CancelRequested() const override { return blocksRead == cancelAtBlock; }
  bool ReadBlock(float*& interleaved, int& frames) override
  {
    // The count before the increment is compared, so failAtBlock is zero-based: 1 lets the first
    // read succeed and fails the second. A failed read is counted too.
    if (blocksRead++ == failAtBlock)
      return false;
    const std::size_t left = mSamples.size() - mPosition;
    const std::size_t count = std::min(left, mBlock.size());
    // Clears what the previous block left behind, so a short last block ends in zeros rather than
    // old audio.
    std::fill(mBlock.begin(), mBlock.end(), 0.0f);
    std::copy_n(mSamples.begin() + static_cast<std::ptrdiff_t>(mPosition), count, mBlock.begin());
    mPosition += count;
    interleaved = mBlock.data();
    // Only the real frames are reported: 10000 stereo frames in blocks of 4096 give 4096, 4096 and
    // 1808. Past the end the count is 0 and the call still returns true, so false is kept for
    // failure.
    frames = static_cast<int>(count) / mChannels;
    return true;
  }
  void Written(uint64_t frames) override { written.push_back(frames); }

  bool failRewind = false;
  int cancelAtBlock = -1;
  int failAtBlock = -1;
  int blocksRead = 0;
  std::vector<uint64_t> written;

private:
  std::vector<float> mSamples;
  int mChannels;
  int mBlockFrames = 0;
  std::size_t mPosition = 0;
  std::vector<float> mBlock;
};

class NormalizedWritePhase : public ::testing::Test
{
protected:
  NormalizedWritePhase()
  {
    fs::create_directory(mRoot);
    // The content need not be audio, because the samples come from ScriptedInput; the file
    // supplies the path and is the one file FileCount finds before a run.
    WriteTestFile(mRoot / "song.wav", "input");
    mSource.files = {(mRoot / "song.wav").string()};
    mSource.channels = 2;
    mSource.sampleRate = 48000;
    mSource.frames = kFrames;
    // A repeating ramp from -0.5 to 0.499, so a lost, repeated or shifted block would change the
    // bytes compared later.
    for (std::size_t i = 0; i < mSamples.size(); ++i)
      mSamples[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
    mRequest.folder = kNormalizeIntoSubfolder;
    mRequest.options.format = NormalizedFormat::Pcm24;
    mRequest.gain = 0.5;
  }

  // Counts regular files at every depth, so output in the subfolder and any leftover partial file
  // are included, while directories are not.
  std::size_t FileCount() const
  {
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(mRoot); it != fs::recursive_directory_iterator(); ++it)
      count += it->is_regular_file() ? 1 : 0;
    return count;
  }

  static constexpr int kFrames = 10000;
  TempConfigDir mDir;
  // Must stay declared after mDir, since members are initialised in declaration order and this
  // path is built from it.
  const fs::path mRoot = mDir.Path() / "files";
  NormalizeSource mSource;
  NormalizedWriteRequest mRequest;
  std::vector<float> mSamples = std::vector<float>(2 * kFrames);
};

TEST_F(NormalizedWritePhase, WritesEveryDeliveredFrameWithTheGain)
{
  // The announced count is an estimate below the real length: the whole input is written.
  mSource.frames = kFrames - 1500;
  ScriptedInput input(mSamples, 2);
  const NormalizedWriteResult result = RunNormalizedWrite(input, mSource, FileReadouts{}, mRequest);
  ASSERT_EQ(result.outcome, NormalizedWriteOutcome::Written);
  ASSERT_EQ(result.paths, std::vector<std::string>{(mRoot / "Normalized/song.wav").string()});
  // The reported counts are running totals, not block sizes, and the last one passes the announced
  // 8500 frames.
  EXPECT_EQ(input.written, (std::vector<uint64_t>{4096, 8192, 10000}));

  std::vector<float> gained = mSamples;
  for (float& x : gained)
    x = static_cast<float>(x * 0.5);
  std::string expected(gained.size() * 3, '\0');
  // The expected bytes come from the same converter the format uses, so this test checks gain,
  // order and completeness, not the 24-bit conversion itself.
  ConvertSamples(NormalizedFormat::Pcm24, gained.data(), gained.size(), reinterpret_cast<uint8_t*>(expected.data()));
  const std::string file = ReadTestFile(result.paths[0]);
  // Header: RIFF 12, fmt 24, bext 610, data header 8.
  const std::size_t dataAt = 12 + 24 + 610 + 8;
  // 20000 samples of 3 bytes follow 654 header bytes, 60654 in all. The assertion also guards the
  // substr calls below, which throw when they start past the end.
  ASSERT_EQ(file.size(), dataAt + expected.size());
  EXPECT_EQ(file.substr(dataAt - 8, 4), "data");
  EXPECT_EQ(file.substr(dataAt), expected);
  EXPECT_EQ(FileCount(), 2u);
}

TEST_F(NormalizedWritePhase, TheLongestFileNameIsWritten)
{
  // 251 characters plus the extension make 255, the usual limit for one name, so a temporary name
  // made by appending to this one would not fit.
  const std::string name = std::string(251, 'n') + ".wav";
  WriteTestFile(mRoot / name, "input");
  mSource.files = {(mRoot / name).string()};
  ScriptedInput input(mSamples, 2);
  const NormalizedWriteResult result = RunNormalizedWrite(input, mSource, FileReadouts{}, mRequest);
  ASSERT_EQ(result.outcome, NormalizedWriteOutcome::Written);
  EXPECT_EQ(result.paths, std::vector<std::string>{(mRoot / "Normalized" / name).string()});
  // The fixture's song.wav, the long-named input and its output.
  EXPECT_EQ(FileCount(), 3u);
}

TEST_F(NormalizedWritePhase, EveryFailureLeavesOnlyTheInput)
{
  struct Case
  {
    const char* name;
    bool failRewind;
    int cancelAtBlock;
    int failAtBlock;
    std::string folder;
    NormalizedWriteOutcome outcome;
    int error;
  };
  // The columns after the name are the rewind failure, the cancel block, the failing block, the
  // folder, the outcome and the job code. Both read failures share code 3, and both unusable
  // folders share code 4.
  const Case cases[] = {
      {"cancel before the first block", false, 0, -1, "", NormalizedWriteOutcome::Cancelled, -1},
      {"cancel after a block", false, 2, -1, "", NormalizedWriteOutcome::Cancelled, -1},
      {"read failure", false, -1, 1, "", NormalizedWriteOutcome::ReadFailed, 3},
      {"input cannot be read again", true, -1, -1, "", NormalizedWriteOutcome::ReadFailed, 3},
      {"missing folder", false, -1, -1, (mRoot / "missing").string(), NormalizedWriteOutcome::FolderMissing, 4},
      {"folder is a file", false, -1, -1, (mRoot / "song.wav").string(), NormalizedWriteOutcome::FolderMissing, 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedInput input(mSamples, 2);
    input.failRewind = c.failRewind;
    input.cancelAtBlock = c.cancelAtBlock;
    input.failAtBlock = c.failAtBlock;
    mRequest.folder = c.folder;
    const NormalizedWriteResult result = RunNormalizedWrite(input, mSource, FileReadouts{}, mRequest);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(JobErrorOf(result.outcome), c.error);
    EXPECT_TRUE(result.paths.empty());
    // All cases share one root folder, so a file left by one case would also fail the ones after
    // it.
    EXPECT_EQ(FileCount(), 1u);
  }
  // The table produces neither of these outcomes, so their codes are checked directly.
  EXPECT_EQ(JobErrorOf(NormalizedWriteOutcome::Written), 0);
  EXPECT_EQ(JobErrorOf(NormalizedWriteOutcome::CannotWrite), 2);
}
} // namespace
