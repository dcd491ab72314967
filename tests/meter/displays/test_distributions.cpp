// The distribution histograms and their displays: the bin edges of the three layouts, the
// visible bins, the true-peak display's normalised and smoothed bars (the bins keep their
// counts), the painters' zone stops and mirror line, redraws only on a change, and a display
// drawing while another thread counts.
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplaySmoother.h"
#include "meter/displays/DistributionDisplays.h"
#include "qgraphics/qg_paint.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace Param;
} // namespace

TEST(DistributionHistogram, BinEdgesOfTheThreeLayouts)
{
  DistributionHistograms h;
  struct Case
  {
    const char* what;
    const DistributionHistogram* histogram;
    double value;
    int bin;
  } const cases[] = {
      {"loudness -70", &h.loudness, -70.0, 0},
      {"loudness -70.05 truncates toward zero", &h.loudness, -70.05, 0},
      {"loudness -70.15 is below the table", &h.loudness, -70.15, -1},
      {"loudness -23", &h.loudness, -23.0, 470},
      {"loudness +29.99", &h.loudness, 29.99, 999},
      {"loudness +30 is past the table", &h.loudness, 30.0, -1},
      {"dynamics exactly 0 is no value", &h.plr, 0.0, -1},
      {"dynamics 0.05", &h.plr, 0.05, 0},
      {"dynamics 12.34", &h.plr, 12.34, 123},
      {"true peak -120 is silence", &h.truePeak, -120.0, -1},
      {"true peak just above -120", &h.truePeak, -119.9, 150},
      {"true peak -1", &h.truePeak, -1.0, 745},
      {"true peak +50 is past the table", &h.truePeak, 50.0, -1},
      {"not finite", &h.loudness, std::nan(""), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.histogram->BinOf(c.value), c.bin) << c.what;
}

// The first visible bin belongs to the lower end of the scale: loudness bin 100 is -60, and
// true-peak bin 430 is 430 / 5 - 150 = -64. The loudness and true-peak counts are one less than
// the scale's span in bins: 60 * 10 - 1 = 599 and 70 * 5 - 1 = 349.
TEST(DistributionDisplays, VisibleBinsAtTheDefaults)
{
  DisplayBench bench;
  DistributionHistograms h;
  LoudnessDistributionDisplay loudness(&bench.plug, RectF(0, 0, 110, 405), h.loudness);
  TruePeakDistributionDisplay truePeak(&bench.plug, RectF(0, 0, 110, 405), h.truePeak, bench.clock);
  PlrDistributionDisplay plr(&bench.plug, RectF(0, 0, 110, 405), h.plr);
  EXPECT_EQ(loudness.Visible().first, 100);
  EXPECT_EQ(loudness.Visible().count, 599);
  EXPECT_EQ(truePeak.Visible().first, 430);
  EXPECT_EQ(truePeak.Visible().count, 349);
  EXPECT_EQ(plr.Visible().count, 240);
  // The top moves to -10 and the span to 30, so the bottom is -40: bin (-40 + 70) * 10 = 300, with
  // 30 * 10 - 1 = 299 bins shown. The display is not rebuilt, so it has to read the parameters
  // again on each query.
  bench.plug.Set(LoudnessScaleOffset, -10);
  bench.plug.Set(LoudnessScaleRange, 30);
  EXPECT_EQ(loudness.Visible().first, 300);
  EXPECT_EQ(loudness.Visible().count, 299);
}

// The coefficient is exp(-1 / (seconds * rate)): 100 ms at 60 steps a second is six steps, and
// exp(-1/6) = 0.84648. Each step keeps that share of the old value and takes the rest from the
// target.
TEST(DisplaySmoother, CoefficientsStepsAndResets)
{
  EXPECT_NEAR(DisplaySmoother::Coefficient(100, 60), 0.8464817248906141, 1e-15);
  EXPECT_EQ(DisplaySmoother::Coefficient(0, 60), 0.0) << "0 ms follows at once";
  DisplaySmoother s;
  std::vector<float> zeros(4, 0.f), ones(4, 1.f), out(4, 0.f);
  s.Process(zeros, out, 100, 100, 60);
  EXPECT_FLOAT_EQ(out[0], -140.f * 0.8464817f) << "a new size starts from -140";
  // From 0 towards 1, one step gives 1 - 0.84648 = 0.15352.
  s.Reset(0.0);
  s.Process(ones, out, 100, 100, 60);
  EXPECT_NEAR(out[0], 0.15351827510938587, 1e-6);
  // Five more steps make six, one full time constant, where 1 - exp(-1) = 0.632 is reached.
  for (int i = 0; i < 5; ++i)
    s.Process(ones, out, 100, 100, 60);
  EXPECT_NEAR(out[0], 1.0 - std::pow(0.8464817248906141, 6), 1e-6) << "about 0.63 after six";
  s.Process(ones, out, 0, 0, 60);
  EXPECT_FLOAT_EQ(out[0], 1.f) << "a setting change resets, then 0 ms follows at once";
}

// Covers the path from counts to bars: the bins are scaled by the largest one, the scaled copy is
// smoothed in steps of the bench clock, and the histogram itself is never written by the display.
TEST(DistributionDisplays, TruePeakBarsAreSmoothedCopiesAndTheBinsKeepTheirCounts)
{
  DisplayBench bench;
  DistributionHistograms h;
  auto* display = bench.Add(new TruePeakDistributionDisplay(&bench.plug, RectF(0, 0, 110, 405), h.truePeak,
                                                            bench.clock));
  EXPECT_EQ(display->Smoother().RiseCoefficient(), display->Smoother().FallCoefficient());
  EXPECT_NEAR(display->Smoother().RiseCoefficient(), 0.8464817248906141, 1e-15);
  // Four counts against one: normalised by the largest bin the targets are 1 and 0.25, and the
  // first step from 0 takes 0.15352 of each.
  for (int i = 0; i < 4; ++i)
    h.truePeak.Add(-1.0, 1.f);
  h.truePeak.Add(-10.0, 1.f);
  display->UpdateDisplayed();
  const int loud = h.truePeak.BinOf(-1.0), quiet = h.truePeak.BinOf(-10.0);
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(loud)], 0.15351827510938587, 1e-6);
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(quiet)], 0.25 * 0.15351827510938587, 1e-6);
  EXPECT_EQ(h.truePeak.Bin(loud), 4.f) << "the bins stay counts";
  EXPECT_TRUE(display->IsDirty());
  // Drawing while the clock stands still must not add a smoothing step, or the check for exactly
  // two steps below would fail.
  bench.Draw(*display);

  // The steps follow elapsed time: 1/60 s gives one more, half of that none.
  bench.clock.AdvanceMs(1000.0 / 60.0);
  display->UpdateDisplayed();
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(loud)], 1 - std::pow(0.8464817248906141, 2), 1e-6);
  bench.clock.AdvanceMs(1000.0 / 120.0);
  display->UpdateDisplayed();
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(loud)], 1 - std::pow(0.8464817248906141, 2), 1e-6);
  // The earlier half step is not lost: together the two halves complete 1/60 s and bring the third
  // step.
  bench.clock.AdvanceMs(1000.0 / 120.0);
  display->UpdateDisplayed();
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(loud)], 1 - std::pow(0.8464817248906141, 3), 1e-6);

  // Settled and unchanged: not dirty. A clear sinks the bars again.
  for (int i = 0; i < 200; ++i)
  {
    bench.clock.AdvanceMs(1000.0 / 60.0);
    bench.Draw(*display);
  }
  EXPECT_FALSE(display->IsDirty());
  // Clear is noticed without a MarkChanged call. The target falls to 0, so one step takes the loud
  // bar from 1 to 0.84648.
  h.truePeak.Clear();
  EXPECT_TRUE(display->IsDirty());
  bench.clock.AdvanceMs(1000.0 / 60.0);
  bench.Draw(*display);
  EXPECT_NEAR(display->Displayed()[static_cast<size_t>(loud)], 0.8464817248906141, 1e-4);
  EXPECT_TRUE(display->IsDirty()) << "still sinking";
}

// Checks the drawing helpers without a display: how zones become gradient stops, and that the
// painters clean up the context's path when they draw and when they decline to.
TEST(DistributionPainters, ZoneStopsMirrorLineAndTooFewBins)
{
  qg_paint gradient = qg_paint::create_linear(0, 100, 0, 0);
  const std::vector<ColorARGB> colors = {{255, 1, 2, 3}, {255, 4, 5, 6}, {255, 7, 8, 9}};
  // Each zone gets a start and an end stop in its colour. With a transition of 0.05 a zone starts
  // that far after the previous limit, so 0.3 is followed by 0.35 and 0.6 by 0.65; the first
  // starts at 0 + 0.05. The gap between the stops is where the colours blend.
  GraphsDraw::AddZoneStops(gradient, colors, {0.3, 0.6, 1.0}, 0.05);
  std::vector<double> offsets;
  for (const qg_color_stop& s : gradient.stops)
    offsets.push_back(s.offset);
  const std::vector<double> expected = {0.05, 0.3, 0.35, 0.6, 0.65, 1.0};
  ASSERT_EQ(offsets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(offsets[i], expected[i], 1e-12);

  EXPECT_EQ(GraphsDraw::MirrorLine(RectF(0, 0, 10, 11)), 5.0);

  DefaultParamsPlug plug;
  GraphsDraw graphs(&plug);
  RenderTarget t(60, 60);
  const std::vector<float> two = {5.f, 9.f};
  graphs.DrawDistributionCurve(t.Ctx(), two, 0, 2, 0, 0, RectF(0, 0, 60, 60), colors, {0.3, 0.6, 1.0}, 0, 2, true,
                               1.f);
  graphs.DrawMirroredDistribution(t.Ctx(), two, 2, 0, 24, RectF(0, 0, 60, 60), 2, 1.f);
  EXPECT_EQ(t.CountNot(0, 0, 60, 60, 26, 28, 32, 0), 0) << "fewer than 3 bins draw nothing";
  // A path left behind by an early return would be painted by the next fill on the same context.
  EXPECT_TRUE(t.Ctx().path.empty());

  // Bins 450 to 499 fill the second quarter of the visible range 400 to 599, leaving empty bins on
  // both sides for the corner probe.
  std::vector<float> bins(1000, 0.f);
  for (int i = 450; i < 500; ++i)
    bins[static_cast<size_t>(i)] = 10.f;
  graphs.DrawDistributionCurve(t.Ctx(), bins, 400, 200, 0, 0, RectF(0, 0, 60, 60), colors, {0.3, 0.6, 1.0}, 0, 2,
                               true, 1.f);
  EXPECT_GT(t.CountNot(0, 0, 60, 60, 26, 28, 32, 4), 100) << "a hump in the middle of the visible bins";
  EXPECT_TRUE(ColorNear(t.At(5, 5), 26, 28, 32, 4)) << "empty bins stay at the right edge";
  EXPECT_TRUE(t.Ctx().path.empty());
}

// A display stays dirty until it is drawn, and becomes dirty again through a change in its own
// histogram or its parameters.
TEST(DistributionDisplays, RedrawOnlyOnAChangeOfBinsOrParameters)
{
  DisplayBench bench;
  DistributionHistograms h;
  auto* loudness = bench.Add(new LoudnessDistributionDisplay(&bench.plug, RectF(0, 0, 110, 405), h.loudness));
  auto* plr = bench.Add(new PlrDistributionDisplay(&bench.plug, RectF(120, 0, 230, 405), h.plr));
  for (DistributionDisplayBase* d : {static_cast<DistributionDisplayBase*>(loudness), static_cast<DistributionDisplayBase*>(plr)})
  {
    EXPECT_TRUE(d->IsDirty());
    bench.Draw(*d);
    EXPECT_FALSE(d->IsDirty());
  }
  // Thirty counts spread over ten neighbouring values, -23.0 to -22.1, three each, so that the
  // hump is wide enough to be seen.
  for (int i = 0; i < 30; ++i)
    h.loudness.Add(-23.0 + 0.1 * (i % 10), 1.f);
  h.loudness.MarkChanged(); // as the block processing does after counting
  EXPECT_TRUE(loudness->IsDirty());
  EXPECT_FALSE(plr->IsDirty()) << "another histogram";
  bench.Draw(*loudness);
  EXPECT_FALSE(loudness->IsDirty());
  // Flips whatever the default is, so the parameter is sure to change.
  bench.plug.Set(LoudnessFillGraph, bench.plug.GetParam(LoudnessFillGraph)->Bool() ? 0 : 1);
  EXPECT_TRUE(loudness->IsDirty());
  bench.Draw(*loudness);
  EXPECT_GT(bench.target.CountNot(0, 0, 110, 405, 26, 28, 32, 4), 50) << "the hump at -23";
}

// One thread keeps counting while this one draws. Exact bar heights depend on timing, so just the
// bounds are checked at the end.
TEST(DistributionDisplays, DrawingWhileAnotherThreadCounts)
{
  DisplayBench bench;
  DistributionHistograms h;
  auto* display =
      bench.Add(new TruePeakDistributionDisplay(&bench.plug, RectF(0, 0, 110, 405), h.truePeak, bench.clock));
  auto* loudness = bench.Add(new LoudnessDistributionDisplay(&bench.plug, RectF(0, 0, 110, 405), h.loudness));
  std::atomic<bool> stop{false};
  std::atomic<int> counted{0};
  std::thread counter(
      [&]
      {
        for (int i = 0; !stop.load(std::memory_order_acquire); ++i)
        {
          // Sweeps 200 values from -30.0 to -10.1. The removals land 5 lower, so bins below -30
          // receive nothing but negative counts, which the displays have to cope with as well.
          const double v = -30.0 + (i % 200) * 0.1;
          h.truePeak.Add(v, 1.f);
          h.loudness.Add(v, 1.f);
          if (i % 3 == 0)
          {
            h.truePeak.Add(v - 5.0, -1.f);
            h.loudness.Add(v - 5.0, -1.f);
          }
          h.truePeak.MarkChanged();
          h.loudness.MarkChanged();
          counted.store(i + 1, std::memory_order_release);
        }
      });
  // Waits until the counter is well under way, so the frames below overlap with running updates
  // instead of finishing before the thread has started.
  while (counted.load(std::memory_order_acquire) < 1000)
    std::this_thread::yield();
  for (int frame = 0; frame < 40; ++frame)
  {
    // The bench clock moves one smoothing step per frame, independent of how fast the loop really
    // runs.
    bench.clock.AdvanceMs(1000.0 / 60.0);
    if (display->IsDirty())
      bench.Draw(*display);
    if (loudness->IsDirty())
      bench.Draw(*loudness, false);
  }
  // The thread must be joined before the end of the scope: it uses the histograms by reference,
  // and destroying a joinable std::thread terminates the program.
  stop.store(true, std::memory_order_release);
  counter.join();
  float largest = 0.f;
  for (float v : display->Displayed())
    largest = std::max(largest, v);
  // Bars approach targets normalised to at most 1, so a bar above 1 would mean that the maximum
  // and the bins came from different moments. The lower bound proves that something was drawn at
  // all.
  EXPECT_GT(largest, 0.1f);
  EXPECT_LE(largest, 1.0f + 1e-6f);
}
