// Range re-measurement over the histories a running engine wrote.
#include "engine/QuorvanRecalculate.h"
#include "engine/LoudnessMeter.h"
#include "tests/support/TestSignals.h"
#include "tests/engine/support_loudness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using testsignals::Signal;

// A programme with loud, quiet and louder parts and a short inter-sample peak, so every
// value differs between the whole and a part.
Signal Programme(double rateHz)
{
  Signal signal(rateHz, 2);
  const double loud = testsignals::SinePeakDbForLufsOnChannels(-20.0, 1000.0, 2);
  const double quiet = testsignals::SinePeakDbForLufsOnChannels(-33.0, 1000.0, 2);
  const double louder = testsignals::SinePeakDbForLufsOnChannels(-16.0, 1000.0, 2);
  // The parts last 12, 8, 2, 6, 0.5 and 10 s, 38.5 s in all; the ranges in the tests below are cut
  // to these borders, so changing a length shifts them.
  testsignals::AppendSine(signal, 12.0, 1000.0, {loud});
  testsignals::AppendSine(signal, 8.0, 1000.0, {quiet});
  testsignals::AppendSilence(signal, 2.0);
  testsignals::AppendSine(signal, 6.0, 1000.0, {louder});
  // At 48 kHz a 12 kHz sine has four samples per cycle. Started an eighth of a cycle in, they all
  // fall at 0.707 of the crest, about 3 dB under the -1 dB peak, so only a true-peak measurement
  // finds it.
  testsignals::AppendSine(signal, 0.5, 12000.0, {-1.0}, 0.7853981633974483);
  testsignals::AppendSine(signal, 10.0, 1000.0, {loud});
  return signal;
}

// Each test gets a fresh engine that has already been fed the whole programme, so its histories
// are complete and no longer growing when a selection is measured.
class RecalculationOnEngine : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const Signal signal = Programme(48000.0);
    engine = enginetest::MakeEngine(signal.rateHz, 2);
    recalculation = std::make_unique<QuorvanRecalculate>();
    recalculation->Attach(*engine);
    enginetest::Feed(*engine, signal);
  }
  void TearDown() override
  {
    // The recalculator goes before the engine whose histories it reads.
    recalculation.reset();
    engine.reset();
  }

  // BS.1770 over the 10 Hz blocks the engine counts (complete momentary windows) in the
  // given block range: absolute gate -70 LUFS, relative gate -10 LU.
  double Bs1770(int64_t lo10, int64_t hi10) const
  {
    // Holds linear powers, not decibels: the 1e-7 below is 10^(-70/10), the absolute gate. Both
    // ends of the block range are included.
    std::vector<double> blocks;
    for (int64_t j = lo10; j <= hi10; ++j)
      if (engine->IntegratedMembership().Get(j) != 0 && engine->momentaryPower.Get(j) >= 1e-7f)
        blocks.push_back(engine->momentaryPower.Get(j));
    return enginetest::RelativeGatedLufs(blocks);
  }

  std::unique_ptr<LoudnessMeter> engine;
  std::unique_ptr<QuorvanRecalculate> recalculation;
};

TEST_F(RecalculationOnEngine, WholeRangeSelectionEqualsTheLiveValues)
{
  // The last index is inclusive, hence the length less one.
  const int32_t last = static_cast<int32_t>(engine->History100HzLength() - 1);
  recalculation->MeasureSelectionNow(0, last, engine->RelativeGateFactor());
  EXPECT_TRUE(recalculation->WholeRange());
  const MeterReadouts& live = engine->Readouts();
  // A reference, so the check after the second measurement below reads the new results through it.
  const SelectionResults& selected = recalculation->results;
  // History values are single precision; the live ones double.
  constexpr double kFloatDb = 1e-4;
  EXPECT_NEAR(selected.integratedLufs.load(), live.integratedLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.loudnessRangeLu.load(), live.loudnessRangeLu.load(), kFloatDb);
  EXPECT_NEAR(selected.loudnessRangeLowLufs.load(), live.lraLowLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.loudnessRangeHighLufs.load(), live.lraHighLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.maxTruePeakDbtp.load(), live.maxTruePeakDbtp.load(), kFloatDb);
  EXPECT_NEAR(selected.maxMomentaryLufs.load(), live.maxMomentaryLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.maxShortTermLufs.load(), live.maxShortTermLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.momentaryLufs.load(), live.momentaryLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.shortTermLufs.load(), live.shortTermLufs.load(), kFloatDb);
  EXPECT_NEAR(selected.plrLu.load(), live.plrLu.load(), kFloatDb);
  EXPECT_GT(live.loudnessRangeLu.load(), 3.0); // the programme really has a range

  // The readers now show the selection, equal to the live values.
  EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), live.integratedLufs.load(), kFloatDb);

  // last = -1 measures to the end as well.
  recalculation->ClearSelection();
  recalculation->MeasureSelectionNow(0, -1, engine->RelativeGateFactor());
  EXPECT_TRUE(recalculation->WholeRange());
  EXPECT_NEAR(selected.integratedLufs.load(), live.integratedLufs.load(), kFloatDb);
}

TEST_F(RecalculationOnEngine, SubRangeEqualsBs1770OverTheSameStoredBlocks)
{
  struct Row
  {
    const char* name;
    // Inclusive indices into the 100 Hz history, 10 ms each; -1 as last stands for the end.
    int32_t first, last;
  };
  // At 100 entries a second, 500 to 2000 is 5 s to 20 s: seven seconds of the loud part and all of
  // the quiet one.
  const Row rows[] = {
      {"loud_then_quiet", 500, 2000}, {"quiet_and_silence", 1300, 2150}, {"louder_and_peak", 2200, 2900},
      {"from_the_start", 0, 1500},    {"to_the_end", 2500, -1},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    recalculation->ClearSelection();
    // 0.1 is the relative gate of -10 LU as a power factor, 10^(-10/10).
    recalculation->MeasureSelectionNow(row.first, row.last, 0.1);
    // Ten 100 Hz entries make one 10 Hz block, so 2900 becomes 290. The open end needs its own
    // case because -1 / 10 is 0 in C++ and would end the range at the first block.
    const int64_t hi10 = row.last < 0 ? engine->History10HzLength() - 1 : row.last / 10;
    EXPECT_NEAR(recalculation->results.integratedLufs.load(), Bs1770(row.first / 10, hi10), 1e-4);
    // Holds for the rows that touch one end too: a whole range needs both.
    EXPECT_FALSE(recalculation->WholeRange());
    // Compared exactly, since the readout must hand out the selection's own stored result.
    EXPECT_EQ(engine->GetReadout(kReadoutIntegratedLufs), recalculation->results.integratedLufs.load());
  }
  // The quiet part reads about -33 LUFS.
  recalculation->ClearSelection();
  // 13 s to 19.5 s lies inside the quiet part (12 s to 20 s); the late start keeps the loud part
  // out of the first 400 ms momentary windows.
  recalculation->MeasureSelectionNow(1300, 1950, 0.1);
  EXPECT_NEAR(recalculation->results.integratedLufs.load(), -33.0, 0.1);
}

TEST_F(RecalculationOnEngine, AsynchronousSelectionReachesTheReadouts)
{
  recalculation->UpdateSelection(2250, 2750, 0.1);
  // Polls for roughly ten seconds at least, so a run that hangs fails the assertion below instead
  // of blocking the test.
  for (int k = 0; k < 10000 && recalculation->IsBusy(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(recalculation->IsBusy());
  EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), Bs1770(225, 275), 1e-4);
  EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -16.0, 0.1);
}

TEST_F(RecalculationOnEngine, EngineResetClearsTheSelectionWithoutWaiting)
{
  recalculation->MeasureSelectionNow(500, 2000, 0.1);
  ASSERT_TRUE(recalculation->SelectionActive());
  // Two background runs are requested right before the reset, so it may meet work still under way.
  recalculation->Start(0, -1, 0.1);
  recalculation->Start(0, -1, 0.1);
  engine->Reset();
  EXPECT_FALSE(recalculation->SelectionActive());
  EXPECT_EQ(engine->GetReadout(kReadoutIntegratedLufs), -120.0); // the live value again
  // Comes after the checks on purpose: the selection must be gone as soon as Reset returns, not
  // once the runs have ended.
  recalculation->WaitUntilIdle();
  EXPECT_FALSE(recalculation->IsBusy());
}

TEST(RecalculationWhileMeasuring, SelectionsRunWhileTheEngineAppends)
{
  const Signal signal = Programme(48000.0);
  auto engine = enginetest::MakeEngine(signal.rateHz, 2);
  auto recalculation = std::make_unique<QuorvanRecalculate>();
  recalculation->Attach(*engine);
  std::atomic<bool> done{false};
  std::thread audio(
      [&]
      {
        // Blocks of 480 frames are 10 ms at 48 kHz, one step of the 100 Hz history.
        const auto pointers = signal.Pointers();
        for (int64_t start = 0; start < signal.Frames(); start += 480)
          engine->ProcessBlock(pointers.data(), static_cast<int>(start),
                               static_cast<int>(std::min<int64_t>(480, signal.Frames() - start)));
        done.store(true);
      });
  // The selection indicator's ticks: a growing range from the start.
  for (int32_t last = 100; !done.load(); last += 37)
  {
    // The end moves on by 0.37 s of programme per tick, independent of how far the audio thread
    // has got, so a requested range may reach past what is written.
    recalculation->UpdateSelection(0, last, 0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Once the thread has ended the histories stand still, so the last measurement and the live
  // value cover the same audio.
  audio.join();
  recalculation->ClearSelection();
  recalculation->MeasureSelectionNow(0, -1, 0.1);
  EXPECT_NEAR(recalculation->results.integratedLufs.load(), engine->Readouts().integratedLufs.load(), 1e-4);
  recalculation.reset();
}

} // namespace
