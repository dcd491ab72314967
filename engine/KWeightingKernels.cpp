#include "engine/KWeightingKernels.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kweighting {

namespace {

// z[t .. t + 7] from e[t - 2 .. t + 7] and z[t - 4 .. t - 1], in long double (the block
// matrices are its responses to unit inputs).
void Simulate(const long double (&sn)[3], const long double (&d)[4], const long double* e, const long double* z,
              long double* out) {
    long double history[12];
    for (int m = 0; m < 4; ++m) history[m] = z[m];
    for (int j = 0; j < 8; ++j) {
        long double y = 0.0L;
        for (int k = 0; k <= 2; ++k) y += sn[k] * e[2 + j - k];
        for (int k = 1; k <= 4; ++k) y -= d[k - 1] * history[4 + j - k];
        history[4 + j] = y;
        out[j] = y;
    }
}

void BlockMatrices(const long double (&sn)[3], const long double (&d)[4], double (&em)[10][8], double (&zm)[4][8]) {
    long double e[10], z[4], out[8];
    for (int c = 0; c < 10; ++c) {
        for (int i = 0; i < 10; ++i) e[i] = i == c ? 1.0L : 0.0L;
        for (long double& v : z) v = 0.0L;
        Simulate(sn, d, e, z, out);
        for (int j = 0; j < 8; ++j) em[c][j] = static_cast<double>(out[j]);
    }
    for (int m = 0; m < 4; ++m) {
        for (long double& v : e) v = 0.0L;
        for (int i = 0; i < 4; ++i) z[i] = i == m ? 1.0L : 0.0L;
        Simulate(sn, d, e, z, out);
        for (int j = 0; j < 8; ++j) zm[m][j] = static_cast<double>(out[j]);
    }
}

using Double2 = double __attribute__((vector_size(16)));

// Sample by sample, each lane a channel; the feedback terms last, the nearest one at
// the very end, so the recurrence waits on one multiply-add per sample.
template <bool kPair>
inline void FilterSamples(const Section& k, State& s0, State& s1, const double* in0, const double* in1, int frames,
                          const double weight[2], double* power0, double* power1, double* frameSum, bool firstPair) {
    const Double2 h0 = {k.h[0], k.h[0]}, h1 = {k.h[1], k.h[1]}, h2 = {k.h[2], k.h[2]};
    const Double2 c0 = {k.s[0], k.s[0]}, c1 = {k.s[1], k.s[1]}, c2 = {k.s[2], k.s[2]};
    const Double2 d1 = {k.d[0], k.d[0]}, d2 = {k.d[1], k.d[1]}, d3 = {k.d[2], k.d[2]}, d4 = {k.d[3], k.d[3]};
    Double2 x1 = {s0.x[1], s1.x[1]}, x2 = {s0.x[0], s1.x[0]};
    Double2 e1 = {s0.e[1], s1.e[1]}, e2 = {s0.e[0], s1.e[0]};
    Double2 z1 = {s0.z[3], s1.z[3]}, z2 = {s0.z[2], s1.z[2]}, z3 = {s0.z[1], s1.z[1]}, z4 = {s0.z[0], s1.z[0]};
    const Double2 w = {weight[0], kPair ? weight[1] : 0.0};
    for (int i = 0; i < frames; ++i) {
        const Double2 x = {in0[i], kPair ? in1[i] : 0.0};
        const Double2 e = (h0 * x + h1 * x1) + h2 * x2;
        const Double2 forward = (c0 * e + c1 * e1) + c2 * e2;
        const Double2 z = (((forward - d4 * z4) - d3 * z3) - d2 * z2) - d1 * z1;
        x2 = x1, x1 = x, e2 = e1, e1 = e;
        z4 = z3, z3 = z2, z2 = z1, z1 = z;
        const Double2 weighted = z * w;
        const Double2 p = weighted * weighted;
        if (power0) power0[i] = p[0];
        if (kPair && power1) power1[i] = p[1];
        const double both = kPair ? p[0] + p[1] : p[0];
        frameSum[i] = firstPair ? both : frameSum[i] + both;
    }
    State* states[2] = {&s0, &s1};
    for (int lane = 0; lane < (kPair ? 2 : 1); ++lane) {
        State& st = *states[lane];
        st.x[1] = x1[lane], st.x[0] = x2[lane], st.e[1] = e1[lane], st.e[0] = e2[lane];
        st.z[3] = z1[lane], st.z[2] = z2[lane], st.z[1] = z3[lane], st.z[0] = z4[lane];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_KW_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// The FIR outputs e[t - 4 .. t + 7] of a block from x[t - 2 .. t + 7] (xs points at
// x[t - 2]): `before` is the previous block's last vector, whose lanes 2, 3 are
// e[t - 2 .. t - 1].
QV_KW_AVX2 void FirBlock(const Section& k, const double* xs, __m256d before, double* e) {
    const __m256d h0 = _mm256_set1_pd(k.h[0]), h1 = _mm256_set1_pd(k.h[1]), h2 = _mm256_set1_pd(k.h[2]);
    const __m256d low = _mm256_fmadd_pd(
        h2, _mm256_loadu_pd(xs), _mm256_fmadd_pd(h1, _mm256_loadu_pd(xs + 1), _mm256_mul_pd(h0, _mm256_loadu_pd(xs + 2))));
    const __m256d high = _mm256_fmadd_pd(
        h2, _mm256_loadu_pd(xs + 4), _mm256_fmadd_pd(h1, _mm256_loadu_pd(xs + 5), _mm256_mul_pd(h0, _mm256_loadu_pd(xs + 6))));
    _mm256_store_pd(e, before);
    _mm256_store_pd(e + 4, low);
    _mm256_store_pd(e + 8, high);
}

// One vector of a block for both channels: outputs 4h .. 4h + 3 from the columns of the
// FIR outputs that reach them (e[-2 .. 4h + 3]; e0 and e1 point at e[-2]), each channel on
// two sums, then the feedback of the four earlier outputs (spread in q) on two short
// chains.
template <int kHalf>
QV_KW_AVX2 void BlockHalf(const Section& k, const double* e0, const double* e1, const __m256d (&q0)[4],
                          const __m256d (&q1)[4], __m256d& out0, __m256d& out1) {
    __m256d a0 = _mm256_setzero_pd(), b0 = a0, a1 = a0, b1 = a0;
#pragma GCC unroll 12
    for (int col = 0; col < 6 + 4 * kHalf; col += 2) {
        const __m256d m = _mm256_load_pd(k.e8[col] + 4 * kHalf);
        const __m256d n = _mm256_load_pd(k.e8[col + 1] + 4 * kHalf);
        a0 = _mm256_fmadd_pd(m, _mm256_broadcast_sd(e0 + col), a0);
        a1 = _mm256_fmadd_pd(m, _mm256_broadcast_sd(e1 + col), a1);
        b0 = _mm256_fmadd_pd(n, _mm256_broadcast_sd(e0 + col + 1), b0);
        b1 = _mm256_fmadd_pd(n, _mm256_broadcast_sd(e1 + col + 1), b1);
    }
    const __m256d f0 = _mm256_load_pd(k.z8[0] + 4 * kHalf), f1 = _mm256_load_pd(k.z8[1] + 4 * kHalf);
    const __m256d f2 = _mm256_load_pd(k.z8[2] + 4 * kHalf), f3 = _mm256_load_pd(k.z8[3] + 4 * kHalf);
    const __m256d feedbackA0 = _mm256_fmadd_pd(f1, q0[1], _mm256_fmadd_pd(f0, q0[0], _mm256_add_pd(a0, b0)));
    const __m256d feedbackB0 = _mm256_fmadd_pd(f3, q0[3], _mm256_mul_pd(f2, q0[2]));
    out0 = _mm256_add_pd(feedbackA0, feedbackB0);
    const __m256d feedbackA1 = _mm256_fmadd_pd(f1, q1[1], _mm256_fmadd_pd(f0, q1[0], _mm256_add_pd(a1, b1)));
    const __m256d feedbackB1 = _mm256_fmadd_pd(f3, q1[3], _mm256_mul_pd(f2, q1[2]));
    out1 = _mm256_add_pd(feedbackA1, feedbackB1);
}

// The four lanes of `last` (the outputs before the block, oldest first), each spread over
// a whole vector.
QV_KW_AVX2 void SpreadLanes(__m256d last, __m256d (&q)[4]) {
    q[0] = _mm256_permute4x64_pd(last, 0x00);
    q[1] = _mm256_permute4x64_pd(last, 0x55);
    q[2] = _mm256_permute4x64_pd(last, 0xaa);
    q[3] = _mm256_permute4x64_pd(last, 0xff);
}

// The weighted powers of four frames of both channels into the outputs (count of them
// real, the rest dropped).
QV_KW_AVX2 void StorePowers(__m256d z0, __m256d z1, __m256d w0, __m256d w1, int at, int count, double* power0,
                            double* power1, double* frameSum, bool firstPair) {
    const __m256d v0 = _mm256_mul_pd(z0, w0), v1 = _mm256_mul_pd(z1, w1);
    const __m256d p0 = _mm256_mul_pd(v0, v0), p1 = _mm256_mul_pd(v1, v1);
    __m256d sum = _mm256_add_pd(p0, p1);
    if (count == 4) {
        if (!firstPair) sum = _mm256_add_pd(_mm256_loadu_pd(frameSum + at), sum);
        _mm256_storeu_pd(frameSum + at, sum);
        if (power0) _mm256_storeu_pd(power0 + at, p0);
        if (power1) _mm256_storeu_pd(power1 + at, p1);
        return;
    }
    alignas(32) double s[4], q0[4], q1[4];
    _mm256_store_pd(s, sum);
    _mm256_store_pd(q0, p0);
    _mm256_store_pd(q1, p1);
    for (int j = 0; j < count; ++j) {
        frameSum[at + j] = firstPair ? s[j] : frameSum[at + j] + s[j];
        if (power0) power0[at + j] = q0[j];
        if (power1) power1[at + j] = q1[j];
    }
}
#endif

}  // namespace

Section Section::From(const BiquadCoefficients& shelf, const BiquadCoefficients& highPass) {
    const long double sn[3] = {shelf.b0, shelf.b1, shelf.b2};
    const long double sa[3] = {1.0L, shelf.a1, shelf.a2};
    const long double ha[3] = {1.0L, highPass.a1, highPass.a2};
    long double a[5] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i + j] += sa[i] * ha[j];
    long double d[4];
    for (int k = 0; k < 4; ++k) d[k] = a[k + 1];
    Section s;
    s.h[0] = highPass.b0, s.h[1] = highPass.b1, s.h[2] = highPass.b2;
    s.s[0] = shelf.b0, s.s[1] = shelf.b1, s.s[2] = shelf.b2;
    for (int k = 0; k < 4; ++k) s.d[k] = static_cast<double>(d[k]);
    BlockMatrices(sn, d, s.e8, s.z8);
    return s;
}

void FilterPairSse(const Section& k, State& s0, State& s1, const double* in0, const double* in1, int frames,
                   const double weight[2], double* power0, double* power1, double* frameSum, bool firstPair) {
    if (in1)
        FilterSamples<true>(k, s0, s1, in0, in1, frames, weight, power0, power1, frameSum, firstPair);
    else
        FilterSamples<false>(k, s0, s1, in0, in1, frames, weight, power0, power1, frameSum, firstPair);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Blocks of eight outputs in two vectors: every output of a block is the block matrices'
// columns weighted by the block's inputs (and the four before it) and by the four outputs
// before it, so one block waits on the last only through those four outputs (two short
// multiply-add chains); the input terms run ahead. The channels of a pair share each
// column load; a lone channel pairs with silence. A short last block runs on zero-padded
// inputs and keeps only its real outputs.
__attribute__((target("avx2,fma"))) void FilterPairAvx2(const Section& k, State& s0, State& s1, const double* in0,
                                                        const double* in1, int frames, const double weight[2],
                                                        double* power0, double* power1, double* frameSum,
                                                        bool firstPair) {
    static const double kSilence[10] = {};
    State spare;
    State& t1 = in1 ? s1 : spare;
    if (!in1) power1 = nullptr;
    alignas(32) double lead0[10], lead1[10], tail0[10], tail1[10];
    alignas(32) double fir0[12], fir1[12];
    lead0[0] = s0.x[0], lead0[1] = s0.x[1];
    lead1[0] = t1.x[0], lead1[1] = t1.x[1];
    for (int i = 0; i < 8; ++i) {
        lead0[2 + i] = i < frames ? in0[i] : 0.0;
        lead1[2 + i] = i < frames && in1 ? in1[i] : 0.0;
    }
    __m256d last0 = _mm256_loadu_pd(s0.z), last1 = _mm256_loadu_pd(t1.z);
    __m256d firBefore0 = _mm256_set_pd(s0.e[1], s0.e[0], 0.0, 0.0);
    __m256d firBefore1 = _mm256_set_pd(t1.e[1], t1.e[0], 0.0, 0.0);
    const __m256d w0 = _mm256_set1_pd(weight[0]), w1 = _mm256_set1_pd(in1 ? weight[1] : 0.0);
    const double* x0 = lead0;
    const double* x1 = lead1;
    for (int t = 0; t < frames;) {
        const int r = frames - t < 8 ? frames - t : 8;
        if (t > 0 && r == 8) {
            x0 = in0 + t - 2;
            x1 = in1 ? in1 + t - 2 : kSilence;
        } else if (t > 0) {
            std::memcpy(tail0, in0 + t - 2, sizeof(double) * static_cast<size_t>(2 + r));
            std::memset(tail0 + 2 + r, 0, sizeof(double) * static_cast<size_t>(8 - r));
            if (in1) {
                std::memcpy(tail1, in1 + t - 2, sizeof(double) * static_cast<size_t>(2 + r));
                std::memset(tail1 + 2 + r, 0, sizeof(double) * static_cast<size_t>(8 - r));
            }
            x0 = tail0;
            x1 = in1 ? tail1 : kSilence;
        }
        FirBlock(k, x0, firBefore0, fir0);
        FirBlock(k, x1, firBefore1, fir1);
        __m256d q0[4], q1[4];
        SpreadLanes(last0, q0);
        SpreadLanes(last1, q1);
        __m256d low0, low1, high0, high1;
        BlockHalf<0>(k, fir0 + 2, fir1 + 2, q0, q1, low0, low1);
        BlockHalf<1>(k, fir0 + 2, fir1 + 2, q0, q1, high0, high1);
        StorePowers(low0, low1, w0, w1, t, r < 4 ? r : 4, power0, power1, frameSum, firstPair);
        if (r > 4) StorePowers(high0, high1, w0, w1, t + 4, r - 4, power0, power1, frameSum, firstPair);
        if (r == 8) {
            last0 = high0;
            last1 = high1;
            firBefore0 = _mm256_load_pd(fir0 + 8);
            firBefore1 = _mm256_load_pd(fir1 + 8);
        } else {
            // The state keeps the last values before the block and the r real ones.
            alignas(32) double joined0[12], joined1[12];
            _mm256_store_pd(joined0, last0);
            _mm256_store_pd(joined0 + 4, low0);
            _mm256_store_pd(joined0 + 8, high0);
            _mm256_store_pd(joined1, last1);
            _mm256_store_pd(joined1 + 4, low1);
            _mm256_store_pd(joined1 + 8, high1);
            last0 = _mm256_loadu_pd(joined0 + r);
            last1 = _mm256_loadu_pd(joined1 + r);
            firBefore0 = _mm256_loadu_pd(fir0 + r);
            firBefore1 = _mm256_loadu_pd(fir1 + r);
        }
        t += r;
        if (t == frames) {
            std::memcpy(s0.x, x0 + r, sizeof(double) * 2);
            std::memcpy(t1.x, x1 + r, sizeof(double) * 2);
        }
    }
    alignas(32) double e[4];
    _mm256_store_pd(e, firBefore0);
    s0.e[0] = e[2], s0.e[1] = e[3];
    _mm256_store_pd(e, firBefore1);
    t1.e[0] = e[2], t1.e[1] = e[3];
    _mm256_storeu_pd(s0.z, last0);
    _mm256_storeu_pd(t1.z, last1);
}
#endif

PairFunction PairKernel(SimdLevel level) {
#if defined(__x86_64__) && defined(__GNUC__)
    switch (level) {
        // The eight-output blocks fill the two AVX2 vectors already; AVX-512 runs them too.
        case SimdLevel::Avx512:
        case SimdLevel::Avx2: return FilterPairAvx2;
        case SimdLevel::Sse: break;
    }
#else
    (void)level;
#endif
    return FilterPairSse;
}

// ---------------------------------------------------------------- reference

namespace {

using v2d = double __attribute__((vector_size(16)));
using v2i = long long __attribute__((vector_size(16)));

// Zero for a zero or subnormal lane (exponent field 0), else the value. On x86 the
// FTZ/DAZ mode does this for free.
inline v2d FlushTiny(v2d y) {
#if defined(__x86_64__)
    return y;
#endif
    const v2i magnitude = reinterpret_cast<v2i>(y) & 0x7fffffffffffffffLL;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(y) & (magnitude >= 0x0010000000000000LL));
}

// Zero for a lane that is not finite: a NaN or infinity would poison the filter state
// and every window after it.
inline v2d FiniteOrZero(v2d x) {
    const v2d difference = x - x;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(x) & (difference == difference));
}

}  // namespace

bool FilterPairReference(const ReferenceCoefficients& k, ReferencePairState& s, const double* in0,
                         const double* in1, int stride1, int frames, const double weight[2], bool storePowers,
                         double* power0, double* power1, double* frameSum, bool firstPair) {
    const v2d sb0 = {k.sb0, k.sb0}, sb1 = {k.sb1, k.sb1}, sb2 = {k.sb2, k.sb2}, sa1 = {k.sa1, k.sa1},
              sa2 = {k.sa2, k.sa2};
    const v2d hb0 = {k.hb0, k.hb0}, hb1 = {k.hb1, k.hb1}, hb2 = {k.hb2, k.hb2}, ha1 = {k.ha1, k.ha1},
              ha2 = {k.ha2, k.ha2};
    v2d x1 = {s.x1[0], s.x1[1]}, x2 = {s.x2[0], s.x2[1]}, y1 = {s.y1[0], s.y1[1]}, y2 = {s.y2[0], s.y2[1]};
    v2d z1 = {s.z1[0], s.z1[1]}, z2 = {s.z2[0], s.z2[1]};
    const v2d w = {weight[0], weight[1]};
    bool finite = true;
    for (int i = 0; i < frames; ++i) {
        const v2d raw = {in0[i], in1[i * stride1]};
        const v2d x = FiniteOrZero(raw);
        finite = finite && x[0] == raw[0] && x[1] == raw[1];
        const v2d y = FlushTiny(((sb0 * x + sb1 * x1 + sb2 * x2) - sa2 * y2) - sa1 * y1);
        const v2d z = FlushTiny(((hb0 * y + hb1 * y1 + hb2 * y2) - ha2 * z2) - ha1 * z1);
        x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
        const v2d weighted = z * w;
        const v2d p = weighted * weighted;
        if (storePowers) power0[i] = p[0], power1[i] = p[1];
        frameSum[i] = (firstPair ? 0.0 : frameSum[i]) + (p[0] + p[1]);
    }
    s.x1[0] = x1[0], s.x1[1] = x1[1], s.x2[0] = x2[0], s.x2[1] = x2[1];
    s.y1[0] = y1[0], s.y1[1] = y1[1], s.y2[0] = y2[0], s.y2[1] = y2[1];
    s.z1[0] = z1[0], s.z1[1] = z1[1], s.z2[0] = z2[0], s.z2[1] = z2[1];
    return finite;
}

}  // namespace kweighting
