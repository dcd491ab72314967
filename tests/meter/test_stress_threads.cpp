// Threads meeting inside one meter: block processing on one thread while others change
// parameters, reset the measurement, select ranges and draw the editor. Built for the
// ThreadSanitizer run of the test script, where any race fails it; elsewhere it checks that
// the meter survives the same traffic and still measures.
#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/ToneBlocks.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr int kBlockFrames = 512;
constexpr double kRunSeconds = 3.0;

// Parameters whose changes reach the engine, the transport and the editor, with no file or
// dialog behind them.
constexpr int kChangedParameters[] = {
    Param::MeasurementMode,  Param::LoudnessTarget,   Param::RelativeGate,       Param::AutoClear,
    Param::PauseIntegratedRange, Param::ChannelConfiguration, Param::EcoTruePeakMode, Param::PlayPause,
    Param::InputGainCorrection,  Param::MomentaryWindowMs,    Param::ShortTermWindowMs, Param::DialGateMode,
    Param::MinDialogPercent,     Param::ClearMeasurements,    Param::ShowPeakMeters,    Param::ShowShortTermGraph,
    Param::GraphWindowSize,      Param::InvertTimeCount,      Param::TruePeakMax,       Param::LoudnessScaleRange,
};

// Reads what the meter's displays read, without a lock: the readouts, the newest stretch of
// the histories within their published length, the selection's results; draws a level bar.
class EngineReadingControl : public IControl
{
public:
  EngineReadingControl(Quorvan_Meter& meter) : IControl(RectF(0, 0, 200, 630)), mMeter(meter) {}
  bool IsDirty() override { return true; }
  void Draw(IGraphics& graphics) override
  {
    LoudnessMeter& engine = mMeter.GetEngine();
    double sum = engine.Readouts().momentaryLufs.load(std::memory_order_relaxed) +
                 engine.Readouts().integratedLufs.load(std::memory_order_relaxed) +
                 mMeter.GetRecalculation().results.integratedLufs.load(std::memory_order_relaxed);
    const int64_t written = engine.History100HzLength();
    for (int64_t i = std::max<int64_t>(0, written - 100); i < written; ++i)
      sum += engine.shortTermDb[i] + engine.momentaryDb[i] + engine.states100[i];
    const int64_t written10 = engine.History10HzLength();
    for (int64_t i = std::max<int64_t>(0, written10 - 10); i < written10; ++i)
      sum += engine.integratedDb[i] + engine.loudnessRangeDb[i];
    lastSum = sum;
    const float level = static_cast<float>(std::clamp(engine.GetIntegrated() + 70.0, 0.0, 70.0) * 9.0);
    graphics.FillRect(ColorARGB(255, 40, 200, 80), RectF(10, 630 - level, 190, 630));
  }
  double lastSum = 0.0;

private:
  Quorvan_Meter& mMeter;
};

// Runs body(random) until stop is set; counts its rounds.
template <class Body>
std::thread Worker(std::atomic<bool>& stop, std::atomic<int>& rounds, unsigned seed, Body body)
{
  return std::thread([&stop, &rounds, seed, body]() mutable {
    std::mt19937 random(seed);
    while (!stop.load(std::memory_order_acquire))
    {
      body(random);
      rounds.fetch_add(1, std::memory_order_relaxed);
    }
  });
}
} // namespace

TEST(StressThreads, ProcessingWhileParametersResetsSelectionsAndDrawingRunElsewhere)
{
  TempConfigDir config;
  auto meter = std::make_unique<Quorvan_Meter>();
  // One hour of history keeps the reserved memory small.
  meter->SetParamValue(Param::RamUsageSettings, 1.0, kParamSourceEditor);
  meter->SetInputChannelConnections(0, meter->NInChannels(), false);
  meter->SetInputChannelConnections(0, kChannels, true);
  meter->SetOutputChannelConnections(0, meter->NOutChannels(), false);
  meter->SetOutputChannelConnections(0, kChannels, true);
  meter->Reset();

  IGraphics* editor = meter->GetEditorWindow();
  ASSERT_NE(editor, nullptr);
  editor->AddControl(new EngineReadingControl(*meter));
  qg_surface* surface = qg_surface::create_image(1050, 630, 1.0);
  ASSERT_NE(surface, nullptr);
  qg_context* context = qg_context::create_for_surface(surface);
  ASSERT_NE(context, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, changes{0}, resets{0}, selections{0}, frames{0}, draws{0};

  // The audio thread: a 1 kHz tone at -20 dBFS, block after block.
  std::thread audio = ProcessToneUntil(*meter, kChannels, kBlockFrames, 44100.0, stop, blocks);

  // A host and the editor changing parameters through the meter's change path.
  std::thread host = Worker(stop, changes, 11u, [&](std::mt19937& random) {
    const int index = kChangedParameters[random() % std::size(kChangedParameters)];
    const IParam* param = meter->GetParam(index);
    std::uniform_real_distribution<double> value(param->GetMin(), param->GetMax());
    const int source = (random() % 2) == 0 ? kParamSourceHost : kParamSourceEditor;
    meter->SetParamValue(index, value(random), source);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  });

  // The measurement cleared, and now and then the host's reset after an activation change.
  std::thread resetter = Worker(stop, resets, 12u, [&](std::mt19937& random) {
    if (random() % 4 == 0)
      meter->Reset();
    meter->ResetMeasurement();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });

  // The graph's selection: a range of the written 100 Hz history, re-measured on the
  // recalculation worker, sometimes cleared.
  std::thread selector = Worker(stop, selections, 13u, [&](std::mt19937& random) {
    const int32_t written = meter->GetEngine().History100HzLength();
    if (written > 20 && random() % 4 != 0)
    {
      const int32_t first = static_cast<int32_t>(random() % static_cast<unsigned>(written / 2));
      const int32_t last = first + 10 + static_cast<int32_t>(random() % static_cast<unsigned>(written / 2));
      meter->GetRecalculation().UpdateSelection(first, last, meter->GetEngine().RelativeGateFactor());
    }
    else
    {
      meter->GetRecalculation().ClearSelection();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });

  // The GUI thread: the work posted to it, the hidden game's sound switched on and off with
  // its clips handed over and its effects triggered, then a full redraw onto an offscreen image.
  GameSoundPlayer& game = meter->GetGameSound();
  std::thread gui = Worker(stop, frames, 14u, [&](std::mt19937& random) {
    if (random() % 25 == 0)
    {
      GameSoundPlayer::Clips clips;
      if (game.soundOn.load() == 0)
      {
        for (auto& clip : clips)
          clip.assign(3000 + random() % 3000, 0.5);
        SpinLockGuard guard(meter->GetSpinLock());
        game.ResetVoices(meter->GetSampleRate());
        clips = game.SetClips(std::move(clips));
        game.soundOn = 1;
      }
      else
      {
        game.soundOn = 0;
        SpinLockGuard guard(meter->GetSpinLock());
        clips = game.ReleaseClips();
      }
    }
    if (random() % 5 == 0)
    {
      game.GetVoice(GameSoundPlayer::kFlap).position = 0;
      game.flapTrigger = 1;
    }
    meter->RunEditorTasks();
    meter->RunEditorEffects();
    editor->SetAllControlsDirty(false);
    RectF dirty;
    if (editor->IsDirty(dirty))
    {
      editor->SetDrawingTarget(context, surface);
      editor->Draw(RectF(0, 0, 1050, 630));
      editor->SetDrawingTarget(nullptr, nullptr);
      draws.fetch_add(1, std::memory_order_relaxed);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });

  std::this_thread::sleep_for(std::chrono::duration<double>(kRunSeconds));
  stop.store(true, std::memory_order_release);
  for (std::thread* t : {&audio, &host, &resetter, &selector, &gui})
    t->join();
  meter->GetRecalculation().WaitUntilIdle();

  EXPECT_GT(blocks.load(), 10);
  EXPECT_GT(changes.load(), 10);
  EXPECT_GT(resets.load(), 5);
  EXPECT_GT(selections.load(), 10);
  EXPECT_GT(frames.load(), 10);
  EXPECT_GT(draws.load(), 10);

  // Quiet again: a measurement from a clean start reads the tone's level.
  meter->SetParamValue(Param::PlayPause, 1.0, kParamSourceEditor);
  meter->SetParamValue(Param::PauseIntegratedRange, 0.0, kParamSourceEditor);
  meter->SetParamValue(Param::AutoClear, 0.0, kParamSourceEditor);
  meter->SetParamValue(Param::MeasurementMode, 3.0, kParamSourceEditor);
  meter->SetParamValue(Param::InputGainCorrection, 0.0, kParamSourceEditor);
  meter->SetParamValue(Param::ChannelConfiguration, 1000.0, kParamSourceEditor);
  meter->SetParamValue(Param::MomentaryWindowMs, 400.0, kParamSourceEditor);
  game.soundOn = 0;
  meter->ResetMeasurement();
  meter->RunEditorTasks();
  meter->RunEditorEffects();
  std::vector<double> left(kBlockFrames), right(kBlockFrames);
  double* in[kChannels] = {left.data(), right.data()};
  double phase = 0.0;
  for (int block = 0; block < 3 * 44100 / kBlockFrames; ++block)
  {
    for (int i = 0; i < kBlockFrames; ++i, phase += 2.0 * std::numbers::pi * 1000.0 / 44100.0)
      left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = 0.1 * std::sin(phase);
    meter->ProcessBlock(in, nullptr, kBlockFrames);
  }
  // A 1 kHz tone at -20 dBFS on both channels reads -20 LUFS.
  EXPECT_NEAR(meter->GetEngine().GetIntegrated(), -20.0, 0.1);

  qg_context::destroy(context);
  qg_surface::destroy(surface);
}
