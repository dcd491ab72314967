#include "engine/TruePeakFilterKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/CpuFeatures.h"

namespace truepeakkernels
{

namespace
{

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));
typedef float Float2 __attribute__((vector_size(8)));
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// Samples to floats, and the largest |x| kept in double, two vectors per step.
template <typename VD, typename VF>
__attribute__((always_inline)) inline double ConvertWith(const double* samples, int frames, float* out)
{
  constexpr int kLanes = static_cast<int>(sizeof(VD) / sizeof(double));
  static_assert(sizeof(VF) / sizeof(float) == sizeof(VD) / sizeof(double));
  VD m0 = {}, m1 = {};
  int n = 0;
  for (; n + 2 * kLanes <= frames; n += 2 * kLanes)
  {
    VD a, b;
    std::memcpy(&a, samples + n, sizeof a);
    std::memcpy(&b, samples + n + kLanes, sizeof b);
    const VF fa = __builtin_convertvector(a, VF);
    const VF fb = __builtin_convertvector(b, VF);
    std::memcpy(out + n, &fa, sizeof fa);
    std::memcpy(out + n + kLanes, &fb, sizeof fb);
    a = a < 0.0 ? -a : a;
    b = b < 0.0 ? -b : b;
    m0 = m0 > a ? m0 : a;
    m1 = m1 > b ? m1 : b;
  }
  double m = 0.0;
  for (int lane = 0; lane < kLanes; ++lane)
    m = std::max(m, std::max(m0[lane], m1[lane]));
  for (; n < frames; ++n)
  {
    m = std::max(m, std::fabs(samples[n]));
    out[n] = static_cast<float>(samples[n]);
  }
  return m;
}

// Largest |phase output| over outputs [n, n + step) stepping by kVectors vectors of V,
// output n using window[n .. n + taps - 1] (oldest first): each window load feeds the
// four phases, each coefficient broadcast feeds kVectors vectors. Returns the first
// output not covered.
template <typename V, int kVectors>
__attribute__((always_inline)) inline int PeakSteps(const float* window, int n, int frames, const float* h,
                                                    int taps, float& result)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  constexpr int kStep = kLanes * kVectors;
  V peak = {};
  for (; n + kStep <= frames; n += kStep)
  {
    V y[4][kVectors] = {};
    const float* x = window + n;
    for (int i = 0; i < taps; ++i)
    {
      V v[kVectors];
#pragma GCC unroll 4
      for (int k = 0; k < kVectors; ++k)
        std::memcpy(&v[k], x + i + k * kLanes, sizeof(V));
#pragma GCC unroll 4
      for (int p = 0; p < 4; ++p)
      {
        const float c = h[4 * i + p];
#pragma GCC unroll 4
        for (int k = 0; k < kVectors; ++k)
          y[p][k] += c * v[k];
      }
    }
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p)
#pragma GCC unroll 4
      for (int k = 0; k < kVectors; ++k)
      {
        const V a = y[p][k] < 0.0f ? -y[p][k] : y[p][k];
        peak = peak > a ? peak : a;
      }
  }
  for (int lane = 0; lane < kLanes; ++lane)
    result = std::max(result, peak[lane]);
  return n;
}

// The same for phase-mirrored sets (phase 3 = phase 0 reversed, phase 2 = phase 1
// reversed), with the coefficients PreparePaired made: for the sum u + v and difference
// u - v of two phase outputs, max(|u|, |v|) = (|u + v| + |u - v|) / 2, and the sum and
// difference filters are symmetric and antisymmetric, so each pair of window samples
// (i, taps - 1 - i) is added and subtracted once and feeds both phase pairs. About half
// the multiplications and broadcasts of the plain form.
template <typename V, int kVectors>
__attribute__((always_inline)) inline int PairedPeakSteps(const float* window, int n, int frames,
                                                          const float* q, int taps, float& result)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  constexpr int kStep = kLanes * kVectors;
  const int pairs = taps / 2;
  const bool middle = (taps & 1) != 0;
  V peak = {};
  for (; n + kStep <= frames; n += kStep)
  {
    V a03[kVectors] = {}, b03[kVectors] = {}, a12[kVectors] = {}, b12[kVectors] = {};
    const float* x = window + n;
    for (int i = 0; i < pairs; ++i)
    {
      const float s03 = q[4 * i + 0], d03 = q[4 * i + 1], s12 = q[4 * i + 2], d12 = q[4 * i + 3];
#pragma GCC unroll 4
      for (int k = 0; k < kVectors; ++k)
      {
        V early, late;
        std::memcpy(&early, x + i + k * kLanes, sizeof(V));
        std::memcpy(&late, x + (taps - 1 - i) + k * kLanes, sizeof(V));
        const V sum = early + late;
        const V difference = early - late;
        a03[k] += s03 * sum;
        b03[k] += d03 * difference;
        a12[k] += s12 * sum;
        b12[k] += d12 * difference;
      }
    }
    if (middle)
    {
      const float m03 = q[4 * pairs + 0], m12 = q[4 * pairs + 1];
#pragma GCC unroll 4
      for (int k = 0; k < kVectors; ++k)
      {
        V centre;
        std::memcpy(&centre, x + pairs + k * kLanes, sizeof(V));
        a03[k] += m03 * centre;
        a12[k] += m12 * centre;
      }
    }
#pragma GCC unroll 4
    for (int k = 0; k < kVectors; ++k)
    {
      const V r03 = (a03[k] < 0.0f ? -a03[k] : a03[k]) + (b03[k] < 0.0f ? -b03[k] : b03[k]);
      const V r12 = (a12[k] < 0.0f ? -a12[k] : a12[k]) + (b12[k] < 0.0f ? -b12[k] : b12[k]);
      const V r = r03 > r12 ? r03 : r12;
      peak = peak > r ? peak : r;
    }
  }
  for (int lane = 0; lane < kLanes; ++lane)
    result = std::max(result, peak[lane]);
  return n;
}

inline void PeakScalar(const float* window, int n, int frames, const float* h, int taps, float& result)
{
  for (; n < frames; ++n)
  {
    float y[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* x = window + n;
    for (int i = 0; i < taps; ++i)
      for (int p = 0; p < 4; ++p)
        y[p] += h[4 * i + p] * x[i];
    for (float v : y)
      result = std::max(result, std::fabs(v));
  }
}

// Largest |phase output| for outputs 0..frames-1: kWide vectors per step (as many as
// the registers hold without spilling), then one vector at a time, then single outputs.
template <typename V, int kWide>
__attribute__((always_inline)) inline float PeakOfRunWith(const float* window, int frames, const float* h,
                                                          int taps)
{
  float result = 0.0f;
  int n = PeakSteps<V, kWide>(window, 0, frames, h, taps, result);
  n = PeakSteps<V, 1>(window, n, frames, h, taps, result);
  PeakScalar(window, n, frames, h, taps, result);
  return result;
}

} // namespace

// Wide steps of the paired form, then one vector, then single outputs of the plain form
// (h the plain coefficients, q the paired ones).
template <typename V, int kWide>
__attribute__((always_inline)) inline float PairedPeakOfRunWith(const float* window, int frames,
                                                                const float* h, const float* q, int taps)
{
  float result = 0.0f;
  int n = PairedPeakSteps<V, kWide>(window, 0, frames, q, taps, result);
  n = PairedPeakSteps<V, 1>(window, n, frames, q, taps, result);
  PeakScalar(window, n, frames, h, taps, result);
  return result;
}

float PeakOfRunBaseline(const float* window, int frames, const float* h, int taps)
{
  return PeakOfRunWith<Float4, 2>(window, frames, h, taps);
}

float PairedPeakOfRunBaseline(const float* window, int frames, const float* h, const float* q, int taps)
{
  return PairedPeakOfRunWith<Float4, 2>(window, frames, h, q, taps);
}

double ConvertRunBaseline(const double* samples, int frames, float* out)
{
  return ConvertWith<Double2, Float2>(samples, frames, out);
}

#if QV_TRUE_PEAK_X86_KERNELS
__attribute__((target("avx2,fma"))) double ConvertRunAvx2(const double* samples, int frames, float* out)
{
  return ConvertWith<Double4, Float4>(samples, frames, out);
}

__attribute__((target("avx512f,avx2,fma"))) double ConvertRunAvx512(const double* samples, int frames,
                                                                    float* out)
{
  return ConvertWith<Double8, Float8>(samples, frames, out);
}

__attribute__((target("avx2,fma"))) float PairedPeakOfRunAvx2(const float* window, int frames, const float* h,
                                                              const float* q, int taps)
{
  return PairedPeakOfRunWith<Float8, 2>(window, frames, h, q, taps);
}

__attribute__((target("avx512f,avx2,fma"))) float
PairedPeakOfRunAvx512(const float* window, int frames, const float* h, const float* q, int taps)
{
  return PairedPeakOfRunWith<Float16, 3>(window, frames, h, q, taps);
}

__attribute__((target("avx2,fma"))) float PeakOfRunAvx2(const float* window, int frames, const float* h,
                                                        int taps)
{
  return PeakOfRunWith<Float8, 2>(window, frames, h, taps);
}

__attribute__((target("avx512f,avx2,fma"))) float PeakOfRunAvx512(const float* window, int frames,
                                                                  const float* h, int taps)
{
  return PeakOfRunWith<Float16, 3>(window, frames, h, taps);
}
#endif

PeakOfRunFunction ChoosePeakOfRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  if (HasAvx512())
    return PeakOfRunAvx512;
  if (HasAvx2Fma())
    return PeakOfRunAvx2;
#endif
  return PeakOfRunBaseline;
}

PairedPeakOfRunFunction ChoosePairedPeakOfRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  if (HasAvx512())
    return PairedPeakOfRunAvx512;
  if (HasAvx2Fma())
    return PairedPeakOfRunAvx2;
#endif
  return PairedPeakOfRunBaseline;
}

ConvertRunFunction ChooseConvertRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  if (HasAvx512())
    return ConvertRunAvx512;
  if (HasAvx2Fma())
    return ConvertRunAvx2;
#endif
  return ConvertRunBaseline;
}

float PeakOfRun(const float* window, int frames, const float* h, int taps)
{
  static const PeakOfRunFunction chosen = ChoosePeakOfRun();
  return chosen(window, frames, h, taps);
}

float PairedPeakOfRun(const float* window, int frames, const float* h, const float* q, int taps)
{
  static const PairedPeakOfRunFunction chosen = ChoosePairedPeakOfRun();
  return chosen(window, frames, h, q, taps);
}

double ConvertRun(const double* samples, int frames, float* out)
{
  static const ConvertRunFunction chosen = ChooseConvertRun();
  return chosen(samples, frames, out);
}

} // namespace truepeakkernels
