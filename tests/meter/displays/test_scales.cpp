// The meter scales: which values get a line or a label by scale type, span, relative mode and
// target, the highlighted target and threshold, and the dynamics grid.
#include "meter/core/ParameterIndex.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/ScaleDraw.h"
#include "tests/meter/displays/support_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace Param;
const ColorARGB kWhite(255, 250, 250, 250);
const RectF kRect(0, 0, 30, 360);

// Keeps the scale's own order and any duplicates; tests below rely on both, for the sequence of
// lines and for counting a value that must occur once.
std::vector<int> Values(const std::vector<ScaleLine>& lines)
{
  std::vector<int> v;
  for (const ScaleLine& l : lines)
    v.push_back(l.value);
  return v;
}
bool Has(const std::vector<int>& values, int v)
{
  return std::find(values.begin(), values.end(), v) != values.end();
}
// Leaves out alpha, which the scale varies with opacity; tests that care about it check it on its
// own.
bool SameRgb(const ColorARGB& a, int r, int g, int b)
{
  return a.r == r && a.g == g && a.b == b;
}
} // namespace

TEST(ScaleDraw, LoudnessLinesAtTheDefaults)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  const auto& lines = scale.LoudnessLines(kWhite, 1, kRect, false, false, false);
  // The target -23 has a line of its own between the regular ones at -18 and -27.
  EXPECT_EQ(Values(lines), (std::vector<int>{0, -3, -6, -9, -18, -23, -27, -36, -45, -54}));
  // At the defaults the target alone is highlighted; the other lines keep the colour passed in.
  for (const ScaleLine& l : lines)
    EXPECT_TRUE(l.value == -23 ? SameRgb(l.color, 251, 198, 72) : SameRgb(l.color, 250, 250, 250)) << l.value;
  const auto& plain = scale.LoudnessLines(kWhite, 1, kRect, true, false, false);
  // Index 5 is the -23 line of the list above. The flag keeps the line and takes away only its
  // highlight.
  EXPECT_TRUE(SameRgb(plain[5].color, 250, 250, 250)) << "the plain-target flag";
  // The -3 line of the default span of 60: 3 * 359 / 60 = 17.95.
  EXPECT_NEAR(plain[1].y, 3 * (360 - 1) / 60.0, 1e-9);
}

TEST(ScaleDraw, LoudnessLinesByTypeAndSpan)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  plug.Set(LoudnessScaleType, ScaleDraw::kCompact);
  std::vector<int> expected;
  // The compact scale has a line every 3 down to -60, but -21 and -24 would crowd the target at
  // -23. They are dropped and -23 is put in after -18, giving -18, -23, -27.
  for (int v = 0; v >= -60; v -= 3)
  {
    if (v == -21 || v == -24)
      continue;
    expected.push_back(v);
    if (v == -18)
      expected.push_back(-23);
  }
  EXPECT_EQ(Values(scale.LoudnessLines(kWhite, 1, kRect, false, false, false)), expected);

  plug.Set(LoudnessScaleType, ScaleDraw::kRelaxedStreaming);
  plug.Set(LoudnessScaleRange, 30);
  const std::vector<int> streaming = Values(scale.LoudnessLines(kWhite, 1, kRect, false, false, false));
  // This type has a line at -14, while the multiples of 3 on either side of it are left out.
  EXPECT_TRUE(Has(streaming, -14));
  EXPECT_FALSE(Has(streaming, -15));
  EXPECT_FALSE(Has(streaming, -12));
}

TEST(ScaleDraw, TargetsAndThresholdLinesSurviveEverySpan)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  // Each type is combined with the spans 10 to 70 and four targets. One plug and one scale serve
  // them all, so every parameter the result depends on is set again inside the loop.
  for (int type = 0; type <= 2; ++type)
    for (int span = 10; span <= 70; ++span)
      for (int target : {-14, -16, -10, -17})
      {
        SCOPED_TRACE(::testing::Message() << "type " << type << " span " << span << " target " << target);
        plug.Set(LoudnessScaleType, type);
        plug.Set(LoudnessScaleRange, span);
        // With offset 0 the top is 0 and the bottom is -span, which the two range checks below
        // assume.
        plug.Set(LoudnessScaleOffset, 0);
        plug.Set(LoudnessTarget, target);
        plug.Set(LoudnessGreenThreshold, -16);
        plug.Set(LoudnessGreenEnabled, 1);
        // A target below the bottom has no line to look for: -14 is skipped at span 10, while -10
        // lies exactly on the bottom and must still be drawn.
        if (target < -span)
          continue;
        const std::vector<int> lines = Values(scale.LoudnessLines(kWhite, 1, kRect, false, false, true));
        EXPECT_TRUE(Has(lines, target));
        // The threshold at -16 is inside the scale from span 16 on. For target -16 both fall on
        // the same value, and one line satisfies both checks.
        if (span >= 16)
        {
          EXPECT_TRUE(Has(lines, -16)) << "the enabled threshold line";
        }
        const auto& labels = scale.LoudnessLabels(kWhite, kRect);
        // The label is the target as a whole number, without decimals.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](const ScaleLabel& l) { return l.text == std::to_string(target); }));
      }
}

TEST(ScaleDraw, ThresholdLineTakesTheColourOfTheBandAboveIt)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  // With the two thresholds above it disabled, the band over -30 reaches to the top and its colour
  // is the one expected.
  plug.Set(LoudnessGreenThreshold, -30);
  plug.Set(LoudnessGreenEnabled, 1);
  plug.Set(LoudnessYellowEnabled, 0);
  plug.Set(LoudnessOrangeEnabled, 0);
  for (const ScaleLine& l : scale.LoudnessLines(kWhite, 1, kRect, false, false, true))
  {
    if (l.value == -30)
    {
      EXPECT_TRUE(SameRgb(l.color, 191, 86, 73)) << "no enabled threshold above: the top band";
    }
  }
  // Yellow at -20 now ends the band above -30, so the same line must change to that band's colour.
  plug.Set(LoudnessYellowThreshold, -20);
  plug.Set(LoudnessYellowEnabled, 1);
  int found = 0;
  for (const ScaleLine& l : scale.LoudnessLines(kWhite, 1, kRect, false, false, true))
    if (l.value == -30)
    {
      ++found;
      EXPECT_TRUE(SameRgb(l.color, 251, 198, 72));
      // The threshold line is translucent: alpha 191 is about three quarters of 255, although the
      // colour passed in is opaque.
      EXPECT_EQ(l.color.a, 191);
    }
  // Proves that the checks in the loop ran and that the threshold is not drawn twice.
  EXPECT_EQ(found, 1);
}

TEST(ScaleDraw, RelativeModeLabelsTheTargetRowZero)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  const auto& absolute = scale.LoudnessLabels(kWhite, kRect);
  const auto target = std::find_if(absolute.begin(), absolute.end(), [](const ScaleLabel& l) { return l.text == "-23"; });
  // The iterator is dereferenced next, so a missing label has to end the test here.
  ASSERT_NE(target, absolute.end());
  EXPECT_TRUE(SameRgb(target->color, 251, 198, 72));
  plug.Set(RelativeScale, 1);
  const auto& relative = scale.LoudnessLabels(kWhite, kRect);
  ASSERT_FALSE(relative.empty());
  const auto zero = std::find_if(relative.begin(), relative.end(), [](const ScaleLabel& l) { return l.text == "0"; });
  ASSERT_NE(zero, relative.end());
  EXPECT_TRUE(SameRgb(zero->color, 250, 250, 250)) << "not highlighted";
  // The row stays where -23 was, at 23 * 359 / 60 = 137.62; relative mode changes the text and not
  // the position.
  EXPECT_NEAR(zero->y, 23 * (360 - 1) / 60.0, 1e-9);
}

TEST(ScaleDraw, TruePeakThresholdLineAndLabel)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  plug.Set(TruePeakScaleType, 2);
  // Offset 6 puts the top at +6, and the range of 70 the bottom at -64.
  plug.Set(PeakMeterScaleOffset, 6);
  plug.Set(PeakMeterScaleRange, 70);
  plug.Set(TruePeakMax, -1.0);
  const auto& labels = scale.TruePeakLabels(kWhite, kRect);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0].text, "6");
  // The threshold keeps its decimal while the regular labels are whole numbers, and it stands
  // between 6 and -6 with no 0 label beside it.
  EXPECT_EQ(labels[1].text, "-1.0");
  // The threshold is 7 below the top, so its label sits at 7 / 70 * 360 = 36. Labels use the full
  // height, not the height less a line as the loudness lines do.
  EXPECT_NEAR(labels[1].y, 7.0 / 70 * 360, 1e-9) << "at the threshold's own position";
  EXPECT_TRUE(SameRgb(labels[1].color, 251, 198, 72));
  EXPECT_EQ(labels[2].text, "-6");
  EXPECT_EQ(labels[3].text, "-12");

  const auto& lines = scale.TruePeakLines(kWhite, kRect, 1.0, false, false);
  const std::vector<int> values = Values(lines);
  // The fine steps end at -6 and the coarse ones begin there, so a careless join would list the
  // value twice.
  EXPECT_EQ(std::count(values.begin(), values.end(), -6), 1) << "the join is drawn once";
  EXPECT_TRUE(Has(values, 5)) << "1 dB steps above -6";
  EXPECT_FALSE(Has(values, -9)) << "6 dB steps below";
  for (const ScaleLine& l : lines)
  {
    if (l.value == -1)
    {
      EXPECT_TRUE(SameRgb(l.color, 251, 198, 72));
    }
  }
  const auto& faint = scale.TruePeakLines(kWhite, kRect, 0.078, false, false);
  // The third argument scales the alpha: 0.078 * 255 = 19.89, cut to 19.
  EXPECT_EQ(faint.front().color.a, 19);
}

TEST(ScaleDraw, DynamicsStepsByRange)
{
  DefaultParamsPlug plug;
  ScaleDraw scale(&plug);
  struct Case
  {
    // The spans lie on both sides of the changes in step: 10 still has 1, 12 and 24 have 3, and 30
    // and above have 6.
    double span;
    int step;
  } const cases[] = {{10, 1}, {12, 3}, {24, 3}, {30, 6}, {80, 6}};
  for (const Case& c : cases)
  {
    plug.Set(DynamicsScaleRange, c.span);
    EXPECT_EQ(ScaleDraw::PlrStep(c.span), c.step);
    const std::vector<int> lines = Values(scale.PlrLines(kWhite, 1, kRect, false));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1] - lines[0], c.step) << c.span;
    // The lines stop at 70 even when the span reaches 80.
    EXPECT_LE(lines.back(), 70);
  }
  plug.Set(DynamicsScaleRange, 24);
  const auto& centred = scale.PlrLines(kWhite, 1, kRect, true);
  // Centred mode starts with 0 in the middle of the 360 high rectangle and mirrors the other
  // values above and below it, which makes the number of lines odd.
  EXPECT_EQ(centred.front().value, 0);
  EXPECT_NEAR(centred.front().y, 180, 1e-9);
  EXPECT_EQ(centred.size() % 2, 1u) << "0 once, every other value twice";
}

TEST(MeterScaleDecorations, SubRectsEmptyTargetsAndTheirStrokes)
{
  DefaultParamsPlug plug;
  const RectF r(10, 100, 40, 500);
  struct Case
  {
    MeterScaleDecoration::Kind kind;
    // Expected insets for a height of 400. Text is inset by 10 at each end, or by 5 + 9.75 = 14.75
    // for the two top kinds; lines fill the rectangle, or are inset by 10 for theirs.
    RectF expected;
  } const cases[] = {
      {MeterScaleDecoration::kMeterText, RectF(10, 110, 40, 490)},
      {MeterScaleDecoration::kMeterTextTop, RectF(10, 105 + 9.75f, 40, 495 - 9.75f)},
      {MeterScaleDecoration::kMeterLines, r},
      {MeterScaleDecoration::kMeterLinesTop, RectF(10, 110, 40, 490)},
      {MeterScaleDecoration::kPLRTextTop, RectF(10, 105 + 9.75f, 40, 495 - 9.75f)},
  };
  for (const Case& c : cases)
  {
    MeterScaleDecoration d(&plug, r, c.kind);
    const RectF s = d.ScaleRect();
    EXPECT_NEAR(s.top, c.expected.top, 1e-4) << c.kind;
    EXPECT_NEAR(s.bottom, c.expected.bottom, 1e-4) << c.kind;
    EXPECT_FALSE(d.IsHit(20, 300)) << "the click reaches the control below";
  }
  // 16 high less 10 at each end gives -4: the rectangle turns inside out and is not clamped, so
  // users of ScaleRect can meet a negative height.
  MeterScaleDecoration tiny(&plug, RectF(0, 0, 10, 16), MeterScaleDecoration::kMeterText);
  EXPECT_LT(tiny.ScaleRect().H(), 0.f) << "passed on unchanged";

  // The lines draw where the scale puts them.
  RenderTarget t(60, 400);
  MeterLines lines(&plug, RectF(0, 0, 60, 361));
  IGraphics editor(&plug);
  editor.SetDrawingTarget(&t.Ctx(), t.Surface());
  lines.Draw(editor);
  EXPECT_TRUE(ColorNear(t.At(30, 0.5), 250, 250, 250, 2)) << "the 0 line";
  EXPECT_TRUE(ColorNear(t.At(30, 23 * 6 + 0.5), 251, 198, 72, 2)) << "the target";
  EXPECT_TRUE(ColorNear(t.At(30, 21 * 6 + 0.5), 26, 28, 32, 0)) << "no line at -21";
  // Detaches the editor from the target's context and surface before both objects are destroyed.
  editor.SetDrawingTarget(nullptr, nullptr);
}
