// The graph panel of the main page drawn live over an hour of history on a 10-minute window: the
// loudness graph with the hover box and a selection, the time axis and the graph window strip
// under it, then the dynamics and the true-peak graph. The milliseconds of a full redraw of all
// five (the renderers' cached colour maps dropped, as a parameter change or a scale change does)
// and of the redraw after one 6 ms editor tick brought new data, at GUI scale 1 and 2.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/Quorvan_Meter.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/displays/GraphSelection.h"
#include "meter/displays/LoggerDisplayControl.h"
#include "meter/displays/PLRDisplayHorizontal.h"
#include "meter/displays/TimelineDraw.h"
#include "meter/editor/MeterDisplayLinks.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "resources/EmbeddedFonts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kHour = 360000;
constexpr int kRuns = 200;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Fill(LoudnessMeter& meter, int64_t from, int64_t to)
{
  LoudnessMeter::HistoryRestore engine(meter);
  for (int64_t i = from; i < to; ++i)
  {
    const float level = i % 20000 < 500 ? -120.f : -23.f + 6.f * std::sin(static_cast<float>(i) * 0.0007f);
    engine.momentaryDb.Set(i, level + 2.f * std::sin(static_cast<float>(i) * 0.05f));
    engine.shortTermDb.Set(i, level);
    engine.truePeakDb.Set(i, level + 12.f);
    engine.dynamicsDb.Set(i, 8.f + 3.f * std::sin(static_cast<float>(i) * 0.001f));
    engine.pauseFlags.Set(i, 0);
    engine.states100.Set(i, 1);
    engine.speechFlags.Set(i, static_cast<uint8_t>(i / 300 % 2));
  }
}

void Measure(int scale)
{
  auto meter = std::make_unique<Quorvan_Meter>();
  meter->GetParam(Param::GraphWindowSize)->Set(13); // 10 minutes
  meter->GetParam(Param::CustomWindowLength)->Set(0);
  LoudnessMeter& engine = meter->GetEngine();
  Fill(engine, 0, kHour);
  IGraphics* editor = meter->GetEditorWindow();
  qg_surface* surface = qg_surface::create_image(1400, 1400, scale);
  qg_context* ctx = qg_context::create_for_surface(surface);
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor->SetDrawingTarget(ctx, surface);
  editor->LoadFontsOnce(*ctx);
  {
    DisplayProperties display(MakeDisplayLinks(*meter));
    TransportTracker& transport = meter->GetTransport();
    GraphSelection& selection = meter->GetGraphSelection();
    auto* loudness = new LoggerDisplay(engine, display, transport, meter.get(), selection, RectF(780, 60, 1380, 465), {});
    auto* axis = new LoggerText(display, transport, meter.get(), RectF(780, 475, 1380, 495));
    auto* strip = new LoggerDisplayControl(&engine, display, &transport, meter.get(), RectF(780, 505, 1379, 545),
                                           &meter->GetProcessingState().graphsWarmingUp);
    auto* dynamics =
        new PLRDisplayHorizontal(engine, display, transport, meter.get(), selection, RectF(780, 560, 1380, 965), {});
    auto* truePeak = new TruePeakDisplay(engine, display, transport, meter.get(), selection, RectF(780, 980, 1380, 1385), {});
    IControl* const panel[] = {loudness, axis, strip, dynamics, truePeak};
    for (IControl* control : panel)
      editor->AddControl(control);
    display.ForceUpdate();
    display.OnTick();
    meter->GetParam(Param::SelectionStart)->Set(kHour - 40000);
    meter->GetParam(Param::SelectionEnd)->Set(kHour - 30000);
    loudness->OnMouseOver(1000, 200, MouseModifiers());
    const auto draw = [&] {
      for (IControl* control : panel)
      {
        const RectF rect = control->GetDrawRect();
        editor->SetCurrentControlRect(rect);
        ctx->save();
        ctx->set_source_rgba(26 / 255.0, 28 / 255.0, 32 / 255.0, 1.0);
        ctx->rectangle(rect.left, rect.top, rect.W(), rect.H());
        ctx->fill();
        control->Draw(*editor);
        ctx->restore();
      }
      qg_surface::finish_drawing(ctx, surface);
    };
    const auto dropCaches = [&] {
      for (TimeGraphControl* graph : {static_cast<TimeGraphControl*>(loudness), static_cast<TimeGraphControl*>(dynamics),
                                      static_cast<TimeGraphControl*>(truePeak)})
      {
        graph->ReleaseCachedSurfaces();
        graph->RequestRecompute();
      }
      strip->ReleaseCachedSurfaces();
      strip->RequestRecompute();
    };
    draw();
    std::vector<double> full, tick;
    int64_t end = kHour;
    for (int run = 0; run < kRuns; ++run)
    {
      dropCaches();
      auto t0 = Clock::now();
      draw();
      full.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

      // 6 ms bring 0.6 positions; the display tick and the redraw it triggers.
      const int64_t next = kHour + (run + 1) * 6 / 10;
      Fill(engine, end, next);
      end = next;
      t0 = Clock::now();
      display.ForceUpdate();
      display.OnTick();
      draw();
      tick.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf("graph_panel_full_ms_scale%d: %.3f\n", scale, Median(full));
    std::printf("graph_panel_tick_ms_scale%d: %.3f\n", scale, Median(tick));
    editor->SetDrawingTarget(nullptr, nullptr);
  }
  qg_context::destroy(ctx);
  qg_surface::destroy(surface);
}
} // namespace

int main()
{
  for (int scale : {1, 2})
    Measure(scale);
  return 0;
}
