#include "engine/TruePeakFilterKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/CpuFeatures.h"
#include "engine/TruePeakFilter.h"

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

// The largest |x| of vectors of doubles, infinite when one is not finite. With 64-bit
// integer compares (AVX2 and up) the magnitudes are compared as integers: the bits of a
// non-negative double order as the values do, and those of infinity and NaN lie above
// every finite one, so one maximum finds both. SSE2 has no such compare and keeps a
// finite mask and-ed along beside a floating maximum (a NaN would slip past the maximum).
// Neither chains the steps through an add's latency.
template <typename VD>
struct MagnitudeByBits
{
  using VI = decltype(VD{} < VD{});
  static constexpr long long kMagnitude = 0x7fffffffffffffffLL;
  VI largest = {};

  __attribute__((always_inline)) void Add(const VD& x)
  {
    const VI bits = reinterpret_cast<VI>(x) & kMagnitude;
    largest = bits > largest ? bits : largest;
  }
  __attribute__((always_inline)) void Merge(const MagnitudeByBits& other)
  {
    largest = other.largest > largest ? other.largest : largest;
  }
  __attribute__((always_inline)) double Result() const
  {
    long long bits = 0;
    for (int lane = 0; lane < static_cast<int>(sizeof(VD) / sizeof(double)); ++lane)
      bits = std::max(bits, static_cast<long long>(largest[lane]));
    double m;
    std::memcpy(&m, &bits, sizeof m);
    return m <= std::numeric_limits<double>::max() ? m : std::numeric_limits<double>::infinity();
  }
};

template <typename VD>
struct MagnitudeWithFiniteMask
{
  using VI = decltype(VD{} < VD{});
  VD largest = {};
  VI finite = VI{} - 1;

  __attribute__((always_inline)) void Add(const VD& x)
  {
    const VD a = reinterpret_cast<VD>(reinterpret_cast<VI>(x) & 0x7fffffffffffffffLL);
    finite &= a <= std::numeric_limits<double>::max();
    largest = largest > a ? largest : a;
  }
  __attribute__((always_inline)) void Merge(const MagnitudeWithFiniteMask& other)
  {
    finite &= other.finite;
    largest = largest > other.largest ? largest : other.largest;
  }
  __attribute__((always_inline)) double Result() const
  {
    double m = 0.0;
    bool allFinite = true;
    for (int lane = 0; lane < static_cast<int>(sizeof(VD) / sizeof(double)); ++lane)
    {
      m = std::max(m, largest[lane]);
      allFinite = allFinite && finite[lane] != 0;
    }
    return allFinite ? m : std::numeric_limits<double>::infinity();
  }
};

// The largest |x| kept in double (infinite when a sample is not finite), two vectors per
// step; with kConvert the samples also go to out as floats.
template <typename VD, typename VF, typename Magnitude, bool kConvert>
__attribute__((always_inline)) inline double MagnitudeOfRun(const double* samples, int frames, float* out)
{
  constexpr int kLanes = static_cast<int>(sizeof(VD) / sizeof(double));
  static_assert(sizeof(VF) / sizeof(float) == sizeof(VD) / sizeof(double));
  Magnitude m0, m1;
  int n = 0;
  for (; n + 2 * kLanes <= frames; n += 2 * kLanes)
  {
    VD a, b;
    std::memcpy(&a, samples + n, sizeof a);
    std::memcpy(&b, samples + n + kLanes, sizeof b);
    if constexpr (kConvert)
    {
      const VF fa = __builtin_convertvector(a, VF);
      const VF fb = __builtin_convertvector(b, VF);
      std::memcpy(out + n, &fa, sizeof fa);
      std::memcpy(out + n + kLanes, &fb, sizeof fb);
    }
    m0.Add(a);
    m1.Add(b);
  }
  m0.Merge(m1);
  double m = m0.Result();
  for (; n < frames; ++n)
  {
    m = std::fabs(samples[n]) <= std::numeric_limits<double>::max() ? std::max(m, std::fabs(samples[n]))
                                                                      : std::numeric_limits<double>::infinity();
    if constexpr (kConvert)
      out[n] = static_cast<float>(samples[n]);
  }
  return m;
}

template <typename VD, typename VF, typename Magnitude>
__attribute__((always_inline)) inline double ConvertWith(const double* samples, int frames, float* out)
{
  return MagnitudeOfRun<VD, VF, Magnitude, true>(samples, frames, out);
}

template <typename VD, typename VF, typename Magnitude>
__attribute__((always_inline)) inline double LargestWith(const double* samples, int frames)
{
  return MagnitudeOfRun<VD, VF, Magnitude, false>(samples, frames, nullptr);
}

uint32_t MagnitudeBits(float x)
{
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits & 0x7fffffffu;
}

// Samples to floats, and the largest |float| as its bits. Without the sign the bits of a
// float order as its magnitude (infinity and NaN above every finite one), so one integer
// maximum per vector of floats suffices: a third of the work of the exact double one.
template <typename VD, typename VF>
__attribute__((always_inline)) inline uint32_t ConvertBitsWith(const double* samples, int frames, float* out)
{
  constexpr int kLanes = static_cast<int>(sizeof(VD) / sizeof(double));
  static_assert(sizeof(VF) / sizeof(float) == sizeof(VD) / sizeof(double));
  using Bits = decltype(VF{} < VF{});
  Bits m[4] = {};
  int n = 0;
  for (; n + 4 * kLanes <= frames; n += 4 * kLanes)
  {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
    {
      VD x;
      std::memcpy(&x, samples + n + k * kLanes, sizeof x);
      const VF f = __builtin_convertvector(x, VF);
      std::memcpy(out + n + k * kLanes, &f, sizeof f);
      const Bits bits = reinterpret_cast<Bits>(f) & 0x7fffffff;
      m[k] = bits > m[k] ? bits : m[k];
    }
  }
  m[0] = m[1] > m[0] ? m[1] : m[0];
  m[2] = m[3] > m[2] ? m[3] : m[2];
  m[0] = m[2] > m[0] ? m[2] : m[0];
  uint32_t largest = 0;
  for (int lane = 0; lane < kLanes; ++lane)
    largest = std::max(largest, static_cast<uint32_t>(m[0][lane]));
  for (; n < frames; ++n)
  {
    out[n] = static_cast<float>(samples[n]);
    largest = std::max(largest, MagnitudeBits(out[n]));
  }
  return largest;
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

// One pair of window taps into the four sums of a vector of outputs: the sum and the
// difference of the early and the late tap, weighted by q[0..3] (PreparePaired).
template <typename V>
__attribute__((always_inline)) inline void AddTapPair(const float* early, const float* late, const float* q, V& a03,
                                                      V& b03, V& a12, V& b12)
{
  V e, l;
  std::memcpy(&e, early, sizeof(V));
  std::memcpy(&l, late, sizeof(V));
  const V sum = e + l;
  const V difference = e - l;
  a03 += q[0] * sum;
  b03 += q[1] * difference;
  a12 += q[2] * sum;
  b12 += q[3] * difference;
}

// |v| by clearing the sign bits: one bitwise and, where a compare and a blend would take
// slots of the multiply-add pipes.
template <typename V>
__attribute__((always_inline)) inline void TakeMagnitude(V& v)
{
  using Bits = decltype(V{} < V{});
  v = reinterpret_cast<V>(reinterpret_cast<Bits>(v) & (Bits{} + 0x7fffffff));
}

// The larger phase pair's (|sum| + |difference|), twice the larger |phase output|, into peak.
template <typename V>
__attribute__((always_inline)) inline void RaisePeak(const V& a03, const V& b03, const V& a12, const V& b12, V& peak)
{
  V u03 = a03, v03 = b03, u12 = a12, v12 = b12;
  TakeMagnitude(u03);
  TakeMagnitude(v03);
  TakeMagnitude(u12);
  TakeMagnitude(v12);
  const V r03 = u03 + v03;
  const V r12 = u12 + v12;
  const V r = r03 > r12 ? r03 : r12;
  peak = peak > r ? peak : r;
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
#pragma GCC unroll 4
      for (int k = 0; k < kVectors; ++k)
        AddTapPair(x + i + k * kLanes, x + (taps - 1 - i) + k * kLanes, q + 4 * i, a03[k], b03[k], a12[k], b12[k]);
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
      RaisePeak(a03[k], b03[k], a12[k], b12[k], peak);
  }
  for (int lane = 0; lane < kLanes; ++lane)
    result = std::max(result, peak[lane]);
  return n;
}

// Columns m .. m + 7 of eight window rows through registers (unpack and shuffle
// steps): col[i][j] = window[start[j] + m + i].
template <typename V8>
__attribute__((always_inline)) inline void TransposeEight(const float* window, const int* start, int m, V8 (&col)[8])
{
  V8 r[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j)
    std::memcpy(&r[j], window + start[j] + m, sizeof(V8));
  V8 u[8], v[8];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j)
  {
    u[2 * j] = __builtin_shufflevector(r[2 * j], r[2 * j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    u[2 * j + 1] = __builtin_shufflevector(r[2 * j], r[2 * j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
#pragma GCC unroll 2
  for (int j = 0; j < 2; ++j)
  {
    v[4 * j + 0] = __builtin_shufflevector(u[4 * j], u[4 * j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    v[4 * j + 1] = __builtin_shufflevector(u[4 * j], u[4 * j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    v[4 * j + 2] = __builtin_shufflevector(u[4 * j + 1], u[4 * j + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    v[4 * j + 3] = __builtin_shufflevector(u[4 * j + 1], u[4 * j + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j)
  {
    col[j] = __builtin_shufflevector(v[j], v[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    col[j + 4] = __builtin_shufflevector(v[j], v[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Window rows of the strided form (below) turned into columns: t[kLanes x m + j] =
// window[start[j] + m] for m < length (at least one block long). Blocks of eight columns go
// through registers (for 16 lanes as two halves of eight rows), the last one ending at
// length and overlapping the one before: element by element, 16 lanes took about as
// long as the filter itself, and even one last column so measured slower.
template <typename V>
__attribute__((always_inline)) inline void TransposeRows(const float* window, const int* start, int length, float* t)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  if constexpr (kLanes == 8 || kLanes == 16)
  {
    for (int next = 0; next < length; next += 8)
    {
      const int m = std::min(next, length - 8);
#pragma GCC unroll 2
      for (int half = 0; half < kLanes / 8; ++half)
      {
        Float8 col[8];
        TransposeEight<Float8>(window, start + 8 * half, m, col);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
          std::memcpy(t + kLanes * (m + i) + 8 * half, &col[i], sizeof(Float8));
      }
    }
  }
  else
  {
    static_assert(kLanes == 4);
    for (int next = 0; next < length; next += 4)
    {
      const int m = std::min(next, length - 4);
      V r[4];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
        std::memcpy(&r[j], window + start[j] + m, sizeof(V));
      const V u0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
      const V u1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
      const V u2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
      const V u3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
      const V c[4] = {__builtin_shufflevector(u0, u2, 0, 1, 4, 5), __builtin_shufflevector(u0, u2, 2, 3, 6, 7),
                      __builtin_shufflevector(u1, u3, 0, 1, 4, 5), __builtin_shufflevector(u1, u3, 2, 3, 6, 7)};
      std::memcpy(t + 4 * m, c, sizeof c);
    }
  }
}

// One step of the strided form (below): kCount neighbouring outputs of every lane from
// the columns at x, which share the coefficient broadcasts and most window loads.
template <typename V, int kTaps, int kCount>
__attribute__((always_inline)) inline void StridedStep(const float* x, const float* q, V& peak)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  constexpr int kPairs = kTaps / 2;
  V a03[kCount] = {}, b03[kCount] = {}, a12[kCount] = {}, b12[kCount] = {};
  // For the long set the coefficients are broadcast inside the step, once for all its
  // vectors (the pointer is made opaque to the compiler): hoisted out of the loop they no
  // longer fit the registers and come back as one load per multiply-add, and the loads
  // then set the pace. The eco set is no faster so and keeps them hoisted.
  // The columns' pointer is opaque too, so that no window rows are carried in registers
  // into the next step, which spilled; only the eco set in 32 registers (16 lanes) runs a
  // little faster without.
  const float* qs = q;
  if constexpr (kTaps > TruePeakFilter::kEcoTapsPerPhase)
    asm("" : "+r"(qs));
  if constexpr (kTaps > TruePeakFilter::kEcoTapsPerPhase || kLanes < 16)
    asm("" : "+r"(x));
#pragma GCC unroll 16
  for (int i = 0; i < kPairs; ++i)
  {
#pragma GCC unroll 4
    for (int k = 0; k < kCount; ++k)
      AddTapPair(x + kLanes * (i + k), x + kLanes * (kTaps - 1 - i + k), qs + 4 * i, a03[k], b03[k], a12[k], b12[k]);
  }
  if constexpr ((kTaps & 1) != 0)
  {
    const float m03 = q[4 * kPairs + 0], m12 = q[4 * kPairs + 1];
#pragma GCC unroll 4
    for (int k = 0; k < kCount; ++k)
    {
      V centre;
      std::memcpy(&centre, x + kLanes * (kPairs + k), sizeof(V));
      a03[k] += m03 * centre;
      a12[k] += m12 * centre;
    }
  }
#pragma GCC unroll 4
  for (int k = 0; k < kCount; ++k)
    RaisePeak(a03[k], b03[k], a12[k], b12[k], peak);
}

// The paired form with lanes along time in kLanes strides of the run instead of side
// by side: lane j takes outputs start[j] .. start[j] + stride - 1, so that every tap of
// every lane is one aligned load from the columns TransposeRows made (side-by-side
// outputs load each tap across a cache line about half the time, and those loads set
// the pace). Steps of kSteps outputs per lane, then the rest in steps of two (the last
// overlapping the one before where one output is left); the last strides overlap where
// frames is no multiple of kLanes: outputs counted twice change no maximum. Needs
// frames >= 2 x kLanes and taps <= kMaxTaps.
template <typename V, int kTaps, int kSteps>
__attribute__((always_inline)) inline float StridedPairedPeak(const float* window, int frames, const float* q)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  constexpr int kMaxRun = 512;
  static_assert(kSteps >= 2);
  const int stride = (frames + kLanes - 1) / kLanes;
  int start[kLanes];
  for (int j = 0; j < kLanes; ++j)
    start[j] = std::min(j * stride, frames - stride);
  alignas(64) float t[kLanes * ((kMaxRun + kLanes - 1) / kLanes + kTaps - 1)];
  TransposeRows<V>(window, start, stride + kTaps - 1, t);

  V peak = {};
  int m = 0;
  for (; m + kSteps <= stride; m += kSteps)
    StridedStep<V, kTaps, kSteps>(t + kLanes * m, q, peak);
  for (; m < stride; m += 2)
    StridedStep<V, kTaps, 2>(t + kLanes * std::min(m, stride - 2), q, peak);
  float result = 0.0f;
  for (int lane = 0; lane < kLanes; ++lane)
    result = std::max(result, peak[lane]);
  return result;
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
// (h the plain coefficients, q the paired ones). The strided form takes two outputs per
// lane and step, the long set kLongSteps: four with the 32 registers of AVX-512 (about
// 10 % faster than two, faster than three at 44.1 kHz and no slower than five; the eco
// set runs slower so, and 16 registers spill).
template <typename V, int kWide, int kLongSteps = 2>
__attribute__((always_inline)) inline float PairedPeakOfRunWith(const float* window, int frames,
                                                                const float* h, const float* q, int taps)
{
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(float));
  if (frames >= 2 * kLanes && frames <= 512)
  {
    if (taps == TruePeakFilter::kLongTapsPerPhase)
      return StridedPairedPeak<V, TruePeakFilter::kLongTapsPerPhase, kLongSteps>(window, frames, q);
    if (taps == TruePeakFilter::kEcoTapsPerPhase)
      return StridedPairedPeak<V, TruePeakFilter::kEcoTapsPerPhase, 2>(window, frames, q);
  }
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
  return ConvertWith<Double2, Float2, MagnitudeWithFiniteMask<Double2>>(samples, frames, out);
}

uint32_t ConvertRunFloatBitsBaseline(const double* samples, int frames, float* out)
{
  return ConvertBitsWith<Double2, Float2>(samples, frames, out);
}

double LargestMagnitudeBaseline(const double* samples, int frames)
{
  return LargestWith<Double2, Float2, MagnitudeWithFiniteMask<Double2>>(samples, frames);
}

#if QV_TRUE_PEAK_X86_KERNELS
__attribute__((target("avx2,fma"))) double ConvertRunAvx2(const double* samples, int frames, float* out)
{
  return ConvertWith<Double4, Float4, MagnitudeByBits<Double4>>(samples, frames, out);
}

__attribute__((target("avx512f,avx2,fma"))) double ConvertRunAvx512(const double* samples, int frames,
                                                                    float* out)
{
  return ConvertWith<Double8, Float8, MagnitudeByBits<Double8>>(samples, frames, out);
}

__attribute__((target("avx2,fma"))) uint32_t ConvertRunFloatBitsAvx2(const double* samples, int frames, float* out)
{
  return ConvertBitsWith<Double4, Float4>(samples, frames, out);
}

__attribute__((target("avx512f,avx2,fma"))) uint32_t ConvertRunFloatBitsAvx512(const double* samples, int frames,
                                                                               float* out)
{
  return ConvertBitsWith<Double8, Float8>(samples, frames, out);
}

__attribute__((target("avx2,fma"))) double LargestMagnitudeAvx2(const double* samples, int frames)
{
  return LargestWith<Double4, Float4, MagnitudeByBits<Double4>>(samples, frames);
}

__attribute__((target("avx512f,avx2,fma"))) double LargestMagnitudeAvx512(const double* samples, int frames)
{
  return LargestWith<Double8, Float8, MagnitudeByBits<Double8>>(samples, frames);
}

__attribute__((target("avx2,fma"))) float PairedPeakOfRunAvx2(const float* window, int frames, const float* h,
                                                              const float* q, int taps)
{
  return PairedPeakOfRunWith<Float8, 2>(window, frames, h, q, taps);
}

__attribute__((target("avx512f,avx2,fma"))) float
PairedPeakOfRunAvx512(const float* window, int frames, const float* h, const float* q, int taps)
{
  return PairedPeakOfRunWith<Float16, 3, 4>(window, frames, h, q, taps);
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

#if QV_TRUE_PEAK_X86_KERNELS
// The widest of a kernel's levels this processor runs.
template <typename Function>
Function Widest(Function baseline, Function avx2, Function avx512)
{
  if (HasAvx512())
    return avx512;
  if (HasAvx2Fma())
    return avx2;
  return baseline;
}
#endif

PeakOfRunFunction ChoosePeakOfRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  return Widest(PeakOfRunBaseline, PeakOfRunAvx2, PeakOfRunAvx512);
#else
  return PeakOfRunBaseline;
#endif
}

PairedPeakOfRunFunction ChoosePairedPeakOfRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  return Widest(PairedPeakOfRunBaseline, PairedPeakOfRunAvx2, PairedPeakOfRunAvx512);
#else
  return PairedPeakOfRunBaseline;
#endif
}

ConvertRunFunction ChooseConvertRun()
{
#if QV_TRUE_PEAK_X86_KERNELS
  return Widest(ConvertRunBaseline, ConvertRunAvx2, ConvertRunAvx512);
#else
  return ConvertRunBaseline;
#endif
}

ConvertRunFloatBitsFunction ChooseConvertRunFloatBits()
{
#if QV_TRUE_PEAK_X86_KERNELS
  return Widest(ConvertRunFloatBitsBaseline, ConvertRunFloatBitsAvx2, ConvertRunFloatBitsAvx512);
#else
  return ConvertRunFloatBitsBaseline;
#endif
}

LargestMagnitudeFunction ChooseLargestMagnitude()
{
#if QV_TRUE_PEAK_X86_KERNELS
  return Widest(LargestMagnitudeBaseline, LargestMagnitudeAvx2, LargestMagnitudeAvx512);
#else
  return LargestMagnitudeBaseline;
#endif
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

uint32_t ConvertRunFloatBits(const double* samples, int frames, float* out)
{
  static const ConvertRunFloatBitsFunction chosen = ChooseConvertRunFloatBits();
  return chosen(samples, frames, out);
}

double LargestMagnitude(const double* samples, int frames)
{
  static const LargestMagnitudeFunction chosen = ChooseLargestMagnitude();
  return chosen(samples, frames);
}

} // namespace truepeakkernels
