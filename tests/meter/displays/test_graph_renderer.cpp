// The graph renderer drawn headless: loudness, true-peak and dynamics curves by colour scheme
// probed for the default zone colours, the fill-colour adjustment, zone edges, the clipping
// strip, pause and warm-up shading, the dialogue bar, the relative-gate line, every byte value
// in the flag series, degenerate ranges and the surface release.
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/GraphsDraw.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/displays/support_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Series of kW entries drawn across the full width give one entry per pixel column, so an index in
// a test is also an x position.
constexpr int kW = 400;
constexpr int kH = 200;
const SheetColor kBackground{26, 28, 32, 255};

// Zone colours blended at the default fill opacity 0.6 over the background.
struct Rgb
{
  int r, g, b;
};
// Expected colour of a translucent fill over the background, cut to integers. For kBlue at 0.6:
// 120 * 0.6 + 26 * 0.4 = 82.4, so red is 82; green is 102 and blue 134. The probes allow a small
// tolerance for rounding.
Rgb Blend(Rgb c, double a = 0.6)
{
  return {static_cast<int>(c.r * a + 26 * (1 - a)), static_cast<int>(c.g * a + 28 * (1 - a)),
          static_cast<int>(c.b * a + 32 * (1 - a))};
}
const Rgb kDarkGrey{81, 94, 96}, kBlue{120, 152, 203}, kRed{191, 86, 73}, kLightGrey{216, 219, 226};

// Wires a renderer to series the tests fill by hand. The set holds pointers to the vectors, so a
// test assigns a vector and draws, with nothing to connect again; a vector left alone is an empty
// series.
class GraphRenderer : public ::testing::Test
{
protected:
  GraphRenderer() : graphs(&plug), target(kW, kH)
  {
    // Loudness scale -80 .. -10 so that all three default zones show.
    plug.Set(Param::LoudnessScaleOffset, -10);
    plug.Set(Param::LoudnessScaleRange, 70);
    set.momentary = &momentary;
    set.shortTerm = &shortTerm;
    set.truePeak = &truePeak;
    set.dynamics = &dynamics;
    set.pauseFlags = &pause;
    set.states = &states;
    set.speechFlags = &speech;
    graphs.series = &set;
  }
  // y of a loudness level on the -80 .. -10 scale.
  static double Y(double level) { return kH - (level + 80.0) / 70.0 * kH; }
  bool IsBackground(double x, double y) { return ColorNear(target.At(x, y), 26, 28, 32, 1); }

  // Declared before graphs, which receives its address on construction; members are built in
  // declaration order.
  DefaultParamsPlug plug;
  GraphsDraw graphs;
  RenderTarget target;
  GraphSeriesSet set;
  std::vector<float> momentary, shortTerm, truePeak, dynamics;
  std::vector<std::uint8_t> pause, states, speech;
};
} // namespace

// Draws the same three-step curve in each scheme and probes where the schemes differ: along one
// column for the horizontal bands, and across the columns for the vertical ones.
TEST_F(GraphRenderer, LoudnessCurveByColourScheme)
{
  // Three steps: -75 (below -70), -40 (-70 to -23), -15 (above -23).
  shortTerm.assign(kW, -75.0f);
  // The default zone limits are -70 and -23, so each third of the width falls into another zone.
  std::fill(shortTerm.begin() + 133, shortTerm.begin() + 266, -40.0f);
  std::fill(shortTerm.begin() + 266, shortTerm.end(), -15.0f);

  struct Case
  {
    const char* what;
    int scheme;
    int samplingType;
  } const cases[] = {{"MONOCHROME", 0, 0}, {"HORIZONTAL", 1, 1}, {"VERTICAL (any other value)", 5, 2}};
  for (const Case& c : cases)
  {
    target.Clear();
    plug.Set(Param::LoudnessGraphColors, c.scheme);
    graphs.DrawShortTermGraph(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 2.0, c.samplingType);
    target.WritePng(std::string("graph_scheme_") + std::to_string(c.scheme) + ".png");
    // Y(-15) is about 14.3, the middle of the 2 pixel wide stroke over the right third.
    const double stroke = Y(-15);
    if (c.scheme == 0)
    {
      EXPECT_TRUE(ColorNear(target.At(330, stroke), 180, 180, 180, 3)) << c.what;
      const Rgb fill = Blend({180, 180, 180});
      // Y(-50) is about 114, well inside the fill: 180 * 0.6 + 26 * 0.4 = 118 for red.
      EXPECT_TRUE(ColorNear(target.At(330, Y(-50)), fill.r, fill.g, fill.b, 2)) << c.what;
    }
    else if (c.scheme == 1)
    {
      // Each part of the fill takes the colour of the band it lies in; the stroke is opaque.
      EXPECT_TRUE(ColorNear(target.At(330, stroke), kRed.r, kRed.g, kRed.b, 3)) << c.what;
      // All three probes use x = 330, where the curve stands at -15 and its fill passes through
      // the three bands on the way down.
      for (auto [level, zone] : {std::pair{-76.0, kDarkGrey}, {-50.0, kBlue}, {-20.0, kRed}})
      {
        const Rgb fill = Blend(zone);
        EXPECT_TRUE(ColorNear(target.At(330, Y(level)), fill.r, fill.g, fill.b, 2)) << c.what << " at " << level;
      }
    }
    else
    {
      // Every column takes the colour of its own value, from the curve down.
      for (auto [x, zone] : {std::pair{60.0, kDarkGrey}, {200.0, kBlue}, {330.0, kRed}})
      {
        const Rgb fill = Blend(zone);
        // Probed 2 pixels above the bottom because the -75 column is filled only from y = 186
        // down; higher up the left third is background.
        EXPECT_TRUE(ColorNear(target.At(x, kH - 2), fill.r, fill.g, fill.b, 2)) << c.what << " at x " << x;
      }
      EXPECT_TRUE(ColorNear(target.At(330, stroke), kRed.r, kRed.g, kRed.b, 3)) << c.what;
    }
    // Y(-12) is about 5.7, clear of the stroke, which ends near 13.
    EXPECT_TRUE(IsBackground(330, Y(-12))) << c.what << ": above the curve";
  }
}

// Checks that the true-peak fill changes colour within one column at the alert level, that the
// strip appears over clipping positions alone, and that the dynamics curve is symmetric.
TEST_F(GraphRenderer, TruePeakCurveStripAndDynamicsBand)
{
  truePeak.assign(kW, 3.0f); // above the -1 dBTP alert on the 6 .. -64 scale
  std::fill(truePeak.begin(), truePeak.begin() + 200, -30.0f);
  // The curve at 3 lies at y = 8.6 and the alert at -1 at y = 20. The probe at level 1, y = 14.3,
  // is in the thin red slice between them.
  auto y = [](double level) { return kH - (level + 64.0) / 70.0 * kH; };
  graphs.DrawTruePeakGraph(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 2.0, 0, true, true, false);
  target.WritePng("graph_true_peak.png");
  const Rgb grey = Blend(kLightGrey), red = Blend(kRed);
  EXPECT_TRUE(ColorNear(target.At(100, y(-40)), grey.r, grey.g, grey.b, 2));
  EXPECT_TRUE(ColorNear(target.At(300, y(1)), red.r, red.g, red.b, 2)) << "above -1 dBTP the fill is red";
  EXPECT_TRUE(ColorNear(target.At(300, y(-30)), grey.r, grey.g, grey.b, 2));
  // y = 1.5 is above the curve itself, so the red can come only from the strip. At x = 150 the
  // level is -30 and the strip stays empty.
  EXPECT_TRUE(ColorNear(target.At(300, 1.5), 255, 0, 0, 1)) << "the strip marks the clipping positions";
  EXPECT_TRUE(ColorNear(target.At(150, 1.5), 26, 28, 32, 1));

  // The dynamics curve is a band mirrored around the middle line.
  RenderTarget band(kW, kH);
  dynamics.assign(kW, 9.0f);
  graphs.DrawDynamicsGraph(band.Ctx(), 0, kW, RectF(0, 0, kW, kH), kW, 2.0, 1);
  band.WritePng("graph_dynamics.png");
  // 80 and 120 lie equally far from the middle line at 100, so they must match. 40 and 160 are
  // outside the band for a value of 9.
  const SheetColor above = band.At(200, 80), below = band.At(200, 120);
  EXPECT_FALSE(ColorNear(above, 26, 28, 32, 2));
  EXPECT_TRUE(ColorNear(below, above.r, above.g, above.b, 1));
  EXPECT_TRUE(ColorNear(band.At(200, 40), 26, 28, 32, 1));
  EXPECT_TRUE(ColorNear(band.At(200, 160), 26, 28, 32, 1));
}

// The cases cross three opacities with three saturations. At opacity 0 the background comes out
// exactly, whatever the saturation.
TEST_F(GraphRenderer, AdjustFillColorByOpacityAndSaturation)
{
  const ColorARGB red{255, 191, 86, 73};
  struct Case
  {
    float opacity;
    int saturation;
    ColorARGB expected;
  } const cases[] = {
      {0.0f, 0, {255, 26, 28, 32}},    {0.0f, 100, {255, 26, 28, 32}},   {0.0f, 200, {255, 26, 28, 32}},
      {0.5f, 0, {255, 70, 71, 73}},    {0.5f, 100, {255, 108, 56, 52}},  {0.5f, 200, {255, 140, 41, 31}},
      {1.0f, 0, {255, 115, 115, 115}}, {1.0f, 100, {255, 191, 86, 73}}, {1.0f, 200, {255, 255, 56, 30}},
  };
  for (const Case& c : cases)
  {
    plug.Set(Param::GraphFillSaturation, c.saturation);
    EXPECT_EQ(graphs.AdjustFillColor(red, c.opacity, 0.0f), c.expected)
        << "opacity " << c.opacity << " saturation " << c.saturation;
  }
  plug.Set(Param::GraphFillSaturation, 100);
  // 0.3 * 255 is 76 after truncation: green 86 + 76 = 162, blue 73 + 76 = 149, and red 191 + 76
  // stops at 255.
  EXPECT_EQ(graphs.AdjustFillColor(red, 1.0f, 0.3f), (ColorARGB{255, 255, 162, 149})) << "contrast shifts by 76";
  // With a transparent background and opacity 0 the combined alpha is 0, so there is no colour to
  // divide back out of it; the result has to be all zeros.
  graphs.backgroundColor = {0, 0, 0, 0};
  EXPECT_EQ(graphs.AdjustFillColor(red, 0.0f, 0.0f), (ColorARGB{0, 0, 0, 0})) << "nothing over nothing";

  // Parameter 193 = 0: the coloured background takes exactly the background colour.
  graphs.backgroundColor = {255, 26, 28, 32};
  plug.Set(Param::GraphFillOpacity, 0);
  // Cleared to white, so a painter that drew nothing would fail the check instead of passing on
  // the usual background.
  target.Clear(255, 255, 255);
  graphs.DrawLoudnessColoredBackground(target.Ctx(), RectF(0, 0, kW, kH));
  for (double level : {-76.0, -50.0, -20.0})
    EXPECT_TRUE(ColorNear(target.At(200, Y(level)), 26, 28, 32, 0)) << level;
}

TEST_F(GraphRenderer, ZoneEdgesFromTheTransition)
{
  // 0.6 * 0.25 = 0.15, so the zones differ only slightly: red is 40 in the blue zone and 50 in the
  // red one. A tolerance of 1 is needed to tell them apart.
  const double opacity = 0.6 * 0.25; // the background behind a filled curve
  const Rgb blue = Blend(kBlue, opacity), red = Blend(kRed, opacity);
  graphs.DrawLoudnessColoredBackground(target.Ctx(), RectF(0, 0, kW, kH));
  // The limit -23 is at y = 37.1. The two probes, at 38.6 and 35.7, are about 1.4 pixels to either
  // side of it.
  EXPECT_TRUE(ColorNear(target.At(200, Y(-23.5)), blue.r, blue.g, blue.b, 1)) << "hard edge";
  EXPECT_TRUE(ColorNear(target.At(200, Y(-22.5)), red.r, red.g, red.b, 1));

  plug.Set(Param::ColorTransition, 10);
  // The zones are translucent, so without a fresh background the second drawing would blend with
  // the first.
  target.Clear();
  graphs.DrawLoudnessColoredBackground(target.Ctx(), RectF(0, 0, kW, kH));
  // A 10 dB ramp starting at -23: halfway at -18.
  EXPECT_TRUE(ColorNear(target.At(200, Y(-18)), (blue.r + red.r) / 2, (blue.g + red.g) / 2, (blue.b + red.b) / 2, 2));
  // The ramp lies wholly above the limit, from -23 to -13: just below it the blue is still pure,
  // and at -12.5 the red is already complete.
  EXPECT_TRUE(ColorNear(target.At(200, Y(-23.5)), blue.r, blue.g, blue.b, 1));
  EXPECT_TRUE(ColorNear(target.At(200, Y(-12.5)), red.r, red.g, red.b, 1));
}

// Draws the flag-driven layers on known runs first, then feeds them all byte values. The renderer
// must treat the flags as plain bytes and not rely on 0 and 1.
TEST_F(GraphRenderer, ShadingDialogueBarAndEveryByteValue)
{
  pause.assign(kW, 0);
  std::fill(pause.begin() + 100, pause.begin() + 200, 200); // 200 counts as set
  // Nonzero states count as warmed up; the zeros from 250 to 299 are what the warm-up shading
  // marks.
  states.assign(kW, 1);
  std::fill(states.begin() + 250, states.begin() + 300, 0);
  graphs.DrawStateShading(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 0, false);
  graphs.DrawWarmUpShading(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 0);
  // 26 + (255 - 26) * 25 / 255 = 48. The red shade raises only the first channel and darkens the
  // others: 28 * 230 / 255 = 25.
  EXPECT_TRUE(ColorNear(target.At(150, 100), 48, 50, 54, 1)) << "white at alpha 25";
  EXPECT_TRUE(ColorNear(target.At(275, 100), 48, 25, 29, 1)) << "red at alpha 25";
  EXPECT_TRUE(IsBackground(50, 100));
  // x = 225 lies between the pause run and the warm-up run, so neither layer may reach it.
  EXPECT_TRUE(IsBackground(225, 100));

  // The speech flags lead the curves by 205 positions, so at the newest data the bar ends 205
  // positions short.
  speech.assign(kW, 1);
  // The rect is passed by reference and comes back as the area of the bar, so it is needed after
  // the call to know where to probe.
  RectF bar(0, 0, kW, kH);
  target.Clear();
  graphs.DrawDialogueBar(target.Ctx(), 0, kW, bar, 0, 0);
  // 400 * (1 - 205 / 400) = 195.
  EXPECT_FLOAT_EQ(bar.right, kW * (1.0f - 205.0f / kW));
  const double barY = (bar.top + bar.bottom) / 2;
  EXPECT_TRUE(ColorNear(target.At(100, barY), 124, 114, 255, 1));
  EXPECT_TRUE(IsBackground(bar.right + 2, barY));
  EXPECT_TRUE(IsBackground(100, bar.bottom + 2));
  // A fresh rect, since the first call has narrowed the other one.
  RectF full(0, 0, kW, kH);
  graphs.DrawDialogueBar(target.Ctx(), 0, kW - 205, full, 0, 205);
  EXPECT_EQ(full.right, kW) << "a view 205 positions behind the newest data shows the whole bar";

  // Every byte value in the three flag series, at every sampling type.
  for (auto* flags : {&pause, &states, &speech})
  {
    // 1024 entries hold each byte value four times. Drawn over 300 columns there are more than
    // three entries per column, so the sampling has to combine neighbours.
    flags->resize(256 * 4);
    for (std::size_t i = 0; i < flags->size(); ++i)
      (*flags)[i] = static_cast<std::uint8_t>(i % 256);
  }
  for (int type : {0, 1, 2})
  {
    // Made anew for each type because the dialogue bar changes it. Nothing is checked afterwards:
    // the loop only has to run through.
    RectF r(0, 0, 300, kH);
    graphs.DrawStateShading(target.Ctx(), 0, 1024, r, type, true);
    graphs.DrawWarmUpShading(target.Ctx(), 0, 1024, r, type);
    graphs.DrawDialogueBar(target.Ctx(), 0, 1024, r, type, 0);
  }
}

// Feeds the renderer a tally from a real measurement, so the drawn line and the engine's gating
// are tested together.
TEST_F(GraphRenderer, RelativeGateLineAtTheGatedLevel)
{
  EXPECT_EQ(GraphsDraw::RelativeGateLevel({}, 0.1), -120.0) << "before any gated block";

  // A steady -23 LUFS programme: the relative gate lies 10 LU below it.
  auto engine = enginetest::Measure(testsignals::ToneSteps(48000.0, 2, {{5, testsignals::SinePeakDbForLufsOnChannels(-23.0, 1000.0, 2)}}));
  graphs.relativeGateTally = engine->IntegratedTally();
  // Without a gated block the level would be the -120 fallback, and the checks below would say
  // nothing about the gate.
  ASSERT_GT(graphs.relativeGateTally.count, 0);
  // 0.1 is a power ratio: a tenth of the power is 10 dB less, so -23 becomes -33.
  const double level = GraphsDraw::RelativeGateLevel(graphs.relativeGateTally, 0.1);
  EXPECT_NEAR(level, -33.0, 0.1);

  graphs.DrawRelativeGateLine(target.Ctx(), RectF(0, 0, kW, kH), 2.0);
  // The level -33 is at y = 65.7; the probe row is 1 pixel below that. The probes at x = 6, 16 and
  // 26 hit a dash, a gap and the next dash.
  const double y = Y(level) + 1.0;
  EXPECT_TRUE(ColorNear(target.At(6, y), 250, 250, 250, 1));
  EXPECT_TRUE(ColorNear(target.At(26, y), 250, 250, 250, 1));
  EXPECT_TRUE(IsBackground(16, y)) << "the gap between two dashes";
  // Four pixels further down is clear again, so the line is thin and not a filled area.
  EXPECT_TRUE(IsBackground(6, y + 4));
}

// Odd ranges must end each draw call early without pixels, without a leftover path and with each
// save matched by a restore.
TEST_F(GraphRenderer, DegenerateRangesDrawNothingAndLeaveTheContext)
{
  shortTerm.assign(kW, -20.0f);
  // momentary, truePeak, dynamics and pause stay empty, so their painters meet an empty series in
  // addition to the odd range.
  speech.assign(kW, 1);
  // The depth of the context's state stack before any drawing; a save without its restore would
  // make it grow.
  const std::size_t depth = target.Ctx().states.size();
  struct Case
  {
    const char* what;
    int start, count;
    RectF rect;
  } const cases[] = {
      {"a rect under one pixel wide", 0, kW, RectF(0, 0, 0.5f, kH)},
      {"a rect under one pixel high", 0, kW, RectF(0, 0, kW, 0.9f)},
      {"a negative first index", -4, kW, RectF(0, 0, kW, kH)},
      {"an empty range", 0, 0, RectF(0, 0, kW, kH)},
      {"a range past the series end", kW, 10, RectF(0, 0, kW, kH)},
  };
  for (int scheme : {0, 1, 2})
  {
    plug.Set(Param::LoudnessGraphColors, scheme);
    for (const Case& c : cases)
    {
      graphs.DrawShortTermGraph(target.Ctx(), c.start, c.count, c.rect, 2.0, 1);
      graphs.DrawMomentaryLine(target.Ctx(), c.start, c.count, c.rect, 2.0, 0, false);
      graphs.DrawStateShading(target.Ctx(), c.start, c.count, c.rect, 2, false);
      graphs.DrawTruePeakGraph(target.Ctx(), c.start, c.count, c.rect, 2.0, 1, true, true, false);
      graphs.DrawDynamicsGraph(target.Ctx(), c.start, c.count, c.rect, kW, 2.0, 2);
      EXPECT_EQ(target.Ctx().states.size(), depth) << c.what;
      EXPECT_TRUE(target.Ctx().path.empty()) << c.what;
      // The target is not cleared between cases, so a stray pixel keeps failing from the first
      // case that draws it onwards.
      EXPECT_EQ(target.CountNot(0, 0, kW, kH, 26, 28, 32, 0), 0) << c.what << ", scheme " << scheme;
    }
  }
  // Without a series set the renderer must return before it looks up a curve.
  graphs.series = nullptr;
  graphs.DrawShortTermGraph(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 2.0, 1);
  EXPECT_EQ(target.CountNot(0, 0, kW, kH, 26, 28, 32, 0), 0) << "no series";
}

TEST_F(GraphRenderer, ReleasingTheSurfacesTwiceIsHarmlessAndTheyComeBack)
{
  shortTerm.assign(kW, -40.0f);
  plug.Set(Param::LoudnessGraphColors, 2);
  graphs.DrawShortTermGraph(target.Ctx(), 0, kW, RectF(0, 0, kW, kH), 2.0, 1);
  // Makes sure that the first drawing really built the cached image; otherwise the release would
  // have nothing to do and the test would prove nothing.
  ASSERT_NE(graphs.layers[GraphsDraw::kCurveLayer].LookupImage(), nullptr);
  graphs.ReleaseCachedSurfaces();
  graphs.ReleaseCachedSurfaces();
  EXPECT_EQ(graphs.layers[GraphsDraw::kCurveLayer].LookupImage(), nullptr);
  RenderTarget again(kW, kH);
  graphs.DrawShortTermGraph(again.Ctx(), 0, kW, RectF(0, 0, kW, kH), 2.0, 1);
  // Tolerance 0: the rebuilt cache has to give the same bytes, not just similar colours.
  EXPECT_TRUE(again.SameAs(target, 0)) << "drawn again after the release";
}

// With fullResolution set, the curve must come from the engine's histories and not from the series
// set, which is left empty here.
TEST_F(GraphRenderer, FullResolutionDrawsTheEngineHistories)
{
  auto engine = enginetest::Measure(testsignals::ToneSteps(48000.0, 2, {{4, -40.0}, {4, -10.0}}));
  const int length = static_cast<int>(engine->shortTermDb.Length());
  shortTerm.clear(); // the display series are not read
  // The renderer gets a plain pointer, so the engine must outlive the drawing.
  graphs.engine = engine.get();
  graphs.fullResolution = true;
  plug.Set(Param::LoudnessGraphColors, 0);
  graphs.DrawShortTermGraph(target.Ctx(), 0, length, RectF(0, 0, kW, kH), 2.0, 1);
  // The louder tone comes last, so the fill covers the lower right corner. Had the renderer used
  // the empty display series, the corner would still be background.
  EXPECT_FALSE(IsBackground(kW - 5, kH - 2)) << "the curve is drawn from the engine's own series";
}

namespace
{
// Histories [0, length) of a level pattern with runs of flags, written the same into every
// engine, so that two engines agree on any range both hold.
void WritePatternHistories(LoudnessMeter& engine, int length)
{
  LoudnessMeter::HistoryRestore h(engine);
  for (int i = 0; i < length; ++i)
  {
    // Levels range from -70 to -14: 101 steps of 0.5 make up to 50, and the second term adds up to
    // 6. Momentary then differs from it by -4 to +4.
    const float level = -70.0f + static_cast<float>((i * 37) % 101) * 0.5f + static_cast<float>(i % 7);
    h.shortTermDb.Set(i, level);
    h.momentaryDb.Set(i, level + static_cast<float>((i * 13) % 9) - 4.0f);
    h.truePeakDb.Set(i, static_cast<float>((i * 29) % 23) - 20.0f);
    h.dynamicsDb.Set(i, static_cast<float>((i * 11) % 17));
    // The flags come in runs instead of single entries: pauses last 97 entries in each 291, states
    // cycle through 0, 1 and 2 every 151, and speech alternates every 61.
    h.pauseFlags.Set(i, static_cast<std::uint8_t>(i / 97 % 3 == 0));
    h.states100.Set(i, static_cast<std::uint8_t>(i / 151 % 3));
    h.speechFlags.Set(i, static_cast<std::uint8_t>(i / 61 % 2));
  }
}

// Copies the entries before end, or fewer if the history is shorter: for the range 19700 + 900 the
// end is 20600 and the copy has 20000 entries.
template <typename T>
std::vector<T> CopyUpTo(const MeasurementHistory<T>& history, int end)
{
  std::vector<T> values(static_cast<std::size_t>(std::min<int64_t>(end, history.Length())));
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = history.Get(static_cast<int64_t>(i));
  return values;
}

// Every history operation of the renderer over one range.
void DrawEveryHistoryLayer(GraphsDraw& graphs, qg_context& ctx, int start, int count, int samplingType)
{
  // Several layers are translucent and overlap, so the order affects the pixels. The pictures
  // compared with each other must all be drawn through this one function.
  const RectF rect(0, 0, kW, kH);
  graphs.DrawShortTermGraph(ctx, start, count, rect, 2.0, samplingType);
  graphs.DrawMomentaryLine(ctx, start, count, rect, 1.0, samplingType, false);
  graphs.DrawTruePeakGraph(ctx, start, count, rect, 1.0, samplingType, true, true, false);
  graphs.DrawDynamicsGraph(ctx, start, count, RectF(0, kH / 2, kW, kH), kW, 1.0, samplingType);
  graphs.DrawStateShading(ctx, start, count, rect, samplingType, false);
  graphs.DrawWarmUpShading(ctx, start, count, rect, samplingType);
  // A copy, because the dialogue bar narrows the rect it is given.
  RectF bar = rect;
  graphs.DrawDialogueBar(ctx, start, count, bar, samplingType, 0);
}
} // namespace

TEST_F(GraphRenderer, FullResolutionDependsOnlyOnTheDrawnRange)
{
  // The picture of a range drawn from the engine equals the one drawn from a copy of the
  // history up to the range's end, and a long history draws the range as a short one that
  // ends with it. Starts off the power-of-two blocks, ranges wider and narrower than the
  // 400 columns, and one running past the history's end.
  constexpr int kLong = 20000;
  auto longEngine = enginetest::MakeEngine(48000.0, 2);
  WritePatternHistories(*longEngine, kLong);
  struct Case
  {
    // In order: about 7.5 entries per column from an odd start, fewer entries than columns, a
    // range aligned to a power of two, nearly one entry per column, a range running 600 past the
    // end, and the whole history at 50 per column.
    int start, count;
  } const cases[] = {{5003, 3001}, {5003, 150}, {4096, 4096}, {1, 399}, {19700, 900}, {0, kLong}};
  plug.Set(Param::LoudnessGraphColors, 2);
  plug.Set(Param::TruePeakGraphColors, 1);
  for (const Case& c : cases)
  {
    auto shortEngine = enginetest::MakeEngine(48000.0, 2);
    // The short engine ends where the range does, capped at the long history's length so that both
    // run out at the same place in the case past the end.
    WritePatternHistories(*shortEngine, std::min(c.start + c.count, kLong));
    // The series set already points to these vectors, so assigning them is enough for the first of
    // the three drawings.
    momentary = CopyUpTo(longEngine->momentaryDb, c.start + c.count);
    shortTerm = CopyUpTo(longEngine->shortTermDb, c.start + c.count);
    truePeak = CopyUpTo(longEngine->truePeakDb, c.start + c.count);
    dynamics = CopyUpTo(longEngine->dynamicsDb, c.start + c.count);
    pause = CopyUpTo(longEngine->pauseFlags, c.start + c.count);
    states = CopyUpTo(longEngine->states100, c.start + c.count);
    speech = CopyUpTo(longEngine->speechFlags, c.start + c.count);
    for (int type : {0, 1, 2})
    {
      SCOPED_TRACE(::testing::Message() << "range " << c.start << " + " << c.count << ", sampling " << type);
      RenderTarget copied(kW, kH), fromLong(kW, kH), fromShort(kW, kH);
      // The same range from three sources: the copied display series, the long engine and the
      // short engine. Only fullResolution and the engine pointer change in between.
      graphs.fullResolution = false;
      DrawEveryHistoryLayer(graphs, copied.Ctx(), c.start, c.count, type);
      graphs.fullResolution = true;
      graphs.engine = longEngine.get();
      DrawEveryHistoryLayer(graphs, fromLong.Ctx(), c.start, c.count, type);
      graphs.engine = shortEngine.get();
      DrawEveryHistoryLayer(graphs, fromShort.Ctx(), c.start, c.count, type);
      // The short engine is destroyed at the end of each case, so the renderer must not keep its
      // address.
      graphs.engine = nullptr;
      // Three blank pictures would pass the two equality checks below, so one of them is first
      // shown to differ from an empty target.
      EXPECT_FALSE(copied.SameAs(RenderTarget(kW, kH), 0)) << "the range draws something";
      EXPECT_TRUE(fromLong.SameAs(copied, 0)) << "the long history draws as its copy";
      EXPECT_TRUE(fromShort.SameAs(fromLong, 0)) << "a short history ending with the range draws the same";
    }
  }
}
