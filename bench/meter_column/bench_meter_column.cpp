// Builds the meter column headless (peak bars for 24 channels, every meter-bar control, the
// readouts with the clipping indicator and the three histograms), feeds them a live stereo
// programme on a manual clock at the editor's 6 ms redraw checks and prints the milliseconds of
// one full draw of the column and the CPU milliseconds per second of live display, at GUI
// scale 1 and 2. As in the editor, one histogram shows at a time (the view switch); the live
// figure is given for each. Only the display work is timed: the engine's measurement is not.
#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugCMD.h"
#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"
#include "meter/displays/ClippingChannelIndicator.h"
#include "meter/displays/DistributionDisplays.h"
#include "meter/displays/MeterBars.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/ReadoutText.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "resources/EmbeddedFonts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kCheckMs = 6.0;
constexpr int kLiveSeconds = 10;
constexpr int kDrawRuns = 50;

class DefaultsPlug : public IPlugCMD
{
public:
  DefaultsPlug()
  {
    for (const ParameterDefinition& definition : ParameterTable())
      if (IParam* param = GetParam(definition.index))
        InitParameterFromDefinition(*param, definition);
  }
};

// A programme: music-like tone bursts and noise swelling over a few seconds.
class Programme
{
public:
  void Next(int frames, std::vector<double>& left, std::vector<double>& right)
  {
    left.resize(static_cast<std::size_t>(frames));
    right.resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i, ++mFrame)
    {
      const double t = mFrame / kRate;
      const double level = 0.25 * (1.0 + 0.6 * std::sin(t * 0.9)) * (std::fmod(t, 0.5) < 0.4 ? 1.0 : 0.3);
      mPhase += 2.0 * std::numbers::pi * (220.0 + 110.0 * std::floor(std::fmod(t, 4.0))) / kRate;
      const double v = level * (0.8 * std::sin(mPhase) + 0.2 * mNoise(mRandom));
      left[static_cast<std::size_t>(i)] = v;
      right[static_cast<std::size_t>(i)] = 0.8 * v;
    }
  }

private:
  std::mt19937 mRandom{11};
  std::uniform_real_distribution<double> mNoise{-1.0, 1.0};
  double mPhase = 0.0;
  long long mFrame = 0;
};

struct Column
{
  explicit Column(double scale)
      : surface(qg_surface::create_image(1100, 460, scale)), ctx(qg_context::create_for_surface(surface))
  {
    editor = new IGraphics(&plug);
    plug.SetGraphics(editor);
    for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
      editor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
    editor->SetDrawingTarget(ctx, surface);
    editor->LoadFontsOnce(*ctx);
    plug.GetParam(Param::PeakMeterChannels)->Set(24);

    engine.SetSampleRate(kRate);
    engine.SetMeasurementMode(MeasurementMode::Continuous);
    double weights[LoudnessMeter::kMaxChannels] = {1.0, 1.0};
    engine.SetLayout(1, 2, weights);
    engine.SetInputChannelCount(2);
    engine.ApplyHistoryCapacity(1);
    engine.Reset();

    const auto add = [&](IControl* c) { controls.push_back(editor->AddControl(c)); };
    add(new LoudnessMeterBar(&plug, engine, RectF(20, 40, 50, 400), kReadoutMomentaryLufs));
    add(new DynamicRangeMeter(engine, &plug, RectF(60, 40, 90, 400)));
    add(new LoudnessMeterBar(&plug, engine, RectF(100, 40, 130, 400), kReadoutShortTermLufs));
    add(new LraMeter(engine, &plug, RectF(20, 40, 130, 400)));
    add(new MeterTriangle(&plug, engine, RectF(135, 40, 150, 400), 14));
    int row = 0;
    for (int kind : {2, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12})
    {
      add(new ReadoutText(&plug, RectF(170, 20.f + row * 36, 350, 50.f + row * 36), engine, kind, clock));
      ++row;
    }
    add(new ClippingChannelIndicator(engine, &plug, RectF(170, 420, 350, 440), clock));
    add(new LoudnessDistributionDisplay(&plug, RectF(360, 20, 470, 425), histograms.loudness));
    views[0] = controls.back();
    add(new PlrDistributionDisplay(&plug, RectF(360, 20, 470, 425), histograms.plr));
    views[1] = controls.back();
    add(new TruePeakDistributionDisplay(&plug, RectF(360, 20, 470, 425), histograms.truePeak, clock));
    views[2] = controls.back();
    add(new QuorvanPeakMeterBars(&plug, engine, RectF(480, 0, 1100, 450), clock));
  }
  ~Column()
  {
    editor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }

  void Feed(int frames)
  {
    programme.Next(frames, left, right);
    const double* channels[2] = {left.data(), right.data()};
    engine.ProcessBlock(channels, 0, frames);
    // The histograms follow the newest positions, as the block processing counts them.
    const int64_t length = engine.shortTermDb.Length();
    for (; counted < length; ++counted)
    {
      histograms.loudness.Add(engine.shortTermDb[counted], 1.f);
      histograms.plr.Add(engine.dynamicsDb[counted], 1.f);
      histograms.truePeak.Add(engine.truePeakDb[counted], 1.f);
      for (DistributionHistogram* h : {&histograms.loudness, &histograms.plr, &histograms.truePeak})
        h->MarkChanged();
    }
  }
  // The histogram view switch: one distribution display shows.
  void ShowView(int view)
  {
    for (int i = 0; i < 3; ++i)
      views[i]->Hide(i != view);
  }
  // One redraw check: every tick, then every dirty control drawn. Returns the ms spent.
  double Check(bool all)
  {
    const auto start = std::chrono::steady_clock::now();
    for (IControl* c : controls)
      c->OnTick();
    for (IControl* c : controls)
      if (!c->IsHidden() && (all || c->IsDirty()))
      {
        editor->SetCurrentControlRect(c->GetDrawRect());
        ctx->save();
        c->Draw(*editor);
        ctx->restore();
        c->SetClean();
      }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  ManualAnimationClock clock;
  DefaultsPlug plug;
  IGraphics* editor = nullptr;
  LoudnessMeter engine{LoudnessMeterOwner{}, nullptr};
  DistributionHistograms histograms;
  std::vector<IControl*> controls;
  IControl* views[3] = {};
  qg_surface* surface;
  qg_context* ctx;
  Programme programme;
  std::vector<double> left, right;
  int64_t counted = 0;
};

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
} // namespace

int main()
{
  const char* const viewNames[3] = {"loudness", "dynamics", "true_peak"};
  for (double scale : {1.0, 2.0})
  {
    Column column(scale);
    const int frames = static_cast<int>(kRate * kCheckMs / 1000);
    column.ShowView(0);
    // Warm up with some programme so every display has something to show.
    for (int i = 0; i < 500; ++i)
    {
      column.Feed(frames);
      column.clock.AdvanceMs(kCheckMs);
      column.Check(false);
    }
    std::vector<double> full;
    for (int i = 0; i < kDrawRuns; ++i)
      full.push_back(column.Check(true));
    std::printf("column_draw_ms_scale%d: %.3f\n", static_cast<int>(scale), Median(full));
    for (int view = 0; view < 3; ++view)
    {
      column.ShowView(view);
      double live = 0.0;
      const int checks = static_cast<int>(kLiveSeconds * 1000 / kCheckMs);
      for (int i = 0; i < checks; ++i)
      {
        column.Feed(frames);
        column.clock.AdvanceMs(kCheckMs);
        live += column.Check(false);
      }
      std::printf("live_cpu_ms_per_s_scale%d_%s_view: %.1f\n", static_cast<int>(scale), viewNames[view],
                  live / kLiveSeconds);
    }
  }
  return 0;
}
