// The paused-measurement overlay over a plug-in meter: the incoming-audio notice raised and
// dropped by the detector's flag through the envelope on the manual clock, the inputs and modes
// that never raise it, the DISMISS, SWITCH and RESUME hit areas and what their clicks do, the
// detector with unconnected or missing inputs, and the detector beside the overlay's tick.
#include "meter/core/IncomingAudioDetector.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "tests/meter/displays/support_plugin_meter.h"
#include "tests/meter/displays/support_render.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Every test feeds blocks of this size, and the fixture pairs one block with one overlay tick.
constexpr int kFrames = 64;

// A host whose transport has a position but is stopped.
TimeInfo StoppedHost(bool playing = false)
{
  TimeInfo info;
  info.mSamplePos = 48000.0;
  info.mPPQPos = 2.0;
  info.mLastBar = 0.0;
  info.mTransportIsRunning = playing ? 1 : 0;
  return info;
}

// Couples a plug-in meter, its editor and the overlay to a hand-moved clock, so that the notice's
// slow envelope can be run through thousands of ticks without waiting.
class PausedOverlay : public ::testing::Test
{
protected:
  // Tests with a table of rows also call this by hand after replacing mMeter. The old overlay goes
  // away with the old editor, so mOverlay is not usable until this has run again.
  void SetUp() override
  {
    mMeter->SetMode(MeasurementMode::Elapsed);
    // The editor takes ownership of the overlay; the fixture keeps a plain pointer. The overlay is
    // given this meter's own detector, so the blocks processed below are what raises its flag.
    mOverlay = static_cast<PausedMeasurementsDraw*>(mMeter->GetEditorWindow()->AddControl(new PausedMeasurementsDraw(
        mMeter.get(), RectF(780, 60, 1380, 465), nullptr, mMeter->GetIncomingAudio(), mClock)));
    mIn.assign(2, std::vector<double>(kFrames, 0.0));
    mOut.assign(static_cast<size_t>(mMeter->NOutChannels()), std::vector<double>(kFrames, 0.0));
  }

  // This name doesn't hide the Param namespace in the tests: a name before :: is looked up among
  // namespaces and types only, so Param::PlayPause still works.
  void Param(int index, double value) { mMeter->GetParam(index)->Set(value); }

  // One block of a constant level on both inputs.
  void Block(double level)
  {
    for (auto& channel : mIn)
      std::fill(channel.begin(), channel.end(), level);
    std::vector<double*> in{mIn[0].data(), mIn[1].data()}, out;
    for (auto& channel : mOut)
      out.push_back(channel.data());
    // Channels beyond the two fed ones get null pointers, so the array is as long as the plug-in's
    // input count and can be indexed for each channel.
    in.resize(static_cast<size_t>(mMeter->NInChannels()), nullptr);
    mMeter->ProcessBlock(in.data(), out.data(), kFrames);
  }
  // One block and one overlay tick, 1/60 s apart, with the fades moved on.
  void Tick(double level)
  {
    // The block comes before the tick so that the overlay reads the flag this block has set.
    Block(level);
    mOverlay->OnTick();
    mClock.AdvanceMs(1000.0 / 60.0);
    // The fades are moved by hand after the clock, since no editor loop runs in the test; without
    // this they would stay at their start value.
    for (ControlAnimation* a : {&mOverlay->PausedFade(), &mOverlay->NoticeFade(), &mOverlay->HoverFade()})
      a->Update(false);
  }
  // Ticks until the envelope crosses 0.5 the given way; the number of ticks, or -1 within `limit`.
  int TicksUntil(double level, bool above, int limit)
  {
    // Counts from 1, so the result is the number of ticks spent. With above false, the wait ends
    // once the value is 0.5 or less.
    for (int t = 1; t <= limit; ++t)
    {
      Tick(level);
      if ((mOverlay->Envelope().value > 0.5) == above)
        return t;
    }
    return -1;
  }
  void DrawOverlay()
  {
    IGraphics& editor = *mMeter->GetEditorWindow();
    // The target is lent to the editor for this one draw and detached afterwards. As the last
    // member, mTarget is destroyed before mMeter, so the editor must not be left pointing at it.
    editor.SetDrawingTarget(&mTarget.Ctx(), mTarget.Surface());
    mOverlay->Draw(editor);
    editor.SetDrawingTarget(nullptr, nullptr);
  }
  static void Centre(const RectF& r, float& x, float& y)
  {
    x = (r.left + r.right) / 2.f;
    y = (r.top + r.bottom) / 2.f;
  }

  // The order of these members matters: the configuration folder exists before the meter is made,
  // and the clock outlives the meter whose overlay uses it.
  TempConfigDir mConfig;
  ManualAnimationClock mClock;
  std::unique_ptr<PluginMeter> mMeter = MakePluginMeter();
  PausedMeasurementsDraw* mOverlay = nullptr; // owned by the editor
  std::vector<std::vector<double>> mIn, mOut;
  RenderTarget mTarget{1400, 500};
};

// The envelope's steps: 1 - exp(-n / 720) reaches 0.5 after 720 ln 2 ticks; from a value v it
// falls to 0.5 after 300 ln (2 v) silent ticks.
const double kRiseTicks = 720.0 * std::log(2.0);
} // namespace

TEST_F(PausedOverlay, SteadyAudioRaisesTheNoticeAndSilenceDropsIt)
{
  // 720 ln 2 is about 499 ticks, a little over 8 s of steady audio at 60 ticks per second.
  const int rise = TicksUntil(0.1, true, 2000);
  EXPECT_NEAR(rise, kRiseTicks, 1.5);
  // Another half second for the fade, which begins only once the envelope has crossed 0.5.
  for (int t = 0; t < 30; ++t)
    Tick(0.1);
  EXPECT_GT(mOverlay->NoticeFade().GetValue(), 0.99);
  EXPECT_FALSE(mOverlay->IsHidden());

  // Brings the envelope close to its ceiling: after about 4530 ticks it is 1 - exp(-6.29), or
  // 0.998, and the fall from there takes 300 ln(1.996), about 207 ticks.
  for (int t = 0; t < 4000; ++t)
    Tick(0.1);
  const double steady = mOverlay->Envelope().value;
  const int fall = TicksUntil(0.0, false, 2000);
  EXPECT_NEAR(fall, 300.0 * std::log(2.0 * steady), 1.5);
  // Guards the formula above: with an envelope barely over 0.5 the expected fall would be close to
  // zero ticks and would match almost anything.
  EXPECT_GT(fall, 200);
  for (int t = 0; t < 30; ++t)
    Tick(0.0);
  EXPECT_EQ(mOverlay->NoticeFade().GetValue(), 0.0);
  EXPECT_TRUE(mOverlay->IsHidden()) << "nothing shown: no drawing, no mouse";
}

TEST_F(PausedOverlay, InputsModesAndHostsThatNeverRaiseTheNotice)
{
  struct Row
  {
    const char* what;
    int apiKind;
    MeasurementMode mode;
    // The limit of -60 dBFS is an amplitude of 0.001, compared by size whatever the sign, and it
    // must be exceeded: -0.0011 counts as audio, while 0.001 and -0.001 do not.
    double level;
    TimeInfo host;
    double dismissed;
    bool notice;
  } const rows[] = {
      {"audio in a host without transport", kApiVst3, MeasurementMode::Elapsed, 0.1, TimeInfo::NoHostTransport(), 0,
       true},
      {"audio while the host is stopped (VST2)", kApiVst2, MeasurementMode::TimeCode, -0.0011, StoppedHost(), 0, true},
      {"audio while the host is stopped (AAX)", kApiAax, MeasurementMode::SystemTime, 0.5, StoppedHost(), 0, true},
      {"-60 dBFS exactly is not audio", kApiVst3, MeasurementMode::Elapsed, 0.001, StoppedHost(), 0, false},
      {"-60 dBFS below zero is not audio either", kApiVst3, MeasurementMode::Elapsed, -0.001, StoppedHost(), 0, false},
      {"CONTINUOUS mode", kApiVst3, MeasurementMode::Continuous, 0.1, StoppedHost(), 0, false},
      {"the host plays", kApiVst3, MeasurementMode::Elapsed, 0.1, StoppedHost(true), 0, false},
      {"the notice was dismissed", kApiVst3, MeasurementMode::Elapsed, 0.1, StoppedHost(), 1, false},
      {"the standalone program and the analyser", kApiStandalone, MeasurementMode::Elapsed, 0.1,
       TimeInfo::NoHostTransport(), 0, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // A new meter for each row, so no envelope, flag or parameter carries over from the row
    // before.
    mMeter = MakePluginMeter();
    SetUp();
    mMeter->apiKind = row.apiKind;
    mMeter->hostTime = row.host;
    // Set after SetUp(), which puts the meter in Elapsed mode and would otherwise undo the row's
    // choice.
    mMeter->SetMode(row.mode);
    Param(Param::DisableSignalDetect, row.dismissed);
    // Just past the crossing at about 499 ticks, leaving some 20 ticks for the notice's fade to
    // leave zero.
    for (int t = 0; t < 520; ++t)
      Tick(row.level);
    // The same answer is expected at three stages: the detector's flag, the envelope that follows
    // it and the fade that follows the envelope.
    EXPECT_EQ(mOverlay->Envelope().value > 0.5, row.notice);
    EXPECT_EQ(mOverlay->NoticeFade().GetValue() > 0.0, row.notice);
    EXPECT_EQ(mMeter->GetIncomingAudio().IncomingAudio(), row.notice);
  }
}

TEST_F(PausedOverlay, ButtonsHitAreasAndWhatTheirClicksDo)
{
  enum Button { kDismiss, kSwitch, kResume };
  struct Row
  {
    const char* what;
    Button button;
    double mode;       // parameter 9 after the click
    double dismissed;  // parameter 208
    double measuring;  // parameter 56
  } const rows[] = {
      {"DISMISS stops the notice for good", kDismiss, 0, 1, 1},
      {"SWITCH goes to CONTINUOUS and stops the notice for good", kSwitch, 3, 1, 1},
      {"RESUME measures again", kResume, 0, 0, 1},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    mMeter = MakePluginMeter();
    SetUp();
    // Only the RESUME row starts from a paused measurement, since the other two buttons belong to
    // the notice.
    if (row.button == kResume)
      mMeter->GetEditorWindow()->SetParamFromEditor(Param::PlayPause, 0.0, true);
    // 600 ticks take the envelope to 1 - exp(-600 / 720), about 0.57, so the notice is up before
    // its buttons are looked for.
    for (int t = 0; t < 600; ++t)
      Tick(0.1);
    DrawOverlay();
    float x = 0, y = 0;
    // A copy, so the area under test stays the same whatever the click does to the overlay's
    // layout.
    const RectF area = row.button == kDismiss ? mOverlay->DismissRect()
                       : row.button == kSwitch ? mOverlay->SwitchRect()
                                               : mOverlay->ResumeRect();
    Centre(area, x, y);
    ASSERT_FALSE(area.IsAllZero());
    EXPECT_TRUE(mOverlay->IsHit(x, y));
    // The left and top edges belong to the area and the right edge does not.
    EXPECT_TRUE(mOverlay->IsHit(area.left, area.top));
    EXPECT_FALSE(mOverlay->IsHit(area.right, y)) << "right edge outside";
    // This point is inside the overlay's rect but outside its buttons, so the mouse has to pass
    // through to the graph.
    EXPECT_FALSE(mOverlay->IsHit(830, 100)) << "the graph underneath keeps the rest";
    if (row.button == kResume)
    {
      EXPECT_TRUE(mOverlay->DismissRect().IsAllZero()) << "paused comes first: no notice buttons";
    }

    // The pointer moves over the button before it presses, the order in which a real click
    // arrives.
    mOverlay->OnMouseOver(x, y, MouseModifiers());
    mOverlay->OnMouseDown(x, y, MouseModifiers(true));
    EXPECT_EQ(mMeter->GetParam(Param::MeasurementMode)->Value(), row.mode);
    EXPECT_EQ(mMeter->GetParam(Param::DisableSignalDetect)->Value(), row.dismissed);
    EXPECT_EQ(mMeter->GetParam(Param::PlayPause)->Value(), row.measuring);
    if (row.button != kResume)
    {
      // The click itself empties the envelope and drops the flag; no tick has run in between.
      EXPECT_EQ(mOverlay->Envelope().value, 0.0);
      EXPECT_FALSE(mMeter->GetIncomingAudio().IncomingAudio());
      // The same 600 ticks raised the notice before the click, so an envelope that is still 0
      // afterwards shows the dismissal holding against steady audio.
      for (int t = 0; t < 600; ++t)
        Tick(0.1);
      EXPECT_EQ(mOverlay->Envelope().value, 0.0) << "never again while 208 stays on";
    }
  }
}

TEST_F(PausedOverlay, PausedShowsTheWordAndTheBoxOnlyWhileHovered)
{
  mMeter->GetEditorWindow()->SetParamFromEditor(Param::PlayPause, 0.0, true);
  // Silent blocks keep the audio notice out of this test. Forty ticks are two thirds of a second,
  // enough for the fades to finish.
  for (int t = 0; t < 40; ++t)
    Tick(0.0);
  EXPECT_FALSE(mOverlay->IsHidden());
  EXPECT_GT(mOverlay->PausedFade().GetValue(), 0.99);
  EXPECT_EQ(mOverlay->HoverFade().GetValue(), 0.0);
  mTarget.Clear();
  DrawOverlay();
  const RectF box = mOverlay->ResumeRect();
  // No box at rest: the corner inside the box keeps the background.
  EXPECT_TRUE(ColorNear(mTarget.At(box.left + 6, box.top + 6), 26, 28, 32));
  float x = 0, y = 0;
  Centre(box, x, y);
  mOverlay->OnMouseOver(x, y, MouseModifiers());
  for (int t = 0; t < 40; ++t)
    Tick(0.0);
  EXPECT_GT(mOverlay->HoverFade().GetValue(), 0.99);
  // Cleared again so that the probed corner shows this draw alone.
  mTarget.Clear();
  DrawOverlay();
  EXPECT_FALSE(ColorNear(mTarget.At(box.left + 6, box.top + 6), 26, 28, 32)) << "the box shows while hovered";
  mOverlay->OnMouseOut();
  for (int t = 0; t < 40; ++t)
    Tick(0.0);
  EXPECT_EQ(mOverlay->HoverFade().GetValue(), 0.0);
}

TEST(IncomingAudioDetector, ReadsNoUnconnectedInputAndNoNullChannel)
{
  TempConfigDir config;
  std::unique_ptr<PluginMeter> owner = MakePluginMeter();
  PluginMeter& meter = *owner;
  meter.hostTime = StoppedHost();
  meter.SetMode(MeasurementMode::Elapsed);
  // The detector takes the transport as an argument, so its state is brought up to date with the
  // stopped host before the first row.
  meter.GetTransport().Update(kFrames);
  std::vector<double> loud(kFrames, 0.5);
  struct Row
  {
    const char* what;
    // The number of inputs read is the run of connected ones from input 0, limited by the layout's
    // channels. With {true, false, true} only input 0 is read, so the loud buffer on input 2 goes
    // unnoticed.
    std::vector<bool> connected; // inputs 0, 1, 2, ...
    std::vector<int> present;    // which of the first channels have a buffer
    int layoutChannels;
    bool audio;
  } const rows[] = {
      {"input 0 unconnected: nothing is read", {false, true, true}, {1, 2}, 6, false},
      {"input 0 unconnected and no buffer at all", {false, true}, {}, 2, false},
      {"a connected input without a buffer is skipped", {true, true}, {1}, 2, true},
      {"counting stops at the first unconnected input", {true, false, true}, {2}, 6, false},
      {"the layout's channel count limits the inputs", {true, true, true}, {2}, 2, false},
      {"an empty layout reads nothing", {true, true}, {0, 1}, 0, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // Everything is disconnected first, so a shorter row doesn't inherit connections from a longer
    // one.
    meter.SetInputChannelConnections(0, meter.NInChannels(), false);
    for (size_t i = 0; i < row.connected.size(); ++i)
      meter.SetInputChannelConnections(static_cast<int>(i), 1, row.connected[i]);
    // Exactly the listed buffers exist; the array itself is as long as the connected inputs.
    std::vector<double*> inputs(row.connected.size(), nullptr);
    // Inputs not listed stay null, so a detector that reads one of them without checking would
    // crash here.
    for (int channel : row.present)
      inputs[static_cast<size_t>(channel)] = loud.data();
    // A new detector for each row, so a flag raised by one row can't pass for the result of the
    // next.
    IncomingAudioDetector detector;
    detector.Detect(meter, meter.GetTransport(), inputs.data(), kFrames, row.layoutChannels);
    EXPECT_EQ(detector.IncomingAudio(), row.audio);
    // The transport verdict is expected in each row, with or without audio, because it depends on
    // the host and not on the inputs.
    EXPECT_EQ(detector.Transport(), IncomingAudioDetector::kTransport);
  }
  IncomingAudioDetector detector;
  detector.Detect(meter, meter.GetTransport(), nullptr, kFrames, 2);
  EXPECT_FALSE(detector.IncomingAudio()) << "no input array";
}

TEST_F(PausedOverlay, DetectorOnTheAudioThreadBesideTheOverlaysTick)
{
  mMeter->hostTime = StoppedHost();
  // Written by this thread and read by the audio thread; the block counter goes the other way.
  // Both are atomic because the two threads run at once.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    // Every other block input 0 is unconnected and has no buffer: it must never be read.
    std::vector<double> loud(kFrames, 0.25), out0(kFrames), out1(kFrames);
    std::vector<double*> inputs(static_cast<size_t>(mMeter->NInChannels()), nullptr);
    std::vector<double*> outputs(static_cast<size_t>(mMeter->NOutChannels()), nullptr);
    outputs[0] = out0.data();
    outputs[1] = out1.data();
    // Input 1 is loud throughout, so a connected block holds audio while an unconnected one must
    // be given up at input 0.
    inputs[1] = loud.data();
    for (int b = 0; !stop.load(std::memory_order_acquire); ++b)
    {
      const bool connected = (b & 1) != 0;
      // The connection and the buffer pointer change together on the audio thread, before the
      // block is processed, so each block sees a matching pair.
      mMeter->SetInputChannelConnections(0, 1, connected);
      inputs[0] = connected ? loud.data() : nullptr;
      mMeter->ProcessBlock(inputs.data(), outputs.data(), kFrames);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Ends after 4000 blocks or 2000 ticks, whichever comes first, so a slow machine can't keep the
  // test running without limit.
  for (int t = 0; t < 2000 && blocks.load(std::memory_order_relaxed) < 4000; ++t)
  {
    mOverlay->OnTick();
    // Four times during a full run the envelope is retimed while blocks are still arriving, to
    // cover that call beside the detector too.
    if (t % 500 == 499)
      mOverlay->RetimeEnvelope();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop.store(true, std::memory_order_release);
  // Joined before the final checks and before the buffers and the meter go away, which the audio
  // thread uses until it ends.
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  // How far the envelope gets depends on thread timing, so only its range is checked.
  EXPECT_GE(mOverlay->Envelope().value, 0.0);
  EXPECT_LE(mOverlay->Envelope().value, 1.0);
}
