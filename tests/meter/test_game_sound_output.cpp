// The hidden game's sound in the meter's block processing: it replaces the first two outputs
// while it is on, follows the plug-in's sample rate, and leaves the other outputs and the
// measurement alone.
#include "meter/Quorvan_Meter.h"

#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
constexpr int kInputs = 4;
constexpr int kOutputs = 4;
constexpr int kFrames = 480;

class GameSoundOutputTest : public ::testing::Test
{
protected:
  TempConfigDir mConfig;
  std::unique_ptr<Quorvan_Meter> mMeter;
  std::vector<std::vector<double>> mIn, mOut;
  std::vector<double*> mInPointers, mOutPointers;

  void SetUp() override
  {
    mMeter = std::make_unique<Quorvan_Meter>();
    mMeter->SetInputChannelConnections(0, mMeter->NInChannels(), false);
    mMeter->SetInputChannelConnections(0, kInputs, true);
    mMeter->SetOutputChannelConnections(0, mMeter->NOutChannels(), false);
    mMeter->SetOutputChannelConnections(0, kOutputs, true);
    // The command-line build passes audio through only with this on.
    mMeter->GetParam(Param::AudioPassThrough)->Set(1.0);
  }

  // Inputs at 0.25, outputs preset to 7 (what the host left in them).
  void Block()
  {
    mIn.assign(static_cast<size_t>(mMeter->NInChannels()), std::vector<double>(kFrames, 0.25));
    mOut.assign(static_cast<size_t>(mMeter->NOutChannels()), std::vector<double>(kFrames, 7.0));
    mInPointers.clear();
    mOutPointers.clear();
    for (auto& channel : mIn)
      mInPointers.push_back(channel.data());
    for (auto& channel : mOut)
      mOutPointers.push_back(channel.data());
    mMeter->ProcessBlock(mInPointers.data(), mOutPointers.data(), kFrames);
  }

  // A 1 kHz music clip at the clips' 32 kHz, handed over as the game does it.
  void GiveMusic()
  {
    GameSoundPlayer::Clips clips;
    clips[GameSoundPlayer::kMusic].resize(32000);
    for (int i = 0; i < 32000; ++i)
      clips[GameSoundPlayer::kMusic][static_cast<size_t>(i)] = std::sin(2.0 * std::numbers::pi * 1000.0 * i / 32000.0);
    SpinLockGuard guard(mMeter->GetSpinLock());
    mMeter->GetGameSound().SetClips(std::move(clips));
  }
};

double Peak(const std::vector<double>& samples)
{
  double peak = 0.0;
  for (double s : samples)
    peak = std::max(peak, std::abs(s));
  return peak;
}

int Crossings(const std::vector<double>& samples)
{
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0.0) != (samples[i] < 0.0))
      ++crossings;
  return crossings;
}
} // namespace

TEST_F(GameSoundOutputTest, GameSoundReplacesTheFirstTwoOutputsOnlyWhileOn)
{
  GiveMusic();
  Block();
  for (int c = 0; c < kOutputs; ++c)
    EXPECT_EQ(mOut[static_cast<size_t>(c)][100], 0.25) << "sound off: pass-through on output " << c;

  mMeter->GetGameSound().soundOn = 1;
  std::vector<double> left;
  for (int block = 0; block < 10; ++block)
  {
    Block();
    left.insert(left.end(), mOut[0].begin(), mOut[0].end());
    EXPECT_EQ(mOut[0], mOut[1]);
    EXPECT_EQ(mOut[2][100], 0.25) << "outputs past the second keep the pass-through";
    EXPECT_EQ(mOut[3][100], 0.25);
  }
  EXPECT_NEAR(Peak(left), 0.9, 0.01);
  // The 44100 Hz of construction: 1 kHz keeps its pitch.
  EXPECT_NEAR(Crossings(left) * 44100.0 / static_cast<double>(left.size()), 2000.0, 25.0);
  EXPECT_GT(mMeter->GetEngine().History100HzLength(), 0) << "the meter still measures its input";

  mMeter->GetGameSound().soundOn = 0;
  Block();
  EXPECT_EQ(mOut[0][100], 0.25);
}

TEST_F(GameSoundOutputTest, SampleRateChangeResetsTheVoicesToTheNewRate)
{
  GiveMusic();
  mMeter->GetGameSound().soundOn = 1;
  Block();
  EXPECT_GT(mMeter->GetGameSound().GetVoice(GameSoundPlayer::kMusic).position.load(), 0);
  mMeter->SetSampleRate(96000.0);
  mMeter->Reset();
  EXPECT_EQ(mMeter->GetGameSound().GetVoice(GameSoundPlayer::kMusic).position.load(), 0);
  EXPECT_NEAR(mMeter->GetGameSound().GetVoice(GameSoundPlayer::kMusic).resampler.Ratio(), 32000.0 / 96000.0, 1e-12);
  std::vector<double> left;
  for (int block = 0; block < 20; ++block)
  {
    Block();
    left.insert(left.end(), mOut[0].begin(), mOut[0].end());
  }
  EXPECT_NEAR(Crossings(left) * 96000.0 / static_cast<double>(left.size()), 2000.0, 25.0);
}
