// A host opens and closes the editor at any moment while audio runs: the GUI thread builds the
// controls the plug-in links to, opens the window, ticks, closes it and frees the controls,
// again and again, while one thread processes blocks and another changes parameters. Built for
// the ThreadSanitizer and AddressSanitizer runs, where a race or a freed control fails it.
#include "tests/meter/editor/support_headless_editor.h"

#include "meter/controls/HistogramModeDropDownMenu.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QGraphicsBackground.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/ToneBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr int kChannels = 2;
constexpr int kBlockFrames = 512;
constexpr auto kRunTime = std::chrono::milliseconds(2500);

// Parameters whose changes reach the engine, the transport, the layout and the editor.
constexpr int kChangedParameters[] = {
    Param::MeasurementMode, Param::LoudnessTarget,  Param::RelativeGate,     Param::AutoClear,
    Param::PlayPause,       Param::ChannelConfiguration, Param::InputGainCorrection, Param::ClearMeasurements,
    Param::ShowPeakMeters,  Param::HistogramView,   Param::EcoTruePeakMode,  Param::MomentaryWindowMs,
};

TEST(EditorOpenClose, OpeningAndClosingWhileBlocksAreProcessedAndAHostChangesParameters)
{
  TempConfigDir config;
  HeadlessPlatform platform;
  NoSizeValues sizeValues;
  auto meter = std::make_unique<Quorvan_Meter>();
  meter->SetInputChannelConnections(0, meter->NInChannels(), false);
  meter->SetInputChannelConnections(0, kChannels, true);
  meter->SetOutputChannelConnections(0, meter->NOutChannels(), false);
  meter->SetOutputChannelConnections(0, kChannels, true);
  meter->Reset();
  IGraphicsWin* editor = AttachHeadlessEditor(*meter, platform, sizeValues);
  editor->AddControl(new QGraphicsBackground(editor, ColorARGB(255, 26, 28, 32)));
  editor->SetWindowPixelSize(1050, 630);
  editor->SetLogicalSize(1050.f, 630.f);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, changes{0};

  // The audio thread: a 1 kHz tone at -20 dBFS.
  std::thread audio = ProcessToneUntil(*meter, kChannels, kBlockFrames, 44100.0, stop, blocks);

  // The host: parameter changes through the meter's change path, now and then a channel count.
  std::thread host([&] {
    for (unsigned round = 0; !stop.load(std::memory_order_acquire); ++round)
    {
      const int index = kChangedParameters[round % std::size(kChangedParameters)];
      const IParam* param = meter->GetParam(index);
      const double value = param->GetMin() + (param->GetMax() - param->GetMin()) * ((round * 53u) % 100u) / 99.0;
      meter->SetParamValue(index, value, kParamSourceHost);
      changes.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  // The GUI thread: the editor builder's controls linked, the window opened and ticked, then
  // closed and the controls freed.
  int openings = 0;
  int ticksSeen = 0;
  const auto end = std::chrono::steady_clock::now() + kRunTime;
  while (std::chrono::steady_clock::now() < end)
  {
    auto menu = std::make_unique<HistogramModeDropDownMenu>(meter->GetHistogramModeHostDefaults());
    // Not attached and without the plug-in: it registers no animation with the editor that
    // outlives it.
    auto paused = std::make_unique<PausedMeasurementsDraw>(nullptr, RectF(0, 0, 600, 405), nullptr,
                                                           meter->GetIncomingAudio());
    // The links are the GUI thread's: set and cleared without the plug-in's lock, as the
    // editor builder and a closing editor do.
    meter->GetEditorLinks().histogramMenu = menu.get();
    meter->GetEditorLinks().pausedOverlay = paused.get();
    ASSERT_NE(editor->OpenWindow(nullptr), nullptr);
    ++openings;
    for (int tick = 0; tick < 3; ++tick)
    {
      paused->OnTick();
      platform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs);
      const double envelope = paused->Envelope().value;
      ticksSeen += envelope >= 0.0 && envelope <= 1.0 && menu->SettingsVersion() > 0 ? 1 : 0;
    }
    editor->CloseWindow();
    meter->GetEditorLinks().histogramMenu = nullptr;
    meter->GetEditorLinks().pausedOverlay = nullptr;
    // The tasks posted for the closed editor run against its unlinked controls.
    meter->OnEditorTick();
  }
  stop.store(true, std::memory_order_release);
  audio.join();
  host.join();

  EXPECT_GT(openings, 10);
  EXPECT_EQ(ticksSeen, openings * 3);
  EXPECT_GT(blocks.load(), 100);
  EXPECT_GT(changes.load(), 100);
  // The host defaults were decided on the audio path and stored on this thread.
  EXPECT_TRUE(meter->GetHistogramModeHostDefaults().Done());
  EXPECT_TRUE(std::isfinite(meter->GetEngine().Readouts().momentaryLufs.load()));
}
} // namespace
