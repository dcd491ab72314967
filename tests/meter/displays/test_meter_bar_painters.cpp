// The bar painters: the zone bar's baseline and edges, the loudness bar's grey override, the
// peak hold line and the loudness-range brackets.
#include "meter/core/ParameterIndex.h"
#include "meter/displays/GraphsDraw.h"
#include "tests/meter/displays/support_render.h"

#include <gtest/gtest.h>

namespace
{
// A bar 20 wide over the default loudness scale -60 .. 0 (3 pixels per LU).
constexpr float kBarW = 20, kBarH = 180;
double LoudnessY(double level)
{
  return -level / 60.0 * kBarH;
}
} // namespace

TEST(MeterBarPainters, EdgeCases)
{
  DefaultParamsPlug plug;
  GraphsDraw graphs(&plug);
  const RectF bar(0, 0, kBarW, kBarH);
  {
    RenderTarget t(kBarW, kBarH);
    graphs.DrawLoudnessBar(t.Ctx(), bar, -60.0);
    EXPECT_EQ(t.CountNot(0, 0, kBarW, kBarH - 1, 26, 28, 32, 0), 0) << "a value at the bottom: only the baseline";
    EXPECT_FALSE(ColorNear(t.At(10, kBarH - 0.5), 26, 28, 32, 0)) << "the baseline";
  }
  {
    // A hard step at each enabled threshold (parameter 12 = 0): -50 purple is enabled too.
    plug.Set(Param::LoudnessPurpleEnabled, 1);
    RenderTarget t(kBarW, kBarH);
    graphs.DrawLoudnessBar(t.Ctx(), bar, -5.0);
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-50.5)), 50, 46, 103, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-49.5)), 120, 152, 203, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-23.5)), 120, 152, 203, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-22.5)), 191, 86, 73, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-4)), 26, 28, 32, 0)) << "above the value";
    plug.Set(Param::LoudnessPurpleEnabled, 0);
  }
  {
    // Peak bars on the 6 .. -64 scale: hold lines.
    auto holdY = [](double hold) { return (6.0 - hold) / 70.0 * kBarH; };
    struct Case
    {
      const char* what;
      double hold;
      bool drawn;
      SheetColor color;
    } const cases[] = {
        {"at the top (t = 0)", 6.0, false, {}},
        {"at the bottom (t = 1)", -64.0, false, {}},
        {"equal to the true-peak maximum", -1.0, true, {250, 250, 250, 255}},
        {"above it", 2.0, true, {255, 0, 0, 255}},
        {"between the thresholds", -30.0, true, {250, 250, 250, 255}},
    };
    for (const Case& c : cases)
    {
      RenderTarget t(kBarW, kBarH);
      graphs.DrawPeakBar(t.Ctx(), bar, -70.0, c.hold);
      const int drawn = t.CountNot(0, 0, kBarW, kBarH - 1, 26, 28, 32, 0);
      if (!c.drawn)
      {
        EXPECT_EQ(drawn, 0) << c.what;
        continue;
      }
      EXPECT_TRUE(ColorNear(t.At(10, holdY(c.hold)), c.color.r, c.color.g, c.color.b, 1)) << c.what;
    }
    plug.Set(Param::TruePeakMaxAlertLow, -20.0);
    RenderTarget t(kBarW, kBarH);
    graphs.DrawPeakBar(t.Ctx(), bar, -70.0, -30.0);
    EXPECT_TRUE(ColorNear(t.At(10, holdY(-30.0)), 54, 60, 69, 1)) << "below the lower threshold";
  }
}

TEST(MeterBarPainters, GreyOverrideDynamicsBarAndBrackets)
{
  DefaultParamsPlug plug;
  GraphsDraw graphs(&plug);
  const RectF bar(0, 0, kBarW, kBarH);
  // A visible range wholly between the gray (-70) and the top zone's thresholds: the band below
  // -23 is light grey instead of blue.
  plug.Set(Param::LoudnessScaleOffset, 0);
  plug.Set(Param::LoudnessScaleRange, 60);
  {
    RenderTarget t(kBarW, kBarH);
    graphs.DrawLoudnessBar(t.Ctx(), bar, -5.0);
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-40)), 216, 219, 226, 1));
  }
  plug.Set(Param::LoudnessScaleRange, 70); // -70 on the bottom edge (position 0) still counts
  {
    RenderTarget t(kBarW, kBarH);
    graphs.DrawLoudnessBar(t.Ctx(), bar, -5.0);
    EXPECT_TRUE(ColorNear(t.At(10, (0 + 40) / 70.0 * kBarH), 216, 219, 226, 1));
  }
  // With the green zone (-20) inside the range the neighbour above no longer lies outside: blue.
  plug.Set(Param::LoudnessScaleRange, 60);
  plug.Set(Param::LoudnessGreenEnabled, 1);
  {
    RenderTarget t(kBarW, kBarH);
    graphs.DrawLoudnessBar(t.Ctx(), bar, -5.0);
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-40)), 120, 152, 203, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-21.5)), 128, 220, 126, 1)) << "green fills -23 .. -20";
  }
  plug.Set(Param::LoudnessGreenEnabled, 0);

  // The dynamics bar spans base .. base + value on the loudness scale in the zone colour.
  {
    RenderTarget t(kBarW, kBarH);
    graphs.DrawDynamicsBar(t.Ctx(), bar, 5.0, -30.0); // below the first stop (6 LU): dark grey
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-27.5)), 81, 94, 96, 1));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-32)), 26, 28, 32, 0));
    EXPECT_TRUE(ColorNear(t.At(10, LoudnessY(-23)), 26, 28, 32, 0));
    EXPECT_EQ(graphs.layers[GraphsDraw::kDynamicsBarLayer].StopCount(), 0u) << "stops cleared after use";
  }
  {
    RenderTarget t(40, 100);
    graphs.DrawRangeBrackets(t.Ctx(), RectF(0, 0, 40, 100), {255, 180, 180, 180}, 0.2, 0.6);
    EXPECT_TRUE(ColorNear(t.At(36.25, 40), 180, 180, 180, 1)) << "right bracket";
    EXPECT_TRUE(ColorNear(t.At(4.25, 40), 180, 180, 180, 1)) << "left bracket";
    EXPECT_TRUE(ColorNear(t.At(20, 40), 26, 28, 32, 0)) << "open between them";
    EXPECT_TRUE(ColorNear(t.At(36.25, 10), 26, 28, 32, 0)) << "above the upper end";
  }
}
