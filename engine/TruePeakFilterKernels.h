// The single-precision polyphase kernels of the true-peak block path, one per instruction
// set, and the one chosen for this machine.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_TRUE_PEAK_X86_KERNELS 1
#else
#define QV_TRUE_PEAK_X86_KERNELS 0
#endif

namespace truepeakkernels
{

// Audio thread: no allocation, locks or I/O. The largest |phase output| of outputs
// 0..frames-1, output n using window[n .. n + taps - 1] (oldest first) and coefficients
// h[4 x tap + phase].
using PeakOfRunFunction = float (*)(const float* window, int frames, const float* h, int taps);

// The same result for a phase-mirrored set (phase 3 = phase 0 reversed, phase 2 = phase
// 1 reversed, see IsPhaseMirrored) from its paired coefficients q (PreparePaired);
// h is still read for the last few outputs.
using PairedPeakOfRunFunction = float (*)(const float* window, int frames, const float* h, const float* q,
                                          int taps);
// Both coefficient sets of the meter are phase-mirrored.
constexpr bool IsPhaseMirrored(const float* h, int taps)
{
  for (int i = 0; i < taps; ++i)
    if (h[4 * i + 3] != h[4 * (taps - 1 - i) + 0] || h[4 * i + 2] != h[4 * (taps - 1 - i) + 1])
      return false;
  return true;
}

constexpr int PairedCount(int taps)
{
  return 4 * (taps / 2) + 2;
}

// q receives PairedCount(taps) values: per pair of taps (i, taps - 1 - i) the halved sum
// and difference filters of phases 0/3 and 1/2, then the middle tap of an odd count.
constexpr void PreparePaired(const float* h, int taps, float* q)
{
  const int pairs = taps / 2;
  for (int i = 0; i < pairs; ++i)
  {
    q[4 * i + 0] = 0.5f * (h[4 * i + 0] + h[4 * i + 3]);
    q[4 * i + 1] = 0.5f * (h[4 * i + 0] - h[4 * i + 3]);
    q[4 * i + 2] = 0.5f * (h[4 * i + 1] + h[4 * i + 2]);
    q[4 * i + 3] = 0.5f * (h[4 * i + 1] - h[4 * i + 2]);
  }
  q[4 * pairs + 0] = (taps & 1) ? 0.5f * (h[4 * pairs + 0] + h[4 * pairs + 3]) : 0.0f;
  q[4 * pairs + 1] = (taps & 1) ? 0.5f * (h[4 * pairs + 1] + h[4 * pairs + 2]) : 0.0f;
}

// Audio thread: no allocation, locks or I/O. The samples as floats into out; returns the
// largest |x| in double, or infinity when a sample is not finite.
using ConvertRunFunction = double (*)(const double* samples, int frames, float* out);

// Audio thread: no allocation, locks or I/O. The samples as floats into out; returns the
// bits of the largest |float| (the float of the largest |x|, rounding keeps the order):
// 0x7f800000 or above when a sample is not finite or rounds beyond the float range.
using ConvertRunFloatBitsFunction = uint32_t (*)(const double* samples, int frames, float* out);
// Audio thread: no allocation, locks or I/O. The largest |x| in double, or infinity when a
// sample is not finite (what ConvertRun returns, without the floats).
using LargestMagnitudeFunction = double (*)(const double* samples, int frames);

// Any machine (SSE width on x86-64).
float PeakOfRunBaseline(const float* window, int frames, const float* h, int taps);
double ConvertRunBaseline(const double* samples, int frames, float* out);
float PairedPeakOfRunBaseline(const float* window, int frames, const float* h, const float* q, int taps);
uint32_t ConvertRunFloatBitsBaseline(const double* samples, int frames, float* out);
double LargestMagnitudeBaseline(const double* samples, int frames);
#if QV_TRUE_PEAK_X86_KERNELS
// Only where the processor has the instruction set (see ChoosePeakOfRun).
float PeakOfRunAvx2(const float* window, int frames, const float* h, int taps);
float PeakOfRunAvx512(const float* window, int frames, const float* h, int taps);
double ConvertRunAvx2(const double* samples, int frames, float* out);
double ConvertRunAvx512(const double* samples, int frames, float* out);
float PairedPeakOfRunAvx2(const float* window, int frames, const float* h, const float* q, int taps);
float PairedPeakOfRunAvx512(const float* window, int frames, const float* h, const float* q, int taps);
uint32_t ConvertRunFloatBitsAvx2(const double* samples, int frames, float* out);
uint32_t ConvertRunFloatBitsAvx512(const double* samples, int frames, float* out);
double LargestMagnitudeAvx2(const double* samples, int frames);
double LargestMagnitudeAvx512(const double* samples, int frames);
#endif

// The widest kernels this processor runs.
PeakOfRunFunction ChoosePeakOfRun();
ConvertRunFunction ChooseConvertRun();
PairedPeakOfRunFunction ChoosePairedPeakOfRun();
ConvertRunFloatBitsFunction ChooseConvertRunFloatBits();
LargestMagnitudeFunction ChooseLargestMagnitude();
// The chosen kernels, picked once.
float PeakOfRun(const float* window, int frames, const float* h, int taps);
double ConvertRun(const double* samples, int frames, float* out);
float PairedPeakOfRun(const float* window, int frames, const float* h, const float* q, int taps);
uint32_t ConvertRunFloatBits(const double* samples, int frames, float* out);
double LargestMagnitude(const double* samples, int frames);

} // namespace truepeakkernels
