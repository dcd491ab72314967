#pragma once
// The easing curves shared by every tween of the editor: a progress x in [0, 1] in, an eased
// progress out (0 at x = 0, 1 at x = 1). Double precision for ControlAnimation, single precision
// for FloatAnimation and the keyframe animation; both evaluate the same table.

#include <cstdint>

enum EasingType : std::int32_t
{
  kEaseLinear = 0,
  kEaseQuadIn = 1,
  kEaseQuadOut = 2,
  kEaseQuadInOut = 3,
  kEaseCubicIn = 4,
  kEaseCubicOut = 5,
  kEaseCubicInOut = 6,
  kEaseQuartIn = 7,
  kEaseQuartOut = 8,
  kEaseQuartInOut = 9,
  kEaseQuintIn = 10,
  kEaseQuintOut = 11,
  kEaseQuintInOut = 12,
  kEaseSineIn = 13,
  kEaseSineOut = 14,
  kEaseSineInOut = 15,
  kEaseCircIn = 16,
  kEaseCircOut = 17,
  kEaseCircInOut = 18,
  kEaseExpoIn = 19,
  kEaseExpoOut = 20,
  kEaseExpoInOut = 21,
  kEaseElasticIn = 22,
  kEaseElasticOut = 23,
  kEaseElasticInOut = 24,
  kEaseBackIn = 25,
  kEaseBackOut = 26,
  kEaseBackInOut = 27,
  kEaseBounceIn = 28,
  kEaseBounceOut = 29,
  kEaseBounceInOut = 30,
  kEaseBezierEase = 31,       // (0.25, 0.1, 0.25, 1)
  kEaseBezierEaseIn = 32,     // (0.42, 0, 1, 1)
  kEaseBezierEaseOut = 33,    // (0, 0, 0.58, 1)
  kEaseBezierEaseInOut = 34,  // (0.42, 0, 0.58, 1)
  kEaseBezierStandard = 35,   // (0.4, 0, 0.2, 1)
  kEaseBezierEmphasis = 36,   // (0.4, 0, 0, 1)
  kEaseBezierSlowStart = 37,  // (0.7, 0, 0.6, 1)
  kEaseBezierDecelerate = 38, // (0, 0, 0.2, 1)
  kEaseBezierAccelerate = 39, // (0.4, 0, 1, 1)
  kEaseBezierCustom = 40,     // the run's own control points
  kNumEasingTypes = 41        // this and every type above, and every negative type, are linear
};

// The four control points of a cubic-Bezier easing (x1, y1, x2, y2); the default is linear.
struct BezierPoints
{
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 1.0;
  double y2 = 1.0;
};

// Bounce-out curve: four parabolic arcs that end at 1 (B(0) = 0, B(1) = 1).
double BounceOutCurve(double x);
float BounceOutCurve(float x);

// Cubic Bezier from (0, 0) to (1, 1): t is found for x by at most ten Newton steps (to 0.001),
// then y(t) is returned.
double CubicBezierEase(double x, double x1, double y1, double x2, double y2);
float CubicBezierEase(float x, float x1, float y1, float x2, float y2);

// The in-out curves that have their own names (types 18, 21, 24, 27).
double CircInOutCurve(double x);
float CircInOutCurve(float x);
double ExpoInOutCurve(double x);
float ExpoInOutCurve(float x);
double ElasticInOutCurve(double x);
float ElasticInOutCurve(float x);
double BackInOutCurve(double x);
float BackInOutCurve(float x);

// The whole table. x is clamped into [0, 1] first (NaN counts as 0) so no curve leaves its
// domain; `custom` is used by type 40 only.
double EaseProgress(int type, double x, const BezierPoints& custom = BezierPoints());
float EaseProgress(int type, float x, const BezierPoints& custom = BezierPoints());

// The keyframe animation's easing: types 1 to 30 of the table in single precision; every other
// type, the cubic-Bezier types 31 to 40 included, is linear.
float AnimationEasing(int type, float progress);
