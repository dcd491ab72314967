// The meter bars and the per-channel peak meter: ballistics on the manual clock whatever the
// redraw rate, the bar count and labels, the reset posted by the audio thread, pictures of the
// five panel layouts after a real measurement, and no redraw once a steady tone has settled.
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanProcessing.h"
#include "meter/displays/MeterBars.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/ReadoutText.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using namespace Param;
using testsignals::Signal;

// One check of a display running at 60 per second, about 16.67 ms.
constexpr double kStep = 1000.0 / 60.0;

// Feeds seconds of a stereo 1 kHz tone at a peak level.
void FeedTone(LoudnessMeter& engine, double seconds, double peakDb)
{
  Signal s(48000, 2);
  testsignals::AppendSine(s, seconds, 1000.0, {peakDb});
  enginetest::Feed(engine, s);
}
} // namespace

TEST(PeakMeterBars, BallisticsOfOneBar)
{
  // The bar is stepped directly, without a clock or an engine, so each Step() is one fixed slice
  // of time.
  PeakBarBallistics b;
  b.Reset();
  // Both factors are the share of the gap left after one step of 1/60 s. They equal exp(-16.67 /
  // 10) and exp(-16.67 / 30), that is time constants of 10 ms rising and 30 ms falling.
  EXPECT_NEAR(b.attack, 0.18888, 5e-6);
  EXPECT_NEAR(b.release, 0.57375, 5e-6);
  EXPECT_EQ(b.envelope, -120.0);
  b.current = -20.0;
  b.Step();
  // The gap from -120 to -20 is 100 dB, and 0.18888 of it is left, so the first step lands near
  // -38.9.
  EXPECT_NEAR((b.envelope - -120.0) / 100.0, 1 - b.attack, 1e-12) << "81 % of the gap after one step";
  for (int i = 0; i < 200; ++i)
    b.Step();
  ASSERT_NEAR(b.envelope, -20.0, 1e-6);
  b.current = -40.0;
  // At most 1 dB per step from -20 leaves the bar no lower than -39 after these 19 steps. The
  // release factor alone would be within 0.5 dB of -40 by the seventh step, so the loop fails if
  // the limit is lost.
  for (int i = 1; i < 20; ++i)
  {
    b.Step();
    EXPECT_GT(b.envelope, -40.0 + 0.5) << "the 1 dB fall limit, step " << i;
  }
  // Close to the target the release factor asks for less than 1 dB per step and takes over, so the
  // bar eases into -40 instead of reaching it in a straight line.
  for (int i = 0; i < 40; ++i)
    b.Step();
  EXPECT_NEAR(b.envelope, -40.0, 1e-3);
}

TEST(PeakMeterBars, SameCurvesAt60And160ChecksPerSecond)
{
  DisplayBench bench;
  FeedTone(*bench.engine, 1.0, -6.0);
  // The second meter gets its own clock, so both can run through the same half second at different
  // check rates.
  ManualAnimationClock fastClock;
  auto* slow = bench.Add(new QuorvanPeakMeterBars(&bench.plug, *bench.engine, RectF(0, 0, 200, 400), bench.clock));
  auto* fast = bench.Add(new QuorvanPeakMeterBars(&bench.plug, *bench.engine, RectF(0, 0, 200, 400), fastClock));
  // Makes sure there is a real level to rise to; two bars resting at -120 would agree without
  // proving anything.
  ASSERT_GT(bench.engine->ChannelTruePeakDb(0), -7.0);
  for (int t = 1; t <= 30; ++t) // 0.5 s
  {
    bench.clock.AdvanceMs(kStep);
    slow->OnTick();
    // The two rates share a point in time only at each third slow check: 3 * 16.67 ms = 8 * 6.25
    // ms = 50 ms. Between those points the envelopes may differ.
    if (t % 3 == 0)
    {
      for (int k = 0; k < 8; ++k)
      {
        fastClock.AdvanceMs(6.25);
        fast->OnTick();
      }
      // Equal envelopes after 3 and 8 checks show that the ballistics follow elapsed time and not
      // the number of OnTick() calls.
      EXPECT_NEAR(slow->Bar(0).envelope, fast->Bar(0).envelope, 1e-9) << t;
    }
  }
  EXPECT_NEAR(slow->Bar(0).envelope, bench.engine->ChannelTruePeakDb(0), 0.01);
}

TEST(PeakMeterBars, BarCountNamesAndHoldTexts)
{
  DisplayBench bench;
  QuorvanPeakMeterBars bars(&bench.plug, *bench.engine, RectF(0, 0, 700, 400), bench.clock);
  struct Case
  {
    // A channel count of 0 follows the layout, so layout 3 gives 6 bars. Any other count here
    // overrides it, as 4 does on the same layout, and 30 is cut to 24.
    int layout, channels, bars;
  } const cases[] = {{1, 0, 2}, {3, 0, 6}, {3, 4, 4}, {1, 30, 24}, {kAutomaticChannelLayout, 0, 2}};
  for (const Case& c : cases)
  {
    bench.plug.Set(ChannelConfiguration, c.layout);
    bench.plug.Set(PeakMeterChannels, c.channels);
    // No tick is needed after the parameters change: the count is already the new one when asked
    // for.
    EXPECT_EQ(bars.BarCount(), c.bars) << c.layout << " " << c.channels;
  }
  // One size serves the whole row of names, so a single four-letter name takes all of them from 12
  // down to 9.
  EXPECT_EQ(QuorvanPeakMeterBars::NameSize({"L", "R", "LFE"}), 12.0);
  EXPECT_EQ(QuorvanPeakMeterBars::NameSize({"L", "R", "LFE1"}), 9.0);
  // The dash starts below -99.0, which itself is still printed as a number. A value just under
  // zero keeps its sign after rounding, so -0.04 reads "-0.0".
  EXPECT_EQ(QuorvanPeakMeterBars::HoldText(-99.5), "-");
  EXPECT_EQ(QuorvanPeakMeterBars::HoldText(-99.0), "-99.0");
  EXPECT_EQ(QuorvanPeakMeterBars::HoldText(-0.04), "-0.0");
}

TEST(PeakMeterBars, ResetPostedByTheAudioThreadDropsTheBarsAtTheNextTick)
{
  DisplayBench bench;
  EditorEffectQueue effects;
  FeedTone(*bench.engine, 1.0, -3.0);
  auto* bars = bench.Add(
      new QuorvanPeakMeterBars(&bench.plug, *bench.engine, RectF(0, 0, 200, 400), bench.clock, &effects));
  // One second of checks lifts the bars to the tone, so the drop to -120 below is a visible
  // change.
  for (int i = 0; i < 60; ++i)
  {
    bench.clock.AdvanceMs(kStep);
    bars->OnTick();
  }
  ASSERT_GT(bars->Bar(0).envelope, -4.0);
  // Drawn before the reset is posted, so that the dirty state checked below comes from the reset.
  bench.Draw(*bars);
  std::thread audio([&] { effects.Post(EditorEffectQueue::kResetPeakBars); });
  // Joined before the tick, so the post is certain to have happened. The thread touches only the
  // queue; the bars themselves change in OnTick() on this thread.
  audio.join();
  // The clock is not moved on here. With time passed, the bars could step towards the -3 dB tone
  // again and would no longer read exactly -120.
  bars->OnTick();
  EXPECT_EQ(bars->Bar(0).envelope, -120.0);
  EXPECT_EQ(bars->Bar(1).stepped, -120.0);
  EXPECT_TRUE(bars->IsDirty());
  // The tick must clear the bit it handled; left in place, it would reset the bars again at each
  // later tick.
  EXPECT_EQ(effects.Peek() & EditorEffectQueue::kResetPeakBars, 0u) << "taken";
}

TEST(MeterBars, FivePanelLayoutsAfterAMeasurement)
{
  DisplayBench bench(700, 450);
  // Two levels so that the loudness range has two distinct percentiles.
  FeedTone(*bench.engine, 6.0, -10.0);
  FeedTone(*bench.engine, 6.0, -24.0);
  // The noise comes last and lasts 4 s, longer than the 3 s short-term window, so the momentary
  // and short-term readings come from the noise alone while the loudness range still holds the two
  // tones.
  Signal noise(48000, 2);
  testsignals::AppendWhiteNoise(noise, 4.0, -10.0, 7);
  enginetest::Feed(*bench.engine, noise);
  const LoudnessMeter& e = *bench.engine;
  const double momentary = e.GetReadout(kReadoutMomentaryLufs);
  const double shortTerm = e.GetReadout(kReadoutShortTermLufs);
  ASSERT_GT(momentary, -30.0);
  ASSERT_GT(e.GetReadout(kReadoutDynamicsLu), 2.0) << "noise has a crest factor";
  ASSERT_GT(std::fabs(e.GetReadout(kReadoutLraHighLufs) - e.GetReadout(kReadoutLraLowLufs)), 1.0);
  // The scale 0 .. -60 runs from y = 20 to y = 380, which is 6 px per LU: -30 lies at y = 200.
  const auto yOf = [](double level) { return 20 + (0 - level) / 60.0 * 360; };

  // Panel 1: momentary, dynamics, short-term, brackets over all three.
  auto* m = bench.Add(new LoudnessMeterBar(&bench.plug, e, RectF(20, 20, 50, 380), kReadoutMomentaryLufs));
  auto* d = bench.Add(new DynamicRangeMeter(e, &bench.plug, RectF(60, 20, 90, 380)));
  auto* s = bench.Add(new LoudnessMeterBar(&bench.plug, e, RectF(100, 20, 130, 380), kReadoutShortTermLufs));
  auto* lra = bench.Add(new LraMeter(e, &bench.plug, RectF(20, 20, 130, 380)));
  auto* tri = bench.Add(new MeterTriangle(&bench.plug, e, RectF(135, 20, 150, 380), 14));
  // Cleared once and then drawn over by each control in turn, so the picture shows the brackets
  // lying on top of the bars as in the panel.
  bench.target.Clear();
  for (IControl* c : std::initializer_list<IControl*>{m, d, s, lra, tri})
    bench.Draw(*c, false);
  bench.target.WritePng("meter_bars_panels.png");
  // The probes sit 3 px, or 0.5 LU, to either side of the computed edge, which keeps them off the
  // blended edge pixels.
  EXPECT_FALSE(ColorNear(bench.target.At(35, yOf(momentary) + 3), 26, 28, 32, 4)) << "below the momentary top";
  EXPECT_TRUE(ColorNear(bench.target.At(35, yOf(momentary) - 3), 26, 28, 32, 4) ||
              ColorNear(bench.target.At(35, yOf(momentary) - 3), 180, 180, 180, 30))
      << "above it: background or a bracket";
  EXPECT_FALSE(ColorNear(bench.target.At(115, yOf(shortTerm) + 3), 26, 28, 32, 4));
  // This bar's top is the short-term level plus the dynamics value, since it is stacked on that
  // level and not drawn from the scale's bottom.
  EXPECT_FALSE(ColorNear(bench.target.At(75, yOf(shortTerm + e.GetReadout(kReadoutDynamicsLu)) + 3), 26, 28, 32, 4))
      << "the dynamics bar stands on the short-term level";
  EXPECT_TRUE(ColorNear(bench.target.At(75, yOf(shortTerm) + 5), 26, 28, 32, 4)) << "and starts there";
  EXPECT_FALSE(lra->IsHit(60, 200)) << "the brackets let the bars keep the mouse";
  EXPECT_NEAR(tri->MarkerY(shortTerm), yOf(shortTerm), 1e-3);
  // The resting place is half the marker's size of 14 above the rect's bottom, 380 - 7 = 373, so
  // the whole marker stays inside.
  EXPECT_NEAR(tri->MarkerY(-120), 380 - 7, 1e-9) << "an empty value rests at the bottom";
  EXPECT_LT(tri->MarkerY(6), 20) << "above the scale top: above the rect";

  // The peak meter's hold line and labels: the held peak of the -10 dB tone and noise is below the -1 target.
  auto* peaks = bench.Add(new QuorvanPeakMeterBars(&bench.plug, e, RectF(200, 0, 400, 420), bench.clock));
  for (int i = 0; i < 60; ++i)
  {
    bench.clock.AdvanceMs(kStep);
    peaks->OnTick();
  }
  bench.Draw(*peaks, false);
  // The peak scale runs from 6 down to -64 over 360 px starting at y = 30, so a held peak of -1
  // would lie at 30 + 7 / 70 * 360 = 66.
  const double holdY = 30 + (6 - e.ChannelMaxTruePeakDb(0)) / 70.0 * 360;
  EXPECT_TRUE(ColorNear(bench.target.At(260, holdY), 250, 250, 250, 30)) << "white hold line under the target";
  bench.target.WritePng("meter_bars_with_peaks.png");
}

TEST(MeterBars, SteadyToneSettlesToNothingDirty)
{
  DisplayBench bench(700, 450);
  FeedTone(*bench.engine, 4.0, -12.0);
  LoudnessMeter& e = *bench.engine;
  std::vector<IControl*> controls = {
      bench.Add(new LoudnessMeterBar(&bench.plug, e, RectF(20, 20, 50, 380), kReadoutMomentaryLufs)),
      bench.Add(new LoudnessMeterBar(&bench.plug, e, RectF(60, 20, 90, 380), kReadoutShortTermLufs)),
      bench.Add(new DynamicRangeMeter(e, &bench.plug, RectF(100, 20, 130, 380))),
      bench.Add(new LraMeter(e, &bench.plug, RectF(20, 20, 130, 380))),
      bench.Add(new MeterTriangle(&bench.plug, e, RectF(135, 20, 150, 380), 14)),
      bench.Add(new QuorvanPeakMeterBars(&bench.plug, e, RectF(200, 0, 400, 420), bench.clock)),
  };
  // Each kind has its own row, 30 px per number, so the readouts don't overlap: kind 2 takes y =
  // 80 to 110.
  for (int kind : {2, 4, 5, 6, 7, 9, 11, 12})
    controls.push_back(
        bench.Add(new ReadoutText(&bench.plug, RectF(420, 20.f + kind * 30, 600, 50.f + kind * 30), e, kind, bench.clock)));
  int dirtyInLastSecond = 0;
  for (int tick = 0; tick < 240; ++tick) // 4 s at 60 checks per second, the tone going on
  {
    // The engine keeps getting the tone during the ticks, 800 frames each, so the controls face
    // fresh measurements and not a frozen engine.
    FeedTone(e, 1.0 / 60.0, -12.0);
    bench.clock.AdvanceMs(kStep);
    for (IControl* c : controls)
    {
      c->OnTick();
      if (c->IsDirty())
      {
        // The first three seconds may still redraw while the readings and bars settle; only ticks
        // 180 to 239 count.
        if (tick >= 180)
          ++dirtyInLastSecond;
        // Drawn only when dirty, as an editor would do it, so a control counted at a later tick
        // has become dirty anew.
        bench.Draw(*c, false);
      }
    }
  }
  EXPECT_EQ(dirtyInLastSecond, 0);
}

TEST(MeterBars, EachPanelLayoutProbedAtBarTopsGreyBandAndBrackets)
{
  DisplayBench bench(200, 420);
  // Loud, quiet, loud: the two levels spread the loudness range, and the loud end puts the current
  // readings well inside the red zone that the probes below expect.
  FeedTone(*bench.engine, 6.0, -8.0);
  FeedTone(*bench.engine, 6.0, -24.0);
  FeedTone(*bench.engine, 4.0, -8.0);
  const LoudnessMeter& e = *bench.engine;
  const double lraHigh = e.GetReadout(kReadoutLraHighLufs), lraLow = e.GetReadout(kReadoutLraLowLufs);
  ASSERT_GT(e.GetReadout(kReadoutMomentaryLufs), -20.0);
  ASSERT_GT(lraHigh - lraLow, 3.0);
  const auto yOf = [](double level) { return 20 + (0 - level) / 60.0 * 360; };
  // Panels of parameter 89: the bars' kinds left to right (0 the dynamics bar, -1 the triangle).
  struct Layout
  {
    // The number labels the trace and the picture file; which controls are drawn comes from the
    // list beside it.
    int type;
    std::vector<int> bars;
  } const layouts[] = {
      {0, {kReadoutMomentaryLufs, -1}},
      {1, {kReadoutMomentaryLufs, 0, kReadoutShortTermLufs}},
      {2, {kReadoutMomentaryLufs, kReadoutShortTermLufs}},
      {3, {kReadoutMomentaryLufs}},
      {4, {kReadoutShortTermLufs}},
  };
  for (const Layout& layout : layouts)
  {
    SCOPED_TRACE(layout.type);
    bench.target.Clear();
    float x = 20;
    // Keeps the kind and centre x of each loudness bar for the probes after drawing; the dynamics
    // bar and the triangle are left out.
    std::vector<std::pair<int, float>> loudnessBars;
    for (int kind : layout.bars)
    {
      const RectF r(x, 20, x + 30, 380);
      // The control lives for one pass only. Its pixels stay in the target, so nothing needs it
      // after the draw.
      std::unique_ptr<IControl> c;
      if (kind == -1)
        c = std::make_unique<MeterTriangle>(&bench.plug, e, RectF(x, 20, x + 15, 380), 14);
      else if (kind == 0)
        c = std::make_unique<DynamicRangeMeter>(e, &bench.plug, r);
      else
      {
        c = std::make_unique<LoudnessMeterBar>(&bench.plug, e, r, kind);
        loudnessBars.push_back({kind, x + 15});
      }
      bench.Draw(*c, false);
      x += 40;
    }
    // The brackets reach from the first bar's left edge to the right edge of the last loudness
    // bar. In layout 1 that bar's centre is at 115, so they end at 130; in layout 0 the triangle
    // doesn't count and they end at 50.
    const float bracketsRight = loudnessBars.back().second + 15;
    LraMeter brackets(e, &bench.plug, RectF(20, 20, bracketsRight, 380));
    bench.Draw(brackets, false);
    bench.target.WritePng("meter_bars_layout_" + std::to_string(layout.type) + ".png");

    // The probes lie 2 px, a third of an LU, above and below each top, and at -40, which is y =
    // 260.
    for (const auto& [kind, centre] : loudnessBars)
    {
      const double top = e.GetReadout(kind);
      EXPECT_TRUE(ColorNear(bench.target.At(centre, yOf(top) - 2), 26, 28, 32, 4)) << "above the top";
      EXPECT_TRUE(ColorNear(bench.target.At(centre, yOf(top) + 2), 191, 86, 73, 6)) << "the red zone under the top";
      EXPECT_TRUE(ColorNear(bench.target.At(centre, yOf(-40)), 216, 219, 226, 6)) << "the grey band below the target";
    }
    // Halfway between the two percentiles, so the probe meets the upright part of each bracket,
    // away from its ends.
    const double yMid = yOf((lraHigh + lraLow) / 2);
    EXPECT_TRUE(ColorNear(bench.target.At(bracketsRight - 4 + 0.25, yMid), 180, 180, 180, 30)) << "the right bracket";
    EXPECT_TRUE(ColorNear(bench.target.At(24.25, yMid), 180, 180, 180, 30)) << "the left bracket";
  }
}
