// The single-precision polyphase kernels of the true-peak block path, one per instruction
// set, and the one chosen for this machine.
#pragma once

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

// Audio thread: no allocation, locks or I/O. The samples as floats into out; returns the
// largest |x| in double.
using ConvertRunFunction = double (*)(const double* samples, int frames, float* out);

// Any machine (SSE width on x86-64).
float PeakOfRunBaseline(const float* window, int frames, const float* h, int taps);
double ConvertRunBaseline(const double* samples, int frames, float* out);
#if QV_TRUE_PEAK_X86_KERNELS
// Only where the processor has the instruction set (see ChoosePeakOfRun).
float PeakOfRunAvx2(const float* window, int frames, const float* h, int taps);
float PeakOfRunAvx512(const float* window, int frames, const float* h, int taps);
double ConvertRunAvx2(const double* samples, int frames, float* out);
double ConvertRunAvx512(const double* samples, int frames, float* out);
#endif

// The widest kernels this processor runs.
PeakOfRunFunction ChoosePeakOfRun();
ConvertRunFunction ChooseConvertRun();
// The chosen kernels, picked once.
float PeakOfRun(const float* window, int frames, const float* h, int taps);
double ConvertRun(const double* samples, int frames, float* out);

} // namespace truepeakkernels
