#include "TruePeakFilterKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace truepeakkernels
{

namespace
{

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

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

// Largest |phase output| for outputs 0..frames-1: wide steps, then one vector at a
// time, then single outputs.
template <typename V>
__attribute__((always_inline)) inline float PeakOfRunWith(const float* window, int frames, const float* h,
                                                          int taps)
{
  float result = 0.0f;
  int n = PeakSteps<V, 2>(window, 0, frames, h, taps, result);
  n = PeakSteps<V, 1>(window, n, frames, h, taps, result);
  PeakScalar(window, n, frames, h, taps, result);
  return result;
}

} // namespace

float PeakOfRunBaseline(const float* window, int frames, const float* h, int taps)
{
  return PeakOfRunWith<Float4>(window, frames, h, taps);
}

#if QV_TRUE_PEAK_X86_KERNELS
__attribute__((target("avx2,fma"))) float PeakOfRunAvx2(const float* window, int frames, const float* h,
                                                        int taps)
{
  return PeakOfRunWith<Float8>(window, frames, h, taps);
}

__attribute__((target("avx512f,avx2,fma"))) float PeakOfRunAvx512(const float* window, int frames,
                                                                  const float* h, int taps)
{
  return PeakOfRunWith<Float16>(window, frames, h, taps);
}
#endif

PeakOfRunFunction ChoosePeakOfRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f"))
    return PeakOfRunAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return PeakOfRunAvx2;
#endif
  return PeakOfRunBaseline;
}

float PeakOfRun(const float* window, int frames, const float* h, int taps)
{
  static const PeakOfRunFunction chosen = ChoosePeakOfRun();
  return chosen(window, frames, h, taps);
}

} // namespace truepeakkernels
