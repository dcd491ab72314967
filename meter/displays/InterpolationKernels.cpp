// The interpolation kernels of the sampler. Types 9 to 21 and 37 to 45 are the classic
// polynomial interpolators: each even type evaluates its polynomial in powers of x, the next
// odd type the same polynomial in powers of z = x - 1/2 over the sums and differences of
// mirrored samples. Their coefficients follow from the definitions (value, slope and curvature
// estimates at both ends), derived exactly as fractions.
//
// Of the optimal kernels for oversampled audio only type 54 (6 points, 5th order, 16x) is here,
// the one the distribution curves use. The others (4 to 8, 22 to 36, 46 to 53, 55) need the
// coefficient tables of their paper, which are not at hand; they give 0.0 like an unknown type.
#include "meter/displays/quorvan_array_smooth.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Returns the value at x between y0 (x = 0) and y1 (x = 1). ym1 and ym2 lie one and two steps
// before y0, y2 and y3 one and two steps after y1. The polynomials are nested as (c3 * x + c2) * x
// and so on, which avoids computing powers. x is not limited here: outside 0..1 a polynomial
// simply extrapolates.
double Evaluate(int type, double x, double ym2, double ym1, double y0, double y1, double y2, double y3)
{
  // z is zero halfway between the two samples, from -0.5 at y0 to 0.5 at y1. Mirroring the samples
  // about that point only flips the sign of z, so even powers need just the sums e1 to e3 and odd
  // powers just the differences o1 to o3. The outer pairs stay zero for the types whose samples
  // Interpolate does not fetch.
  const double z = x - 0.5;
  const double e1 = y1 + y0, o1 = y1 - y0;
  const double e2 = y2 + ym1, o2 = y2 - ym1;
  const double e3 = y3 + ym2, o3 = y3 - ym2;
  switch (type)
  {
  case 0:
    return y0;
  case 1:
    // A tie goes to the earlier sample: x = 0.5 still gives y0.
    return x > 0.5 ? y1 : y0;
  case 2:
    return (1.0 - x) * y0 + x * y1;
  case 3:
  {
    // Bends the linear weight so that the curve leaves and reaches the samples with zero slope. At
    // x = 0.25 the weight m is about 0.146 instead of 0.25; at 0.5 both are 0.5.
    const double m = (1.0 - std::cos(kPi * x)) / 2.0;
    return (1.0 - m) * y0 + m * y1;
  }
  case 9:
    // Passes through both samples, since at x = 1 the terms add up to y1. The end slopes are the
    // full differences y1 - ym1 and y2 - y0, twice those of type 14, so the two cubics are not
    // interchangeable.
    return y0 + x * (y1 - ym1) + x * x * (2.0 * ym1 - 2.0 * y0 + y1 - y2) + x * x * x * (y0 - ym1 - y1 + y2);
  case 10:
  {
    // A cubic B-spline: value, slope and curvature run on smoothly from one segment to the next,
    // at the price of not passing through the samples. A lone 1 among zeros reads 2/3 at its own
    // position, because c0 weighs the three samples 1/6, 2/3, 1/6.
    const double c0 = 1.0 / 6.0 * ym1 + 2.0 / 3.0 * y0 + 1.0 / 6.0 * y1;
    const double c1 = -1.0 / 2.0 * ym1 + 1.0 / 2.0 * y1;
    const double c2 = 1.0 / 2.0 * ym1 - y0 + 1.0 / 2.0 * y1;
    const double c3 = -1.0 / 6.0 * ym1 + 1.0 / 2.0 * y0 - 1.0 / 2.0 * y1 + 1.0 / 6.0 * y2;
    return ((c3 * x + c2) * x + c1) * x + c0;
  }
  case 11:
  {
    // The B-spline of type 10 in z. c0 is the value halfway: for a constant 1 both sums are 2 and
    // c0 = 46/48 + 2/48 = 1.
    const double c0 = 23.0 / 48.0 * e1 + 1.0 / 48.0 * e2;
    const double c1 = 5.0 / 8.0 * o1 + 1.0 / 8.0 * o2;
    const double c2 = -1.0 / 4.0 * e1 + 1.0 / 4.0 * e2;
    const double c3 = -1.0 / 2.0 * o1 + 1.0 / 6.0 * o2;
    return ((c3 * z + c2) * z + c1) * z + c0;
  }
  case 12:
  {
    const double c0 = y0;
    // The cubic through all four samples (Lagrange). c1 to c3 follow from demanding ym1, y1 and y2
    // at x = -1, 1 and 2, while c0 already fixes y0. Slopes are not matched between segments, so
    // the joined curve can have corners at the samples.
    const double c1 = -1.0 / 3.0 * ym1 - 1.0 / 2.0 * y0 + y1 - 1.0 / 6.0 * y2;
    const double c2 = 1.0 / 2.0 * ym1 - y0 + 1.0 / 2.0 * y1;
    const double c3 = -1.0 / 6.0 * ym1 + 1.0 / 2.0 * y0 - 1.0 / 2.0 * y1 + 1.0 / 6.0 * y2;
    return ((c3 * x + c2) * x + c1) * x + c0;
  }
  case 13:
  {
    // With y1 = 1 and the other samples 0 this gives 9/16 = 0.5625 halfway, the same as type 12 at
    // x = 0.5: 0.5 + 0.125 - 0.0625.
    const double c0 = 9.0 / 16.0 * e1 - 1.0 / 16.0 * e2;
    const double c1 = 9.0 / 8.0 * o1 - 1.0 / 24.0 * o2;
    const double c2 = -1.0 / 4.0 * e1 + 1.0 / 4.0 * e2;
    const double c3 = -1.0 / 2.0 * o1 + 1.0 / 6.0 * o2;
    return ((c3 * z + c2) * z + c1) * z + c0;
  }
  case 14:
  {
    const double c0 = y0;
    // Cubic Hermite: the slope at a sample is half the difference of its neighbours, here s0 = (y1
    // - ym1) / 2 and at the other end s1 = (y2 - y0) / 2. Neighbouring segments use the same
    // estimate at their shared sample, so they join without a corner.
    const double c1 = -1.0 / 2.0 * ym1 + 1.0 / 2.0 * y1;
    // From the end conditions: c2 = 3 * (y1 - y0) - 2 * s0 - s1, and c3 = 2 * (y0 - y1) + s0 + s1.
    const double c2 = ym1 - 5.0 / 2.0 * y0 + 2.0 * y1 - 1.0 / 2.0 * y2;
    const double c3 = -1.0 / 2.0 * ym1 + 3.0 / 2.0 * y0 - 3.0 / 2.0 * y1 + 1.0 / 2.0 * y2;
    return ((c3 * x + c2) * x + c1) * x + c0;
  }
  case 15:
  {
    // c0 and c2 equal those of type 13, so both kernels agree halfway between the samples and
    // differ in the odd terms alone.
    const double c0 = 9.0 / 16.0 * e1 - 1.0 / 16.0 * e2;
    const double c1 = 11.0 / 8.0 * o1 - 1.0 / 8.0 * o2;
    const double c2 = -1.0 / 4.0 * e1 + 1.0 / 4.0 * e2;
    const double c3 = -3.0 / 2.0 * o1 + 1.0 / 2.0 * o2;
    return ((c3 * z + c2) * z + c1) * z + c0;
  }
  case 16:
  {
    const double c0 = y0;
    const double c1 = -1.0 / 2.0 * ym1 + 1.0 / 2.0 * y1;
    // Half the second difference ym1 - 2 * y0 + y1, because the second derivative at x = 0 is 2 *
    // c2. Matching curvature as well as value and slope at both ends makes six conditions, hence
    // the fifth order from just four samples.
    const double c2 = 1.0 / 2.0 * ym1 - y0 + 1.0 / 2.0 * y1;
    const double c3 = 3.0 / 2.0 * ym1 - 9.0 / 2.0 * y0 + 9.0 / 2.0 * y1 - 3.0 / 2.0 * y2;
    const double c4 = -5.0 / 2.0 * ym1 + 15.0 / 2.0 * y0 - 15.0 / 2.0 * y1 + 5.0 / 2.0 * y2;
    const double c5 = ym1 - 3.0 * y0 + 3.0 * y1 - y2;
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
  }
  case 17:
  {
    const double c0 = 9.0 / 16.0 * e1 - 1.0 / 16.0 * e2;
    const double c1 = 25.0 / 16.0 * o1 - 3.0 / 16.0 * o2;
    const double c2 = -1.0 / 4.0 * e1 + 1.0 / 4.0 * e2;
    const double c3 = -3.0 * o1 + o2;
    // Exactly zero, not rounded away: moving type 16 to z gives c4 + 2.5 * c5, and there the
    // weights cancel, for ym1 as -5/2 + 5/2. It stays in so that the nesting has the same shape as
    // in the other fifth-order types.
    const double c4 = 0.0;
    const double c5 = 3.0 * o1 - o2;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
  }
  case 18:
  {
    const double c0 = y0;
    // A parabola that still meets both samples, since c0 + c1 + c2 = y1. With y1 = 1 and the
    // others 0, c1 = 1.5 and c2 = -0.5, so x = 0.5 gives 0.75 - 0.125 = 0.625, the 5/8 of type 19.
    const double c1 = -1.0 / 2.0 * ym1 - 1.0 / 2.0 * y0 + 3.0 / 2.0 * y1 - 1.0 / 2.0 * y2;
    const double c2 = 1.0 / 2.0 * ym1 - 1.0 / 2.0 * y0 - 1.0 / 2.0 * y1 + 1.0 / 2.0 * y2;
    return (c2 * x + c1) * x + c0;
  }
  case 19:
  {
    const double c0 = 5.0 / 8.0 * e1 - 1.0 / 8.0 * e2;
    const double c1 = o1;
    const double c2 = -1.0 / 2.0 * e1 + 1.0 / 2.0 * e2;
    return (c2 * z + c1) * z + c0;
  }
  case 20:
  {
    // A smoothing parabola: segments join in value and slope, but a lone 1 reads only 0.5 at its
    // own position.
    const double c0 = 1.0 / 4.0 * ym1 + 1.0 / 2.0 * y0 + 1.0 / 4.0 * y1;
    const double c1 = -1.0 / 2.0 * ym1 + 1.0 / 2.0 * y1;
    const double c2 = 1.0 / 4.0 * ym1 - 1.0 / 4.0 * y0 - 1.0 / 4.0 * y1 + 1.0 / 4.0 * y2;
    return (c2 * x + c1) * x + c0;
  }
  case 21:
  {
    const double c0 = 7.0 / 16.0 * e1 + 1.0 / 16.0 * e2;
    const double c1 = 1.0 / 4.0 * o1 + 1.0 / 4.0 * o2;
    const double c2 = -1.0 / 4.0 * e1 + 1.0 / 4.0 * e2;
    return (c2 * z + c1) * z + c0;
  }
  case 37:
  {
    // The fifth-order B-spline over six samples, smoothing more than type 10: a lone 1 reads 11/20
    // at its own position. Like type 9 it is written in x and has no z twin; the pairs resume with
    // 38 and 39.
    const double c0 = 1.0 / 120.0 * ym2 + 13.0 / 60.0 * ym1 + 11.0 / 20.0 * y0 + 13.0 / 60.0 * y1 + 1.0 / 120.0 * y2;
    const double c1 = -1.0 / 24.0 * ym2 - 5.0 / 12.0 * ym1 + 5.0 / 12.0 * y1 + 1.0 / 24.0 * y2;
    const double c2 = 1.0 / 12.0 * ym2 + 1.0 / 6.0 * ym1 - 1.0 / 2.0 * y0 + 1.0 / 6.0 * y1 + 1.0 / 12.0 * y2;
    const double c3 = -1.0 / 12.0 * ym2 + 1.0 / 6.0 * ym1 - 1.0 / 6.0 * y1 + 1.0 / 12.0 * y2;
    const double c4 = 1.0 / 24.0 * ym2 - 1.0 / 6.0 * ym1 + 1.0 / 4.0 * y0 - 1.0 / 6.0 * y1 + 1.0 / 24.0 * y2;
    const double c5 = -1.0 / 120.0 * ym2 + 1.0 / 24.0 * ym1 - 1.0 / 12.0 * y0 + 1.0 / 12.0 * y1 - 1.0 / 24.0 * y2 + 1.0 / 120.0 * y3;
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
  }
  case 38:
  {
    const double c0 = y0;
    // The fifth-order polynomial through all six samples, the wider relative of type 12 and
    // likewise without matched slopes at the joints.
    const double c1 = 1.0 / 20.0 * ym2 - 1.0 / 2.0 * ym1 - 1.0 / 3.0 * y0 + y1 - 1.0 / 4.0 * y2 + 1.0 / 30.0 * y3;
    const double c2 = -1.0 / 24.0 * ym2 + 2.0 / 3.0 * ym1 - 5.0 / 4.0 * y0 + 2.0 / 3.0 * y1 - 1.0 / 24.0 * y2;
    const double c3 = -1.0 / 24.0 * ym2 - 1.0 / 24.0 * ym1 + 5.0 / 12.0 * y0 - 7.0 / 12.0 * y1 + 7.0 / 24.0 * y2 - 1.0 / 24.0 * y3;
    const double c4 = 1.0 / 24.0 * ym2 - 1.0 / 6.0 * ym1 + 1.0 / 4.0 * y0 - 1.0 / 6.0 * y1 + 1.0 / 24.0 * y2;
    const double c5 = -1.0 / 120.0 * ym2 + 1.0 / 24.0 * ym1 - 1.0 / 12.0 * y0 + 1.0 / 12.0 * y1 - 1.0 / 24.0 * y2 + 1.0 / 120.0 * y3;
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
  }
  case 39:
  {
    const double c0 = 75.0 / 128.0 * e1 - 25.0 / 256.0 * e2 + 3.0 / 256.0 * e3;
    const double c1 = 75.0 / 64.0 * o1 - 25.0 / 384.0 * o2 + 3.0 / 640.0 * o3;
    const double c2 = -17.0 / 48.0 * e1 + 13.0 / 32.0 * e2 - 5.0 / 96.0 * e3;
    const double c3 = -17.0 / 24.0 * o1 + 13.0 / 48.0 * o2 - 1.0 / 48.0 * o3;
    const double c4 = 1.0 / 24.0 * e1 - 1.0 / 16.0 * e2 + 1.0 / 48.0 * e3;
    const double c5 = 1.0 / 12.0 * o1 - 1.0 / 24.0 * o2 + 1.0 / 120.0 * o3;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
  }
  case 40:
  {
    const double c0 = y0;
    // The slope comes from four neighbours, (ym2 - 8 * ym1 + 8 * y1 - y2) / 12, and at y1 from the
    // same formula one step on. That second slope is why y3 is needed although the polynomial is
    // only a cubic.
    const double c1 = 1.0 / 12.0 * ym2 - 2.0 / 3.0 * ym1 + 2.0 / 3.0 * y1 - 1.0 / 12.0 * y2;
    const double c2 = -1.0 / 6.0 * ym2 + 5.0 / 4.0 * ym1 - 7.0 / 3.0 * y0 + 5.0 / 3.0 * y1 - 1.0 / 2.0 * y2 + 1.0 / 12.0 * y3;
    const double c3 = 1.0 / 12.0 * ym2 - 7.0 / 12.0 * ym1 + 4.0 / 3.0 * y0 - 4.0 / 3.0 * y1 + 7.0 / 12.0 * y2 - 1.0 / 12.0 * y3;
    return ((c3 * x + c2) * x + c1) * x + c0;
  }
  case 41:
  {
    const double c0 = 7.0 / 12.0 * e1 - 3.0 / 32.0 * e2 + 1.0 / 96.0 * e3;
    const double c1 = 4.0 / 3.0 * o1 - 7.0 / 48.0 * o2 + 1.0 / 48.0 * o3;
    const double c2 = -1.0 / 3.0 * e1 + 3.0 / 8.0 * e2 - 1.0 / 24.0 * e3;
    const double c3 = -4.0 / 3.0 * o1 + 7.0 / 12.0 * o2 - 1.0 / 12.0 * o3;
    return ((c3 * z + c2) * z + c1) * z + c0;
  }
  case 42:
  {
    const double c0 = y0;
    const double c1 = 1.0 / 12.0 * ym2 - 2.0 / 3.0 * ym1 + 2.0 / 3.0 * y1 - 1.0 / 12.0 * y2;
    // Slope as in type 40, but curvature from the three-sample second difference. This is the one
    // input in which types 42 and 44 differ.
    const double c2 = 1.0 / 2.0 * ym1 - y0 + 1.0 / 2.0 * y1;
    const double c3 = -1.0 / 2.0 * ym2 + 13.0 / 6.0 * ym1 - 23.0 / 6.0 * y0 + 7.0 / 2.0 * y1 - 5.0 / 3.0 * y2 + 1.0 / 3.0 * y3;
    const double c4 = 2.0 / 3.0 * ym2 - 13.0 / 4.0 * ym1 + 19.0 / 3.0 * y0 - 37.0 / 6.0 * y1 + 3.0 * y2 - 7.0 / 12.0 * y3;
    const double c5 = -1.0 / 4.0 * ym2 + 5.0 / 4.0 * ym1 - 5.0 / 2.0 * y0 + 5.0 / 2.0 * y1 - 5.0 / 4.0 * y2 + 1.0 / 4.0 * y3;
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
  }
  case 43:
  {
    const double c0 = 113.0 / 192.0 * e1 - 13.0 / 128.0 * e2 + 5.0 / 384.0 * e3;
    const double c1 = 143.0 / 96.0 * o1 - 43.0 / 192.0 * o2 + 7.0 / 192.0 * o3;
    const double c2 = -3.0 / 8.0 * e1 + 7.0 / 16.0 * e2 - 1.0 / 16.0 * e3;
    const double c3 = -31.0 / 12.0 * o1 + 29.0 / 24.0 * o2 - 5.0 / 24.0 * o3;
    const double c4 = 1.0 / 12.0 * e1 - 1.0 / 8.0 * e2 + 1.0 / 24.0 * e3;
    const double c5 = 5.0 / 2.0 * o1 - 5.0 / 4.0 * o2 + 1.0 / 4.0 * o3;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
  }
  case 44:
  {
    const double c0 = y0;
    const double c1 = 1.0 / 12.0 * ym2 - 2.0 / 3.0 * ym1 + 2.0 / 3.0 * y1 - 1.0 / 12.0 * y2;
    // Curvature from five samples: 2 * c2 = (-ym2 + 16 * ym1 - 30 * y0 + 16 * y1 - y2) / 12.
    const double c2 = -1.0 / 24.0 * ym2 + 2.0 / 3.0 * ym1 - 5.0 / 4.0 * y0 + 2.0 / 3.0 * y1 - 1.0 / 24.0 * y2;
    const double c3 = -3.0 / 8.0 * ym2 + 13.0 / 8.0 * ym1 - 35.0 / 12.0 * y0 + 11.0 / 4.0 * y1 - 11.0 / 8.0 * y2 + 7.0 / 24.0 * y3;
    const double c4 = 13.0 / 24.0 * ym2 - 8.0 / 3.0 * ym1 + 21.0 / 4.0 * y0 - 31.0 / 6.0 * y1 + 61.0 / 24.0 * y2 - 1.0 / 2.0 * y3;
    const double c5 = -5.0 / 24.0 * ym2 + 25.0 / 24.0 * ym1 - 25.0 / 12.0 * y0 + 25.0 / 12.0 * y1 - 25.0 / 24.0 * y2 + 5.0 / 24.0 * y3;
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
  }
  case 45:
  {
    // The even coefficients c0, c2 and c4 are those of type 39, so these two agree halfway between
    // the samples.
    const double c0 = 75.0 / 128.0 * e1 - 25.0 / 256.0 * e2 + 3.0 / 256.0 * e3;
    const double c1 = 281.0 / 192.0 * o1 - 27.0 / 128.0 * o2 + 13.0 / 384.0 * o3;
    const double c2 = -17.0 / 48.0 * e1 + 13.0 / 32.0 * e2 - 5.0 / 96.0 * e3;
    const double c3 = -19.0 / 8.0 * o1 + 53.0 / 48.0 * o2 - 3.0 / 16.0 * o3;
    const double c4 = 1.0 / 24.0 * e1 - 1.0 / 16.0 * e2 + 1.0 / 48.0 * e3;
    const double c5 = 25.0 / 12.0 * o1 - 25.0 / 24.0 * o2 + 5.0 / 24.0 * o3;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
  }
  case 54:
  {
    // Smooths instead of meeting the samples: a lone 1 reads about 0.51 at its own position. A
    // constant level survives, because the weights in c0 add up to 0.5 and each sum holds two
    // samples, while those in c2 and c4 cancel to within rounding.
    const double c0 = 0.418099892545499 * e1 + 0.0804933994627331 * e2 + 0.00140670799165932 * e3;
    const double c1 = 0.32767596257424964 * o1 + 0.20978189376640677 * o2 + 0.00859567104974701 * o3;
    const double c2 = -0.20694461811296 * e1 + 0.18541689550861262 * e2 + 0.02152772260740132 * e3;
    const double c3 = -0.2168609541303405 * o1 + 0.02509557922091643 * o2 + 0.028314847513638 * o3;
    const double c4 = 0.04163046817137675 * e1 - 0.06244556931623735 * e2 + 0.02081510113314315 * e3;
    const double c5 = 0.07990500783668089 * o1 - 0.03994519162531633 * o2 + 0.00798609327859495 * o3;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
  }
  default:
    return 0.0;
  }
}
} // namespace

// Gathers the samples around offset + index and hands them to Evaluate. index and lastIndex count
// from offset, not from the start of series, so one span can hold several curves one after the
// other.
float quorvan_array_smooth::Interpolate(std::span<const float> series, int offset, int index, double fraction,
                                        int lastIndex, int type)
{
  if (type < 0 || type > 55 || series.empty())
    return 0.0f;
  // std::clamp needs its lower bound not above its upper one, so a negative lastIndex becomes 0.
  const int last = std::max(lastIndex, 0);
  // Neighbours beyond either end of the curve repeat its end sample: with lastIndex 9 and index 9,
  // y1 and y2 both read sample 9. The sum with offset is made in 64 bits so that it cannot
  // overflow, and a position outside the span reads as 0.0.
  auto at = [&](int i) {
    const long long k = static_cast<long long>(offset) + std::clamp(i, 0, last);
    return k >= 0 && k < static_cast<long long>(series.size()) ? static_cast<double>(series[static_cast<std::size_t>(k)])
                                                               : 0.0;
  };
  // The sample at index itself is not clamped to lastIndex, only checked against the span. With
  // lastIndex 4 and index 6, y0 is sample 6 while y1 is sample 4.
  const long long own = static_cast<long long>(offset) + index;
  const double y0 = own >= 0 && own < static_cast<long long>(series.size()) ? series[static_cast<std::size_t>(own)] : 0.0;
  const double y1 = at(index + 1);
  double ym1 = 0.0, y2 = 0.0, ym2 = 0.0, y3 = 0.0;
  // Types below 9 use y0 and y1 at most, so the outer samples are fetched only for the wider
  // kernels; the six-sample ones start at 37.
  if (type >= 9)
  {
    ym1 = at(index - 1);
    y2 = at(index + 2);
  }
  if (type >= 37)
  {
    ym2 = at(index - 2);
    y3 = at(index + 3);
  }
  return static_cast<float>(Evaluate(type, fraction, ym2, ym1, y0, y1, y2, y3));
}
