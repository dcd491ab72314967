#include "engine/SpeechAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/CpuFeatures.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load4(const float* p)
{
    Float4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v) { __builtin_memcpy(p, &v, sizeof v); }

using Int4 = int __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));

// Lanes in reverse order (the form both GCC and clang accept).
inline Float4 Reverse4(Float4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

inline Float4 Sqrt4(Float4 v)
{
#if defined(__SSE__)
    return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Sum, sum of squares, sum of magnitudes and peak magnitude of count floats (a multiple
// of 4), accumulated in double.
struct Moments {
    double sum = 0, squares = 0, magnitudes = 0;
    float peak = 0;
};


inline Moments MomentsOf(const float* x, int count)
{
    Double2 sum = {0, 0}, squares = {0, 0}, magnitudes = {0, 0};
    Float4 peak = {0, 0, 0, 0};
    for (int n = 0; n < count; n += 4) {
        const Float4 v = Load4(x + n);
        const Float4 a = v < 0.0f ? -v : v;
        peak = peak > a ? peak : a;
        const Double2 lo = {v[0], v[1]}, hi = {v[2], v[3]};
        const Double2 alo = {a[0], a[1]}, ahi = {a[2], a[3]};
        sum += lo + hi;
        squares += lo * lo + hi * hi;
        magnitudes += alo + ahi;
    }
    Moments m;
    m.sum = sum[0] + sum[1];
    m.squares = squares[0] + squares[1];
    m.magnitudes = magnitudes[0] + magnitudes[1];
    m.peak = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
    return m;
}

// 10 log10 of four positive, normal powers: the exponent plus the series of
// ln((1 + s) / (1 - s)) on the mantissa centred on 1 (error below 1e-6 dB), a few vector
// operations per bin.
// Written for any lane count (4 here, 8 in the AVX2 slope sums); takes and gives
// references so that wide vectors never cross a function boundary.
template <class F, class I>
__attribute__((always_inline)) inline void PowerDbOf(const F& power, F& out)
{
    I bits;
    __builtin_memcpy(&bits, &power, sizeof bits);
    I exponent = ((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x007fffff) | 0x3f800000;  // mantissa in [1, 2)
    F m;
    __builtin_memcpy(&m, &bits, sizeof m);
    const I high = m > 1.41421356f;  // -1 where the mantissa is moved to [0.71, 1)
    m = high ? m * 0.5f : m;
    exponent -= high;
    const F s = (m - 1.0f) / (m + 1.0f);
    const F s2 = s * s;
    const F series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
    const F lnMantissa = 2.0f * s * series;
    const F e = __builtin_convertvector(exponent, F);
    out = (e * 0.69314718f + lnMantissa) * 4.34294482f;  // 10 / ln 10
}

inline Float4 PowerDb4(Float4 power)
{
    Float4 db;
    PowerDbOf<Float4, Int4>(power, db);
    return db;
}

// The first two stages (half-lengths 1 and 2, twiddles 1 and -i) of the four values at
// i .. i + 3: on floats in the portable transform, on whole rows of eight in the AVX2 one.
template <class T>
__attribute__((always_inline)) inline void FirstTwoStages(T* re, T* im, int i)
{
    const T r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
    const T r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
    const T r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
    const T r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
    re[i] = r0 + r2;
    im[i] = i0 + i2;
    re[i + 2] = r0 - r2;
    im[i + 2] = i0 - i2;
    re[i + 1] = r1 + i3;  // t1 + (-i) t3
    im[i + 1] = i1 - r3;
    re[i + 3] = r1 - i3;
    im[i + 3] = i1 + r3;
}

// Twiddles, per-stage twiddles, bit-reversal swaps and the two Hamming-type windows,
// built once.
struct Tables {
    alignas(32) float cosine[512];
    alignas(32) float sine[512];
    // Stage with half-length h (a power of two) keeps e^(-i pi k / h), k < h, at h, so the
    // vector loads of the stages from half-length 8 on are aligned.
    alignas(32) float stageRe[1024];
    alignas(32) float stageIm[1024];
    // Swap pairs of the bit-reversal permutation for 256, 512 and 1024.
    uint16_t swaps[3][1024];
    int swapCount[3];
    alignas(32) float window512[512];
    float window1024[1024];
    alignas(32) float window1024Even[512];  // window1024 at even and at odd indices
    alignas(32) float window1024Odd[512];
    // The same two with each run of eight in the lane order {0, 1, 4, 5, 2, 3, 6, 7} of
    // the AVX2 flux window.
    alignas(32) float window1024EvenPaired[512];
    alignas(32) float window1024OddPaired[512];
    Tables()
    {
        for (int m = 0; m < 512; ++m) {
            cosine[m] = static_cast<float>(std::cos(2 * kPi * m / 1024));
            sine[m] = static_cast<float>(std::sin(2 * kPi * m / 1024));
        }
        for (int h = 1; h <= 512; h <<= 1)
            for (int k = 0; k < h; ++k) {
                stageRe[h + k] = static_cast<float>(std::cos(kPi * k / h));
                stageIm[h + k] = static_cast<float>(-std::sin(kPi * k / h));
            }
        for (int t = 0; t < 3; ++t) {
            const int size = 256 << t;
            int bits = 0;
            while ((1 << bits) < size) ++bits;
            swapCount[t] = 0;
            for (int i = 0; i < size; ++i) {
                int r = 0;
                for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
                if (i < r) {
                    swaps[t][swapCount[t]++] = static_cast<uint16_t>(i);
                    swaps[t][swapCount[t]++] = static_cast<uint16_t>(r);
                }
            }
        }
        for (int n = 0; n < 512; ++n) window512[n] = static_cast<float>(0.54 - 0.46 * std::cos(2 * kPi * (n + 0.5) / 512));
        for (int n = 0; n < 1024; ++n) window1024[n] = static_cast<float>(0.54 - 0.46 * std::cos(2 * kPi * (n + 0.5) / 1024));
        for (int n = 0; n < 512; ++n) {
            window1024Even[n] = window1024[2 * n];
            window1024Odd[n] = window1024[2 * n + 1];
        }
        constexpr int kRunOfLane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
        for (int n = 0; n < 512; ++n) {
            window1024EvenPaired[n] = window1024Even[n - n % 8 + kRunOfLane[n % 8]];
            window1024OddPaired[n] = window1024Odd[n - n % 8 + kRunOfLane[n % 8]];
        }
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

struct Stump {
    int feature;
    float threshold;
    float polarity;
    float weight;
};

constexpr Stump kStumps[20] = {
    {0, 5.694554f, +1, 1.123807f}, {3, 1.44407f, +1, 0.765697f},   {4, 0.844887f, -1, 0.412701f},
    {0, 5.807882f, +1, 0.42657f},  {6, 0.24544f, -1, 0.458908f},   {5, 0.200922f, -1, 0.32631f},
    {5, 0.196127f, -1, 0.292287f}, {0, 5.82425f, +1, 0.306604f},   {4, 0.862523f, -1, 0.262362f},
    {1, -10.885657f, +1, 0.14712f}, {2, 6.042284f, +1, 0.084314f}, {0, 5.820881f, +1, 0.077929f},
    {5, 0.194203f, -1, 0.046505f}, {2, 5.974709f, +1, 0.101153f},  {0, 5.818805f, +1, 0.023984f},
    {5, 0.194148f, -1, 0.014321f}, {4, 0.866923f, -1, 0.045337f},  {5, 0.194921f, -1, 0.022334f},
    {0, 5.820068f, +1, 0.015777f}, {4, 0.868066f, -1, 0.01912f},
};

}  // namespace

namespace {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Float8 Load8(const float* p)
{
    Float8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx2"), always_inline)) inline void Store8(float* p, const Float8& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Rows r[k] become columns: r[k][c] moves to lane k of r[c].
// Here and in the row routines below, loops over the eight rows are unrolled in full: only
// then does GCC keep the rows in registers instead of arrays on the stack (the window
// routines ran at less than half the speed with the arrays).
__attribute__((target("avx2"), always_inline)) inline void Transpose8(Float8* r)
{
    Float8 t[8], u[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; k += 2) {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k += 4)
#pragma GCC unroll 8
        for (int h = 0; h < 2; ++h) {
            u[k + 2 * h] = __builtin_shufflevector(t[k + h], t[k + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 2 * h + 1] = __builtin_shufflevector(t[k + h], t[k + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
#pragma GCC unroll 8
    for (int c = 0; c < 4; ++c) {
        r[c] = __builtin_shufflevector(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[c + 4] = __builtin_shufflevector(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The stages of half-length 1, 2 and 4 across eight rows: lane c of row k is value k of
// run c, so every butterfly is one operation on whole rows and no lane moves. The
// operations per value are those of the portable loops (no FMA: they have none).
__attribute__((target("avx2"), always_inline)) inline void FirstStagesOfRows(Float8* re, Float8* im,
                                                                            const float* stageRe,
                                                                            const float* stageIm)
{
    FirstTwoStages(re, im, 0);
    FirstTwoStages(re, im, 4);
    // Half-length 4: y + w x and y - w x, y the first four rows, x the last four.
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        const float wr = stageRe[4 + k], wi = stageIm[4 + k];
        const Float8 cr = {wr, wr, wr, wr, wr, wr, wr, wr}, ci = {wi, wi, wi, wi, wi, wi, wi, wi};
        const Float8 tr = re[4 + k] * cr - im[4 + k] * ci;
        const Float8 ti = re[4 + k] * ci + im[4 + k] * cr;
        re[4 + k] = re[k] - tr;
        im[4 + k] = im[k] - ti;
        re[k] = re[k] + tr;
        im[k] = im[k] + ti;
    }
}

constexpr int kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Rows whose row k, lane c, holds the value of source index rev3(k) stride + 8 b + c
// (stride = size / 8, b the middle field), transposed and stored at their bit-reversed
// places rev3(c) stride + rev(b) 8 + k. With lanes in another order, placeOfLane[c] is
// rev3 of the run that lane c holds.
__attribute__((target("avx2"), always_inline)) inline void StoreReversedRows(Float8* re, Float8* im, int stride,
                                                                            int reversedField, float* outRe,
                                                                            float* outIm,
                                                                            const int* placeOfLane = kReverse3)
{
    Transpose8(re);
    Transpose8(im);
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) {
        const int at = placeOfLane[c] * stride + 8 * reversedField;
        Store8(outRe + at, re[c]);
        Store8(outIm + at, im[c]);
    }
}

// The rows of middle field b (row k, lane c: index rev3(k) stride + 8 b + c) through the
// first three stages; imaginary parts zero for a real input.
template <bool kRealInput>
__attribute__((target("avx2"), always_inline)) inline void LoadStagedRows(const float* re, const float* im, int stride,
                                                                         int field, const float* stageRe,
                                                                         const float* stageIm, Float8* rowRe,
                                                                         Float8* rowIm)
{
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int from = kReverse3[k] * stride + 8 * field;
        rowRe[k] = Load8(re + from);
        rowIm[k] = kRealInput ? Float8{0, 0, 0, 0, 0, 0, 0, 0} : Load8(im + from);
    }
    FirstStagesOfRows(rowRe, rowIm, stageRe, stageIm);
}

// The bit-reversal permutation and the first three stages in one pass, in place: the rows
// of middle field b go to the places of field rev(b), so a field and its reverse are read
// before either is written. With kRealInput the imaginary parts are taken as zero and
// only written.
template <bool kRealInput>
__attribute__((target("avx2"))) void ReorderFirstStagesAvx2(float* re, float* im, int size, const float* stageRe,
                                                           const float* stageIm)
{
    const int middle = size / 64, stride = size / 8;
    int bits = 0;
    while ((1 << bits) < middle) ++bits;
    for (int b = 0; b < middle; ++b) {
        int reversed = 0;
        for (int bit = 0; bit < bits; ++bit) reversed |= ((b >> bit) & 1) << (bits - 1 - bit);
        if (reversed < b) continue;
        Float8 firstRe[8], firstIm[8];
        LoadStagedRows<kRealInput>(re, im, stride, b, stageRe, stageIm, firstRe, firstIm);
        if (reversed != b) {
            Float8 secondRe[8], secondIm[8];
            LoadStagedRows<kRealInput>(re, im, stride, reversed, stageRe, stageIm, secondRe, secondIm);
            StoreReversedRows(secondRe, secondIm, stride, b, re, im);
        }
        StoreReversedRows(firstRe, firstIm, stride, reversed, re, im);
    }
}

// u = (x - mean) w / scale over each half-frame of 512 (zero for one not analysed), the
// first half as the real part and the second as the imaginary part, in bit-reversed
// order (u[m] from x[rev(m)], the window taken at rev(m) too), through the transform's
// first three stages: the same three operations on each value as the portable loop, and
// the stages as the portable ones, so the stages from half-length 8 on finish the
// transform. The stages run on rows of source values before they are transposed.
__attribute__((target("avx2"))) void SlopeWindowsAvx2(const float* x, const float* window, const bool* active,
                                                     const float* mean, const float* scale, const float* stageRe,
                                                     const float* stageIm, float* re, float* im)
{
    Float8 m[2], d[2];
    for (int h = 0; h < 2; ++h) {
        m[h] = Float8{mean[h], mean[h], mean[h], mean[h], mean[h], mean[h], mean[h], mean[h]};
        d[h] = Float8{scale[h], scale[h], scale[h], scale[h], scale[h], scale[h], scale[h], scale[h]};
    }
    const Float8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b < 8; ++b) {
        Float8 rowRe[8], rowIm[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int from = kReverse3[k] * 64 + 8 * b;
            const Float8 w = Load8(window + from);
            rowRe[k] = active[0] ? (Load8(x + from) - m[0]) * w / d[0] : zero;
            rowIm[k] = active[1] ? (Load8(x + 512 + from) - m[1]) * w / d[1] : zero;
        }
        FirstStagesOfRows(rowRe, rowIm, stageRe, stageIm);
        StoreReversedRows(rowRe, rowIm, 64, kReverse3[b], re, im);
    }
}

// One butterfly on eight lanes: y + w x to a, y - w x to b (no FMA, as the portable loops).
__attribute__((target("avx2"), always_inline)) inline void Butterfly8(Float8& ar, Float8& ai, Float8& br, Float8& bi,
                                                                     const Float8& cr, const Float8& ci)
{
    const Float8 tr = br * cr - bi * ci;
    const Float8 ti = br * ci + bi * cr;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// The stages from half-length 8 on, eight butterflies at a time, two stages to a pass
// over the data where two are left: the butterflies and their order per value are those
// of one stage after the other.
__attribute__((target("avx2"))) void StagesAvx(float* re, float* im, int size, const float* stageRe,
                                              const float* stageIm)
{
    int half = 8;
    for (; 2 * half < size; half <<= 2) {
        const float* w1r = stageRe + half;
        const float* w1i = stageIm + half;
        const float* w2r = stageRe + 2 * half;
        const float* w2i = stageIm + 2 * half;
        for (int base = 0; base < size; base += 4 * half) {
            for (int k = 0; k < half; k += 8) {
                float* pr = re + base + k;
                float* pi = im + base + k;
                Float8 ar = Load8(pr), ai = Load8(pi);
                Float8 br = Load8(pr + half), bi = Load8(pi + half);
                Float8 cr = Load8(pr + 2 * half), ci = Load8(pi + 2 * half);
                Float8 dr = Load8(pr + 3 * half), di = Load8(pi + 3 * half);
                const Float8 w1 = Load8(w1r + k), v1 = Load8(w1i + k);
                Butterfly8(ar, ai, br, bi, w1, v1);
                Butterfly8(cr, ci, dr, di, w1, v1);
                Butterfly8(ar, ai, cr, ci, Load8(w2r + k), Load8(w2i + k));
                Butterfly8(br, bi, dr, di, Load8(w2r + half + k), Load8(w2i + half + k));
                Store8(pr, ar);
                Store8(pi, ai);
                Store8(pr + half, br);
                Store8(pi + half, bi);
                Store8(pr + 2 * half, cr);
                Store8(pi + 2 * half, ci);
                Store8(pr + 3 * half, dr);
                Store8(pi + 3 * half, di);
            }
        }
    }
    if (half < size) {
        const float* wr = stageRe + half;
        const float* wi = stageIm + half;
        for (int base = 0; base < size; base += 2 * half) {
            for (int k = 0; k < half; k += 8) {
                float* pr = re + base + k;
                float* pi = im + base + k;
                Float8 ar = Load8(pr), ai = Load8(pi), br = Load8(pr + half), bi = Load8(pi + half);
                Butterfly8(ar, ai, br, bi, Load8(wr + k), Load8(wi + k));
                Store8(pr, ar);
                Store8(pi, ai);
                Store8(pr + half, br);
                Store8(pi + half, bi);
            }
        }
    }
}

// The flux window: the even samples / a times their window to re, the odd ones to im, in
// bit-reversed order through the first three stages (as SlopeWindowsAvx2), the same two
// operations on each value as the portable loop. The rows hold the runs in the lane order
// kRunOfLane = {0, 1, 4, 5, 2, 3, 6, 7} that splitting even and odd samples within 128-bit
// lanes leaves, and so do the windows (Tables::window1024EvenPaired and OddPaired).
__attribute__((target("avx2"))) void FluxWindowsAvx2(const float* x, float a, const float* evenWindow,
                                                    const float* oddWindow, const float* stageRe,
                                                    const float* stageIm, float* re, float* im)
{
    const Float8 a8 = {a, a, a, a, a, a, a, a};
    for (int b = 0; b < 8; ++b) {
        Float8 rowRe[8], rowIm[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int from = kReverse3[k] * 64 + 8 * b;
            const Float8 x0 = Load8(x + 2 * from), x1 = Load8(x + 2 * from + 8);
            // One shuffle per half within the 128-bit lanes: the runs in the order of kRunOfLane.
            const Float8 even = __builtin_shufflevector(x0, x1, 0, 2, 8, 10, 4, 6, 12, 14);
            const Float8 odd = __builtin_shufflevector(x0, x1, 1, 3, 9, 11, 5, 7, 13, 15);
            rowRe[k] = even / a8 * Load8(evenWindow + from);
            rowIm[k] = odd / a8 * Load8(oddWindow + from);
        }
        FirstStagesOfRows(rowRe, rowIm, stageRe, stageIm);
        constexpr int kPlaceOfLane[8] = {0, 4, 1, 5, 2, 6, 3, 7};  // kReverse3[kRunOfLane[c]]
        StoreReversedRows(rowRe, rowIm, 64, kReverse3[b], re, im, kPlaceOfLane);
    }
}

}  // namespace

namespace {

using Int8 = int __attribute__((vector_size(32)));

// Bins k..k+7 of the packed spectrum and their mirrors (512 - k ... 505 - k, bin 0 pairing
// with itself), the two halves every per-bin step of the analysis combines.
__attribute__((target("avx2"), always_inline)) inline void LoadMirroredBins8(const float* re, const float* im, int k,
                                                                            Float8& ar, Float8& ai, Float8& br,
                                                                            Float8& bi)
{
    __builtin_memcpy(&ar, re + k, sizeof ar);
    __builtin_memcpy(&ai, im + k, sizeof ai);
    if (k == 0) {
        br = Float8{re[0], re[511], re[510], re[509], re[508], re[507], re[506], re[505]};
        bi = Float8{im[0], im[511], im[510], im[509], im[508], im[507], im[506], im[505]};
    } else {
        __builtin_memcpy(&br, re + 505 - k, sizeof br);
        __builtin_memcpy(&bi, im + 505 - k, sizeof bi);
        br = __builtin_shufflevector(br, br, 7, 6, 5, 4, 3, 2, 1, 0);
        bi = __builtin_shufflevector(bi, bi, 7, 6, 5, 4, 3, 2, 1, 0);
    }
}

// The levels of eight bin powers in dB, as the four-bin loop of SpeechAnalyzer::UpdateSlopes
// gives them: -120 for a power of 0, log10 for a subnormal one.
__attribute__((target("avx2"), always_inline)) inline Float8 SlopeDb8(const Float8& power)
{
    const Int8 normal = power >= 1.17549435e-38f;
    Float8 db;
    PowerDbOf<Float8, Int8>(power, db);
    db = normal ? db : Float8{-120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f};
    Int8 all = normal;
    all &= __builtin_shufflevector(all, all, 4, 5, 6, 7, 0, 1, 2, 3);
    all &= __builtin_shufflevector(all, all, 2, 3, 0, 1, 6, 7, 4, 5);
    if (!(all[0] & all[1]))
        for (int j = 0; j < 8; ++j)
            if (!normal[j] && power[j] > 0.0f) db[j] = 10.0f * std::log10(power[j]);
    return db;
}

// The two half-frames' sums side by side: lanes 0 and 1 are the first half-frame's two
// partial sums, lanes 2 and 3 the second's.
struct SlopeSums4 {
    __m256d kd, d;
    // Bin numbers of the sums' low and high pairs: {b, b + 1, b, b + 1}, {b + 2, b + 3, ...}.
    __m256d kLow, kHigh;
};

// Bins k .. k + 7 of both half-frames into the sums, four bins at a time as the four-bin
// loop of SpeechAnalyzer::UpdateSlopes: the same levels, products and order per sum.
__attribute__((target("avx2"), always_inline)) inline void AddSlopeBins8(const float* re, const float* im, int k,
                                                                        SlopeSums4& s)
{
    Float8 ar, ai, br, bi;
    LoadMirroredBins8(re, im, k, ar, ai, br, bi);
    const Float8 power0 = 0.25f * ((ar + br) * (ar + br) + (ai - bi) * (ai - bi));
    const Float8 power1 = 0.25f * ((ai + bi) * (ai + bi) + (ar - br) * (ar - br));
    const __m256d db0 = reinterpret_cast<__m256d>(SlopeDb8(power0));
    const __m256d db1 = reinterpret_cast<__m256d>(SlopeDb8(power1));
    // Per 128-bit lane, pairs of floats: bins q, q + 1 of both halves, and q + 2, q + 3.
    const __m256 lowPairs = _mm256_castpd_ps(_mm256_unpacklo_pd(db0, db1));
    const __m256 highPairs = _mm256_castpd_ps(_mm256_unpackhi_pd(db0, db1));
    const __m256d four = _mm256_set1_pd(4.0);
    for (int q = 0; q < 2; ++q) {
        const __m256d low = _mm256_cvtps_pd(q == 0 ? _mm256_castps256_ps128(lowPairs) : _mm256_extractf128_ps(lowPairs, 1));
        const __m256d high =
            _mm256_cvtps_pd(q == 0 ? _mm256_castps256_ps128(highPairs) : _mm256_extractf128_ps(highPairs, 1));
        s.d = _mm256_add_pd(s.d, _mm256_add_pd(low, high));
        s.kd = _mm256_add_pd(s.kd, _mm256_add_pd(_mm256_mul_pd(s.kLow, low), _mm256_mul_pd(s.kHigh, high)));
        s.kLow = _mm256_add_pd(s.kLow, four);
        s.kHigh = _mm256_add_pd(s.kHigh, four);
    }
}

// The slope sums of SpeechAnalyzer::UpdateSlopes eight bins at a time: the same
// operations on each bin and the same order of the double sums as the four-bin loop
// there, so the slopes come out bit for bit the same. The sums stay in registers.
__attribute__((target("avx2"))) void SlopeSumsAvx2(const float* re, const float* im, Double2* sumKd, Double2* sumD)
{
    SlopeSums4 s;
    s.kd = s.d = _mm256_setzero_pd();
    s.kLow = _mm256_set_pd(1, 0, 1, 0);
    s.kHigh = _mm256_set_pd(3, 2, 3, 2);
    AddSlopeBins8(re, im, 0, s);  // bin 0 pairs with itself
    for (int k = 8; k < 256; k += 8) AddSlopeBins8(re, im, k, s);
    alignas(32) double kd[4], d[4];
    _mm256_store_pd(kd, s.kd);
    _mm256_store_pd(d, s.d);
    for (int h = 0; h < 2; ++h) {
        sumKd[h] = Double2{kd[2 * h], kd[2 * h + 1]};
        sumD[h] = Double2{d[2 * h], d[2 * h + 1]};
    }
}

}  // namespace

namespace {

// The sums FluxMagnitudesAvx2 keeps in registers: the energy, and the flux's two sums
// over bins 8 .. 499 as FluxSumAvx2 takes them.
struct FluxSums {
    Double2 energy2 = {0, 0};
    Double2 flux0 = {0, 0}, flux1 = {0, 0};
};

// Bins k .. k + 7 of FluxMagnitudesAvx2, with the flux squares of the first kFluxGroups
// runs of four among them.
template <int kFluxGroups>
__attribute__((target("avx2"), always_inline)) inline void FluxBins8(const float* re, const float* im,
                                                                    const float* cosine, const float* sine,
                                                                    const float* previous, float* squares,
                                                                    float* magnitude, int k, FluxSums& s)
{
    using Double4 = double __attribute__((vector_size(32)));
    Float8 ar, ai, br, bi, c, sn, pk;
    LoadMirroredBins8(re, im, k, ar, ai, br, bi);
    const Float8 er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    const Float8 orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
    __builtin_memcpy(&c, cosine + k, sizeof c);
    __builtin_memcpy(&sn, sine + k, sizeof sn);
    const Float8 xr = er + c * orr + sn * oi;
    const Float8 xi = ei + c * oi - sn * orr;
    const Float8 mk = reinterpret_cast<Float8>(_mm256_sqrt_ps(reinterpret_cast<__m256>(xr * xr + xi * xi)));
    __builtin_memcpy(magnitude + k, &mk, sizeof mk);
    __builtin_memcpy(&pk, squares + k, sizeof pk);
    const Float8 mk2 = mk * mk;
    __builtin_memcpy(squares + k, &mk2, sizeof mk2);
    const Float8 e = mk2 + pk;
    s.energy2 += Double2{e[0], e[1]} + Double2{e[2], e[3]};
    s.energy2 += Double2{e[4], e[5]} + Double2{e[6], e[7]};
    if (kFluxGroups > 0) {
        Float8 pm;
        __builtin_memcpy(&pm, previous + k, sizeof pm);
        const Float8 difference = mk - pm;
        const Double4 lo = __builtin_convertvector(__builtin_shufflevector(difference, difference, 0, 1, 2, 3), Double4);
        const Double4 loSquares = lo * lo;
        s.flux0 += Double2{loSquares[0], loSquares[1]};
        s.flux1 += Double2{loSquares[2], loSquares[3]};
        if (kFluxGroups > 1) {
            const Double4 hi = __builtin_convertvector(__builtin_shufflevector(difference, difference, 4, 5, 6, 7), Double4);
            const Double4 hiSquares = hi * hi;
            s.flux0 += Double2{hiSquares[0], hiSquares[1]};
            s.flux1 += Double2{hiSquares[2], hiSquares[3]};
        }
    }
}

// The magnitudes and energy of SpeechAnalyzer::UpdateFlux eight bins at a time: the same
// operations on each bin and the same order of the double sums as the four-bin loop
// there, so flux comes out bit for bit the same. squares holds the last frame's squared
// magnitudes and takes this frame's. The flux sum of FluxSumAvx2 is taken on the way,
// from the magnitudes still in registers; it is returned in fluxSum.
__attribute__((target("avx2"))) Double2 FluxMagnitudesAvx2(const float* re, const float* im, const float* cosine,
                                                          const float* sine, const float* previous, float* squares,
                                                          float* magnitude, double& fluxSum)
{
    FluxSums s;
    FluxBins8<0>(re, im, cosine, sine, previous, squares, magnitude, 0, s);
    for (int k = 8; k < 496; k += 8) FluxBins8<2>(re, im, cosine, sine, previous, squares, magnitude, k, s);
    FluxBins8<1>(re, im, cosine, sine, previous, squares, magnitude, 496, s);  // bins 496 .. 499
    FluxBins8<0>(re, im, cosine, sine, previous, squares, magnitude, 504, s);
    const Double2 flux = s.flux0 + s.flux1;
    fluxSum = flux[0] + flux[1];
    return s.energy2;
}

// FluxMagnitudesAvx2 for a frame of zeros: every magnitude and square is +0, so each
// bin's energy +0 + p p is the kept p p, summed in the same order.
__attribute__((target("avx2"))) Double2 SilentFluxMagnitudesAvx2(float* squares, float* magnitude)
{
    Double2 energy2 = {0, 0};
    for (int k = 0; k < 512; k += 8) {
        const Float8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
        __builtin_memcpy(magnitude + k, &zero, sizeof zero);
        Float8 e;
        __builtin_memcpy(&e, squares + k, sizeof e);
        __builtin_memcpy(squares + k, &zero, sizeof zero);
        energy2 += Double2{e[0], e[1]} + Double2{e[2], e[3]};
        energy2 += Double2{e[4], e[5]} + Double2{e[6], e[7]};
    }
    return energy2;
}

// The flux sum of SpeechAnalyzer::UpdateFlux over bins 8 .. 499: the same squares and
// two sums as the loop there.
__attribute__((target("avx2"))) double FluxSumAvx2(const float* magnitude, const float* previous)
{
    using Double4 = double __attribute__((vector_size(32)));
    Double2 flux0 = {0, 0}, flux1 = {0, 0};
    for (int k = 8; k < 500; k += 4) {
        const Float4 difference = Load4(magnitude + k) - Load4(previous + k);
        const Double4 d = __builtin_convertvector(difference, Double4);
        const Double4 squares = d * d;
        flux0 += Double2{squares[0], squares[1]};
        flux1 += Double2{squares[2], squares[3]};
    }
    const Double2 fluxSum = flux0 + flux1;
    return fluxSum[0] + fluxSum[1];
}

}  // namespace

// The moments each update of a frame takes: of both half-frames, of the four quarters,
// and the frame's peak magnitude.
namespace {

// Whether any of a quarter-frame's 256 samples is zero, and the changes of sign bit
// between neighbours n - 1 and n for n = 4 .. 255.
struct SignChanges {
    bool zero = false;
    int changes = 0;
};

SignChanges SignChangesOf(const float* x)
{
    using UInt4 = unsigned __attribute__((vector_size(16)));
    Int4 zeros = Load4(x) == 0.0f;
    UInt4 changes = {0, 0, 0, 0};
    for (int n = 4; n < 256; n += 4) {
        const Float4 v = Load4(x + n);
        zeros |= v == 0.0f;
        UInt4 a, b;
        __builtin_memcpy(&a, x + n - 1, sizeof a);
        __builtin_memcpy(&b, &v, sizeof b);
        changes += (a ^ b) >> 31;
    }
    SignChanges c;
    c.zero = zeros[0] | zeros[1] | zeros[2] | zeros[3];
    c.changes = static_cast<int>(changes[0] + changes[1] + changes[2] + changes[3]);
    return c;
}

}  // namespace

struct SpeechAnalyzer::FrameMoments {
    Moments halves[2];
    Moments quarters[4];
    SignChanges signs[4];
    float peak;
};

namespace {

using Double4 = double __attribute__((vector_size(32)));

// The running sums of FrameMomentsAvx2, in registers.
struct MomentSums {
    __m256 peak, zeros;
    __m256d halfSum, halfMagnitudes, sum, squares;
    __m256i changes;
};

// Samples n .. n + 3 of both halves into the sums. Each sample goes to double before any
// sum, so lo and hi are the pairs of the portable four-sample step. Magnitudes are taken
// in double: |x| of the converted sample is the converted |x|, but for the sign of -0
// (which leaves a sum from +0 unchanged) and of a NaN (which only meets a comparison).
template <bool kChanges>
__attribute__((target("avx2"), always_inline)) inline void AddMoments(const float* x, int n, MomentSums& s)
{
    const __m128 v0 = _mm_loadu_ps(x + n), v1 = _mm_loadu_ps(x + 512 + n);
    const __m256 v = _mm256_set_m128(v1, v0);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 a = _mm256_blendv_ps(v, _mm256_xor_ps(v, _mm256_set1_ps(-0.0f)), _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
    s.peak = _mm256_max_ps(s.peak, a);  // peak > a ? peak : a
    const __m256d d0 = _mm256_cvtps_pd(v0), d1 = _mm256_cvtps_pd(v1);
    const __m256d lo = _mm256_permute2f128_pd(d0, d1, 0x20), hi = _mm256_permute2f128_pd(d0, d1, 0x31);
    const __m256d pair = _mm256_add_pd(lo, hi);
    s.halfSum = _mm256_add_pd(s.halfSum, pair);
    s.sum = _mm256_add_pd(s.sum, pair);
    s.squares = _mm256_add_pd(s.squares, _mm256_add_pd(_mm256_mul_pd(lo, lo), _mm256_mul_pd(hi, hi)));
    const __m256d magnitude = _mm256_set1_pd(-0.0);
    s.halfMagnitudes =
        _mm256_add_pd(s.halfMagnitudes, _mm256_add_pd(_mm256_andnot_pd(magnitude, lo), _mm256_andnot_pd(magnitude, hi)));
    s.zeros = _mm256_or_ps(s.zeros, _mm256_cmp_ps(v, zero, _CMP_EQ_OQ));
    if (kChanges) {
        const __m256 p = _mm256_set_m128(_mm_loadu_ps(x + 511 + n), _mm_loadu_ps(x + n - 1));
        const __m256i flips = _mm256_xor_si256(_mm256_castps_si256(p), _mm256_castps_si256(v));
        s.changes = _mm256_add_epi32(s.changes, _mm256_srli_epi32(flips, 31));
    }
}

// The moments and sign changes of SpeechAnalyzer::FrameMomentsOf in one pass, the two
// halves side by side (and in them quarters 0 and 2, then 1 and 3): each double sum takes
// the very values of MomentsOf in the same order, so every moment comes out bit for bit
// the same; the counts are whole numbers.
__attribute__((target("avx2"))) void FrameMomentsAvx2(const float* x, Moments* halves, Moments* quarters,
                                                     SignChanges* signs)
{
    MomentSums s;
    s.peak = _mm256_setzero_ps();
    s.halfSum = s.halfMagnitudes = _mm256_setzero_pd();
    for (int part = 0; part < 2; ++part) {
        s.sum = s.squares = _mm256_setzero_pd();
        s.zeros = _mm256_setzero_ps();
        s.changes = _mm256_setzero_si256();
        // A quarter's first four samples count no change (the ones at n = 1 .. 3 are
        // counted by the caller).
        const int first = 256 * part;
        AddMoments<false>(x, first, s);
        for (int n = first + 4; n < first + 256; n += 4) AddMoments<true>(x, n, s);
        alignas(32) double sum[4], squares[4];
        alignas(32) int zeros[8];
        alignas(32) unsigned changes[8];
        _mm256_store_pd(sum, s.sum);
        _mm256_store_pd(squares, s.squares);
        _mm256_store_ps(reinterpret_cast<float*>(zeros), s.zeros);
        _mm256_store_si256(reinterpret_cast<__m256i*>(changes), s.changes);
        for (int h = 0; h < 2; ++h) {
            Moments& q = quarters[2 * h + part];
            q.sum = sum[2 * h] + sum[2 * h + 1];
            q.squares = squares[2 * h] + squares[2 * h + 1];
            SignChanges& c = signs[2 * h + part];
            c.zero = (zeros[4 * h] | zeros[4 * h + 1] | zeros[4 * h + 2] | zeros[4 * h + 3]) != 0;
            c.changes = static_cast<int>(changes[4 * h] + changes[4 * h + 1] + changes[4 * h + 2] + changes[4 * h + 3]);
        }
    }
    alignas(32) double halfSum[4], halfMagnitudes[4];
    alignas(32) float peak[8];
    _mm256_store_pd(halfSum, s.halfSum);
    _mm256_store_pd(halfMagnitudes, s.halfMagnitudes);
    _mm256_store_ps(peak, s.peak);
    for (int h = 0; h < 2; ++h) {
        halves[h].sum = halfSum[2 * h] + halfSum[2 * h + 1];
        halves[h].magnitudes = halfMagnitudes[2 * h] + halfMagnitudes[2 * h + 1];
        halves[h].peak = std::max(std::max(peak[4 * h], peak[4 * h + 1]), std::max(peak[4 * h + 2], peak[4 * h + 3]));
    }
}

}  // namespace

void SpeechAnalyzer::FrameMomentsOf(const float* frame, FrameMoments& moments) const
{
    if (level_ != SimdLevel::Sse) {
        FrameMomentsAvx2(frame, moments.halves, moments.quarters, moments.signs);
        // The frame's peak as the larger half peak: the maximum of the same magnitudes
        // (a NaN would reach every flux bin whatever the peak).
        moments.peak = std::max(moments.halves[0].peak, moments.halves[1].peak);
        return;
    }
    for (int h = 0; h < 2; ++h) moments.halves[h] = MomentsOf(frame + 512 * h, 512);
    for (int q = 0; q < 4; ++q) {
        moments.quarters[q] = MomentsOf(frame + 256 * q, 256);
        moments.signs[q] = SignChangesOf(frame + 256 * q);
    }
    moments.peak = MomentsOf(frame, 1024).peak;
}

namespace {

// out = float(x * 32768) over a block; returns the largest |out|. The running maxima pass
// over NaN as std::max does.
template <class Double, class Float, class Int>
__attribute__((always_inline)) inline float ScaleBlockOf(const double* block, float* out)
{
    constexpr int kLanes = sizeof(Float) / sizeof(float);
    Float peaks = {};
    for (int i = 0; i < SpeechAnalyzer::kBlockSize; i += kLanes) {
        Double x;
        __builtin_memcpy(&x, block + i, sizeof x);
        const Float v = __builtin_convertvector(x * 32768.0, Float);
        __builtin_memcpy(out + i, &v, sizeof v);
        const Float magnitude = reinterpret_cast<Float>(reinterpret_cast<Int>(v) & 0x7fffffff);
        peaks = peaks < magnitude ? magnitude : peaks;
    }
    float peak = 0.0f;
    for (int lane = 0; lane < kLanes; ++lane) peak = std::max(peak, peaks[lane]);
    return peak;
}

float ScaleBlock(const double* block, float* out)
{
    return ScaleBlockOf<double __attribute__((vector_size(32))), Float4, Int4>(block, out);
}

__attribute__((target("avx2"))) float ScaleBlockAvx2(const double* block, float* out)
{
    return ScaleBlockOf<double __attribute__((vector_size(64))), Float8, Int8>(block, out);
}

// out = float(x) over a block.
__attribute__((target("avx2"))) void ConvertBlockAvx2(const double* block, float* out)
{
    using Double8 = double __attribute__((vector_size(64)));
    for (int i = 0; i < SpeechAnalyzer::kBlockSize; i += 8) {
        Double8 x;
        __builtin_memcpy(&x, block + i, sizeof x);
        const Float8 v = __builtin_convertvector(x, Float8);
        __builtin_memcpy(out + i, &v, sizeof v);
    }
}

}  // namespace

int Fft::Transform(float* re, float* im, int size) { return TransformAt(re, im, size, BestSimdLevel()); }

int Fft::TransformAt(float* re, float* im, int size, SimdLevel level)
{
    const int table = size == 256 ? 0 : size == 512 ? 1 : size == 1024 ? 2 : -1;
    if (table < 0) return -1;
    const Tables& t = GetTables();
    if (level != SimdLevel::Sse) {
        ReorderFirstStagesAvx2<false>(re, im, size, t.stageRe, t.stageIm);
        StagesAvx(re, im, size, t.stageRe, t.stageIm);
        return 0;
    }
    const uint16_t* swaps = t.swaps[table];
    for (int s = 0; s < t.swapCount[table]; s += 2) {
        const int i = swaps[s], j = swaps[s + 1];
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
    for (int i = 0; i < size; i += 4) FirstTwoStages(re, im, i);
    // Then four at a time.
    for (int half = 4; half < size; half <<= 1) {
        const float* wr = t.stageRe + half;
        const float* wi = t.stageIm + half;
        for (int base = 0; base < size; base += 2 * half) {
            float* ar = re + base;
            float* ai = im + base;
            float* br = ar + half;
            float* bi = ai + half;
            for (int k = 0; k < half; k += 4) {
                const Float4 cr = Load4(wr + k), ci = Load4(wi + k);
                const Float4 xr = Load4(br + k), xi = Load4(bi + k);
                const Float4 tr = xr * cr - xi * ci;
                const Float4 ti = xr * ci + xi * cr;
                const Float4 yr = Load4(ar + k), yi = Load4(ai + k);
                Store4(br + k, yr - tr);
                Store4(bi + k, yi - ti);
                Store4(ar + k, yr + tr);
                Store4(ai + k, yi + ti);
            }
        }
    }
    return 0;
}

float SpeechClassifier::Score(const float* features)
{
    float score = 0.0f;
    for (const Stump& s : kStumps) {
        const float d = features[s.feature] - s.threshold;
        const float sign = d < 0.0f ? -1.0f : 1.0f;  // NaN counts as +1
        score += s.polarity * s.weight * sign;
    }
    return score;
}

void SpeechAnalyzer::Reset()
{
    GetTables();
    std::memset(input_, 0, sizeof input_);
    std::memset(slopes_, 0, sizeof slopes_);
    slopeIndex_ = 0;
    std::fill(std::begin(halfPeaks_), std::end(halfPeaks_), 32768.0f);
    halfPeakIndex_ = 0;
    std::memset(envelope_, 0, sizeof envelope_);
    envelopeIndex_ = 0;
    std::memset(envelopeHistory_, 0, sizeof envelopeHistory_);
    std::memset(variances_, 0, sizeof variances_);
    varianceIndex_ = 0;
    std::memset(autocorr1_, 0, sizeof autocorr1_);
    std::memset(autocorr2_, 0, sizeof autocorr2_);
    std::memset(flux_, 0, sizeof flux_);
    fluxIndex_ = 0;
    std::memset(magnitudes_, 0, sizeof magnitudes_);
    std::memset(squares_, 0, sizeof squares_);
    previousMagnitude_ = 0;
    std::memset(crossings_.counts, 0, sizeof crossings_.counts);
    crossings_.index = 0;
    crossings_.negative = 0;
    std::memset(crossings_.histogram, 0, sizeof crossings_.histogram);
    crossings_.histogram[0] = 128;
    std::memset(scores_, 0, sizeof scores_);
    scoreIndex_ = 0;
    std::memset(features_, 0, sizeof features_);
    blockCounter_ = -24;
    result_ = -1;
}

void SpeechAnalyzer::UseKernelLevel(SimdLevel level)
{
    level_ = CpuFeatures::Get().Supports(level) ? level : BestSimdLevel();
}

void SpeechAnalyzer::CarryLag() { std::memcpy(input_, input_ + kBlockSize, kFrameLag * sizeof(float)); }

int SpeechAnalyzer::AnalyzeScaledBlock(const float* block)
{
    CarryLag();
    std::memcpy(input_ + kFrameLag, block, kBlockSize * sizeof(float));
    return AnalyzeFrame();
}

int SpeechAnalyzer::AnalyzeBlock(const double* block, const double* zeroBlock)
{
    CarryLag();
    float* scaled = input_ + kFrameLag;
    const float peak = level_ != SimdLevel::Sse ? ScaleBlockAvx2(block, scaled) : ScaleBlock(block, scaled);
    if (peak < 1.0f) {
        if (level_ != SimdLevel::Sse) ConvertBlockAvx2(zeroBlock, scaled);
        else for (int i = 0; i < kBlockSize; ++i) scaled[i] = static_cast<float>(zeroBlock[i]);
    }
    return AnalyzeFrame();
}

int SpeechAnalyzer::AnalyzeFrame()
{
    const float* frame = input_;
    FrameMoments moments;
    FrameMomentsOf(frame, moments);
    UpdateSlopes(frame, moments);
    for (int q = 0; q < 4; ++q) UpdateQuarter(frame + 256 * q, moments, q);
    UpdateFlux(frame, moments);

    if (++blockCounter_ == 8) {
        ComputeFeatures();
        scores_[scoreIndex_] = SpeechClassifier::Score(features_);
        scoreIndex_ = (scoreIndex_ + 1) % 4;
        const float sum = scores_[0] + scores_[1] + scores_[2] + scores_[3];
        result_ = sum >= 0.0f ? 1 : 0;
        blockCounter_ = 0;
    }
    return result_;
}

void SpeechAnalyzer::UpdateSlopes(const float* frame, const FrameMoments& moments)
{
    // Both half-frames go through one complex transform (first as the real part, second
    // as the imaginary part) and are separated by the symmetry of real spectra.
    const Tables& t = GetTables();
    bool active[2];
    float mean[2] = {0.0f, 0.0f}, scale[2] = {1.0f, 1.0f};
    for (int h = 0; h < 2; ++h) {
        const float* x = frame + 512 * h;
        float* u = h == 0 ? slopeRe_ : slopeIm_;
        const double absSum = moments.halves[h].magnitudes, sum = moments.halves[h].sum;
        const float peak = moments.halves[h].peak;
        active[h] = absSum >= 5120.0;
        if (!active[h]) {
            if (level_ == SimdLevel::Sse) std::memset(u, 0, 512 * sizeof(float));
            continue;
        }
        mean[h] = static_cast<float>(sum / 512);
        halfPeaks_[halfPeakIndex_] = std::max(1.0f, peak);
        halfPeakIndex_ = (halfPeakIndex_ + 1) % 16;
        scale[h] = std::max(1.0f, *std::max_element(std::begin(halfPeaks_), std::end(halfPeaks_)));
        if (level_ == SimdLevel::Sse)
            for (int n = 0; n < 512; ++n) u[n] = (x[n] - mean[h]) * t.window512[n] / scale[h];
    }
    float slope[2] = {0.0f, 0.0f};
    if (active[0] || active[1]) {
        if (level_ != SimdLevel::Sse) {
            SlopeWindowsAvx2(frame, t.window512, active, mean, scale, t.stageRe, t.stageIm, slopeRe_,
                             slopeIm_);
            StagesAvx(slopeRe_, slopeIm_, 512, t.stageRe, t.stageIm);
        } else {
            Fft::TransformAt(slopeRe_, slopeIm_, 512, level_);
        }
        Double2 sumKd[2] = {{0, 0}, {0, 0}}, sumD[2] = {{0, 0}, {0, 0}};
        if (level_ != SimdLevel::Sse) SlopeSumsAvx2(slopeRe_, slopeIm_, sumKd, sumD);
        else for (int k = 0; k < 256; k += 4) {
            // Bins k .. k + 3 against 512 - k .. 509 - k.
            const Float4 ar = Load4(slopeRe_ + k), ai = Load4(slopeIm_ + k);
            Float4 br, bi;
            if (k == 0) {
                br = Float4{slopeRe_[0], slopeRe_[511], slopeRe_[510], slopeRe_[509]};
                bi = Float4{slopeIm_[0], slopeIm_[511], slopeIm_[510], slopeIm_[509]};
            } else {
                br = Reverse4(Load4(slopeRe_ + 509 - k));
                bi = Reverse4(Load4(slopeIm_ + 509 - k));
            }
            const Float4 power[2] = {0.25f * ((ar + br) * (ar + br) + (ai - bi) * (ai - bi)),
                                     0.25f * ((ai + bi) * (ai + bi) + (ar - br) * (ar - br))};
            const Double2 kLow = {double(k), double(k + 1)}, kHigh = {double(k + 2), double(k + 3)};
            for (int h = 0; h < 2; ++h) {
                const Int4 normal = power[h] >= 1.17549435e-38f;
                Float4 db = normal ? PowerDb4(power[h]) : Float4{-120.0f, -120.0f, -120.0f, -120.0f};
                if (!(normal[0] & normal[1] & normal[2] & normal[3])) {
                    // A power of 0 reads -120 dB; a subnormal one its own level.
                    for (int j = 0; j < 4; ++j)
                        if (!normal[j] && power[h][j] > 0.0f) db[j] = 10.0f * std::log10(power[h][j]);
                }
                const Double2 low = {db[0], db[1]}, high = {db[2], db[3]};
                sumD[h] += low + high;
                sumKd[h] += kLow * low + kHigh * high;
            }
        }
        // 357908480 = 256 * sum(k^2) - (sum k)^2 over k = 0..255; sum k = 32640.
        for (int h = 0; h < 2; ++h)
            if (active[h]) {
                const double kd = sumKd[h][0] + sumKd[h][1], d = sumD[h][0] + sumD[h][1];
                slope[h] = static_cast<float>((256.0 * kd - d * 32640.0) / 357908480.0);
            }
    }
    for (int h = 0; h < 2; ++h) {
        slopes_[slopeIndex_] = slope[h];
        slopeIndex_ = (slopeIndex_ + 1) % 64;
    }
}

void SpeechAnalyzer::UpdateQuarter(const float* x, const FrameMoments& moments, int index)
{
    const double sum = moments.quarters[index].sum, squares = moments.quarters[index].squares;
    const float energy = static_cast<float>(squares / 256);
    envelope_[envelopeIndex_] = energy;
    envelopeIndex_ = (envelopeIndex_ + 1) % 128;

    const double mean = sum / 256;
    const double deviation = std::max(0.0, squares - 256 * mean * mean);
    variances_[varianceIndex_] = static_cast<float>(deviation / 256);
    varianceIndex_ = (varianceIndex_ + 1) % 128;

    // Without zeros the crossings are the changes of sign bit (n = 1 .. 3 here, the rest
    // counted with the moments).
    int state = crossings_.negative;
    int count = 0;
    const SignChanges& signs = moments.signs[index];
    if (!signs.zero) {
        count = (state != 0) != std::signbit(x[0]);
        for (int n = 1; n < 4; ++n) count += std::signbit(x[n - 1]) != std::signbit(x[n]);
        count += signs.changes;
        state = std::signbit(x[255]) ? 1 : 0;
    } else if (squares == 0.0 && level_ != SimdLevel::Sse) {
        // Every sample is +0 or -0 (a square of any other float is above 0 in double):
        // no crossing, and the state stays.
    } else {
        for (int n = 0; n < 256; ++n) {
            const int cross = (state == 0) ? (x[n] < 0.0f) : (x[n] > 0.0f);
            count += cross;
            state ^= cross;
        }
    }
    crossings_.negative = state;
    --crossings_.histogram[static_cast<int>(crossings_.counts[crossings_.index])];
    ++crossings_.histogram[count];
    crossings_.counts[crossings_.index] = static_cast<float>(count);
    crossings_.index = (crossings_.index + 1) % 128;
}

void SpeechAnalyzer::UpdateFlux(const float* x, const FrameMoments& moments)
{
    const float a = std::max(1.0f, moments.peak);
    const Tables& t = GetTables();
    // The real 1024-point transform as a 512-point complex one of the even and odd
    // samples, then split.
    // A frame of +0 and -0 only (a square of any other float is above 0 in double) has a
    // transform of zeros of either sign, whose magnitudes are all +0: the wide levels skip
    // its windows and transform.
    bool silent = level_ != SimdLevel::Sse;
    for (const Moments& q : moments.quarters) silent &= q.squares == 0.0;
    if (level_ != SimdLevel::Sse) {
        if (!silent) {
            FluxWindowsAvx2(x, a, t.window1024EvenPaired, t.window1024OddPaired, t.stageRe, t.stageIm, fluxRe_,
                            fluxIm_);
            StagesAvx(fluxRe_, fluxIm_, 512, t.stageRe, t.stageIm);
        }
    } else {
        const Float4 a4 = {a, a, a, a};
        for (int n = 0; n < 512; n += 4) {
            const Float4 x0 = Load4(x + 2 * n), x1 = Load4(x + 2 * n + 4);
            const Float4 even = __builtin_shufflevector(x0, x1, 0, 2, 4, 6);
            const Float4 odd = __builtin_shufflevector(x0, x1, 1, 3, 5, 7);
            Store4(fluxRe_ + n, even / a4 * Load4(t.window1024Even + n));
            Store4(fluxIm_ + n, odd / a4 * Load4(t.window1024Odd + n));
        }
        Fft::TransformAt(fluxRe_, fluxIm_, 512, level_);
    }
    const float* previous = magnitudes_[previousMagnitude_];
    float* magnitude = magnitudes_[previousMagnitude_ ^ 1];
    // Bin k pairs with bin 512 - k: four bins at a time against four reversed ones.
    Double2 energy2 = {0, 0};
    double fluxSum = 0;  // bins 8 .. 499, where the wide magnitudes loop takes it
    if (silent) energy2 = SilentFluxMagnitudesAvx2(squares_, magnitude);
    else if (level_ != SimdLevel::Sse)
        energy2 = FluxMagnitudesAvx2(fluxRe_, fluxIm_, t.cosine, t.sine, previous, squares_, magnitude, fluxSum);
    else for (int k = 0; k < 512; k += 4) {
        const Float4 ar = Load4(fluxRe_ + k), ai = Load4(fluxIm_ + k);
        Float4 br, bi;
        if (k == 0) {
            br = Float4{fluxRe_[0], fluxRe_[511], fluxRe_[510], fluxRe_[509]};
            bi = Float4{fluxIm_[0], fluxIm_[511], fluxIm_[510], fluxIm_[509]};
        } else {
            br = Reverse4(Load4(fluxRe_ + 509 - k));
            bi = Reverse4(Load4(fluxIm_ + 509 - k));
        }
        const Float4 er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const Float4 orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
        const Float4 c = Load4(t.cosine + k), sn = Load4(t.sine + k);
        const Float4 xr = er + c * orr + sn * oi;
        const Float4 xi = ei + c * oi - sn * orr;
        const Float4 mk = Sqrt4(xr * xr + xi * xi);
        Store4(magnitude + k, mk);
        const Float4 pk = Load4(squares_ + k), mk2 = mk * mk;
        Store4(squares_ + k, mk2);
        const Float4 e = mk2 + pk;
        energy2 += Double2{e[0], e[1]} + Double2{e[2], e[3]};
    }
    const double energy = energy2[0] + energy2[1];
    const double g = energy > 0.0 ? std::sqrt(energy / 1024) : 1.0;
    // Bins 7 .. 499: the first one alone, then 492 two at a time on two sums. The squares
    // of float differences are exact in double, so they are summed first and divided once.
    double flux = 0;
    {
        const double d = magnitude[7] - previous[7];
        flux = d * d;
    }
    if (silent) {
        flux += FluxSumAvx2(magnitude, previous);
    } else if (level_ != SimdLevel::Sse) {
        flux += fluxSum;
    } else {
        Double2 flux0 = {0, 0}, flux1 = {0, 0};
        for (int k = 8; k < 500; k += 4) {
            const Float4 difference = Load4(magnitude + k) - Load4(previous + k);
            const Double2 d0 = Double2{difference[0], difference[1]};
            const Double2 d1 = Double2{difference[2], difference[3]};
            flux0 += d0 * d0;
            flux1 += d1 * d1;
        }
        const Double2 fluxSum = flux0 + flux1;
        flux += fluxSum[0] + fluxSum[1];
    }
    flux /= g * g;
    previousMagnitude_ ^= 1;
    flux_[fluxIndex_] = static_cast<float>(flux);
    fluxIndex_ = (fluxIndex_ + 1) % 32;
}

void SpeechAnalyzer::ComputeFeatures()
{
    // The rings' sums side by side, each in its own order: one chain of additions each,
    // which would otherwise wait one after the other. The crossing counts' sum serves both
    // crossing features.
    const float* counts = crossings_.counts;
    double fluxSum = 0, slopeSum = 0, dipSum = 0, countSum = 0, varianceSum = 0, envelopeSum = 0;
    for (int i = 0; i < 128; ++i) {
        if (i < 32) fluxSum += flux_[i];
        if (i < 64) slopeSum += slopes_[i];
        dipSum += envelope_[i];
        countSum += counts[i];
        varianceSum += variances_[i];
        envelopeSum += envelopeHistory_[i];  // the older half of the envelope series
    }
    const double slopeMean = slopeSum / 64, countMean = countSum / 128;
    double slopeM3 = 0, countM2 = 0, countM3 = 0;
    // Then the ring in time order, in two ranges: from envelopeIndex_ to the end, then
    // from the start.
    const int older = 128 - envelopeIndex_;
    const auto central = [&](int i, float envelope) {
        if (i < 64) slopeM3 += (slopes_[i] - slopeMean) * (slopes_[i] - slopeMean) * (slopes_[i] - slopeMean);
        const double d = counts[i] - countMean;
        countM2 += d * d;
        countM3 += d * d * d;
        envelopeSum += envelope;
    };
    for (int i = 0; i < older; ++i) central(i, envelope_[envelopeIndex_ + i]);
    for (int i = older; i < 128; ++i) central(i, envelope_[i - older]);

    // 0: flux level.
    const double fluxMean = fluxSum / 32;
    features_[kFluxLevel] = fluxMean > 0 ? static_cast<float>(std::log(fluxMean)) : 0.0f;

    // 1: third central moment of the slopes, on a log scale.
    {
        const double m3 = slopeM3 / 64;
        features_[kSlopeIrregularity] = std::fabs(m3) > 0 ? static_cast<float>(std::log(std::fabs(m3))) : 0.0f;
    }

    // 2: deep dips of the energy below a quarter of its mean, in storage order (of the
    // envelope ring, which holds the same energies).
    {
        const float mu = static_cast<float>(dipSum / 128);
        int dips = 0;
        float last = 4.0f * envelope_[0];
        for (int i = 1; i < 128; ++i) {
            const float next = 4.0f * envelope_[i];
            if (next < mu && last > mu) ++dips;
            last = next;
        }
        features_[kEnvelopeDips] = static_cast<float>(dips);
    }

    // 3: skewness of the zero-crossing counts.
    {
        const double m2 = countM2 / 128, m3 = countM3 / 128;
        features_[kZeroCrossingSkewness] = (std::fabs(m3) > 0 && m2 > 0) ? static_cast<float>(m3 / (m2 * std::sqrt(m2))) : 0.0f;
    }

    // 4: median over mean of the zero-crossing counts.
    {
        const double median = CountMedian();
        features_[kZeroCrossingMedianRatio] = countMean != 0 ? static_cast<float>(median / countMean) : 0.0f;
    }

    features_[kVarianceRhythm] = VarianceRhythm(varianceSum / 128);
    features_[kEnvelopeRhythm] = EnvelopeRhythm(envelopeSum / 256);
}

double SpeechAnalyzer::MedianOf128(const float* values)
{
    // The 64th and 65th largest by selection: the first nth_element leaves the 64th at
    // index 63 and only smaller or equal values after it.
    float order[128];
    std::memcpy(order, values, sizeof order);
    std::nth_element(order, order + 63, order + 128, std::greater<float>());
    const float next = *std::max_element(order + 64, order + 128);
    return (order[63] + next) / 2.0;
}

double SpeechAnalyzer::CountMedian() const
{
    // The 64th and 65th largest are the 65th and 64th smallest; whole numbers this small
    // add exactly in float, as the sum MedianOf128 takes.
    int below = 0, count = 0;
    while (below + crossings_.histogram[count] < 64) below += crossings_.histogram[count++];
    const float lower = static_cast<float>(count);
    while (below + crossings_.histogram[count] < 65) below += crossings_.histogram[count++];
    return (lower + static_cast<float>(count)) / 2.0;
}

void SpeechAnalyzer::TransformRealTwice(float* re, float* im, int size)
{
    if (level_ == SimdLevel::Sse) {
        Fft::TransformAt(re, im, size, level_);
        for (int k = 0; k < size; ++k) {
            re[k] = re[k] * re[k] + im[k] * im[k];
            im[k] = 0.0f;
        }
        Fft::TransformAt(re, im, size, level_);
        return;
    }
    // The imaginary parts are zero: the reordering pass reads the real parts only, both
    // times.
    const Tables& t = GetTables();
    ReorderFirstStagesAvx2<true>(re, im, size, t.stageRe, t.stageIm);
    StagesAvx(re, im, size, t.stageRe, t.stageIm);
    for (int k = 0; k < size; ++k) re[k] = re[k] * re[k] + im[k] * im[k];
    ReorderFirstStagesAvx2<true>(re, im, size, t.stageRe, t.stageIm);
    StagesAvx(re, im, size, t.stageRe, t.stageIm);
}

float SpeechAnalyzer::VarianceRhythm(double m)
{
    if (m <= 0) return 0.0f;
    // Each quotient once, in storage order for their sum, then read in time order.
    alignas(32) double quotients[128];
    for (int i = 0; i < 128; ++i) quotients[i] = variances_[i] / m;
    double t = 0;
    for (double q : quotients) t += q;
    t /= 128;
    const int older = 128 - varianceIndex_;
    for (int k = 0; k < older; ++k) varianceRe_[k] = static_cast<float>(quotients[varianceIndex_ + k] - t);
    for (int k = older; k < 128; ++k) varianceRe_[k] = static_cast<float>(quotients[k - older] - t);
    std::memset(varianceRe_ + 128, 0, 128 * sizeof(float));
    std::memset(varianceIm_, 0, sizeof varianceIm_);
    TransformRealTwice(varianceRe_, varianceIm_, 256);  // autocorrelation x 256
    float smoothed0 = 0.0f, best = 0.0f;
    for (int k = 0; k < 128; ++k) {
        const float s = varianceRe_[k] + 0.5f * autocorr1_[k] + 0.25f * autocorr2_[k];
        if (k == 0) smoothed0 = s;
        if (k >= 10) best = std::max(best, s);
    }
    std::memcpy(autocorr2_, autocorr1_, sizeof autocorr2_);
    std::memcpy(autocorr1_, varianceRe_, sizeof autocorr1_);
    return smoothed0 != 0.0f ? best / smoothed0 : 0.0f;
}

float SpeechAnalyzer::EnvelopeRhythm(double mu)
{
    float series[256];
    std::memcpy(series, envelopeHistory_, sizeof envelopeHistory_);
    const int older = 128 - envelopeIndex_;
    std::memcpy(series + 128, envelope_ + envelopeIndex_, older * sizeof(float));
    std::memcpy(series + 128 + older, envelope_, envelopeIndex_ * sizeof(float));
    for (int k = 0; k < 256; ++k) envelopeRe_[k] = static_cast<float>(series[k] - mu);
    std::memset(envelopeRe_ + 256, 0, 256 * sizeof(float));
    std::memset(envelopeIm_, 0, sizeof envelopeIm_);
    // The history moves on by the 32 entries the ring is about to drop.
    std::memmove(envelopeHistory_, envelopeHistory_ + 32, 96 * sizeof(float));
    std::memcpy(envelopeHistory_ + 96, series + 128, 32 * sizeof(float));

    TransformRealTwice(envelopeRe_, envelopeIm_, 512);
    const float a0 = envelopeRe_[0];
    if (!(a0 > 0.0f)) return 0.0f;
    float best = 0.0f;
    for (int k = 30; k <= 255; ++k) best = std::max(best, envelopeRe_[k]);
    return best / a0;
}
