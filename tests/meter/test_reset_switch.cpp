// The reset switch on a measuring meter: everything cleared and tracking on, TIME CODE keeping
// its elapsed counter, a press during a re-measurement that does not wait while blocks are
// processed, and two quick presses giving one flash and two resets.
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/ResetSwitch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Presses a ResetSwitch wired to a real measuring meter and reads back what the press changed. The
// bench measures a programme first, builds the peak bars, and then gives the switch its histograms
// and callbacks. Tests call the mouse handler directly and move time by hand through a manual
// clock, so animation steps are exact. One test also runs block processing on a second thread to
// press the switch while audio and a re-measurement are in progress.
struct Bench
{
  Bench()
  {
    MeasureProgramme(*meter, 12.0, 3);
    editor = meter->GetEditorWindow();
    bars = new QuorvanPeakMeterBars(meter.get(), meter->GetEngine(), RectF(0, 0, 200, 400), clock);
    editor->AddControl(bars);
    reset = new ResetSwitch(&display, meter->GetTransport(), meter->GetEngine(), bars, meter.get(),
                            RectF(595, 510, 625, 540), clock);
    DistributionHistograms& h = meter->GetDistributions();
    // The callbacks capture this bench's address, so a bench must stay where it was built; the
    // tests keep it as a local.
    reset->SetMeasurementReset([this] { meter->ResetMeasurement(); });
    reset->SetLoudnessDistribution(&h.loudness);
    reset->SetPlrDistribution(&h.plr);
    reset->SetTruePeakDistribution(&h.truePeak);
    reset->SetDragAndDropFileText([this] { ++fileTextClears; });
    editor->AddControl(reset);
  }
  static bool Empty(const DistributionHistogram& h)
  {
    // The comparison with zero is exact: a bin that had merely decayed to a small value would not
    // count as cleared.
    for (int i = 0; i < h.BinCount(); ++i)
      if (h.Bin(i) != 0.f)
        return false;
    return true;
  }
  void Press() { reset->OnMouseDown(610, 525, MouseModifiers(true)); }
  void Tick()
  {
    // The clock moves before IsDirty, because that call runs the controls' ticks and they must see
    // the new time.
    clock.AdvanceMs(6);
    RectF dirty;
    editor->IsDirty(dirty);
  }

  ManualAnimationClock clock; // outlives the controls
  std::unique_ptr<StateTestMeter> meter = MakeStateTestMeter();
  DisplayProperties display;
  IGraphics* editor = nullptr;
  QuorvanPeakMeterBars* bars = nullptr;
  ResetSwitch* reset = nullptr;
  int fileTextClears = 0;
};
} // namespace

TEST(ResetSwitch, ClearsEverythingAndTurnsTrackingOn)
{
  Bench b;
  LoudnessMeter& engine = b.meter->GetEngine();
  DistributionHistograms& h = b.meter->GetDistributions();
  ASSERT_GT(engine.GetReadout(kReadoutIntegratedLufs), -70.0);
  ASSERT_FALSE(Bench::Empty(h.truePeak));
  ASSERT_FALSE(Bench::Empty(h.loudness));
  // 30 ticks of 1/60 s are half a second, enough for the bar to rise above -100, so that its later
  // value of -120 shows a reset.
  for (int i = 0; i < 30; ++i)
  {
    b.clock.AdvanceMs(1000.0 / 60);
    b.bars->OnTick();
  }
  ASSERT_GT(b.bars->Bar(0).envelope, -100.0);
  b.meter->GetRecalculation().MeasureSelectionNow(100, 600, 0.1);
  ASSERT_TRUE(b.meter->GetRecalculation().SelectionActive());
  // Tracking is switched off and a selection made active beforehand, since the checks after the
  // press would otherwise pass without the switch doing anything.
  b.meter->GetParam(Param::GraphTracking)->Set(0);

  b.Press();
  EXPECT_EQ(engine.GetReadout(kReadoutIntegratedLufs), kNoValueDb);
  EXPECT_EQ(engine.GetReadout(kReadoutMaxTruePeakDbtp), kNoValueDb);
  EXPECT_EQ(engine.ChannelMaxTruePeakDb(0), kNoValueDb);
  EXPECT_TRUE(Bench::Empty(h.loudness));
  EXPECT_TRUE(Bench::Empty(h.plr));
  EXPECT_TRUE(Bench::Empty(h.truePeak));
  EXPECT_EQ(b.bars->Bar(0).envelope, -120.0);
  EXPECT_EQ(b.display.TargetViewOffset(), 0.0);
  EXPECT_EQ(b.fileTextClears, 1);
  EXPECT_EQ(b.meter->GetParam(Param::GraphTracking)->Value(), 1.0);
  EXPECT_FALSE(b.meter->GetRecalculation().SelectionActive());
  EXPECT_EQ(b.meter->GetParam(Param::SelectionStart)->Value(), -1.0);
}

TEST(ResetSwitch, TimeCodeModeKeepsTheElapsedCounter)
{
  for (MeasurementMode mode : {MeasurementMode::TimeCode, MeasurementMode::Continuous})
  {
    // Each mode gets a new bench, so the counter and the press of one mode cannot affect the
    // other.
    Bench b;
    b.meter->GetTransport().SetMode(mode);
    b.meter->GetTransport().SetSampleCounter(480000);
    b.Press();
    EXPECT_EQ(b.meter->GetTransport().SampleCounter(), mode == MeasurementMode::TimeCode ? 480000 : 0);
  }
}

TEST(ResetSwitch, PressDuringARemeasurementDoesNotWaitWhileBlocksAreProcessed)
{
  Bench b;
  StateTestMeter& meter = *b.meter;
  std::atomic<bool> stop{false};
  std::thread audio(
      [&]
      {
        std::vector<double> left(512, 0.1), right(512, 0.1), outL(512), outR(512);
        double* in[2] = {left.data(), right.data()};
        double* out[2] = {outL.data(), outR.data()};
        while (!stop.load(std::memory_order_acquire))
          meter.ProcessBlock(in, out, 512);
      });
  for (int i = 0; i < 5; ++i)
  {
    meter.GetRecalculation().UpdateSelection(10, 1100, 0.1);
    b.Press();
    // These checks must not return early: leaving the test while the audio thread is still
    // joinable would end the whole process.
    EXPECT_FALSE(meter.GetRecalculation().SelectionActive());
  }
  // The flag has to be set before the join, or the loop in the audio thread would not end and the
  // join would wait for it indefinitely.
  stop.store(true, std::memory_order_release);
  audio.join();
  meter.GetRecalculation().WaitUntilIdle();
  EXPECT_EQ(b.reset->ResetCount(), 5);
}

TEST(ResetSwitch, TwoPressesWithin42MsGiveOneFlashAndTwoResets)
{
  Bench b;
  // The flash of the window's first ticks has played out.
  for (int i = 0; i < 200; ++i)
    b.Tick();
  int resets = 0;
  LoudnessMeter& engine = b.meter->GetEngine();
  // Puts values into the readouts so that the press has something to clear. The same is done
  // before the second press, which lets each one be counted as a reset of its own.
  engine.RestoreReadouts(-3, -5, -1, -23, 6);
  b.Press();
  resets += engine.GetReadout(kReadoutIntegratedLufs) == kNoValueDb;
  int backwardTicks = 0;
  for (int i = 0; i < 14; ++i)
  {
    if (i == 4)
    {
      engine.RestoreReadouts(-3, -5, -1, -23, 6);
      b.Press(); // 24 ms after the first
      resets += engine.GetReadout(kReadoutIntegratedLufs) == kNoValueDb;
    }
    b.Tick();
    if (b.reset->PressAnimation().GetDirection() == ControlAnimation::kBackward)
      ++backwardTicks;
    // The editor draws what is dirty: the draw is what lets the value fall back to 0.
    b.editor->SetDrawingTarget(nullptr, nullptr);
    b.reset->Draw(*b.editor);
  }
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(b.reset->ResetCount(), 2);
  // The second press comes before tick 4 and its rise lasts 7 ticks (42 ms / 6 ms), so only ticks
  // 11, 12 and 13 can run backward: 14 - 11 = 3. A fall between the presses would raise the count.
  EXPECT_LE(backwardTicks, 14 - (4 + 7)) << "one flash: no fall between the presses";
  EXPECT_GT(backwardTicks, 0) << "the flash ends after the second press's 7 ticks";
}
