/*
 * Checks the small value types used for drawing: colours, rectangles, matrices, fill patterns,
 * index pairs, stroke defaults and the stack of colour adjustments. Matrices and pattern
 * transforms are mostly judged by where they send points, through ExpectMaps, rather than by their
 * coefficients. Colour results are compared exactly, so the rows also fix the rounding and
 * clamping rules. Each test builds its own values, so the tests share no state and can run in any
 * order.
 */
#include "qgraphics/qg_types.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectMaps(const AffineMatrix& m, double x, double y, double wantX, double wantY)
{
  // TransformPoint overwrites its arguments; x and y are by-value parameters, so the caller's
  // numbers stay as they were.
  m.TransformPoint(x, y);
  EXPECT_NEAR(x, wantX, 1e-5);
  EXPECT_NEAR(y, wantY, 1e-5);
}
} // namespace

TEST(ColorARGB, DefaultIsOpaqueBlackAndPlainConstructionDoesNotClamp)
{
  EXPECT_EQ(ColorARGB(), ColorARGB(255, 0, 0, 0));
  // Values outside 0-255 are kept as given by both ways of construction, so code that needs a
  // valid range has to clamp for itself.
  const ColorARGB c = ColorARGB::FromARGB(300, -4, 17, 999);
  EXPECT_EQ(c, ColorARGB(300, -4, 17, 999));
}

TEST(ColorARGB, LerpTruncatesTowardZeroAndDoesNotClampT)
{
  // Both directions reach 127.5 and give 127. In the falling case, truncating the difference first
  // would give 255 - 127 = 128, so the truncation must apply to the final sum.
  EXPECT_EQ(ColorARGB::Lerp({255, 0, 0, 0}, {255, 255, 255, 255}, 0.5), ColorARGB(255, 127, 127, 127));
  EXPECT_EQ(ColorARGB::Lerp({255, 255, 255, 255}, {255, 0, 0, 0}, 0.5), ColorARGB(255, 127, 127, 127));
  EXPECT_EQ(ColorARGB::Lerp({0, 0, 0, 0}, {0, -3, 0, 0}, 0.5).r, -1); // -1.5 truncated toward zero
  // With t = 2 the result runs past the second colour: 0 + 2 * 100 = 200.
  EXPECT_EQ(ColorARGB::Lerp({0, 0, 0, 0}, {100, 100, 100, 100}, 2.0), ColorARGB(200, 200, 200, 200));
}

TEST(ColorARGB, WithOpacityClampsAndTruncates)
{
  struct Row
  {
    float x;
    // Opacity replaces the alpha instead of scaling it: the colour below starts with alpha 9, yet
    // 1.0 gives 255 and 0.5 gives 127 from 127.5. NaN has to be caught before the conversion,
    // because converting it to an int is undefined in C++.
    int alpha;
  } rows[] = {{1.5f, 255}, {-1.f, 0}, {0.5f, 127}, {1.f, 255}, {NAN, 0}};
  for (const Row& r : rows)
    EXPECT_EQ(ColorARGB(9, 1, 2, 3).WithOpacity(r.x).a, r.alpha) << "x = " << r.x;
}

TEST(ColorARGB, WithSaturationMixesTowardLumaAndClamps)
{
  // Red has a luma of 0.3 * 255 = 76.5, truncated to 76 in every channel.
  EXPECT_EQ(ColorARGB(255, 255, 0, 0).WithSaturation(0.f), ColorARGB(255, 76, 76, 76));
  EXPECT_EQ(ColorARGB(10, 1, 2, 3).WithSaturation(1.f), ColorARGB(10, 1, 2, 3));
  // Over-saturating pushes channels beyond 0-255: clamped.
  EXPECT_EQ(ColorARGB(255, 255, 0, 0).WithSaturation(2.f), ColorARGB(255, 255, 0, 0));
  // Green has a luma of 0.59 * 255 = 150.45, so a factor of 3 takes red to 150.45 - 3 * 150.45 =
  // -300.9, which is clamped to 0.
  EXPECT_EQ(ColorARGB(255, 0, 255, 0).WithSaturation(3.f).r, 0);
}

TEST(RectF, UnionTreatsOnlyTheAllZeroRectangleAsEmpty)
{
  EXPECT_EQ(RectF(0, 0, 0, 0).Union({5, 5, 10, 10}), RectF(5, 5, 10, 10));
  EXPECT_EQ(RectF(5, 5, 10, 10).Union({0, 0, 0, 0}), RectF(5, 5, 10, 10));
  // This rectangle has no height but is not all zero, so it still takes part and contributes its
  // left edge of -1.
  EXPECT_EQ(RectF(-1, 0, 0, 0).Union({5, 5, 10, 10}), RectF(-1, 0, 10, 10));
  // The union takes the smaller left and top and the larger right and bottom: min(1, -1), min(2,
  // 3), max(3, 2), max(4, 9).
  EXPECT_EQ(RectF(1, 2, 3, 4).Union({-1, 3, 2, 9}), RectF(-1, 2, 3, 9));
}

TEST(RectF, IntersectsIsAsymmetricAtTouchingEdgesAndFalseForAllZero)
{
  struct Row
  {
    RectF a, b;
    // The first two rows are the same pair swapped: sharing the edge x = 10 counts only when the
    // first rectangle ends there. The all-zero rectangle lies inside its partner and still never
    // intersects.
    bool want;
  } rows[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true},
      {{10, 0, 20, 10}, {0, 0, 10, 10}, false},
      {{0, 0, 10, 10}, {5, 5, 6, 6}, true},
      {{0, 0, 0, 0}, {-5, -5, 5, 5}, false},
      {{-5, -5, 5, 5}, {0, 0, 0, 0}, false},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
  };
  int i = 0;
  for (const Row& r : rows)
    EXPECT_EQ(r.a.Intersects(r.b), r.want) << "row " << i++;
}

TEST(AffineMatrix, MultiplyAppliesTheOtherMatrixFirst)
{
  AffineMatrix m = AffineMatrix::Translation(10, 0);
  m.Multiply(AffineMatrix(2, 0, 0, 2, 0, 0)); // scale first, then translate
  // (1, 1) is scaled to (2, 2) and then moved to (12, 2); the opposite order would give (22, 2).
  ExpectMaps(m, 1, 1, 12, 2);

  AffineMatrix r = AffineMatrix::Rotation(M_PI / 2);
  r.Multiply(AffineMatrix::Translation(1, 0));
  // The origin moves to (1, 0) and the quarter turn takes it to (0, 1), so a positive angle turns
  // +x towards +y.
  ExpectMaps(r, 0, 0, 0, 1);
}

TEST(AffineMatrix, InvertUndoesAndRefusesSingular)
{
  AffineMatrix m(2, 1, -1, 3, 5, -7);
  // Invert works in place, so the original is kept to map the point forward first.
  AffineMatrix inv = m;
  ASSERT_TRUE(inv.Invert());
  double x = 3, y = 4;
  m.TransformPoint(x, y);
  inv.TransformPoint(x, y);
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
  // The determinant is 1 * 4 - 2 * 2 = 0. A refused inversion must leave the matrix as it was.
  AffineMatrix singular(1, 2, 2, 4, 0, 0);
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(singular, AffineMatrix(1, 2, 2, 4, 0, 0));
}

TEST(FillPattern, SolidUsesTheFirstStop)
{
  const FillPattern p = FillPattern::MakeSolid({200, 1, 2, 3});
  EXPECT_EQ(p.type, FillPattern::kSolid);
  EXPECT_EQ(p.stopCount, 1);
  // ContextGraphics::FillPath takes a solid colour from stops[0] alone, so it has to be stored
  // there.
  EXPECT_EQ(p.stops[0].color, ColorARGB(200, 1, 2, 3));
  EXPECT_EQ(p.transform, AffineMatrix::Identity());
  EXPECT_TRUE(p.antiAlias);
}

TEST(FillPattern, LinearMapsItsEndPointsOntoThePatternAxis)
{
  // A gradient runs along the pattern's y axis from (0, 0) to (0, 1), so a vertical line of length
  // 10 needs a plain scale of 0.1.
  const FillPattern vertical = FillPattern::MakeLinear(0, 0, 0, 10, {{{255, 0, 0, 0}, 0}, {{255, 9, 9, 9}, 1}});
  EXPECT_NEAR(vertical.transform.xx, 0.1, 1e-7);
  EXPECT_NEAR(vertical.transform.yy, 0.1, 1e-7);
  EXPECT_NEAR(vertical.transform.yx, 0.0, 1e-7);
  EXPECT_NEAR(vertical.transform.xy, 0.0, 1e-7);
  EXPECT_EQ(vertical.stopCount, 2);

  struct Row
  {
    float x1, y1, x2, y2;
  } rows[] = {{10, 20, 110, 20}, {5, 5, -15, 30}, {100, 0, 0, 0}, {-3, 7, -3, -20}};
  for (const Row& r : rows)
  {
    const FillPattern p = FillPattern::MakeLinear(r.x1, r.y1, r.x2, r.y2, {});
    // A failure inside ExpectMaps is reported at the helper's own lines; the trace adds which row
    // was being checked.
    SCOPED_TRACE(::testing::Message() << r.x1 << "," << r.y1 << " -> " << r.x2 << "," << r.y2);
    ExpectMaps(p.transform, r.x1, r.y1, 0, 0);
    ExpectMaps(p.transform, r.x2, r.y2, 0, 1);
  }
}

TEST(FillPattern, RadialMapsItsCircleOntoTheUnitCircleAndKeepsSixteenStops)
{
  const FillPattern p = FillPattern::MakeRadial(10, 20, 5, {});
  EXPECT_EQ(p.type, FillPattern::kRadial);
  // The centre goes to the origin and the radius of 5 to length 1: (15, 20) becomes (5 / 5, 0),
  // and (10, 15) becomes (0, -1), so y is not flipped.
  ExpectMaps(p.transform, 10, 20, 0, 0);
  ExpectMaps(p.transform, 15, 20, 1, 0);
  ExpectMaps(p.transform, 10, 15, 0, -1);

  // Each stop's red value equals its index, so a stored stop tells which one of the list it was.
  std::initializer_list<FillStop> twenty = {
      {{255, 0, 0, 0}, 0.00f}, {{255, 1, 0, 0}, 0.05f}, {{255, 2, 0, 0}, 0.10f}, {{255, 3, 0, 0}, 0.15f},
      {{255, 4, 0, 0}, 0.20f}, {{255, 5, 0, 0}, 0.25f}, {{255, 6, 0, 0}, 0.30f}, {{255, 7, 0, 0}, 0.35f},
      {{255, 8, 0, 0}, 0.40f}, {{255, 9, 0, 0}, 0.45f}, {{255, 10, 0, 0}, 0.50f}, {{255, 11, 0, 0}, 0.55f},
      {{255, 12, 0, 0}, 0.60f}, {{255, 13, 0, 0}, 0.65f}, {{255, 14, 0, 0}, 0.70f}, {{255, 15, 0, 0}, 0.75f},
      {{255, 16, 0, 0}, 0.80f}, {{255, 17, 0, 0}, 0.85f}, {{255, 18, 0, 0}, 0.90f}, {{255, 19, 0, 0}, 0.95f}};
  const FillPattern many = FillPattern::MakeLinear(0, 0, 1, 1, twenty);
  EXPECT_EQ(many.stopCount, 16);
  // Red 15 at the last place shows that the first sixteen stops are kept in order and the
  // remaining four dropped.
  EXPECT_EQ(many.stops[15].color.r, 15);
}

TEST(ColorAdjustStack, StartsNeutralAndNeverEmpties)
{
  ColorAdjustStack stack;
  EXPECT_EQ(stack.Depth(), 1u);
  EXPECT_EQ(stack.Top().clip, RectF(0, 0, 1000000, 1000000));
  EXPECT_EQ(stack.Apply({200, 10, 20, 30}), ColorARGB(200, 10, 20, 30));
  stack.Push();
  stack.Top().opacity = 0.5f;
  EXPECT_EQ(stack.Depth(), 2u);
  stack.Pop();
  // The second Pop meets the last entry and has no effect; the opacity of 1 below shows that the
  // neutral base entry is what remains.
  stack.Pop();
  EXPECT_EQ(stack.Depth(), 1u);
  EXPECT_EQ(stack.Top().opacity, 1.f);
}

TEST(ColorAdjustStack, ApplyFadesDesaturatesAndDarkensButNeverBrightens)
{
  struct Row
  {
    const char* what;
    float opacity, saturation, brightness;
    ColorARGB in, want;
  } rows[] = {
      {"opacity 0.5", 0.5f, 1, 1, {255, 10, 20, 30}, {127, 10, 20, 30}},
      {"saturation 0 (0.3/0.59/0.11)", 1, 0, 1, {255, 255, 0, 0}, {255, 76, 76, 76}},
      {"saturation 0.5", 1, 0.5f, 1, {255, 0, 255, 0}, {255, 75, 202, 75}},
      {"brightness 0.5", 1, 1, 0.5f, {255, 255, 100, 3}, {255, 127, 50, 1}},
      {"values above 1 do nothing", 2, 3, 4, {100, 1, 2, 3}, {100, 1, 2, 3}},
      {"out-of-range input is clamped", 0.5f, 0.5f, 0.5f, {600, 300, 300, 300}, {255, 127, 127, 127}},
      {"NaN factors leave the colour", NAN, NAN, NAN, {100, 1, 2, 3}, {100, 1, 2, 3}},
  };
  // For saturation 0.5 on pure green, red becomes 0.5 * 150.45 = 75 and green 127.5 + 75.2 = 202.
  // In the out-of-range row, alpha is clamped after the opacity, 600 * 0.5 = 300 to 255, while the
  // colours are already down to 255 when brightness halves them to 127.
  for (const Row& r : rows)
  {
    ColorAdjustStack stack;
    stack.Push();
    stack.Top().opacity = r.opacity;
    stack.Top().saturation = r.saturation;
    stack.Top().brightness = r.brightness;
    EXPECT_EQ(stack.Apply(r.in), r.want) << r.what;
  }
}

TEST(IndexPair, ResetIfUnsetZeroesOnlyAnUnsetPair)
{
  // The -1 in the first place marks the pair as unset; the 7 beside it does not save it, and both
  // become 0.
  IndexPair unset{-1, 7};
  unset.ResetIfUnset();
  // The extra parentheses are needed because the preprocessor would split the macro argument at
  // the comma inside the braces.
  EXPECT_EQ(unset, (IndexPair{0, 0}));
  IndexPair set{3, 7};
  set.ResetIfUnset();
  EXPECT_EQ(set, (IndexPair{3, 7}));
}

TEST(StrokeOptions, DefaultsAreMiterTenButtMiterNotKept)
{
  // The miter limit, cap and join are the same as cairo's own initial settings.
  const StrokeOptions o;
  EXPECT_EQ(o.miterLimit, 10.f);
  EXPECT_FALSE(o.preservePath);
  EXPECT_EQ(o.lineCap, StrokeOptions::kCapButt);
  EXPECT_EQ(o.lineJoin, StrokeOptions::kJoinMiter);
}
