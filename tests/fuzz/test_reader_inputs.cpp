// The reader fuzz targets' properties on known inputs: the seeds each target starts from (written
// or kept under fuzz/seeds), every cut-short copy of them, a few hostile forms, and every input
// kept under fuzz/regressions.
#include "fuzz/checks/AudioFileCheck.h"
#include "fuzz/checks/CommandLineCheck.h"
#include "fuzz/checks/ReaderChecks.h"
#include "fuzz/checks/ReaderSeeds.h"

#include "meter/Quorvan_Meter.h"
#include "meter/analysis/AudioFileReader.h"
#include "meter/news/NewsKeys.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
// The inputs kept under fuzz/<kind>/<target> for every reader target.
std::vector<ReaderInput> KeptInputs(const char* kind)
{
  const char* source = std::getenv("QV_SOURCE_DIR");
  if (source == nullptr)
    source = QV_SOURCE_DIR_DEFAULT;
  std::vector<ReaderInput> inputs;
  for (const std::string& target : ReaderTargets())
  {
    const std::filesystem::path folder = std::filesystem::path(source) / "fuzz" / kind / target;
    if (!std::filesystem::is_directory(folder))
      continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
      std::ifstream in(entry.path(), std::ios::binary);
      inputs.push_back({target, entry.path().filename().string(),
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
  }
  return inputs;
}

std::vector<ReaderInput> AllSeeds(Quorvan_Meter& meter)
{
  std::vector<ReaderInput> seeds = ReaderSeeds(meter);
  for (ReaderInput& kept : KeptInputs("seeds"))
    seeds.push_back(std::move(kept));
  return seeds;
}

class ReaderInputs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mConfig = std::make_unique<TempConfigDir>();
    mMeter = std::make_unique<Quorvan_Meter>();
    mScratch = mConfig->Path().string();
  }

  std::string Check(const ReaderInput& input) { return CheckReaderInput(*mMeter, input, mScratch); }

  std::unique_ptr<TempConfigDir> mConfig;
  std::unique_ptr<Quorvan_Meter> mMeter;
  std::string mScratch;
};

TEST_F(ReaderInputs, EverySeedAndEveryCutShortCopyHoldsTheProperties)
{
  const std::vector<ReaderInput> seeds = AllSeeds(*mMeter);
  for (const std::string& target : ReaderTargets())
  {
    bool seeded = false;
    for (const ReaderInput& seed : seeds)
      seeded = seeded || seed.target == target;
    EXPECT_TRUE(seeded) << target << " has no seed";
  }
  for (const ReaderInput& seed : seeds)
  {
    SCOPED_TRACE(seed.target + "/" + seed.name);
    EXPECT_EQ(Check(seed), "");
    // Cut-short copies: every length up to 64 bytes, then a spread of lengths.
    const size_t stride = seed.bytes.size() > 512 ? seed.bytes.size() / 97 : 1;
    for (size_t length = 0; length < seed.bytes.size(); length += length < 64 ? 1 : stride)
    {
      ReaderInput cut{seed.target, seed.name, seed.bytes.substr(0, length)};
      ASSERT_EQ(Check(cut), "") << "cut at " << length;
    }
  }
}

TEST_F(ReaderInputs, ValidSeedsAreReadAsWritten)
{
  // The checks accept a refusal; here the valid inputs must really be taken.
  const std::vector<ReaderInput> seeds = AllSeeds(*mMeter);
  for (const ReaderInput& seed : seeds)
  {
    if (seed.target != "global_settings")
      continue;
    std::vector<GlobalRecord> records;
    EXPECT_TRUE(GlobalSettings::DecodeBody(seed.bytes, records)) << seed.name;
  }
  // The answers that name both versions are complete; the others lack one or damage it.
  for (const ReaderInput& seed : seeds)
  {
    if (seed.target != "news_answer")
      continue;
    const news_keys::Versions versions = news_keys::ReadVersions(SettingsStore::ParseText(seed.bytes));
    EXPECT_EQ(versions.IsComplete(), seed.name == "newer-release" || seed.name == "same-release-newer-news")
        << seed.name;
  }
  const std::string path = mScratch + "/preset";
  for (const ReaderInput& seed : seeds)
  {
    if (seed.target != "custom_preset")
      continue;
    ASSERT_TRUE(WriteWholeFile(path, seed.bytes));
    StateChunk chunk;
    EXPECT_TRUE(ReadSettingsFile(path, chunk)) << seed.name;
  }
  // Every audio seed decodes to its whole tone: 300 frames from the meter's writer (200 where
  // the header promises more), 441 or 2205 from the encoders (lossy ones add their delay).
  for (const ReaderInput& seed : seeds)
  {
    if (seed.target != "audio_file")
      continue;
    uint64_t frames = 0;
    ASSERT_EQ(CheckAudioFileBytes(seed.bytes, mScratch, &frames), "") << seed.name;
    EXPECT_GE(frames, 200u) << seed.name;
  }
}

TEST_F(ReaderInputs, HostileFormsAreRefusedCleanly)
{
  const std::string huge = "\x01\x00\x00\x00\xff\xff\xff\x7f";
  const std::vector<ReaderInput> inputs = {
      {"global_settings", "count beyond the body", std::string("\0\0\0\0", 4) + "\xff\xff\xff\x7f"},
      {"global_settings", "negative start slot", huge},
      {"settings_file", "no line feeds", std::string(300, 'a')},
      {"settings_file", "empty lines", "\n\n\n"},
      {"custom_preset", "checksum of another body", "20514\nname\n00000000\nbody"},
      {"legacy_preset", "version line only", "20400\n"},
      {"settings_store", "unterminated brace", "[S]\nk={never closed\n"},
      {"settings_store", "entry before any section", "k=1\n[S]\nk=2\n"},
      {"drop", "other hosts and schemes", "file://elsewhere/etc/passwd\nhttp://x/y\nfile:///a%00b\n"},
      {"font_file", "collection claiming many faces", std::string("ttcf\0\1\0\0\x7f\xff\xff\xff", 12)},
      {"command_line", "relative paths", JoinArguments({"qvm2", "--input-file-path", "a.wav", "--export-folder-path",
                                                         "out", "--preset-import-path", "../p"})},
      {"command_line", "an argument over the limit",
       JoinArguments({"qvm2", "--input-file-path", "/" + std::string(4096, 'a')})},
      {"command_line", "a value before any key", JoinArguments({"qvm2", "/in/a.wav"})},
      {"news_answer", "a captive portal's page", "<html><body>Sign in to the network</body></html>"},
      {"news_answer", "versions outside section News", "[Settings]\nNews Version=9\nAvailable Plugin Version=30000\n"},
  };
  for (const ReaderInput& input : inputs)
    EXPECT_EQ(Check(input), "") << input.target << ": " << input.name;
}

// The check takes an MP3's samples on trust (libmpg123 reads memory of its own that it never
// set on some damaged streams); this kept stream is not one of those, and its second pass once
// carried the decoder's state over from the end of the first.
TEST_F(ReaderInputs, AKeptDamagedMp3ReadsTheSameSamplesAfterARewind)
{
  for (const ReaderInput& input : KeptInputs("regressions"))
  {
    if (input.name != "mp3-damaged-second-pass-differs")
      continue;
    const std::string path = mScratch + "/damaged.mp3";
    ASSERT_TRUE(WriteWholeFile(path, input.bytes.substr(1)));
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.Kind(), DecoderKind::Mp3);
    ASSERT_TRUE(reader.Prepare(4096));
    std::vector<std::vector<float>> passes(2);
    for (std::vector<float>& pass : passes)
    {
      ASSERT_TRUE(reader.Seek(0));
      while (reader.ReadBlock() && reader.FramesInBlock() > 0)
        pass.insert(pass.end(), reader.Interleaved(), reader.Interleaved() + reader.FramesInBlock() * reader.Channels());
    }
    ASSERT_FALSE(passes[0].empty());
    EXPECT_TRUE(passes[1] == passes[0]);
    return;
  }
  FAIL() << "the kept MP3 is missing";
}

TEST_F(ReaderInputs, KeptFuzzFindingsHoldTheProperties)
{
  for (const ReaderInput& input : KeptInputs("regressions"))
    EXPECT_EQ(Check(input), "") << input.target << "/" << input.name;
}
} // namespace
