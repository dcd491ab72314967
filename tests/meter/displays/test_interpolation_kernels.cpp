// The interpolation kernels: the 6-point optimal kernel against its coefficient table, exact
// responses to a constant, the x-form / z-form pairs, the simple kernels and the clamped
// neighbours at the ends of a series.
#include "meter/displays/quorvan_array_smooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
float Interp(const std::vector<float>& s, int index, double x, int type)
{
  return quorvan_array_smooth::Interpolate(s, 0, index, x, static_cast<int>(s.size()) - 1, type);
}

// Type 54 evaluated straight from its table of weights: c_k = w_k1 s1 + w_k2 s2 + w_k3 s3 with
// the sums (even k) or differences (odd k) of the mirrored samples, in powers of x - 1/2.
double OptimalFromTable(double ym2, double ym1, double y0, double y1, double y2, double y3, double x)
{
  const double w[6][3] = {
      {0.418099892545499, 0.0804933994627331, 0.00140670799165932},
      {0.32767596257424964, 0.20978189376640677, 0.00859567104974701},
      {-0.20694461811296, 0.18541689550861262, 0.02152772260740132},
      {-0.2168609541303405, 0.02509557922091643, 0.028314847513638},
      {0.04163046817137675, -0.06244556931623735, 0.02081510113314315},
      {0.07990500783668089, -0.03994519162531633, 0.00798609327859495},
  };
  const double even[3] = {y1 + y0, y2 + ym1, y3 + ym2};
  const double odd[3] = {y1 - y0, y2 - ym1, y3 - ym2};
  const double z = x - 0.5;
  double value = 0.0;
  for (int k = 0; k < 6; ++k)
  {
    const double* s = k % 2 == 0 ? even : odd;
    value += (w[k][0] * s[0] + w[k][1] * s[1] + w[k][2] * s[2]) * std::pow(z, k);
  }
  return value;
}
} // namespace

TEST(InterpolationKernels, OptimalSixPointMatchesItsTable)
{
  const std::vector<float> impulse = {0, 0, 1, 0, 0, 0, 0};
  EXPECT_FLOAT_EQ(Interp(impulse, 2, 0.0, 54), static_cast<float>(OptimalFromTable(0, 0, 1, 0, 0, 0, 0.0)));
  EXPECT_NEAR(Interp(impulse, 2, 0.0, 54), 0.5081930, 1e-6);
  EXPECT_NEAR(Interp(impulse, 2, 0.5, 54), 0.4180999, 1e-6);
  EXPECT_FLOAT_EQ(Interp(impulse, 2, 0.3, 54), static_cast<float>(OptimalFromTable(0, 0, 1, 0, 0, 0, 0.3)));
  const std::vector<float> ramp = {0, 1, 2, 3, 4, 5};
  EXPECT_FLOAT_EQ(Interp(ramp, 2, 0.5, 54), 2.5f);
  // At the ends the missing neighbours repeat the end sample.
  const std::vector<float> s = {3, -1, 4, 1, 5};
  EXPECT_FLOAT_EQ(Interp(s, 0, 0.25, 54), static_cast<float>(OptimalFromTable(3, 3, 3, -1, 4, 1, 0.25)));
  EXPECT_FLOAT_EQ(Interp(s, 4, 0.25, 54), static_cast<float>(OptimalFromTable(4, 1, 5, 5, 5, 5, 0.25)));
  EXPECT_FLOAT_EQ(Interp(s, 3, 0.25, 54), static_cast<float>(OptimalFromTable(-1, 4, 1, 5, 5, 5, 0.25)));
}

TEST(InterpolationKernels, ConstantSeriesGivesExactlyOne)
{
  const std::vector<float> ones(8, 1.0f);
  std::vector<int> types = {0, 1, 2, 3};
  for (int t = 9; t <= 21; ++t)
    types.push_back(t);
  for (int t = 37; t <= 45; ++t)
    types.push_back(t);
  for (int type : types)
    for (double x : {0.0, 0.1, 0.37, 0.5, 0.81, 0.999})
      EXPECT_EQ(Interp(ones, 3, x, type), 1.0f) << "type " << type << " x " << x;
  // The optimal kernel's response to a constant differs from 1 only below float precision.
  EXPECT_NEAR(Interp(ones, 3, 0.3, 54), 1.0f, 1e-6);
}

TEST(InterpolationKernels, XFormAndZFormAgree)
{
  std::mt19937 random(15);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  std::vector<float> s(12);
  for (int trial = 0; trial < 200; ++trial)
  {
    for (float& v : s)
      v = value(random);
    const double x = fraction(random);
    for (int type : {10, 12, 14, 16, 18, 20, 38, 40, 42, 44})
    {
      const float a = Interp(s, 5, x, type);
      const float b = Interp(s, 5, x, type + 1);
      const float step = std::nextafter(std::max(std::fabs(a), std::fabs(b)), INFINITY) -
                         std::max(std::fabs(a), std::fabs(b));
      EXPECT_LE(std::fabs(a - b), step) << "types " << type << "/" << type + 1 << " x " << x;
    }
  }
}

TEST(InterpolationKernels, SimpleKernelsAndClampedNeighbours)
{
  const std::vector<float> s = {2, 6, -4, 8};
  EXPECT_EQ(Interp(s, 1, 0.5, 1), 6.0f) << "nearest at one half keeps y0";
  EXPECT_EQ(Interp(s, 1, 0.5000001, 1), -4.0f);
  EXPECT_EQ(Interp(s, 1, 0.75, 0), 6.0f) << "hold";
  EXPECT_EQ(Interp(s, 1, 0.25, 2), 3.5f) << "linear";
  EXPECT_FLOAT_EQ(Interp(s, 0, 0.5, 3), 4.0f) << "cosine at one half";
  for (double x : {0.0, 0.4, 0.9})
    EXPECT_EQ(Interp(s, 3, x, 2), 8.0f) << "linear at the last index";
  // The plain cubic at the first index reads y-1 = y0.
  const double y0 = 2, y1 = 6, y2 = -4, ym1 = 2, x = 0.3;
  const double cubic = y0 + x * (y1 - ym1) + x * x * (2 * ym1 - 2 * y0 + y1 - y2) + x * x * x * (y0 - ym1 - y1 + y2);
  EXPECT_FLOAT_EQ(Interp(s, 0, x, 9), static_cast<float>(cubic));
  // Interpolating kernels pass through the samples.
  for (int type : {9, 12, 14, 16, 18, 38, 40, 42, 44})
    EXPECT_FLOAT_EQ(Interp(s, 1, 0.0, type), 6.0f) << "type " << type;
}

TEST(InterpolationKernels, UnknownAndUnbuiltTypesGiveZero)
{
  const std::vector<float> s = {1, 2, 3, 4, 5, 6};
  // 56 and up and negative types name no kernel; the optimal kernels other than 54 are not built.
  for (int type : {56, 100, -1, 4, 8, 22, 36, 46, 53, 55})
    EXPECT_EQ(Interp(s, 2, 0.4, type), 0.0f) << "type " << type;
}
