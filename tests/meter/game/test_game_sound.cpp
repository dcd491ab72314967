// The hidden game's sound player: conversion to the output rate, looping music, effects on
// their triggers, the mix on the first two outputs, clips handed over and released, mixing
// without allocation.

#include "meter/game/GameSoundPlayer.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TempConfigDir.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

namespace
{
// Samples are spaced at the clip rate, so the tone has its stated frequency only when played or
// converted from that rate.
std::vector<double> Sine(double frequencyHz, double amplitude, int frames)
{
  std::vector<double> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] =
        amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * i / GameSoundVoice::kClipRateHz);
  return samples;
}

// The start index lets a test leave out the first samples, where a converter or codec has not
// settled yet. An empty stretch gives 0.
double Peak(const std::vector<double>& samples, std::size_t from = 0)
{
  double peak = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i)
    peak = std::max(peak, std::abs(samples[i]));
  return peak;
}

// Zero crossings per second of a rendered stretch.
double CrossingsPerSecond(const std::vector<double>& samples, double rateHz)
{
  // A sine changes sign twice per cycle, so 1 kHz gives 2000 crossings per second whatever the
  // output rate.
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0.0) != (samples[i] < 0.0))
      ++crossings;
  return crossings * rateHz / static_cast<double>(samples.size());
}

struct Render
{
  std::vector<double> left;
  std::vector<double> right;
};

// Runs the player block by block and joins what it left in the buffers. The buffers are refilled
// before each block, so one block's output cannot pass for the next one's.
Render RenderBlocks(GameSoundPlayer& player, int blocks, int frames, int outputs = 2)
{
  Render result;
  std::vector<double> a(static_cast<std::size_t>(frames)), b(static_cast<std::size_t>(frames));
  for (int block = 0; block < blocks; ++block)
  {
    // The non-zero fill tells three cases apart: an output that was not touched keeps 0.25, a
    // silent mix gives 0, and music gives its own level without 0.25 added.
    std::fill(a.begin(), a.end(), 0.25);
    std::fill(b.begin(), b.end(), 0.25);
    double* channels[2] = {a.data(), b.data()};
    player.MixIntoOutput(channels, outputs, frames);
    result.left.insert(result.left.end(), a.begin(), a.end());
    result.right.insert(result.right.end(), b.begin(), b.end());
  }
  return result;
}

// The other clips stay empty, so what is heard can come from the music voice alone.
GameSoundPlayer::Clips MusicOnly(int frames)
{
  GameSoundPlayer::Clips clips;
  clips[GameSoundPlayer::kMusic] = Sine(1000.0, 1.0, frames);
  return clips;
}
} // namespace

TEST(GameSound, MusicPlaysAtItsPitchOnTheFirstTwoOutputsAt09)
{
  GameSoundPlayer player;
  player.ResetVoices(48000.0);
  player.SetClips(MusicOnly(32000));
  player.soundOn = 1;
  // 20 blocks of 512 frames last about 0.21 s, or some 427 crossings, so the tolerance of 20 per
  // second allows about four crossings.
  const Render out = RenderBlocks(player, 20, 512);
  // 1 kHz at 32 kHz converted to 48 kHz stays 1 kHz: 2000 crossings per second.
  EXPECT_NEAR(CrossingsPerSecond(out.left, 48000.0), 2000.0, 20.0);
  // The clip peaks at 1.0, so 0.9 is the gain of the music voice. The first 1024 samples are left
  // out while the rate conversion settles.
  EXPECT_NEAR(Peak(out.left, 1024), 0.9, 0.01);
  EXPECT_EQ(out.left, out.right);
}

TEST(GameSound, SoundOffLeavesTheOutputsAlone)
{
  GameSoundPlayer player;
  player.ResetVoices(44100.0);
  player.SetClips(MusicOnly(32000));
  // soundOn is not set here, so this also checks that a new player starts with sound off.
  const Render out = RenderBlocks(player, 2, 256);
  for (double s : out.left)
    ASSERT_EQ(s, 0.25);
}

TEST(GameSound, MonoInstanceCarriesTheGameOnChannelZeroOnly)
{
  GameSoundPlayer player;
  player.ResetVoices(32000.0);
  player.SetClips(MusicOnly(32000));
  player.soundOn = 1;
  // Two buffers are passed but only one output is announced, so the second must keep its fill.
  const Render out = RenderBlocks(player, 4, 256, 1);
  EXPECT_GT(Peak(out.left), 0.5);
  for (double s : out.right)
    ASSERT_EQ(s, 0.25);
}

TEST(GameSound, MusicLoopsFromItsLastSampleToItsFirst)
{
  GameSoundPlayer player;
  player.ResetVoices(32000.0);
  GameSoundPlayer::Clips clips;
  clips[GameSoundPlayer::kMusic] = {0.1, 0.2, 0.3};
  player.SetClips(std::move(clips));
  player.soundOn = 1;
  // Seven frames are not a multiple of the three-sample loop, so block borders fall inside the
  // loop and the position must carry over between calls.
  const Render out = RenderBlocks(player, 3, 7);
  // At the clips' own rate the output repeats the three samples without a gap, across blocks.
  for (std::size_t i = 3; i + 3 < out.left.size(); ++i)
    EXPECT_NEAR(out.left[i], out.left[i + 3], 1e-9) << i;
  // The largest sample is 0.3, and 0.3 times the gain of 0.9 gives 0.27.
  EXPECT_NEAR(Peak(out.left, 3), 0.27, 1e-9);
}

TEST(GameSound, EffectsPlayOnTheirTriggerAndTheStartVoiceAt07)
{
  GameSoundPlayer player;
  player.ResetVoices(32000.0);
  GameSoundPlayer::Clips clips;
  // At the clip rate 3200 frames outlast the 1024 rendered right after each trigger but end well
  // within the 20 blocks that follow.
  clips[GameSoundPlayer::kStart] = Sine(500.0, 1.0, 3200);
  clips[GameSoundPlayer::kFlap] = Sine(500.0, 1.0, 3200);
  player.SetClips(std::move(clips));
  player.soundOn = 1;
  // The result is 0 and not the 0.25 fill: with sound on the player overwrites the buffers even
  // when no voice plays.
  EXPECT_EQ(Peak(RenderBlocks(player, 4, 256).left), 0.0) << "no music, no trigger";
  player.startTrigger = 1;
  // The start voice is scaled by 0.7 on top of the common 0.9, which gives 0.63.
  EXPECT_NEAR(Peak(RenderBlocks(player, 4, 256).left, 64), 0.63, 0.01);
  // Past its end the effect plays silence until triggered again.
  RenderBlocks(player, 20, 256);
  EXPECT_EQ(Peak(RenderBlocks(player, 2, 256).left), 0.0);
  // A new flap restarts its clip from the beginning.
  player.flapTrigger = 1;
  // The trigger and the playing position are separate values, so starting a clip from its
  // beginning means setting both.
  player.GetVoice(GameSoundPlayer::kFlap).position = 0;
  EXPECT_NEAR(Peak(RenderBlocks(player, 4, 256).left, 64), 0.9, 0.01);
  player.ResetVoices(32000.0);
  EXPECT_EQ(player.flapTrigger.load(), 0);
}

TEST(GameSound, ReleasedClipsLeaveTheGameSilentAndUnreadableDataDecodesToNothing)
{
  GameSoundPlayer player;
  player.ResetVoices(44100.0);
  player.SetClips(MusicOnly(32000));
  player.soundOn = 1;
  EXPECT_TRUE(player.HasClips());
  const GameSoundPlayer::Clips released = player.ReleaseClips();
  // Releasing hands the samples back to the caller instead of dropping them, and the player then
  // renders silence although soundOn is still set.
  EXPECT_EQ(released[GameSoundPlayer::kMusic].size(), 32000u);
  EXPECT_FALSE(player.HasClips());
  EXPECT_EQ(Peak(RenderBlocks(player, 2, 256).left), 0.0);

  const unsigned char notOgg[] = "OggS but not really a stream";
  // The vector starts with a sample in it, to show that a failed decode clears old content rather
  // than leaving it.
  std::vector<double> out = {1.0};
  DecodeOggClip(notOgg, static_cast<int>(sizeof(notOgg)), out);
  EXPECT_TRUE(out.empty());
  DecodeOggClip(nullptr, 0, out);
  EXPECT_TRUE(out.empty());
}

namespace
{
// A mono 32 kHz Ogg Vorbis clip of the samples, as the game embeds its clips.
std::vector<unsigned char> EncodeOgg(const std::vector<double>& samples, const std::filesystem::path& path)
{
  // For writing, libsndfile needs rate, channels and format filled in before the file is opened.
  SF_INFO info{};
  info.samplerate = 32000;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (file == nullptr)
    return {};
  sf_write_double(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing completes the file on disk, so it must come before the bytes are read back.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(GameSound, DecodedOggClipHoldsTheSignal)
{
  TempConfigDir dir;
  const std::vector<double> tone = Sine(1000.0, 0.5, 32000);
  const std::vector<unsigned char> bytes = EncodeOgg(tone, dir.Path() / "tone.ogg");
  ASSERT_FALSE(bytes.empty());
  std::vector<double> decoded;
  DecodeOggClip(bytes.data(), static_cast<int>(bytes.size()), decoded);
  // The decoded length may differ from the 32000 samples encoded, so it is checked within 2048
  // samples. Vorbis is lossy, so the level has a tolerance too.
  ASSERT_NEAR(static_cast<double>(decoded.size()), 32000.0, 2048.0);
  EXPECT_NEAR(Peak(decoded, 2000), 0.5, 0.05);
  // The window of 28000 samples leaves out both ends of the clip, where the coded signal may
  // differ from a steady tone.
  EXPECT_NEAR(CrossingsPerSecond(std::vector<double>(decoded.begin() + 2000, decoded.begin() + 30000), 32000.0),
              2000.0, 20.0);

  // The entries are in voice order with the music first. An entry without data must give an empty
  // clip and not upset the others.
  GameSoundPlayer::Clips clips = GameSoundPlayer::DecodeClips(
      {GameSoundPlayer::ClipData{bytes.data(), static_cast<int>(bytes.size())}, GameSoundPlayer::ClipData{},
       GameSoundPlayer::ClipData{}, GameSoundPlayer::ClipData{}});
  EXPECT_EQ(clips[GameSoundPlayer::kMusic].size(), decoded.size());
  EXPECT_TRUE(clips[GameSoundPlayer::kFlap].empty());
}

TEST(GameSound, MixingAllocatesNothingOnceVoicesAreResetAndClipsHandedOver)
{
  struct Case
  {
    double rateHz;
    int frames;
  };
  // Up, equal and down conversion (the low-pass stages), blocks within and past 4096 frames.
  for (const Case c : {Case{48000.0, 512}, Case{32000.0, 64}, Case{22050.0, 4096}, Case{96000.0, 10000}})
  {
    GameSoundPlayer player;
    // Voices are set up for the output rate and the clips handed over before counting starts, as
    // both steps may allocate.
    player.ResetVoices(c.rateHz);
    GameSoundPlayer::Clips clips = MusicOnly(32000);
    clips[GameSoundPlayer::kFlap] = Sine(300.0, 1.0, 3000);
    clips[GameSoundPlayer::kCrash] = Sine(200.0, 1.0, 3000);
    clips[GameSoundPlayer::kStart] = Sine(400.0, 1.0, 3000);
    player.SetClips(std::move(clips));
    player.soundOn = 1;
    player.flapTrigger = 1;
    player.crashTrigger = 1;
    player.startTrigger = 1;
    std::vector<double> a(static_cast<std::size_t>(c.frames)), b(static_cast<std::size_t>(c.frames));
    double* channels[2] = {a.data(), b.data()};
    {
      // Counting starts after the test's own buffers exist and covers just the eight mixing calls.
      AllocationCounter allocations;
      for (int block = 0; block < 8; ++block)
        player.MixIntoOutput(channels, 2, c.frames);
      EXPECT_EQ(allocations.Count(), 0) << c.rateHz << " Hz, " << c.frames << " frames";
    }
    // Guards the count above: a player that stayed silent would also allocate nothing.
    EXPECT_GT(Peak(a), 0.5) << c.rateHz << " Hz, " << c.frames << " frames";
  }
}

TEST(GameSound, LongBlocksSoundAsTheSameStretchInShortBlocks)
{
  // Each call uses a fresh player, so both renderings start from the same state.
  auto render = [](int blocks, int frames) {
    GameSoundPlayer player;
    player.ResetVoices(44100.0);
    player.SetClips(MusicOnly(32000));
    player.soundOn = 1;
    return RenderBlocks(player, blocks, frames).left;
  };
  // 9000 frames at 44.1 kHz in one call against nine calls of 1000. The rate is no whole multiple
  // of 32 kHz, so the fractional position must carry over from block to block.
  const std::vector<double> whole = render(1, 9000);
  const std::vector<double> pieces = render(9000 / 1000, 1000);
  ASSERT_EQ(whole.size(), pieces.size());
  for (std::size_t i = 0; i < whole.size(); ++i)
    ASSERT_NEAR(whole[i], pieces[i], 1e-9) << i;  // only the converter's rounding differs
}

TEST(GameSound, ResetVoicesRestartsTheMusicAndStopsTheEffects)
{
  GameSoundPlayer player;
  player.ResetVoices(32000.0);
  GameSoundPlayer::Clips clips;
  // Each sample is half the one before, so a wrong starting position would show in the values. At
  // the clip rate no conversion blurs them.
  clips[GameSoundPlayer::kMusic] = {0.5, 0.25, 0.125, 0.0625};
  clips[GameSoundPlayer::kCrash] = Sine(500.0, 1.0, 32000);
  player.SetClips(std::move(clips));
  player.soundOn = 1;
  player.crashTrigger = 1;
  // Three frames leave the music before its last sample and the crash under way, so the reset has
  // something to undo.
  RenderBlocks(player, 1, 3);
  EXPECT_GT(player.GetVoice(GameSoundPlayer::kCrash).position.load(), 0);
  player.ResetVoices(32000.0);
  EXPECT_EQ(player.crashTrigger.load(), 0);
  for (int voice = 0; voice < GameSoundPlayer::kVoiceCount; ++voice)
    EXPECT_EQ(player.GetVoice(voice).position.load(), 0) << voice;
  // The music starts again from its first sample; the crash stays silent.
  const Render out = RenderBlocks(player, 1, 4);
  // The clip samples times 0.9, for example 0.5 gives 0.45. A crash still sounding would add to
  // them.
  const std::vector<double> expected = {0.45, 0.225, 0.1125, 0.05625};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(out.left[i], expected[i], 1e-9) << i;
  EXPECT_EQ(player.soundOn.load(), 1) << "the sound-on flag stays";
}
