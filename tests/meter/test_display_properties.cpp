// The display properties on a meter: copies kept tick by tick, scroll state, A/B swap, resets,
// store saves and the graph offset carried by the state.
#include "meter/Quorvan_Meter.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/MeterDisplayLinks.h"
#include "meter/editor/MeterEditorLinks.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "common/SettingsStore.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 256; // about one 6 ms editor tick at 44.1 kHz

class TransportMeter : public Quorvan_Meter
{
public:
  TimeInfo hostTime = TimeInfo::NoHostTransport();
  void GetTimeInfo(TimeInfo* info) override { *info = hostTime; }
  int apiKind = kApiStandalone;
  int GetApiKind() override { return apiKind; }
};

class DisplayPropertiesTest : public ::testing::Test
{
protected:
  TempConfigDir mConfig;
  std::unique_ptr<TransportMeter> mMeter = MakeMeter();
  std::unique_ptr<DisplayProperties> mDisplay = std::make_unique<DisplayProperties>(MakeDisplayLinks(*mMeter));
  std::vector<std::vector<double>> mIn, mOut;
  double mPhase = 0.0;

  void SetUp() override
  {
    // As the editor builder links them: the handler reaches the display, the tick drains the
    // posted editor work first.
    mMeter->GetEditorLinks().displayProperties = mDisplay.get();
    TransportMeter* m = mMeter.get();
    mDisplay->SetTickHook([m] { m->OnEditorTick(); });
  }
  void TearDown() override { mMeter->GetEditorLinks().displayProperties = nullptr; }

  static std::unique_ptr<TransportMeter> MakeMeter()
  {
    auto m = std::make_unique<TransportMeter>();
    m->SetInputChannelConnections(0, m->NInChannels(), false);
    m->SetInputChannelConnections(0, 2, true);
    m->SetOutputChannelConnections(0, m->NOutChannels(), false);
    m->SetOutputChannelConnections(0, 2, true);
    m->GetProcessingState().layoutChannelCount = 2;
    m->Reset();
    return m;
  }
  void Param(int index, double value) { mMeter->GetParam(index)->Set(value); }
  // A plug-in in a host with a transport, whose user chose TIME CODE: the host-dependent
  // default (CONTINUOUS for the analyser and the standalone program) does not apply.
  void UseTimeCodeInAHostWithATransport()
  {
    mMeter->apiKind = kApiVst3;
    mMeter->SetHostId(kHostReaper);
    Param(Param::HistogramModeChosen, 1);
    Param(Param::MeasurementMode, 1);
    mMeter->GetTransport().SetMode(MeasurementMode::TimeCode);
    mMeter->GetEngine().SetMeasurementMode(MeasurementMode::TimeCode);
  }

  // One block of a 1 kHz sine at `amplitude` (0: silence), then one editor tick.
  void Tick(double amplitude)
  {
    mIn.assign(static_cast<size_t>(mMeter->NInChannels()), std::vector<double>(kBlock, 0.0));
    mOut.assign(static_cast<size_t>(mMeter->NOutChannels()), std::vector<double>(kBlock, 0.0));
    for (int i = 0; i < kBlock; ++i)
    {
      const double v = amplitude * std::sin(mPhase);
      mPhase += 2.0 * std::numbers::pi * 1000.0 / mMeter->GetSampleRate();
      mIn[0][static_cast<size_t>(i)] = mIn[1][static_cast<size_t>(i)] = v;
    }
    std::vector<double*> in, out;
    for (auto& c : mIn)
      in.push_back(c.data());
    for (auto& c : mOut)
      out.push_back(c.data());
    mMeter->ProcessBlock(in.data(), out.data(), kBlock);
    mDisplay->OnTick();
  }
  void Seconds(double seconds, double amplitude)
  {
    const int ticks = static_cast<int>(seconds * mMeter->GetSampleRate() / kBlock);
    for (int t = 0; t < ticks; ++t)
      Tick(amplitude);
  }
  // A fresh display over the same meter, rebuilt from the history start.
  std::unique_ptr<DisplayProperties> Rebuilt()
  {
    auto d = std::make_unique<DisplayProperties>(MakeDisplayLinks(*mMeter));
    d->OnTick();
    d->OnWindowOpen();
    return d;
  }
};

// About -23 LUFS for a stereo 1 kHz sine.
constexpr double kAmplitude = 0.1;
} // namespace

TEST_F(DisplayPropertiesTest, CopiesKeptTickByTickEqualACopyRebuiltFromTheHistories)
{
  Seconds(6.0, kAmplitude);
  Seconds(3.0, kAmplitude * std::sqrt(10.0)); // a 10 dB step
  Seconds(3.0, 0.0);                          // silence
  const LoudnessMeter& engine = mMeter->GetEngine();
  EXPECT_DOUBLE_EQ(mDisplay->Ratio(), 499.0 / 999.0);
  const int n = mDisplay->PublishedLength();
  ASSERT_GT(n, 1000);
  const auto expectedSize = static_cast<size_t>(n * (499.0 / 999.0));
  // Each entry of a float copy lies within the history values its span covers (MAX & SILENCE:
  // the span's minimum when silent, else its maximum), and the byte copies hold the span maximum.
  const double q = 499.0 / 999.0;
  const FloatHistory* histories[] = {&engine.momentaryDb, &engine.shortTermDb, &engine.truePeakDb, &engine.dynamicsDb};
  for (int s = 0; s < 4; ++s)
  {
    const auto& live = mDisplay->FloatCopy(s);
    ASSERT_EQ(live.size(), expectedSize) << s;
    for (size_t i = 0; i + 1 < live.size(); ++i)
    {
      const int64_t from = static_cast<int64_t>(std::floor(i / q)) - 1;
      const int64_t to = static_cast<int64_t>(std::ceil((i + 1) / q)) + 1;
      float low = 1e9f, high = -1e9f;
      for (int64_t j = std::max<int64_t>(from, 0); j <= std::min<int64_t>(to, n - 1); ++j)
      {
        low = std::min(low, histories[s]->Get(j));
        high = std::max(high, histories[s]->Get(j));
      }
      ASSERT_GE(live[i], low) << "series " << s << " entry " << i;
      ASSERT_LE(live[i], high) << "series " << s << " entry " << i;
    }
  }
  const ByteHistory* flags[] = {&engine.pauseFlags, &engine.states100, &engine.speechFlags};
  for (int s = 0; s < 3; ++s)
  {
    ASSERT_EQ(mDisplay->ByteCopy(s).size(), expectedSize);
    for (size_t i = 0; i + 1 < expectedSize; ++i)
      ASSERT_EQ(mDisplay->ByteCopy(s)[i], flags[s]->Get(static_cast<int64_t>(i / q))) << "steady flags " << s << " " << i;
  }
  // Where the histories are steady, the live copies equal a copy rebuilt whole.
  auto rebuilt = Rebuilt();
  for (double seconds : {4.0, 5.0, 5.5})
  {
    const auto i = static_cast<size_t>(seconds * 100 * q);
    for (int s = 0; s < 4; ++s)
      EXPECT_FLOAT_EQ(mDisplay->FloatCopy(s)[i], rebuilt->FloatCopy(s)[i]) << s << " at " << seconds;
  }
  // Steady part, step and silence as the histories hold them (MAX & SILENCE keeps -120).
  const auto& momentary = mDisplay->FloatCopy(DisplayBuffers::kMomentary);
  const auto at = [&](double seconds) { return momentary[static_cast<size_t>(seconds * 100 * 499.0 / 999.0)]; };
  EXPECT_NEAR(at(5.0), engine.momentaryDb.Get(500), 0.05);
  EXPECT_NEAR(at(8.0), at(5.0) + 10.0, 0.2);
  EXPECT_FLOAT_EQ(at(11.5), -120.f);
}

TEST_F(DisplayPropertiesTest, RefreshDividerFollowsParameter73)
{
  struct Case
  {
    int value, window, divider;
  };
  for (const Case c : {Case{0, 1000, 7}, Case{3, 1000, 0}, Case{6, 1000, 0}, Case{6, 8640000, 0}, Case{5, 8000, 1},
                       Case{9, 3000, 2}})
    EXPECT_EQ(DisplayProperties::RefreshDivider(c.value, c.window), c.divider) << c.value << " " << c.window;
  // Divider 7: one scroll update in 7 ticks once the window is 10 s.
  Param(Param::CustomWindowLength, 10);
  Param(Param::GuiRefreshRate, 0);
  Seconds(1.0, kAmplitude);
  EXPECT_EQ(mDisplay->Divider(), 7);
  int updates = 0;
  for (int t = 0; t < 70; ++t)
  {
    const int end = mDisplay->End();
    Tick(kAmplitude);
    updates += mDisplay->End() != end ? 1 : 0;
  }
  EXPECT_EQ(updates, 10);
}

TEST_F(DisplayPropertiesTest, TrackingOffKeepsTheVisibleDataStill)
{
  Param(Param::CustomWindowLength, 5);
  Param(Param::GuiRefreshRate, 6);
  Seconds(1.0, kAmplitude);
  // (the start of a measurement turns tracking on)
  Param(Param::GraphTracking, 0);
  Seconds(7.0, kAmplitude);
  const int first = mDisplay->First() + mDisplay->Remainder();
  const double offset = mDisplay->TargetViewOffset();
  Seconds(1.0, kAmplitude);
  EXPECT_NEAR(mDisplay->First(), first, 2);
  EXPECT_GT(mDisplay->TargetViewOffset(), offset + 90);
  // Tracking on: the view follows the end.
  Param(Param::GraphTracking, 1);
  mDisplay->SetLength(0);
  Seconds(1.0, kAmplitude);
  EXPECT_EQ(mDisplay->End(), mDisplay->Length() - 1);
  EXPECT_EQ(mDisplay->First() + mDisplay->Remainder(), mDisplay->End() - mDisplay->Window());
  EXPECT_NEAR(mDisplay->Count(), mDisplay->Window(), 2) << "aligned to the display grid";
}

TEST_F(DisplayPropertiesTest, TimeCodeEndStaysWhileTheHostIsStoppedUnlessTheSyncParameterIsOn)
{
  Param(Param::GuiRefreshRate, 6);
  UseTimeCodeInAHostWithATransport();
  TimeInfo playing;
  playing.mSamplePos = 0;
  playing.mTempo = 120;
  playing.mTransportIsRunning = 1;
  mMeter->hostTime = playing;
  for (int t = 0; t < 200; ++t)
  {
    Tick(kAmplitude);
    mMeter->hostTime.mSamplePos += kBlock;
  }
  const int end = mDisplay->End();
  EXPECT_GT(end, 0);
  mMeter->hostTime.mTransportIsRunning = 0;
  mMeter->hostTime.mSamplePos = 30 * mMeter->GetSampleRate(); // the play head moves while stopped
  Param(Param::SyncPlayheadWhilePaused, 0);
  Seconds(0.5, kAmplitude);
  EXPECT_EQ(mDisplay->End(), end);
  Param(Param::SyncPlayheadWhilePaused, 1);
  Seconds(0.5, kAmplitude);
  EXPECT_EQ(mDisplay->End(), std::max(mMeter->GetEngine().Current100HzIndex(), 0));
  EXPECT_NE(mDisplay->End(), end);
}

TEST_F(DisplayPropertiesTest, ABSwapWritesTheLeavingSideResetsAndReadsTheOtherThenEveryGraphRedraws)
{
  std::vector<std::string> steps;
  DisplayLinks links = MakeDisplayLinks(*mMeter);
  TransportMeter* m = mMeter.get();
  const auto original = links;
  links.writeState = [&, m](StateChunk& chunk, bool force) {
    steps.push_back(&chunk == &m->GetGraphMemoryA() ? "write A" : "write B");
    EXPECT_TRUE(force);
    EXPECT_TRUE(m->GetSpinLock().IsHeldByCurrentThread());
    original.writeState(chunk, force);
  };
  links.resetMeasurement = [&] {
    steps.push_back("reset");
    original.resetMeasurement();
  };
  links.readState = [&, m](StateChunk& chunk, int position) {
    steps.push_back(&chunk == &m->GetGraphMemoryA() ? "read A" : "read B");
    return original.readState(chunk, position);
  };
  mDisplay->SetLinks(links);
  // A long window: the graphs redraw only every 47th tick while live.
  Param(Param::CustomWindowLength, 60);
  Param(Param::GuiRefreshRate, 0);
  Seconds(3.0, kAmplitude);
  const int lengthA = mDisplay->PublishedLength();
  while (mDisplay->GraphsDirty())
    Tick(kAmplitude);
  Param(Param::StateAB, 1);
  mMeter->HandleParamChange(Param::StateAB, kParamSourceEditor);
  mDisplay->OnTick();
  EXPECT_EQ(steps, (std::vector<std::string>{"write A", "reset", "read B"}));
  EXPECT_TRUE(mDisplay->GraphsDirty()) << "every graph redraws on the next tick";
  EXPECT_LT(mDisplay->PublishedLength(), lengthA / 2) << "B was empty";
  for (int s = 0; s < 4; ++s)
    EXPECT_LE(mDisplay->FloatCopy(s).size(), static_cast<size_t>(mDisplay->PublishedLength())) << "no stale entry";
  // Back to A: its measurement returns.
  steps.clear();
  Param(Param::StateAB, 0);
  mMeter->HandleParamChange(Param::StateAB, kParamSourceEditor);
  mDisplay->OnTick();
  EXPECT_EQ(steps, (std::vector<std::string>{"write B", "reset", "read A"}));
  EXPECT_NEAR(mDisplay->PublishedLength(), lengthA, 2);
  auto rebuilt = Rebuilt();
  EXPECT_EQ(mDisplay->FloatCopy(0), rebuilt->FloatCopy(0));
}

TEST_F(DisplayPropertiesTest, ResetEmptiesTheCopiesAndReturnsTheView)
{
  Seconds(3.0, kAmplitude);
  ASSERT_GT(mDisplay->FloatCopy(0).size(), 100u);
  mDisplay->SetLength(400);
  mMeter->ResetMeasurement();
  mDisplay->OnTick();
  EXPECT_EQ(mDisplay->TargetViewOffset(), 0.0);
  for (int s = 0; s < 4; ++s)
    EXPECT_LE(mDisplay->FloatCopy(s).size(), 2u) << s;
  // Parameter 187 rebuilds the copies with the new type.
  Seconds(2.0, kAmplitude);
  Param(Param::GraphSamplingType, 3);
  mMeter->HandleParamChange(Param::GraphSamplingType, kParamSourceEditor);
  mMeter->RunEditorTasks();
  mDisplay->OnTick();
  EXPECT_EQ(mDisplay->SamplingType(), 3);
  EXPECT_EQ(mDisplay->FloatCopy(0), Rebuilt()->FloatCopy(0));
}

TEST_F(DisplayPropertiesTest, AChangedStoreIsWrittenAtTheNextTickAndAnUnchangedOneNever)
{
  SettingsStore& settings = mMeter->GetSettingsStore();
  SettingsStore& news = mMeter->GetNewsStore();
  mDisplay->OnTick();
  const std::filesystem::path settingsFile = settings.GetPath();
  const std::filesystem::path newsFile = news.GetPath();
  std::filesystem::remove(settingsFile);
  std::filesystem::remove(newsFile);
  mDisplay->OnTick();
  EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "unchanged: not written";
  EXPECT_FALSE(std::filesystem::exists(newsFile));
  settings.SetString("Settings", "Probe", "1");
  mDisplay->OnTick();
  EXPECT_TRUE(std::filesystem::exists(settingsFile));
  EXPECT_FALSE(std::filesystem::exists(newsFile));
  news.SetString("News", "Probe", "1");
  mDisplay->OnTick();
  EXPECT_TRUE(std::filesystem::exists(newsFile));
}

TEST_F(DisplayPropertiesTest, GraphOffsetAndEndSurviveASaveAndALoadANegativeTimeCodeOffsetIncluded)
{
  Param(Param::GuiRefreshRate, 6);
  Param(Param::SaveGraphs, 1);
  Seconds(3.0, kAmplitude);
  for (const int offset : {250, -100})
  {
    mDisplay->SetLength(offset);
    mDisplay->OnTick();
    const int end = mDisplay->End();
    StateChunk chunk;
    ASSERT_TRUE(mMeter->SaveState(chunk));
    auto other = MakeMeter();
    DisplayProperties display(MakeDisplayLinks(*other));
    display.OnTick();
    ASSERT_GT(other->LoadState(chunk, 0), 0);
    display.OnTick();
    EXPECT_EQ(display.TargetViewOffset(), offset);
    EXPECT_EQ(display.End(), end);
    display.OnTick();
    EXPECT_EQ(display.TargetViewOffset(), offset) << "taken once, then published again";
  }
}

// The audio thread processes blocks under a scripted transport (start, stop, jump, reset) while
// the GUI ticks the display and swaps the A/B memories: the tracker's fields and the histories
// are read cleanly (run under ThreadSanitizer), and no swap makes the audio thread wait for
// anything but the lock.
TEST_F(DisplayPropertiesTest, TicksAndSwapsDuringRangeRemeasurementsWhileAThreadProcessesUnderAScriptedTransport)
{
  Param(Param::GuiRefreshRate, 6);
  UseTimeCodeInAHostWithATransport();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  TransportMeter* m = mMeter.get();
  std::thread audio([&, m] {
    std::vector<std::vector<double>> in(static_cast<size_t>(m->NInChannels()), std::vector<double>(kBlock, 0.05));
    std::vector<std::vector<double>> out(static_cast<size_t>(m->NOutChannels()), std::vector<double>(kBlock, 0.0));
    std::vector<double*> ip, op;
    for (auto& c : in)
      ip.push_back(c.data());
    for (auto& c : out)
      op.push_back(c.data());
    TimeInfo t;
    t.mTempo = 120;
    double position = 0;
    for (int b = 0; !stop.load() || b < 400; ++b)
    {
      const int phase = (b / 100) % 4; // play, stop, jump while playing, reset
      t.mTransportIsRunning = phase != 1 ? 1 : 0;
      if (phase == 2 && b % 100 == 0)
        position += 10 * m->GetSampleRate();
      if (phase == 3 && b % 100 == 0)
        m->ResetMeasurement();
      t.mSamplePos = position;
      m->hostTime = t; // read by this thread only
      m->ProcessBlock(ip.data(), op.data(), kBlock);
      if (t.mTransportIsRunning)
        position += kBlock;
      blocks.fetch_add(1);
      // About real time at most, so the history (and with it each swap) stays a few minutes long.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  for (int tick = 0; tick < 300; ++tick)
  {
    // A range re-measurement runs in the background while the swaps come: the swap's reset
    // aborts it instead of waiting for it under the lock.
    if (tick % 20 == 5)
    {
      const int32_t last = std::max<int32_t>(mMeter->GetEngine().Current100HzIndex(), 1);
      mMeter->GetRecalculation().UpdateSelection(std::max<int32_t>(last - 30000, 0), last, 0.1);
    }
    if (tick % 60 == 30)
    {
      Param(Param::StateAB, (tick / 60) % 2);
      mMeter->HandleParamChange(Param::StateAB, kParamSourceEditor);
    }
    mDisplay->OnTick();
    EXPECT_LE(mDisplay->FloatCopy(0).size(), static_cast<size_t>(std::max(mDisplay->PublishedLength(), 0)));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  audio.join();
  EXPECT_GE(blocks.load(), 400);
}

// Stored bytes are not range-checked on load: every value 0 .. 255 in the pause, state and speech
// series copies and draws without fault (run under AddressSanitizer and UBSan).
TEST_F(DisplayPropertiesTest, ByteSeriesHoldingEveryValueCopyAndDraw)
{
  Seconds(2.0, kAmplitude);
  LoudnessMeter& engine = mMeter->GetEngine();
  {
    SpinLockGuard guard(mMeter->GetSpinLock());
    LoudnessMeter::HistoryRestore restore(engine);
    for (int64_t i = 0; i < engine.states100.Length(); ++i)
    {
      const auto v = static_cast<uint8_t>(i % 256);
      restore.pauseFlags.Set(i, v);
      restore.states100.Set(i, v);
      restore.speechFlags.Set(i, v);
    }
  }
  mDisplay->OnWindowOpen();
  mDisplay->OnTick();
  const auto& states = mDisplay->ByteCopy(DisplayBuffers::kStates);
  ASSERT_GT(states.size(), 50u);
  qg_surface* surface = qg_surface::create_image(400, 100, 1.0);
  qg_context* ctx = qg_context::create_for_surface(surface);
  GraphsDraw graphs(mMeter.get());
  graphs.series = &mDisplay->Series();
  graphs.engine = &engine;
  const RectF rect(0, 0, 400, 100);
  const int count = mDisplay->PublishedLength();
  for (int type : {0, 1, 3})
  {
    graphs.DrawStateShading(*ctx, 0, count, rect, type, false);
    graphs.DrawWarmUpShading(*ctx, 0, count, rect, type);
    RectF bar = rect;
    graphs.DrawDialogueBar(*ctx, 0, count, bar, type, 0);
    graphs.DrawMomentaryGraph(*ctx, 0, count, rect, 1.0, type);
    graphs.DrawTruePeakGraph(*ctx, 0, count, rect, 1.0, type, true, true, false);
  }
  graphs.fullResolution = true;
  graphs.DrawStateShading(*ctx, 0, count, rect, 1, false);
  qg_context::destroy(ctx);
  qg_surface::destroy(surface);
}
