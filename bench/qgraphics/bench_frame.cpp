// Draws a busy editor-sized frame (1390 x 630 logical units: panels with shadows, a graph grid,
// a long filled and stroked loudness curve, meter bars and about 150 texts) and prints the
// milliseconds per frame at GUI scale 1 and 2. The whole window is redrawn every frame, which is
// the worst case: ordinary paints redraw only the dirty controls.
#include "resources/EmbeddedFonts.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qgraphics_shadow.h"
#include "qgraphics/qgraphics_text.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kWidth = 1390.0;
constexpr double kHeight = 630.0;

struct Frame
{
  qgraphics_text small;
  qgraphics_text large;
  qgraphics_panel_shadow shadow;
  std::vector<double> curve; // loudness per logical column of the graph, LUFS

  // Time spent per part of the frame, summed over the measured frames.
  enum Part
  {
    kPanels,
    kGrid,
    kCurveFill,
    kCurveStroke,
    kBars,
    kTexts,
    kParts
  };
  double partMs[kParts] = {};
  bool measuring = false;
  std::chrono::steady_clock::time_point mark;
  void Lap(Part p)
  {
    const auto now = std::chrono::steady_clock::now();
    if (measuring)
      partMs[p] += std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
  }
};

double GraphY(double lufs)
{
  // -60 .. 0 LUFS over the graph's height 80 .. 520.
  return 520.0 - (lufs + 60.0) / 60.0 * 440.0;
}

void DrawFrame(qg_context& c, Frame& f, int frameIndex)
{
  f.mark = std::chrono::steady_clock::now();
  c.new_path();
  qg_paint bg = qg_paint::create_linear(0, 0, 0, kHeight);
  bg.add_color_stop(0, 0.12, 0.13, 0.15, 1);
  bg.add_color_stop(1, 0.05, 0.05, 0.06, 1);
  c.set_source(bg);
  c.rectangle(0, 0, kWidth, kHeight);
  c.fill();

  const RectF panels[] = {{20, 50, 1160, 540}, {1180, 50, 1370, 300}, {1180, 320, 1370, 540}, {20, 555, 690, 615},
                          {700, 555, 1370, 615}};
  for (const RectF& p : panels)
  {
    f.shadow.draw(c, p, 10);
    c.rounded_rectangle(p.left, p.top, p.W(), p.H(), 6, 6, 6, 6);
    c.set_source_rgba(0.17, 0.18, 0.2, 1);
    c.fill();
  }

  f.Lap(Frame::kPanels);

  // Graph grid.
  c.set_line_width(1);
  c.set_source_rgba(1, 1, 1, 0.08);
  for (int i = 0; i <= 12; ++i)
  {
    const double y = GraphY(-60.0 + i * 5.0) + 0.5;
    c.move_to(40, y);
    c.line_to(1150, y);
  }
  for (int i = 0; i <= 30; ++i)
  {
    const double x = 40.5 + i * 37.0;
    c.move_to(x, 80);
    c.line_to(x, 520);
  }
  c.stroke();

  f.Lap(Frame::kGrid);

  // The long curve: filled beneath with a gradient, then stroked.
  const std::size_t n = f.curve.size();
  const std::size_t shift = static_cast<std::size_t>(frameIndex) % n;
  auto value = [&](std::size_t i) { return f.curve[(i + shift) % n]; };
  c.move_to(40, 520);
  for (std::size_t i = 0; i < n; ++i)
    c.line_to(40.0 + static_cast<double>(i), GraphY(value(i)));
  c.line_to(40.0 + static_cast<double>(n - 1), 520);
  c.close_path();
  qg_paint under = qg_paint::create_linear(0, 80, 0, 520);
  under.add_color_stop(0, 0.2, 0.8, 0.4, 0.6);
  under.add_color_stop(0.5, 0.9, 0.8, 0.2, 0.35);
  under.add_color_stop(1, 0.2, 0.4, 0.9, 0.1);
  c.set_source(under);
  c.fill();
  f.Lap(Frame::kCurveFill);
  c.move_to(40, GraphY(value(0)));
  for (std::size_t i = 1; i < n; ++i)
    c.line_to(40.0 + static_cast<double>(i), GraphY(value(i)));
  c.set_line_width(2);
  c.set_line_join(1);
  c.set_source_rgba(0.3, 0.95, 0.5, 1);
  c.stroke();

  f.Lap(Frame::kCurveStroke);

  // Meter bars.
  for (int b = 0; b < 4; ++b)
  {
    const double x = 1200 + b * 42;
    const double level = 0.5 + 0.4 * std::sin(frameIndex * 0.05 + b);
    qg_paint bar = qg_paint::create_linear(0, 520, 0, 340);
    bar.add_color_stop(0, 0.1, 0.7, 0.3, 1);
    bar.add_color_stop(0.7, 0.9, 0.8, 0.1, 1);
    bar.add_color_stop(1, 0.9, 0.2, 0.1, 1);
    c.set_source(bar);
    c.rectangle(x, 520 - 180 * level, 30, 180 * level);
    c.fill();
  }

  f.Lap(Frame::kBars);

  // Texts: scale labels, time labels, readouts, captions.
  const ColorARGB grey(255, 170, 175, 185);
  const ColorARGB white(255, 240, 240, 240);
  char buf[64];
  for (int i = 0; i <= 12; ++i)
  {
    std::snprintf(buf, sizeof buf, "%d", -60 + i * 5);
    const double y = GraphY(-60.0 + i * 5.0);
    f.small.draw(c, buf, 11, grey, RectF(22, static_cast<float>(y - 7), 38, static_cast<float>(y + 7)), 2, 1);
    f.small.draw(c, buf, 11, grey, RectF(1152, static_cast<float>(y - 7), 1178, static_cast<float>(y + 7)), 0, 1);
  }
  for (int i = 0; i <= 30; ++i)
  {
    const int seconds = i * 10 + frameIndex / 60;
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
    const float x = 40.f + i * 37.f;
    f.small.draw(c, buf, 10, grey, RectF(x - 18, 522, x + 18, 536), 1, 1);
  }
  static const char* const kNames[] = {"Momentary", "Short-term", "Integrated", "Loudness Range", "True Peak",
                                       "PLR"};
  for (int i = 0; i < 6; ++i)
  {
    const float y = 60.f + i * 40.f;
    f.small.draw(c, kNames[i], 11, grey, RectF(1190, y, 1360, y + 14), 0, 1);
    std::snprintf(buf, sizeof buf, "%.1f", -23.0 + std::sin(frameIndex * 0.1 + i) * 4.0);
    f.large.draw(c, buf, 22, white, RectF(1190, y + 12, 1360, y + 40), 2, 1);
  }
  static const char* const kCaptions[] = {"EBU R128", "Target -23.0 LUFS", "Gate -10 LU", "48 kHz", "Stereo",
                                          "Dialogue 64 %", "Max TP -1.0 dBTP", "Preset: Broadcast"};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 20; ++i)
    {
      const float x = 30.f + i * 67.f;
      const float y = 560.f + row * 26.f;
      f.small.draw(c, kCaptions[(i + row) % 8], 10, grey, RectF(x, y, x + 64, y + 20), 1, 1);
    }
  for (int i = 0; i < 40; ++i)
  {
    const float x = 30.f + (i % 20) * 57.f;
    const float y = 10.f + (i / 20) * 18.f;
    std::snprintf(buf, sizeof buf, "Menu %d", i);
    f.small.draw(c, buf, 11, white, RectF(x, y, x + 55, y + 16), 1, 1);
  }
  f.Lap(Frame::kTexts);
}

double Run(double scale, int frames, std::size_t& textCount, bool fastAntialias)
{
  qg_surface* s = qg_surface::create_image(kWidth, kHeight, scale);
  qg_context* c = qg_context::create_for_surface(s);
  if (fastAntialias)
    cairo_set_antialias(c->cairo(), CAIRO_ANTIALIAS_FAST); // for comparison only: the editor draws with cairo's default
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    c->add_font_from_memory(font.name, font.data, font.size);
  Frame f;
  f.small.font_index = c->find_font("OpenSans-SemiBold");
  f.large.font_index = c->find_font("OpenSans-Bold");
  f.shadow.size = 10;
  f.shadow.opacity = 0.2;
  for (int i = 0; i < 1110; ++i)
    f.curve.push_back(-23.0 + 8.0 * std::sin(i * 0.037) + 5.0 * std::sin(i * 0.31) + 2.0 * std::sin(i * 1.7));
  textCount = 13 * 2 + 31 + 12 + 40 + 40;

  for (int i = 0; i < 10; ++i)
    DrawFrame(*c, f, i); // warm the glyph caches
  std::vector<double> ms;
  f.measuring = true;
  for (int i = 0; i < frames; ++i)
  {
    const auto t0 = std::chrono::steady_clock::now();
    DrawFrame(*c, f, i);
    qg_surface::finish_drawing(c, s);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  if (!fastAntialias)
  {
    const std::string png = "bench-frame-x" + std::to_string(static_cast<int>(scale)) + ".png";
    s->write_png(png);
  }
  qg_context::destroy(c);
  qg_surface::destroy(s);
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms)
    sum += v;
  std::printf("GUI scale %.0f (%d x %d px)%s: mean %.2f ms, median %.2f ms, 90th percentile %.2f ms per frame\n",
              scale, static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale),
              fastAntialias ? ", cairo's fast anti-aliasing" : "", sum / ms.size(),
              ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
  static const char* const kPartNames[] = {"background and shadowed panels", "graph grid", "curve fill",
                                           "curve stroke", "meter bars", "texts"};
  for (int p = 0; p < Frame::kParts; ++p)
    std::printf("    %-32s %.2f ms\n", kPartNames[p], f.partMs[p] / frames);
  return ms[ms.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::size_t texts = 0;
  std::printf("Full editor frame, %d frames per scale (goal: under 4 ms at scale 1)\n", frames);
  const double one = Run(1.0, frames, texts, false);
  Run(2.0, frames, texts, false);
  Run(1.0, frames, texts, true);
  std::printf("%zu texts, 1110-point filled curve, 5 shadowed panels per frame; scale 1 (median) %s the goal\n", texts,
              one < 4.0 ? "meets" : "misses");
  return 0;
}
