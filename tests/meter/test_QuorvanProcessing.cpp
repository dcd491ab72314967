// Block processing of the meter driven through a scripted host transport.
#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/HostId.h"
#include "common/SettingsStore.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// At this rate one 100 Hz history value covers 441 frames, which is the divisor behind the
// expected positions in these tests.
constexpr double kRate = 44100.0;
// The connected channels, fewer than the meter has: tests connect up to six inputs and look at an
// output beyond the fourth to see what happens to unconnected ones.
constexpr int kInputs = 2;
constexpr int kOutputs = 4;

// The meter as a host sees it: the test scripts the transport the host reports.
class ScriptedMeter : public Quorvan_Meter
{
public:
  // Returned unchanged whenever the meter asks for the time, so it must be set before ProcessBlock
  // is called.
  TimeInfo hostTime = TimeInfo::NoHostTransport();
  int hostId = kHostReaper;
  int apiKind = kApiVst3;

  void GetTimeInfo(TimeInfo* info) override { *info = hostTime; }
  int GetHostId() override { return hostId; }
  int GetApiKind() override { return apiKind; }
};

// A host with a transport: a play head in samples, a tempo and loop points in beats.
struct ScriptedHost
{
  double positionSamples = 0.0;
  double tempo = 120.0;
  bool playing = false;
  double loopStartBeats = 0.0;
  double loopEndBeats = 0.0;
  bool loopOn = false;

  TimeInfo Report() const
  {
    TimeInfo info;
    info.mTempo = tempo;
    info.mSamplePos = positionSamples;
    // Beats follow from the samples: 44100 samples at 120 bpm are 1 s, so 2 beats. An unusable
    // tempo spoils this field too, while the sample position stays valid.
    info.mPPQPos = positionSamples / kRate * tempo / 60.0;
    info.mLastBar = 0.0;
    info.mCycleStart = loopStartBeats;
    info.mCycleEnd = loopEndBeats;
    info.mTransportIsRunning = playing ? 1 : 0;
    info.mTransportLoopEnabled = loopOn ? 1 : 0;
    return info;
  }
  // At 120 bpm this is 0.5 s, or 22050 samples.
  double SamplesPerBeat() const { return 60.0 / tempo * kRate; }
};

class MeterProcessingTest : public ::testing::Test
{
protected:
  TempConfigDir mConfig;
  std::unique_ptr<ScriptedMeter> mMeter;
  ScriptedHost mHost;
  std::vector<std::vector<double>> mIn, mOut;
  std::vector<double*> mInPointers, mOutPointers;
  // Carried from block to block so that the tone runs on without a break and the signal does not
  // depend on how it is cut into blocks.
  double mPhase = 0.0;
  double mAmplitude = 0.1;
  // From this frame of the signal on, the tone is 10 dB louder.
  int64_t mFrame = 0;
  int64_t mLouderFromFrame = std::numeric_limits<int64_t>::max();

  // Also called by tests inside their loops to give each row a fresh meter and host, so any state
  // added to the fixture that a row can change has to be put back here as well.
  void SetUp() override
  {
    mHost = ScriptedHost{};
    mPhase = 0.0;
    mAmplitude = 0.1;
    mFrame = 0;
    mLouderFromFrame = std::numeric_limits<int64_t>::max();
    mMeter = std::make_unique<ScriptedMeter>();
    // All channels are disconnected first, then the wanted ones connected, so the result does not
    // depend on the connections a new meter starts with.
    mMeter->SetInputChannelConnections(0, mMeter->NInChannels(), false);
    mMeter->SetInputChannelConnections(0, kInputs, true);
    mMeter->SetOutputChannelConnections(0, mMeter->NOutChannels(), false);
    mMeter->SetOutputChannelConnections(0, kOutputs, true);
    mMeter->GetProcessingState().layoutChannelCount = 2;
    mMeter->Reset();
    SetMode(3);
    SetAutoReset(false);
  }

  // The tracker and the engine directly, the parameters too so that a refresh keeps them.
  void SetMode(int mode)
  {
    // The modes used here are 0 for elapsed, 1 for time code, 2 for system time and 3 for
    // continuous.
    mMeter->GetParam(Param::MeasurementMode)->Set(mode);
    mMeter->GetTransport().SetMode(static_cast<MeasurementMode>(mode));
    mMeter->GetEngine().SetMeasurementMode(static_cast<MeasurementMode>(mode));
  }
  void SetAutoReset(bool on)
  {
    mMeter->GetParam(Param::AutoClear)->Set(on ? 1.0 : 0.0);
    mMeter->GetTransport().SetAutoReset(on);
  }
  void SetParam(int index, double value) { mMeter->GetParam(index)->Set(value); }

  // Builds the next stretch of the 1 kHz tone on the first two inputs and leaves the other inputs
  // silent. Phase and frame count advance with each call, so calling it without processing the
  // result leaves a gap in the signal the meter sees.
  void FillSine(int frames)
  {
    const int channels = mMeter->NInChannels();
    mIn.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), 0.0));
    // The outputs start at 7.0, a value the tone never reaches, so a test can tell an output that
    // was written, even with silence, from one left alone.
    mOut.assign(static_cast<size_t>(mMeter->NOutChannels()), std::vector<double>(static_cast<size_t>(frames), 7.0));
    for (int i = 0; i < frames; ++i)
    {
      // An amplitude factor of sqrt(10), about 3.16, is 10 dB. The frame counter advances here
      // once per frame, whichever level is chosen.
      const double level = mFrame++ < mLouderFromFrame ? mAmplitude : mAmplitude * std::sqrt(10.0);
      const double v = level * std::sin(mPhase);
      mPhase += 2.0 * std::numbers::pi * 1000.0 / kRate;
      for (int c = 0; c < kInputs; ++c)
        mIn[static_cast<size_t>(c)][static_cast<size_t>(i)] = v;
    }
    // The channel vectors were just replaced, so pointers from the previous block no longer point
    // to valid data.
    mInPointers.clear();
    mOutPointers.clear();
    for (auto& channel : mIn)
      mInPointers.push_back(channel.data());
    for (auto& channel : mOut)
      mOutPointers.push_back(channel.data());
  }

  // One host block: report the transport, process, then the play head moves on.
  void Block(int frames)
  {
    FillSine(frames);
    mMeter->hostTime = mHost.Report();
    mMeter->ProcessBlock(mInPointers.data(), mOutPointers.data(), frames);
    if (mHost.playing)
      mHost.positionSamples += frames;
  }
  // Runs whole blocks and so rounds up: 1 s is 44100 frames, or 86.1 blocks of 512, and becomes 87
  // blocks or 44544 frames. The expected counters below are written in blocks for this reason.
  void Seconds(double seconds, int blockFrames = 512)
  {
    const int64_t total = static_cast<int64_t>(seconds * kRate);
    for (int64_t done = 0; done < total; done += blockFrames)
      Block(blockFrames);
  }

  int64_t Counter() const { return mMeter->GetTransport().SampleCounter(); }
  int64_t Written100Hz() { return mMeter->GetEngine().History100HzLength(); }
  int32_t Index100Hz() { return mMeter->GetEngine().Current100HzIndex(); }
  double Integrated() { return mMeter->GetEngine().GetIntegrated(); }
};
} // namespace

TEST_F(MeterProcessingTest, ContinuousMeasuresWhileThePlayFlagIsOnWhateverTheTransportDoes)
{
  SetMode(3);
  mHost.playing = false;
  Seconds(1.0);
  EXPECT_EQ(Counter(), 87 * 512);
  mHost.playing = true;
  mHost.positionSamples = 10 * kRate; // a jump means nothing here
  Seconds(1.0);
  EXPECT_EQ(Counter(), 2 * 87 * 512);
  // 2 * 87 * 512 = 89088 frames, and divided by 441 that makes 202 values; the last one may still
  // be pending.
  EXPECT_NEAR(Written100Hz(), Counter() / 441, 1);

  // In this mode the play flag alone decides: the host is still playing, yet the counter has to
  // stand still.
  mMeter->GetProcessingState().playFlag = false;
  const int64_t before = Counter();
  Seconds(0.5);
  EXPECT_EQ(Counter(), before);
}

TEST_F(MeterProcessingTest, ElapsedWithAutoResetResetsAtTheFirstFrameOfPlayback)
{
  SetMode(0);
  SetAutoReset(true);
  mHost.playing = true;
  Seconds(2.0);
  // Makes sure there is a history to lose, about 200 values, before the reset is tested.
  ASSERT_GT(Written100Hz(), 150);
  mHost.playing = false;
  Seconds(0.5);
  const int64_t stoppedAt = Counter();
  EXPECT_EQ(stoppedAt, 173 * 512) << "the time line stops with the host";
  mHost.playing = true;
  // Without the reset the counter would read 174 * 512. One block of 512 frames completes one or
  // two 100 Hz values, hence the limit below.
  Block(512);
  // The reset came before the first frame: only this block is on the time line.
  EXPECT_EQ(Counter(), 512);
  EXPECT_LE(Written100Hz(), 2);
}

TEST_F(MeterProcessingTest, ElapsedWithoutAutoResetIgnoresJumpsAndStarts)
{
  SetMode(0);
  SetAutoReset(false);
  mHost.playing = true;
  Seconds(1.0);
  mHost.playing = false;
  Block(512);
  mHost.playing = true;
  mHost.positionSamples += 5 * kRate;
  Block(512);
  // 87 blocks before the stop and one after it. The stopped block adds nothing, and neither the
  // new start nor the 5 s jump resets or moves the counter.
  EXPECT_EQ(Counter(), 88 * 512);
}

struct LoopRow
{
  const char* name;
  bool resetWhenLoops;
  bool expectReset;
};

// Auto reset is on in both rows, so the wrap to the loop start would count as a reset if it were
// not recognised as a loop. Parameter 220 is then the one difference between them.
TEST_F(MeterProcessingTest, ElapsedResetsOnATransportLoopOnlyWhenParameter220IsOn)
{
  for (const LoopRow& row : {LoopRow{"220 off", false, false}, LoopRow{"220 on", true, true}})
  {
    SCOPED_TRACE(row.name);
    SetUp();
    SetMode(0);
    SetAutoReset(true);
    SetParam(Param::ResetWhenAudioLoops, row.resetWhenLoops ? 1.0 : 0.0);
    mHost.loopOn = true;
    mHost.loopStartBeats = 0.0;
    mHost.loopEndBeats = 4.0; // 2 s at 120 bpm
    mHost.playing = true;
    const double loopEnd = mHost.SamplesPerBeat() * 4.0;
    // Stops at the last block boundary before the loop end: 4 beats are 88200 frames, and the play
    // head halts at 172 * 512 = 88064. A further block would run past the loop point.
    while (mHost.positionSamples + 512 < loopEnd)
      Block(512);
    const int64_t beforeLoop = Counter();
    // The counter must be well above 512, or the two outcomes below could not be told apart.
    ASSERT_GT(beforeLoop, kRate);
    mHost.positionSamples = 0.0; // the host wraps to the loop start
    Block(512);
    if (row.expectReset)
      EXPECT_EQ(Counter(), 512);
    else
      EXPECT_EQ(Counter(), beforeLoop + 512);
  }
}

TEST_F(MeterProcessingTest, TimeCodeJumpRestartsTheWindowsKeepsTheHistoryAndWritesAtTheNewPosition)
{
  SetMode(1);
  mHost.playing = true;
  Seconds(4.0);
  const int64_t writtenBefore = Written100Hz();
  const double integratedBefore = Integrated();
  ASSERT_GT(writtenBefore, 390);
  // More than twice the last two blocks: a jump.
  mHost.positionSamples = 20 * kRate;
  Block(512);
  // The counter takes over the host position, 882000, and then adds the block. At 441 frames per
  // value that puts the index near 2000.
  EXPECT_EQ(Counter(), 20 * static_cast<int64_t>(kRate) + 512);
  EXPECT_NEAR(Index100Hz(), 2000, 2);
  EXPECT_GE(Written100Hz(), 2000) << "the next values are written at the new position";
  // Position 350 is 3.5 s, inside the 4 s measured before the jump.
  EXPECT_EQ(mMeter->GetEngine().states100.Get(350), 1) << "earlier history kept";
  EXPECT_NEAR(Integrated(), integratedBefore, 0.05);
  // Ticks count from the restart, so after one block there can be one or two; without a restart
  // there would be about 400.
  EXPECT_LE(mMeter->GetEngine().Ticks100Hz(), 2) << "windows restarted";
}

TEST_F(MeterProcessingTest, TimeCodeSmallPositionChangeIsNoJump)
{
  SetMode(1);
  mHost.playing = true;
  Seconds(1.0);
  const int64_t ticks = mMeter->GetEngine().Ticks100Hz();
  // The play head moves on by the block and then by the rest of the tolerance.
  mHost.positionSamples += 2 * (512 + 512) - 512;
  Block(512);
  // A restart would have dropped the tick count to 2 or less, so growth shows that the windows ran
  // on.
  EXPECT_GT(mMeter->GetEngine().Ticks100Hz(), ticks);
}

TEST_F(MeterProcessingTest, TimeCodePausedMeasuresNothingUnlessThePlayheadIsSynced)
{
  SetMode(1);
  mHost.playing = true;
  Seconds(1.0);
  mHost.playing = false;
  const int64_t written = Written100Hz();
  // The play head is moved while stopped, and Block does not advance it then, so each report
  // repeats 30 s.
  mHost.positionSamples = 30 * kRate;
  Seconds(0.5);
  EXPECT_EQ(Written100Hz(), written);
  EXPECT_EQ(Counter(), 87 * 512) << "without sync the counter waits";

  SetParam(Param::SyncPlayheadWhilePaused, 1.0);
  Block(512);
  // Exactly the host position, 1323000, without the usual 512 on top, because a paused block is
  // not measured. Divided by 441 this gives index 3000.
  EXPECT_EQ(Counter(), 30 * static_cast<int64_t>(kRate));
  EXPECT_EQ(Written100Hz(), written) << "paused: still nothing measured";
  EXPECT_EQ(Index100Hz(), 3000) << "the engine's position follows the play head";
}

// The first block has a stopped transport and must not count. The later ones bypass Block, which
// would overwrite the record with the scripted host's report.
TEST_F(MeterProcessingTest, HostWithoutTransportCountsTimeCodeOnlyWhilePlaying)
{
  SetMode(1);
  Block(512);
  mMeter->hostTime = TimeInfo::NoHostTransport(); // standalone-style record: playing, no positions
  for (int i = 0; i < 10; ++i)
  {
    FillSine(512);
    mMeter->ProcessBlock(mInPointers.data(), mOutPointers.data(), 512);
  }
  // Ten blocks from 0: missing positions are not taken for a jump, and the counter runs on by the
  // frames processed.
  EXPECT_EQ(Counter(), 10 * 512);
}

struct ToleranceRow
{
  int hostId;
  double jumpSeconds;
  bool expectJump;
};

// The usual tolerance is 2048 frames here, so 0.5 s, 22050 frames, is a jump. One second more
// makes it 46148, which covers 0.5 s but not 1.5 s, or 66150 frames.
TEST_F(MeterProcessingTest, HostSadieGetsOneMoreSecondBeforeAPositionChangeCountsAsAJump)
{
  for (const ToleranceRow& row : {ToleranceRow{kHostReaper, 0.5, true}, ToleranceRow{kHostSADiE, 0.5, false},
                                  ToleranceRow{kHostSADiE, 1.5, true}})
  {
    SCOPED_TRACE("host " + std::to_string(row.hostId) + " jump " + std::to_string(row.jumpSeconds));
    SetUp();
    mMeter->hostId = row.hostId;
    SetMode(1);
    mHost.playing = true;
    Seconds(1.0);
    const int64_t before = Counter();
    mHost.positionSamples += row.jumpSeconds * kRate;
    Block(512);
    // Block has already moved the host on, so its position includes the block just measured.
    // Without a jump the counter ignores the new host position and merely adds the block.
    if (row.expectJump)
      EXPECT_EQ(Counter(), static_cast<int64_t>(mHost.positionSamples));
    else
      EXPECT_EQ(Counter(), before + 512);
  }
}

// The first part keeps parameter 220 off, under which a recognised loop would not reset. A counter
// of 512 therefore shows that the loop test was skipped and the wrap fell through to the jump
// rule.
TEST_F(MeterProcessingTest, UnusableTempoSkipsLoopDetectionAndATempoChangeCancelsTheJump)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double tempo : {0.0, -120.0, nan, inf})
  {
    SCOPED_TRACE("tempo " + std::to_string(tempo));
    SetUp();
    SetMode(0);
    SetAutoReset(true);
    SetParam(Param::ResetWhenAudioLoops, 0.0);
    mHost.tempo = tempo;
    mHost.loopOn = true;
    mHost.loopStartBeats = 0.0;
    mHost.loopEndBeats = 4.0;
    mHost.playing = true;
    Seconds(2.0);
    mHost.positionSamples = 0.0;
    Block(512);
    // No loop can be recognised, so the wrap is a plain jump: a reset.
    EXPECT_EQ(Counter(), 512);
    // Tempo and beat position can be NaN or infinite in these rows, and none of that may reach the
    // measured loudness.
    EXPECT_TRUE(std::isfinite(mMeter->GetEngine().GetIntegrated()));
  }

  SetUp();
  SetMode(1);
  mHost.playing = true;
  Seconds(1.0);
  const int64_t before = Counter();
  // Tempo and position change in the same report. The position alone would be a jump to 50 s, but
  // the tempo change takes precedence and the counter goes on from where it was.
  mHost.tempo = 90.0;
  mHost.positionSamples = 50 * kRate;
  Block(512);
  EXPECT_EQ(Counter(), before + 512) << "a tempo change is no jump";
}

namespace
{
// At namespace level because the clock is passed as a plain function, which cannot carry a value
// of its own. Each row sets it before use.
int64_t gClockSeconds = 0;
int64_t ScriptedClock() { return gClockSeconds; }
} // namespace

TEST_F(MeterProcessingTest, SystemTimeStartsAtTheWallClockTimeSinceTheResetAndKeepsCountingAcrossMidnight)
{
  struct Row
  {
    const char* name;
    int64_t resetAt, playAt;
  };
  // A whole number of days, so it falls on midnight and the remainder by 86400 is just the offset
  // added in each row.
  const int64_t day = 20000 * TransportTracker::kSecondsPerDay;
  // The elapsed times are 10 s, 20 s and 172800 s. Times of day alone would fail the last two:
  // across midnight the second is smaller than the first, and after two days they are equal.
  for (const Row& row : {Row{"same day", day + 3600, day + 3610}, Row{"across midnight", day + 86390, day + 86410},
                         Row{"two days later", day + 100, day + 2 * 86400 + 100}})
  {
    SCOPED_TRACE(row.name);
    SetUp();
    SetMode(2);
    mMeter->GetTransport().SetClock(&ScriptedClock);
    gClockSeconds = row.resetAt;
    mMeter->ResetMeasurement();
    EXPECT_EQ(mMeter->GetTransport().StartTimeOfDay(), static_cast<int32_t>(row.resetAt % 86400));
    // A stopped block first, so that the next one is a start of playback and reads the clock then.
    Block(512); // stopped
    gClockSeconds = row.playAt;
    mHost.playing = true;
    Block(512);
    const int64_t elapsed = row.playAt - row.resetAt;
    EXPECT_EQ(mMeter->GetTransport().ElapsedSeconds(), elapsed);
    // For 10 s this is 441000 + 512. Two days give over 7.6 billion frames, more than 32 bits
    // hold, so the product is formed in 64 bits.
    EXPECT_EQ(Counter(), elapsed * static_cast<int64_t>(kRate) + 512);
    EXPECT_EQ(mMeter->GetEngine().StartOffset(), elapsed * static_cast<int64_t>(kRate));
  }
  mMeter->GetTransport().SetClock(nullptr);
}

TEST_F(MeterProcessingTest, InputGainMeasuresAGainedCopyAndLeavesInPlaceHostBuffersUnchanged)
{
  // Reference: no gain.
  SetMode(3);
  Seconds(3.0);
  const double reference = mMeter->GetEngine().Readouts().momentaryLufs.load();

  // A fresh fixture restarts the tone at phase 0, so both runs measure the same signal apart from
  // the gain.
  SetUp();
  SetMode(3);
  mMeter->GetProcessingState().inputGainFactor = 0.5;
  const int frames = 512;
  // 259 blocks are what Seconds(3.0) ran for the reference. The loop is written out because the
  // buffers have to be passed in place.
  for (int block = 0; block < 259; ++block)
  {
    FillSine(frames);
    const std::vector<std::vector<double>> original = mIn;
    // In place: the host hands the same buffers as inputs and outputs.
    std::vector<double*> inPlace = mInPointers;
    mMeter->ProcessBlock(inPlace.data(), inPlace.data(), frames);
    // Any gain applied directly to the host's buffer, or silence written over it, would show up
    // here as a difference.
    ASSERT_EQ(mIn, original) << "block " << block;
  }
  // Halving the amplitude lowers the loudness by about 6.02 dB.
  EXPECT_NEAR(mMeter->GetEngine().Readouts().momentaryLufs.load(), reference + 20.0 * std::log10(0.5), 0.05);
}

TEST_F(MeterProcessingTest, WhileTheFileJobHoldsTheEngineEveryOutputChannelIsSilentAndNothingIsMeasured)
{
  // Pass-through is on, so the silence below comes from the file job and not from the output being
  // switched off.
  SetParam(Param::AudioPassThrough, 1.0);
  Seconds(1.0);
  const int64_t counter = Counter();
  const int64_t written = Written100Hz();
  mMeter->GetOfflineJobFlag().store(1);
  Block(512);
  // Covers unconnected outputs as well, unlike normal processing, which leaves those at 7.0.
  for (size_t j = 0; j < mOut.size(); ++j)
    for (double v : mOut[j])
      ASSERT_EQ(v, 0.0) << "output " << j;
  EXPECT_EQ(Counter(), counter);
  EXPECT_EQ(Written100Hz(), written);
  // The flag must be down again after a block that was turned away, not just after a measured one.
  EXPECT_EQ(mMeter->GetProcessingFlag().load(), 0);
  mMeter->GetOfflineJobFlag().store(0);
}

TEST_F(MeterProcessingTest, PassThroughCopiesTheConnectedInputsAndFlStudioOnlyTheFirstTwo)
{
  struct Row
  {
    int hostId, inputs;
    int expectCopied;
  };
  // The copied count is limited by connected inputs, connected outputs and, for kHostFL, by two.
  // Six inputs therefore give 4 copies on the ordinary host and 2 on the other.
  for (const Row& row : {Row{kHostReaper, 2, 2}, Row{kHostFL, 2, 2}, Row{kHostFL, 6, 2}, Row{kHostReaper, 6, 4}})
  {
    SCOPED_TRACE("host " + std::to_string(row.hostId) + " inputs " + std::to_string(row.inputs));
    SetUp();
    mMeter->hostId = row.hostId;
    mMeter->SetInputChannelConnections(0, row.inputs, true);
    FillSine(256);
    // Each input holds its own constant, 0.25, 1.25 and so on, so an output also reveals which
    // input it came from. Connected outputs without a source must be zero.
    for (int c = 0; c < 6; ++c)
      std::fill(mIn[static_cast<size_t>(c)].begin(), mIn[static_cast<size_t>(c)].end(), 0.25 + c);
    mMeter->ProcessBlock(mInPointers.data(), mOutPointers.data(), 256);
    for (int j = 0; j < kOutputs; ++j)
      EXPECT_EQ(mOut[static_cast<size_t>(j)][100], j < row.expectCopied ? 0.25 + j : 0.0) << "output " << j;
    EXPECT_EQ(mOut[static_cast<size_t>(kOutputs)][100], 7.0) << "unconnected outputs are left alone";
  }
}

// Still 7.0 means the buffers were not even filled with silence.
TEST_F(MeterProcessingTest, StandaloneWithPassThroughOffWritesNoOutput)
{
  mMeter->apiKind = kApiStandalone;
  SetParam(Param::AudioPassThrough, 0.0);
  Block(256);
  for (const auto& channel : mOut)
    EXPECT_EQ(channel[10], 7.0);
}

namespace
{
std::vector<float> Bins(const DistributionHistogram& histogram)
{
  std::vector<float> bins;
  histogram.CopyTo(bins);
  return bins;
}
double Total(const std::vector<float>& bins)
{
  double sum = 0.0;
  for (float v : bins)
    sum += v;
  return sum;
}
} // namespace

// A block of 8192 frames spans more than 18 history positions, so counting once per block would
// lose most of them. The level rises by 10 dB halfway, in the middle of a block for each size,
// which makes wrongly assigned positions visible.
TEST_F(MeterProcessingTest, HistogramsCountEveryWrittenPositionWhateverTheBlockSize)
{
  std::vector<std::vector<float>> loudness, peak, dynamics;
  std::vector<int64_t> written;
  for (int blockFrames : {64, 512, 4096, 8192})
  {
    SCOPED_TRACE("block " + std::to_string(blockFrames));
    SetUp();
    SetMode(3);
    const int64_t total = static_cast<int64_t>(6 * kRate);
    mLouderFromFrame = total / 2;
    // The last block is cut to the remaining frames. Seconds would round up, and the runs would
    // then differ in length.
    for (int64_t done = 0; done < total; done += blockFrames)
      Block(static_cast<int>(std::min<int64_t>(blockFrames, total - done)));
    loudness.push_back(Bins(mMeter->GetDistributions().loudness));
    peak.push_back(Bins(mMeter->GetDistributions().truePeak));
    dynamics.push_back(Bins(mMeter->GetDistributions().plr));
    written.push_back(Written100Hz());
  }
  // Exact equality is intended: the same positions must be counted into the same bins, whatever
  // the block size.
  for (size_t i = 1; i < loudness.size(); ++i)
  {
    EXPECT_EQ(loudness[i], loudness[0]) << "row " << i;
    EXPECT_EQ(peak[i], peak[0]) << "row " << i;
    EXPECT_EQ(dynamics[i], dynamics[0]) << "row " << i;
  }
  // Every position of the true-peak series counts once (its values are all above -120).
  EXPECT_EQ(Total(peak[0]), static_cast<double>(written[0]));
  EXPECT_GT(Total(loudness[0]), 0.9 * static_cast<double>(written[0]));
}

TEST_F(MeterProcessingTest, HistogramsOfAClearedMeasurementStartEmpty)
{
  Seconds(2.0);
  // Proves that the histogram had content, since an empty one would pass the checks below without
  // a reset.
  ASSERT_GT(Total(Bins(mMeter->GetDistributions().loudness)), 0.0);
  mMeter->ResetMeasurement();
  EXPECT_EQ(Total(Bins(mMeter->GetDistributions().loudness)), 0.0);
  EXPECT_EQ(Total(Bins(mMeter->GetDistributions().plr)), 0.0);
}

// A host rate the engine cannot measure at is refused and named; the measurement, the time
// line and the rate-dependent parts stay as they were, and a supported rate is taken again.
TEST_F(MeterProcessingTest, UnsupportedSampleRateIsRefusedAndNamedAndChangesNothing)
{
  SetMode(0);
  mHost.playing = true;
  Seconds(2.0);
  const int64_t counter = Counter();
  const double integrated = mMeter->GetEngine().GetReadout(kReadoutIntegratedLufs);
  for (double rate : {1e7, 0.0, std::numeric_limits<double>::quiet_NaN(), 2147483647.0})
  {
    // Setting the rate only announces it; the Reset that follows makes the meter accept or refuse
    // it, so the two belong together.
    mMeter->SetSampleRate(rate);
    mMeter->Reset();
    EXPECT_EQ(mMeter->GetEngine().SampleRate(), kRate) << rate;
    EXPECT_EQ(Counter(), counter) << rate;
    EXPECT_EQ(mMeter->GetParam(Param::MeasuredSampleRate)->Value(), kRate) << rate;
    // 441 frames is a hundredth of a second at the old rate, so the histograms still step in time
    // with the engine.
    EXPECT_EQ(mMeter->GetDistributions().loudness.UpdateStepFrames(), 441) << rate;
    EXPECT_EQ(mMeter->GetEngine().GetReadout(kReadoutIntegratedLufs), integrated) << rate;
    EXPECT_EQ(mMeter->GetProcessingState().sampleRateRefusal, SampleRateRefusalText(rate)) << rate;
  }
  // The refusal text of the last rate in the loop is still in place and stays until a supported
  // rate is accepted.
  EXPECT_NE(mMeter->GetProcessingState().sampleRateRefusal.find("2147483647 Hz"), std::string::npos);
  mMeter->SetSampleRate(2 * kRate);
  mMeter->Reset();
  EXPECT_EQ(mMeter->GetEngine().SampleRate(), 2 * kRate);
  // The counter is in frames, so keeping the same time at twice the rate doubles it: 88576 becomes
  // 177152.
  EXPECT_EQ(Counter(), 2 * counter);
  EXPECT_TRUE(mMeter->GetProcessingState().sampleRateRefusal.empty());
}

TEST_F(MeterProcessingTest, SampleRateChangeKeepsTheTimeLine)
{
  SetMode(0);
  mHost.playing = true;
  Seconds(2.0);
  const int64_t counter = Counter();
  const int32_t index = Index100Hz();
  mMeter->SetSampleRate(2 * kRate);
  mMeter->Reset();
  EXPECT_EQ(Counter(), 2 * counter);
  EXPECT_EQ(mMeter->GetParam(Param::MeasuredSampleRate)->Value(), 2 * kRate);
  // One hundredth of a second at 88200 Hz.
  EXPECT_EQ(mMeter->GetDistributions().loudness.UpdateStepFrames(), 882);
  // The host now reports positions at the new rate: no jump, the time line goes on.
  mHost.positionSamples *= 2.0;
  FillSine(1024);
  mMeter->hostTime = mHost.Report();
  mMeter->ProcessBlock(mInPointers.data(), mOutPointers.data(), 1024);
  EXPECT_EQ(Counter(), 2 * counter + 1024);
  // 1024 frames at 882 per value are a little over one value, so the index, which counts time and
  // not frames, moves on by about one.
  EXPECT_NEAR(Index100Hz(), index + 1, 1);
}

TEST_F(MeterProcessingTest, AResetOnTheAudioThreadLeavesTheEditorWorkToTheGuiTick)
{
  SetMode(0);
  SetAutoReset(true);
  SetParam(Param::GraphTracking, 0.0);
  // Empties the queue of effects left by the setup, so that what is found later comes from this
  // block.
  mMeter->GetEditorEffects().Take(~0u);
  mHost.playing = true;
  // The first playing block with auto reset on triggers a reset inside ProcessBlock, which also
  // turns graph tracking back on.
  Block(512);
  EXPECT_EQ(mMeter->GetParam(Param::GraphTracking)->Value(), 1.0);
  // Peek leaves the flags in the queue, so the idle tick below still finds them.
  const uint32_t pending = mMeter->GetEditorEffects().Peek();
  EXPECT_TRUE(pending & EditorEffectQueue::kGraphTrackingToControls);
  EXPECT_TRUE(pending & EditorEffectQueue::kResetGraphPosition);
  // The GUI thread's timer drains the queue.
  mMeter->OnIdleTick(*mMeter->GetTimer());
  EXPECT_FALSE(mMeter->GetEditorEffects().Peek() & EditorEffectQueue::kGraphTrackingToControls);
  EXPECT_TRUE(mMeter->GetEditorEffects().Peek() & EditorEffectQueue::kResetGraphPosition)
      << "effects of other editor objects wait for them";
}

TEST_F(MeterProcessingTest, ElapsedSecondsFollowTheSampleCounter)
{
  Seconds(1.0);
  // The parameter is derived from the counter, 44544 / 44100 or about 1.01 s here, and so includes
  // the rounding up to whole blocks.
  EXPECT_NEAR(mMeter->GetParam(Param::ElapsedSeconds)->Value(), Counter() / kRate, 1e-6);
  EXPECT_NEAR(mMeter->GetProcessingState().cachedIntegratedDb, Integrated(), 1e-12);
}

TEST_F(MeterProcessingTest, TheDialogueReadoutFallsBackToTheProgrammeIntegratedLoudness)
{
  mMeter->GetEngine().Dialogue().SetFallback(100.0, true); // a tone is never speech
  Seconds(4.0);
  // Makes sure a real loudness was measured, so that the two readings do not agree merely because
  // both are empty.
  ASSERT_GT(Integrated(), -30.0);
  EXPECT_NEAR(mMeter->GetEngine().Dialogue().GetIntegrated(), Integrated(), 0.05);
}

TEST_F(MeterProcessingTest, AutoResetInTimeCodeAndSystemTimeClearsTheMeasurementOnAJump)
{
  struct Row
  {
    const char* name;
    int mode;
    // Both modes clear the history, but time code then continues at the host's 882000 frames plus
    // the block, while system time begins again with the block alone.
    int64_t counterAfterJump; // from the new host position on, or from 0
  };
  for (const Row& row : {Row{"time code keeps the host position", 1, 20 * 44100 + 512},
                         Row{"system time starts again at 0", 2, 512}})
  {
    SCOPED_TRACE(row.name);
    SetUp();
    SetMode(row.mode);
    SetAutoReset(true);
    mHost.playing = true;
    Seconds(2.0);
    ASSERT_GT(Written100Hz(), 150);
    mHost.positionSamples = 20 * kRate;
    Block(512);
    EXPECT_EQ(Counter(), row.counterAfterJump);
    // Position 100 is 1 s, inside the 2 s measured before the jump. Without auto reset, earlier
    // positions keep state 1 after a time code jump.
    EXPECT_EQ(mMeter->GetEngine().states100.Get(100), 2) << "the earlier measurement is gone";
  }
}
