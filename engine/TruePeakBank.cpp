/*
 * Measures the 4x oversampled peak of each channel by running a four-phase FIR over a float window
 * that holds 31 earlier samples followed by the new run. Configure has to size the windows before
 * samples are written through RunInput; RunPeak then filters what was written and slides the
 * window along for the next run. Where the processor allows it, AVX2 takes eight outputs at a time
 * and the scalar loop finishes the rest.
 */
#include "TruePeakBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_TRUE_PEAK_AVX2 1
#endif

namespace {

// Plain version: any machine, and the tail of a run.
float PeakScalar(const float* window, int first, int frames, const float* h, int taps) {
    float peak = 0.0f;
    for (int n = first; n < frames; ++n) {
        float y[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float* x = window + n;
        for (int i = 0; i < taps; ++i)
            for (int p = 0; p < 4; ++p) y[p] += h[4 * i + p] * x[i];
        for (float v : y) peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

#ifdef QV_TRUE_PEAK_AVX2
// Eight output samples per step, four phases at once: one load of the window feeds four
// fused multiply-adds.
__attribute__((target("avx2,fma"))) float PeakAvx2(const float* window, int frames, const float* h, int taps,
                                                   int& done) {
    const __m256 signMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 peak = _mm256_setzero_ps();
    int n = 0;
    // This bound keeps the loads inside the run: the furthest one ends at x + taps - 1 + 7, the
    // newest sample of output n + 7.
    for (; n + 8 <= frames; n += 8) {
        __m256 y0 = _mm256_setzero_ps(), y1 = _mm256_setzero_ps();
        __m256 y2 = _mm256_setzero_ps(), y3 = _mm256_setzero_ps();
        const float* x = window + n;
        for (int i = 0; i < taps; ++i) {
            const __m256 v = _mm256_loadu_ps(x + i);
            y0 = _mm256_fmadd_ps(_mm256_broadcast_ss(h + 4 * i + 0), v, y0);
            y1 = _mm256_fmadd_ps(_mm256_broadcast_ss(h + 4 * i + 1), v, y1);
            y2 = _mm256_fmadd_ps(_mm256_broadcast_ss(h + 4 * i + 2), v, y2);
            y3 = _mm256_fmadd_ps(_mm256_broadcast_ss(h + 4 * i + 3), v, y3);
        }
        const __m256 m01 = _mm256_max_ps(_mm256_and_ps(y0, signMask), _mm256_and_ps(y1, signMask));
        const __m256 m23 = _mm256_max_ps(_mm256_and_ps(y2, signMask), _mm256_and_ps(y3, signMask));
        peak = _mm256_max_ps(peak, _mm256_max_ps(m01, m23));
    }
    // The caller resumes with the scalar loop here: of 20 frames the vectors cover outputs 0 to
    // 15, and done is 16.
    done = n;
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peak);
    return *std::max_element(lanes, lanes + 8);
}

bool HasAvx2() {
    // PeakAvx2 is compiled for both features, so both must be present; the static keeps the answer
    // after the first call.
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

}  // namespace

void TruePeakBank::Configure(int maxRunFrames) {
    maxRun_ = std::max(maxRunFrames, 1);
    for (auto& window : windows_) window.assign(static_cast<size_t>(kHistory + maxRun_ + 8), 0.0f);
}

void TruePeakBank::SetCoefficients(const double* interleaved, int tapsPerPhase) {
    // The clamp keeps the copy below within coefficients_, which holds 4 x 32 = 128 values.
    taps_ = std::clamp(tapsPerPhase, 0, kMaxTapsPerPhase);
    std::fill(std::begin(coefficients_), std::end(coefficients_), 0.0f);
    for (int k = 0; k < 4 * taps_; ++k) coefficients_[k] = static_cast<float>(interleaved[k]);
}

void TruePeakBank::Reset() {
    for (auto& window : windows_) std::fill(window.begin(), window.end(), 0.0f);
}

double TruePeakBank::RunPeak(int channel, int frames, double largestAbsInput) {
    auto& window = windows_[static_cast<size_t>(channel)];
    float peak = 0.0f;
    if (taps_ > 0 && frames > 0) {
        // Output n uses the window samples n + kHistory - (taps - 1) .. n + kHistory.
        const float* start = window.data() + (kHistory - (taps_ - 1));
        int done = 0;
#ifdef QV_TRUE_PEAK_AVX2
        // Without AVX2 done stays 0 and PeakScalar covers the whole run.
        if (HasAvx2()) peak = PeakAvx2(start, frames, coefficients_, taps_, done);
#endif
        peak = std::max(peak, PeakScalar(start, done, frames, coefficients_, taps_));
    }
    // A run shorter than 31 frames makes source and destination overlap, hence memmove: after 10
    // frames, 21 older samples and the 10 new ones remain.
    if (frames > 0)
        std::memmove(window.data(), window.data() + frames, sizeof(float) * static_cast<size_t>(kHistory));
    return std::max(static_cast<double>(peak), largestAbsInput);
}
