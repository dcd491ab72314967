// The whole meter column drawn headless after the engine measured a synthetic 5.1 programme:
// peak bars for 2, 6 and 24 channels, the loudness bars, the readouts with the clipping
// indicator and the loudness histogram, written as a picture for looking at.
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/ClippingChannelIndicator.h"
#include "meter/displays/DistributionDisplays.h"
#include "meter/displays/MeterBars.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/ReadoutText.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

TEST(MeterColumn, PictureAfterASurroundProgramme)
{
  DisplayBench bench(1100, 460, 1.0, 6);
  bench.plug.Set(Param::ChannelConfiguration, 3); // 5.1 ITU: L R C LFE Ls Rs
  // Each channel its own level; the centre goes over the true-peak target.
  testsignals::Signal s(48000, 6);
  testsignals::AppendSine(s, 8.0, 1000.0, {-12, -14, 0.5, -30, -20, -22});
  testsignals::AppendWhiteNoise(s, 4.0, -16, 5);
  enginetest::Feed(*bench.engine, s);
  LoudnessMeter& e = *bench.engine;
  DistributionHistograms h;
  for (int64_t i = 0; i < e.shortTermDb.Length(); ++i)
    h.loudness.Add(e.shortTermDb[i], 1.f);

  std::vector<IControl*> column;
  const auto add = [&](IControl* c) { column.push_back(bench.Add(c)); };
  add(new LoudnessMeterBar(&bench.plug, e, RectF(20, 40, 50, 400), kReadoutMomentaryLufs));
  add(new DynamicRangeMeter(e, &bench.plug, RectF(60, 40, 90, 400)));
  add(new LoudnessMeterBar(&bench.plug, e, RectF(100, 40, 130, 400), kReadoutShortTermLufs));
  add(new LraMeter(e, &bench.plug, RectF(20, 40, 130, 400)));
  add(new MeterText(&bench.plug, RectF(135, 30, 165, 410)));
  int row = 0;
  for (int kind : {2, 4, 5, 6, 7, 9, 11, 12})
  {
    add(new ReadoutText(&bench.plug, RectF(170, 30.f + row * 40, 350, 60.f + row * 40), e, kind, bench.clock));
    if (kind == kReadoutMaxTruePeakDbtp)
      add(new ClippingChannelIndicator(e, &bench.plug, RectF(170, 60.f + row * 40, 350, 80.f + row * 40), bench.clock));
    ++row;
  }
  add(new LoudnessDistributionDisplay(&bench.plug, RectF(360, 20, 470, 425), h.loudness));
  bench.target.Clear();
  for (IControl* c : column)
    bench.Draw(*c, false);

  // Peak bars for 2, 6 and 24 channels side by side.
  struct Meter
  {
    int channels;
    float left, right;
  } const meters[] = {{2, 480, 580}, {0, 580, 760}, {24, 760, 1100}};
  for (const Meter& m : meters)
  {
    bench.plug.Set(Param::PeakMeterChannels, m.channels);
    auto* bars = bench.Add(new QuorvanPeakMeterBars(&bench.plug, e, RectF(m.left, 0, m.right, 450), bench.clock));
    for (int i = 0; i < 60; ++i)
    {
      bench.clock.AdvanceMs(1000.0 / 60.0);
      bars->OnTick();
    }
    bench.Draw(*bars, false);
    EXPECT_EQ(bars->BarCount(), m.channels == 0 ? 6 : m.channels);
  }
  EXPECT_TRUE(bench.target.WritePng("meter_column_5_1.png"));
  EXPECT_GT(e.ChannelMaxTruePeakDb(2), -1.0) << "the centre is over the target";
  EXPECT_GT(bench.target.CountNot(170, 30, 350, 360, 26, 28, 32, 10), 500) << "the readouts show numbers";
}
