/*
 * Checks the easing functions against curves computed independently in the test. Reference
 * supplies a formula for types 0 to 30 and RefBezier solves the Bezier types numerically, and both
 * are compared with EaseProgress at the shared kSamples positions. Further tests pin down the end
 * points, the linear fallback for unknown types, the joins of the in-out curves and the clamping
 * of bad input. The last two hold the named helpers and the keyframe variant to the same
 * references.
 */
#include "WDL/IPlug/graphics/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// The curves are typed here again from their definitions, not taken from the library, so that
// a mistyped constant or branch in either place shows up.
namespace
{
const double kPi = 3.14159265358979323846;
// 6.5 pi is three full turns plus a quarter, so sin(kK) is 1. That is what brings the elastic
// curves exactly to 0 and 1 at their ends.
const double kK = 13.0 * kPi / 2.0;

// Four parabolas that meet at height 1. The first gives 121/16 / 2.75^2 = 1 at x = 1/2.75, the
// second dips to 0.7 near x = 0.545 and is back at 1 at 2/2.75, and the last dips to 0.973 at x =
// 0.95 before ending on 1.
double RefBounce(double x)
{
  if (x < 1.0 / 2.75)
    return 121.0 / 16.0 * x * x;
  if (x < 2.0 / 2.75)
    return 9.075 * x * x - 9.9 * x + 3.4;
  if (x < 0.9)
    return 12.066481994459833 * x * x - 19.63545706371191 * x + 8.898060941828255;
  return 10.8 * x * x - 20.52 * x + 10.72;
}

// Goes below zero before it rises: y = 0.5 gives 0.125 - 0.5 = -0.375, while y = 1 gives 1 because
// the sine vanishes.
double RefBackCore(double y)
{
  return y * y * y - y * std::sin(kPi * y);
}

// The Bezier curve's y at x, with t found by bisection to full precision.
double RefBezier(double x, double x1, double y1, double x2, double y2)
{
  // One coordinate of a cubic Bezier whose end points are fixed at 0 and 1. The start point's term
  // is zero and so is left out, and the end point's term is the bare t cubed.
  auto bez = [](double t, double a, double b)
  { return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t; };
  // Bisection needs x(t) to rise with t, which holds while x1 and x2 lie between 0 and 1. Each
  // pass halves the bracket, so 200 passes go well beyond what a double can resolve.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 200; ++i)
  {
    const double mid = 0.5 * (lo + hi);
    (bez(mid, x1, x2) < x ? lo : hi) = mid;
  }
  return bez(0.5 * (lo + hi), y1, y2);
}

// From 1 to 30 the types run in groups of three: ease-in, ease-out, then in-out. The in-out
// formulas switch branch at x = 0.5, where both halves meet at 0.5. Type 3, for example, gives 2 *
// 0.25 on the left and -0.5 + 2 - 1 on the right. Unlisted numbers get the straight line.
std::function<double(double)> Reference(int type)
{
  switch (type)
  {
  case 1:
    return [](double x) { return x * x; };
  case 2:
    return [](double x) { return x * (2 - x); };
  case 3:
    return [](double x) { return x < 0.5 ? 2 * x * x : -2 * x * x + 4 * x - 1; };
  case 4:
    return [](double x) { return std::pow(x, 3); };
  case 5:
    return [](double x) { return std::pow(x - 1, 3) + 1; };
  case 6:
    return [](double x) { return x < 0.5 ? 4 * std::pow(x, 3) : 4 * std::pow(x - 1, 3) + 1; };
  case 7:
    return [](double x) { return std::pow(x, 4); };
  case 8:
    return [](double x) { return 1 - std::pow(x - 1, 4); };
  case 9:
    return [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - 8 * std::pow(x - 1, 4); };
  case 10:
    return [](double x) { return std::pow(x, 5); };
  case 11:
    return [](double x) { return std::pow(x - 1, 5) + 1; };
  case 12:
    return [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 0.5 * std::pow(2 * x - 2, 5) + 1; };
  case 13:
    return [](double x) { return std::sin((x - 1) * kPi / 2) + 1; };
  case 14:
    return [](double x) { return std::sin(x * kPi / 2); };
  case 15:
    return [](double x) { return (1 - std::cos(kPi * x)) / 2; };
  case 16:
    return [](double x) { return 1 - std::sqrt(1 - x * x); };
  case 17:
    return [](double x) { return std::sqrt((2 - x) * x); };
  case 18:
    return [](double x)
    {
      // At x = 0.5 the product is zero and the result is 0.5. The max keeps the square root from
      // seeing a negative argument, which would give NaN.
      return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2
                     : (std::sqrt(std::max(0.0, -(2 * x - 3) * (2 * x - 1))) + 1) / 2;
    };
  case 19:
    // The power alone would start at 2^-10, about 0.001, so zero is handled separately. Type 20
    // has the same gap at x = 1, and type 21 at both ends.
    return [](double x) { return x == 0 ? 0.0 : std::pow(2.0, 10 * (x - 1)); };
  case 20:
    return [](double x) { return x == 1 ? 1.0 : 1 - std::pow(2.0, -10 * x); };
  case 21:
    return [](double x)
    {
      if (x == 0 || x == 1)
        return x;
      return x < 0.5 ? 0.5 * std::pow(2.0, 20 * x - 10) : 1 - 0.5 * std::pow(2.0, 10 - 20 * x);
    };
  case 22:
    return [](double x) { return std::sin(kK * x) * std::pow(2.0, 10 * (x - 1)); };
  case 23:
    // Starts at 0 because sin(-kK) is -1 and cancels the 1 added at the end.
    return [](double x) { return std::sin(-kK * (x + 1)) * std::pow(2.0, -10 * x) + 1; };
  case 24:
    return [](double x)
    {
      return x < 0.5 ? 0.5 * std::sin(kK * 2 * x) * std::pow(2.0, 10 * (2 * x - 1))
                     : 0.5 * (std::sin(-kK * 2 * x) * std::pow(2.0, -10 * (2 * x - 1)) + 2);
    };
  case 25:
    return [](double x) { return RefBackCore(x); };
  case 26:
    // An ease-out is the ease-in turned half a circle about the middle, 1 - f(1 - x). At x = 0.5
    // this gives 1 + 0.375 = 1.375, so the curve overshoots its target.
    return [](double x) { return 1 - RefBackCore(1 - x); };
  case 27:
    return [](double x)
    { return x < 0.5 ? 0.5 * RefBackCore(2 * x) : 0.5 * (1 - RefBackCore(2 - 2 * x)) + 0.5; };
  case 28:
    return [](double x) { return 1 - RefBounce(1 - x); };
  case 29:
    return [](double x) { return RefBounce(x); };
  case 30:
    return [](double x)
    { return x < 0.5 ? 0.5 * (1 - RefBounce(1 - 2 * x)) : 0.5 * RefBounce(2 * x - 1) + 0.5; };
  default:
    return [](double x) { return x; };
  }
}

struct BezierRow
{
  int type;
  double x1, y1, x2, y2;
};
const BezierRow kBezierRows[] = {{31, 0.25, 0.1, 0.25, 1.0}, {32, 0.42, 0, 1, 1},  {33, 0, 0, 0.58, 1},
                                 {34, 0.42, 0, 0.58, 1},     {35, 0.4, 0, 0.2, 1}, {36, 0.4, 0, 0, 1},
                                 {37, 0.7, 0, 0.6, 1},       {38, 0, 0, 0.2, 1},   {39, 0.4, 0, 1, 1}};

// Includes both ends, the in-out switch at 0.5 and at least one point in each of the four bounce
// pieces. The two offsets of 0.01 land just past a bounce boundary rather than on it, where
// rounding could pick either piece.
const std::vector<double> kSamples = {0.0,  0.05, 0.1,  0.2, 0.25, 0.3,  1.0 / 2.75 + 0.01, 0.4,
                                      0.49, 0.5,  0.55, 0.6, 0.7,  0.75, 2.0 / 2.75 + 0.01, 0.85,
                                      0.95, 1.0};
} // namespace

TEST(Easing, EveryClosedFormCurveMatchesItsDefinitionAtSamplePoints)
{
  for (int type = 0; type <= 30; ++type)
  {
    const auto ref = Reference(type);
    for (double x : kSamples)
    {
      // The float check evaluates the reference at the already rounded x, so the error of storing
      // a value such as 0.1 as a float does not count against the curve.
      EXPECT_NEAR(EaseProgress(type, x), ref(x), 1e-12) << "type " << type << " x " << x;
      // Single precision: the same curve within float rounding (elastic multiplies by ~20).
      EXPECT_NEAR(EaseProgress(type, static_cast<float>(x)), ref(static_cast<float>(x)), 2e-5)
          << "float type " << type << " x " << x;
    }
  }
}

TEST(Easing, BezierTypesFollowTheirControlPointsToTheSolverTolerance)
{
  // Newton stops once x(t) is within 0.001, so y can be off by the curve's slope times that.
  for (const BezierRow& row : kBezierRows)
    for (double x : kSamples)
    {
      const double want = RefBezier(x, row.x1, row.y1, row.x2, row.y2);
      EXPECT_NEAR(EaseProgress(row.type, x), want, 4e-3) << "type " << row.type << " x " << x;
      EXPECT_NEAR(EaseProgress(row.type, static_cast<float>(x)), want, 4e-3)
          << "float type " << row.type << " x " << x;
    }
  // These points rise steeply at both ends and flatten in the middle. The slope at the start is
  // 0.8 / 0.3, about 2.7, so a solver error of 0.001 in x costs about 0.0027 in y, inside the
  // tolerance.
  const BezierPoints custom{0.3, 0.8, 0.7, 0.2};
  for (double x : kSamples)
    EXPECT_NEAR(EaseProgress(kEaseBezierCustom, x, custom), RefBezier(x, 0.3, 0.8, 0.7, 0.2), 4e-3)
        << "custom x " << x;
  // Type 40 with the default points is the straight line, to the solver's tolerance.
  EXPECT_NEAR(EaseProgress(kEaseBezierCustom, 0.37), 0.37, 1e-3);
}

TEST(Easing, EveryTypeStartsAtZeroAndEndsAtOne)
{
  // The range takes in one unknown type on each side. Bezier types are held to 1e-12 here as well,
  // so their ends must be far more exact than the solver's own stopping distance.
  for (int type = -1; type <= 41; ++type)
  {
    EXPECT_NEAR(EaseProgress(type, 0.0), 0.0, 1e-12) << "type " << type;
    EXPECT_NEAR(EaseProgress(type, 1.0), 1.0, 1e-12) << "type " << type;
    EXPECT_NEAR(EaseProgress(type, 0.0f), 0.0f, 1e-6f) << "float type " << type;
    EXPECT_NEAR(EaseProgress(type, 1.0f), 1.0f, 1e-6f) << "float type " << type;
  }
}

TEST(Easing, TypesZeroFortyOneAndNegativeAreLinear)
{
  for (int type : {0, 41, -3, 1000})
    for (double x : {0.1, 0.33, 0.5, 0.8})
    {
      EXPECT_DOUBLE_EQ(EaseProgress(type, x), x) << "type " << type;
      EXPECT_FLOAT_EQ(EaseProgress(type, static_cast<float>(x)), static_cast<float>(x)) << "type " << type;
    }
}

TEST(Easing, InOutCurvesAreContinuousAtTheMiddle)
{
  for (int type : {3, 6, 9, 12, 15, 18, 21, 24, 27, 30})
  {
    // The largest double below 0.5 takes the first-half branch and 0.5 itself the second, so a
    // jump between the two halves shows up here.
    const double below = EaseProgress(type, std::nextafter(0.5, 0.0));
    // Circular in-out is vertical at the middle, so one ulp below 0.5 is 1e-8 away.
    EXPECT_NEAR(below, EaseProgress(type, 0.5), 1e-7) << "type " << type;
  }
  EXPECT_DOUBLE_EQ(EaseProgress(kEaseQuadInOut, 0.5), 0.5);
}

TEST(Easing, ProgressOutsideTheUnitRangeIsClampedSoNoCurveReturnsNaN)
{
  for (int type = 0; type <= 40; ++type)
    for (double x : {-0.5, 1.5, std::nan("")})
    {
      const double y = EaseProgress(type, x);
      EXPECT_TRUE(std::isfinite(y)) << "type " << type << " x " << x;
      // NaN > 0.5 is false, so NaN is expected to act like 0, as -0.5 does, while 1.5 acts like 1.
      EXPECT_DOUBLE_EQ(y, EaseProgress(type, x > 0.5 ? 1.0 : 0.0)) << "type " << type << " x " << x;
    }
}

TEST(Easing, NamedHelpersAgreeWithTheTable)
{
  for (double x : kSamples)
  {
    EXPECT_DOUBLE_EQ(BounceOutCurve(x), RefBounce(x));
    EXPECT_NEAR(BounceOutCurve(static_cast<float>(x)), RefBounce(static_cast<float>(x)), 1e-5);
    // 18, 21, 24 and 27 are the in-out entries of Reference for the same curve families as the
    // helpers.
    EXPECT_NEAR(CircInOutCurve(x), Reference(18)(x), 1e-12);
    EXPECT_NEAR(ExpoInOutCurve(static_cast<float>(x)), Reference(21)(static_cast<float>(x)), 1e-5);
    EXPECT_NEAR(ElasticInOutCurve(x), Reference(24)(x), 1e-12);
    EXPECT_NEAR(BackInOutCurve(static_cast<float>(x)), Reference(27)(static_cast<float>(x)), 1e-5);
    EXPECT_NEAR(CubicBezierEase(x, 0.42, 0.0, 0.58, 1.0), RefBezier(x, 0.42, 0.0, 0.58, 1.0), 4e-3);
  }
}

TEST(Easing, KeyframeEasingUsesTheCurvesUpToBounceAndIsLinearForBezierTypes)
{
  for (int type = 1; type <= 30; ++type)
    EXPECT_NEAR(AnimationEasing(type, 0.3f), Reference(type)(0.3f), 2e-5) << "type " << type;
  // Types 31, 35 and 40 are curves in EaseProgress but must return the input unchanged here.
  for (int type : {0, 31, 35, 40, 41, -2})
    EXPECT_FLOAT_EQ(AnimationEasing(type, 0.3f), 0.3f) << "type " << type;
}
