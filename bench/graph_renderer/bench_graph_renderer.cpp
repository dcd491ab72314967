// Draws a 1110-column loudness graph the way the live editor does (the coloured band
// background, then the filled and stroked zone curve of a 10-minute window sampled to one value
// per column) and prints the milliseconds of a full redraw and of the redraw after one live
// tick, at GUI scale 1 and 2. The renderer keeps no cache of drawn columns, so the redraw after
// a tick is a full redraw of the advanced window.
#include "meter/displays/GraphsDraw.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr double kColumns = 1110.0;
constexpr double kHeight = 300.0;
constexpr int kWindow = 60000;                 // 10 minutes of 100 Hz positions
constexpr double kRatio = 499.0 / 999.0;       // display entries per position
constexpr int kRuns = 200;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Graph
{
  explicit Graph(double scale)
      : surface(qg_surface::create_image(kColumns, kHeight, scale)), ctx(qg_context::create_for_surface(surface))
  {
    // An hour of programme around -23 LUFS with a slow swell and some silence.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    const int entries = static_cast<int>(360000 * kRatio);
    shortTerm.resize(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i)
      shortTerm[static_cast<std::size_t>(i)] =
          i % 20000 < 500 ? -120.0f : -23.0f + 6.0f * std::sin(i * 0.0007f) + noise(random);
    series.shortTerm = &shortTerm;
    series.ratio = kRatio;
    graphs.series = &series;
  }
  ~Graph()
  {
    graphs.ReleaseCachedSurfaces();
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }

  void Draw(int end)
  {
    const RectF rect(0, 0, static_cast<float>(kColumns), static_cast<float>(kHeight));
    ctx->set_source_rgba(26 / 255.0, 28 / 255.0, 32 / 255.0, 1.0);
    ctx->rectangle(0, 0, kColumns, kHeight);
    ctx->fill();
    graphs.DrawLoudnessColoredBackground(*ctx, rect);
    graphs.DrawShortTermGraph(*ctx, end - kWindow, kWindow, rect, 2.0, 1);
    qg_surface::finish_drawing(ctx, surface);
  }

  qg_surface* surface;
  qg_context* ctx;
  GraphsDraw graphs;
  GraphSeriesSet series;
  std::vector<float> shortTerm;
};

double TimeMs(Graph& graph, bool tick)
{
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  int end = 300000;
  graph.Draw(end);
  for (int run = 0; run < kRuns; ++run)
  {
    if (tick)
      end += 1; // one 6 ms tick brings under one 10 ms position; the view moves by one
    const auto t0 = Clock::now();
    graph.Draw(end);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return Median(times);
}
} // namespace

int main()
{
  for (int scale : {1, 2})
  {
    Graph graph(scale);
    std::printf("graph_full_redraw_ms_scale%d: %.3f\n", scale, TimeMs(graph, false));
    std::printf("graph_tick_update_ms_scale%d: %.3f\n", scale, TimeMs(graph, true));
  }
  return 0;
}
