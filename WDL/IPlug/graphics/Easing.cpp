/*
 * Maps linear progress from 0 to 1 onto easing curves chosen by a type number. EaseProgress clamps
 * the input, solves the Bézier types with Bezier and hands the rest to Curve, while
 * AnimationEasing offers only Curve's types. The functions named after a single curve call the
 * templates directly without clamping, so their callers have to keep x between 0 and 1.
 */
#include "WDL/IPlug/graphics/Easing.h"

#include <cmath>

namespace
{
// One body for both precisions: with T = float every operation (sin, exp2, sqrt) runs in single
// precision, as the single-precision tweens are meant to.
template <typename T> constexpr T kPi = T(3.14159265358979323846);
// 13·π/2: the elastic curves swing through three and a quarter periods.
template <typename T> constexpr T kElasticK = T(20.420352248333657);

// Four parabolas joined end to end. The value is 1 at each joint and at x = 1, with a dip between:
// at x = 4/11 the first gives 7.5625 * 16/121 = 1 and the second 1.2 - 3.6 + 3.4 = 1. Changing one
// coefficient alone opens a jump at a joint.
template <typename T> T Bounce(T x)
{
  if (x < T(4) / T(11))
    return T(7.5625) * x * x;
  if (x < T(8) / T(11))
    return T(9.075) * x * x - T(9.9) * x + T(3.4);
  if (x < T(0.9))
    return T(12.066481994459833) * x * x - T(19.63545706371191) * x + T(8.898060941828255);
  return T(10.8) * x * x - T(20.52) * x + T(10.72);
}

// Evaluates a cubic curve with fixed ends (0,0) and (1,1). Newton's method, starting from t = x,
// looks for the t whose horizontal position equals x, and the height at that t is the result. It
// stops at an error below 0.001 or after ten corrections, so results are approximate. The height
// is not clamped.
template <typename T> T Bezier(T x, T x1, T y1, T x2, T y2)
{
  // Polynomial coefficients of the horizontal position; they sum to 1, so t = 1 lands on x = 1.
  // With x1 = x2 = 0.25 they are cx = 0.75, bx = -0.75 and ax = 1.
  const T cx = T(3) * x1;
  const T bx = T(3) * (x2 - x1) - cx;
  const T ax = T(1) - cx - bx;
  T t = x;
  for (int correction = 0;; ++correction)
  {
    const T err = ((ax * t + bx) * t + cx) * t - x;
    if (std::fabs(err) < T(0.001) || correction == 10)
      break;
    const T slope = (T(3) * ax * t + T(2) * bx) * t + cx;
    if (slope == T(0))
      break; // a flat spot: Newton cannot move, keep the closest t so far
    t -= err / slope;
  }
  const T cy = T(3) * y1;
  const T by = T(3) * (y2 - y1) - cy;
  const T ay = T(1) - cy - by;
  return ((ay * t + by) * t + cy) * t;
}

template <typename T> T CircInOut(T x)
{
  // Both halves give 0.5 at the middle, and below it 1 - 4x² stays positive under the root.
  if (x < T(0.5))
    return (T(1) - std::sqrt(T(1) - T(4) * x * x)) / T(2);
  // max(0, ..) only guards the rounding at x = 1, where the product is exactly 0.
  const T inner = -(T(2) * x - T(3)) * (T(2) * x - T(1));
  return (std::sqrt(inner > T(0) ? inner : T(0)) + T(1)) / T(2);
}

template <typename T> T ExpoInOut(T x)
{
  // The formulas only come close to the ends: at x = 0 the first would give 0.5 * 2^-10, about
  // 0.0005, so the exact ends are returned directly.
  if (x == T(0) || x == T(1))
    return x;
  if (x < T(0.5))
    return T(0.5) * std::exp2(T(20) * x - T(10));
  return T(1) - T(0.5) * std::exp2(T(10) - T(20) * x);
}

template <typename T> T ElasticInOut(T x)
{
  // The halves meet at x = 0.5 because sin(13π/2) is 1: the first gives 0.5 * 1, the second 0.5 *
  // (-1 + 2).
  if (x < T(0.5))
    return T(0.5) * std::sin(kElasticK<T> * T(2) * x) * std::exp2(T(10) * (T(2) * x - T(1)));
  return T(0.5) * (std::sin(-kElasticK<T> * T(2) * x) * std::exp2(T(-10) * (T(2) * x - T(1))) + T(2));
}

template <typename T> T BackCore(T y)
{
  // The sine term pulls the curve below zero before it climbs to 1: y = 0.5 gives 0.125 - 0.5 =
  // -0.375. Code that uses the eased value must accept results outside 0 to 1.
  return y * y * y - y * std::sin(kPi<T> * y);
}

template <typename T> T BackInOut(T x)
{
  if (x < T(0.5))
    return T(0.5) * BackCore(T(2) * x);
  return T(0.5) * (T(1) - BackCore(T(2) - T(2) * x)) + T(0.5);
}

// Types 0 to 30; anything else is linear here.
template <typename T> T Curve(int type, T x)
{
  switch (type)
  {
  case kEaseQuadIn:
    return x * x;
  case kEaseQuadOut:
    return x * (T(2) - x);
  case kEaseQuadInOut:
    return x < T(0.5) ? T(2) * x * x : T(-2) * x * x + T(4) * x - T(1);
  case kEaseCubicIn:
    return x * x * x;
  case kEaseCubicOut:
  {
    const T y = x - T(1);
    return y * y * y + T(1);
  }
  case kEaseCubicInOut:
  {
    if (x < T(0.5))
      return T(4) * x * x * x;
    const T y = x - T(1);
    return T(4) * y * y * y + T(1);
  }
  case kEaseQuartIn:
    return x * x * x * x;
  case kEaseQuartOut:
  {
    const T y = x - T(1);
    return T(1) - y * y * y * y;
  }
  case kEaseQuartInOut:
  {
    if (x < T(0.5))
      return T(8) * x * x * x * x;
    const T y = x - T(1);
    return T(1) - T(8) * y * y * y * y;
  }
  case kEaseQuintIn:
    return x * x * x * x * x;
  case kEaseQuintOut:
  {
    const T y = x - T(1);
    return y * y * y * y * y + T(1);
  }
  case kEaseQuintInOut:
  {
    if (x < T(0.5))
      return T(16) * x * x * x * x * x;
    const T y = T(2) * x - T(2);
    return T(0.5) * y * y * y * y * y + T(1);
  }
  case kEaseSineIn:
    return std::sin((x - T(1)) * kPi<T> / T(2)) + T(1);
  case kEaseSineOut:
    return std::sin(x * kPi<T> / T(2));
  case kEaseSineInOut:
    return (T(1) - std::cos(kPi<T> * x)) / T(2);
  case kEaseCircIn:
    return T(1) - std::sqrt(T(1) - x * x);
  case kEaseCircOut:
    return std::sqrt((T(2) - x) * x);
  case kEaseCircInOut:
    return CircInOut(x);
  case kEaseExpoIn:
    return x == T(0) ? T(0) : std::exp2(T(10) * (x - T(1)));
  case kEaseExpoOut:
    return x == T(1) ? T(1) : T(1) - std::exp2(T(-10) * x);
  case kEaseExpoInOut:
    return ExpoInOut(x);
  case kEaseElasticIn:
    return std::sin(kElasticK<T> * x) * std::exp2(T(10) * (x - T(1)));
  case kEaseElasticOut:
    // Shifting the sine by one makes it -1 at x = 0, so the curve starts at 0; at x = 1 the sine
    // is zero and the curve ends at 1.
    return std::sin(-kElasticK<T> * (x + T(1))) * std::exp2(T(-10) * x) + T(1);
  case kEaseElasticInOut:
    return ElasticInOut(x);
  case kEaseBackIn:
    return BackCore(x);
  case kEaseBackOut:
    // The In curve turned half a turn about the centre, so its dip becomes an overshoot: x = 0.5
    // gives 1.375.
    return T(1) - BackCore(T(1) - x);
  case kEaseBackInOut:
    return BackInOut(x);
  case kEaseBounceIn:
    // Bounce itself is the Out shape, so here it is the In form that is derived by turning it.
    return T(1) - Bounce(T(1) - x);
  case kEaseBounceOut:
    return Bounce(x);
  case kEaseBounceInOut:
    return x < T(0.5) ? T(0.5) * (T(1) - Bounce(T(1) - T(2) * x)) : T(0.5) * Bounce(T(2) * x - T(1)) + T(0.5);
  default:
    return x;
  }
}

template <typename T> T ClampProgress(T x)
{
  if (!(x > T(0)))
    return T(0); // NaN too
  return x < T(1) ? x : T(1);
}

template <typename T> T Ease(int type, T x, const BezierPoints& custom)
{
  // Has to come before the curves: with x above 1, kEaseCircIn would take the root of a negative
  // number.
  x = ClampProgress(x);
  switch (type)
  {
  case kEaseBezierEase:
    return Bezier<T>(x, T(0.25), T(0.1), T(0.25), T(1.0));
  case kEaseBezierEaseIn:
    return Bezier<T>(x, T(0.42), T(0), T(1), T(1));
  case kEaseBezierEaseOut:
    return Bezier<T>(x, T(0), T(0), T(0.58), T(1));
  case kEaseBezierEaseInOut:
    return Bezier<T>(x, T(0.42), T(0), T(0.58), T(1));
  case kEaseBezierStandard:
    return Bezier<T>(x, T(0.4), T(0), T(0.2), T(1));
  case kEaseBezierEmphasis:
    return Bezier<T>(x, T(0.4), T(0), T(0), T(1));
  case kEaseBezierSlowStart:
    return Bezier<T>(x, T(0.7), T(0), T(0.6), T(1));
  case kEaseBezierDecelerate:
    return Bezier<T>(x, T(0), T(0), T(0.2), T(1));
  case kEaseBezierAccelerate:
    return Bezier<T>(x, T(0.4), T(0), T(1), T(1));
  case kEaseBezierCustom:
    return Bezier<T>(x, T(custom.x1), T(custom.y1), T(custom.x2), T(custom.y2));
  default:
    return Curve<T>(type, x);
  }
}
} // namespace

double BounceOutCurve(double x)
{
  return Bounce(x);
}
float BounceOutCurve(float x)
{
  return Bounce(x);
}

double CubicBezierEase(double x, double x1, double y1, double x2, double y2)
{
  return Bezier(x, x1, y1, x2, y2);
}
float CubicBezierEase(float x, float x1, float y1, float x2, float y2)
{
  return Bezier(x, x1, y1, x2, y2);
}

double CircInOutCurve(double x)
{
  return CircInOut(x);
}
float CircInOutCurve(float x)
{
  return CircInOut(x);
}
double ExpoInOutCurve(double x)
{
  return ExpoInOut(x);
}
float ExpoInOutCurve(float x)
{
  return ExpoInOut(x);
}
double ElasticInOutCurve(double x)
{
  return ElasticInOut(x);
}
float ElasticInOutCurve(float x)
{
  return ElasticInOut(x);
}
double BackInOutCurve(double x)
{
  return BackInOut(x);
}
float BackInOutCurve(float x)
{
  return BackInOut(x);
}

double EaseProgress(int type, double x, const BezierPoints& custom)
{
  return Ease<double>(type, x, custom);
}
float EaseProgress(int type, float x, const BezierPoints& custom)
{
  return Ease<float>(type, x, custom);
}

float AnimationEasing(int type, float progress)
{
  // Bézier types come out linear from this function, because Curve has no case for them and no
  // control points are passed in.
  if (type < kEaseQuadIn || type > kEaseBounceInOut)
    return ClampProgress(progress);
  return Curve<float>(type, ClampProgress(progress));
}
