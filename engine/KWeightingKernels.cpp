#include "engine/KWeightingKernels.h"

#include <array>
#include <cstring>
#include <utility>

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

// The block matrices laid out along the lanes: column c weighs e[t - 2 + c], which is
// lag j + 2 - c of output j; column m weighs z[t - 4 + m], turn (m - j) mod 4 of output j.
void BlockMatrices(const long double (&sn)[3], const long double (&d)[4], double (&lag)[2][10][4],
                   double (&turn)[2][4][4]) {
    long double e[10], z[4], out[8];
    for (int c = 0; c < 10; ++c) {
        for (int i = 0; i < 10; ++i) e[i] = i == c ? 1.0L : 0.0L;
        for (long double& v : z) v = 0.0L;
        Simulate(sn, d, e, z, out);
        for (int j = 0; j < 8; ++j)
            if (j + 2 - c >= 0) lag[j / 4][j + 2 - c][j % 4] = static_cast<double>(out[j]);
    }
    for (int m = 0; m < 4; ++m) {
        for (long double& v : e) v = 0.0L;
        for (int i = 0; i < 4; ++i) z[i] = i == m ? 1.0L : 0.0L;
        Simulate(sn, d, e, z, out);
        for (int j = 0; j < 8; ++j) turn[j / 4][(m - j % 4 + 4) % 4][j % 4] = static_cast<double>(out[j]);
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

// Blocks of FIR outputs are made ahead of the outputs, this many frames at a time. A
// 100 Hz run at 48 kHz is one chunk: each chunk's start waits on its first FIR outputs'
// stores and builds its first vectors one by one (chunks of 256 cost a 480-frame run
// about 6 % more).
constexpr int kFirChunk = 512;
// A pair's block pass makes the FIR outputs of a chunk this many frames ahead of the
// block it works on, so their multiply-adds fill the pass's idle slots (a pass of its own
// over the chunk cost about a quarter of the kernel's time, more than its arithmetic);
// far enough ahead that the blocks' unaligned loads of them do not wait on their stores.
constexpr int kFirAhead = 16;

struct FirTaps {
    __m256d h0, h1, h2;
};

// Four FIR outputs e[n .. n + 3] from x[n - 2 .. n + 1], x[n - 1 .. n + 2] and x[n .. n + 3].
QV_KW_AVX2 __m256d FirOf(const FirTaps& h, __m256d older2, __m256d older1, __m256d x) {
    return _mm256_fmadd_pd(h.h2, older2, _mm256_fmadd_pd(h.h1, older1, _mm256_mul_pd(h.h0, x)));
}

// Four FIR outputs e[n .. n + 3] from x[n - 2 .. n + 3] at xs.
QV_KW_AVX2 __m256d FirVector(const FirTaps& h, const double* xs) {
    return FirOf(h, _mm256_loadu_pd(xs), _mm256_loadu_pd(xs + 1), _mm256_loadu_pd(xs + 2));
}

// The FIR outputs e[from + i .. from + i + 3] of one channel into e[i] (zero inputs past
// count). xBefore holds x[-2], x[-1]; the first vector of the call reads them from there,
// the others read the input in place.
QV_KW_AVX2 void FirOne(const FirTaps& h, const double* in, const double (&xBefore)[2], int from, int count, int i,
                       double* e) {
    const int at = from + i;
    if (at > 0 && i + 4 <= count) {
        _mm256_store_pd(e + i, FirVector(h, in + at - 2));
        return;
    }
    if (at == 0 && count >= 4) {
        // The call's first vector, its two inputs from before the call joined in
        // registers (staged through memory, its loads would wait on the staging stores).
        const __m256d x = _mm256_loadu_pd(in);
        const __m256d before = _mm256_castpd128_pd256(_mm_loadu_pd(xBefore));
        const __m256d older2 = _mm256_insertf128_pd(before, _mm_loadu_pd(in), 1);
        _mm256_store_pd(e, FirOf(h, older2, _mm256_shuffle_pd(older2, x, 0x5), x));
        return;
    }
    alignas(32) double staged[8];
    for (int m = 0; m < 6; ++m) {
        const int n = at - 2 + m;
        staged[m] = n < 0 ? xBefore[2 + n] : (n < from + count ? in[n] : 0.0);
    }
    _mm256_store_pd(e + i, FirVector(h, staged));
}

// The FIR outputs of the vectors [first, last) of a chunk, two at a time where they can.
QV_KW_AVX2 void FirRange(const FirTaps& h, const double* in, const double (&xBefore)[2], int from, int count,
                         int first, int last, double* e) {
    const int whole = count / 4 * 4 < last ? count / 4 * 4 : last;
    int i = first;
    if (from + i == 0 && i < last) {
        FirOne(h, in, xBefore, from, count, i, e);
        i += 4;
    }
    for (; i + 8 <= whole; i += 8) {
        const __m256d a = FirVector(h, in + from + i - 2), b = FirVector(h, in + from + i + 2);
        _mm256_store_pd(e + i, a);
        _mm256_store_pd(e + i + 4, b);
    }
    for (; i < last; i += 4) FirOne(h, in, xBefore, from, count, i, e);
}

// The block matrices' columns, read once per call into values of the block pass: the
// compiler keeps as many of them in registers as the pass leaves free (a pair's blocks
// then read about five constants instead of thirteen; about 3 % faster) and reads the
// rest once per block for both channels.
struct Columns {
    __m256d lag[2][10];
    __m256d turn[2][4];
};

// Unrolled, so that the columns become separate values (as a loop it becomes a copy of
// the matrices onto the stack, which costs a short run about 10 %) and the ones a pair
// does not use are never read.
QV_KW_AVX2 Columns ColumnsOf(const Section& k) {
    Columns c;
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
#pragma GCC unroll 10
        for (int lag = 0; lag < 10; ++lag) c.lag[half][lag] = _mm256_load_pd(k.lag[half][lag]);
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) c.turn[half][r] = _mm256_load_pd(k.turn[half][r]);
    }
    return c;
}

// The earlier outputs z[t - 4 .. t - 1] turned by 1, 2 and 3 lanes (one lane-crossing).
struct Turns {
    __m256d z, one, two, three;
};

QV_KW_AVX2 Turns TurnsOf(__m256d z) {
    const __m256d two = _mm256_permute2f128_pd(z, z, 0x1);
    return {z, _mm256_shuffle_pd(z, two, 0x5), two, _mm256_shuffle_pd(two, z, 0x5)};
}

// Four outputs z[t + 4 half .. t + 4 half + 3] of each channel from the FIR outputs
// e[t - 5 .. t + 4 half + 3] (ep0 and ep1 point at e[t]) and the turned outputs before
// the block. The input terms do not wait on the earlier outputs, which enter last on two
// short multiply-add chains.
template <int kHalf, bool kPair>
QV_KW_AVX2 void Half(const Columns& c, const double* ep0, const double* ep1, const Turns& q0, const Turns& q1,
                     __m256d& out0, __m256d& out1) {
    constexpr int kLags = 6 + 4 * kHalf;
    const double* at0 = ep0 + 4 * kHalf;
    const double* at1 = ep1 + 4 * kHalf;
    __m256d a0, a1 = _mm256_setzero_pd(), b0, b1 = a1;
    {
        const __m256d g = c.lag[kHalf][0];
        a0 = _mm256_mul_pd(g, _mm256_load_pd(at0));
        if (kPair) a1 = _mm256_mul_pd(g, _mm256_load_pd(at1));
        const __m256d f = c.lag[kHalf][1];
        b0 = _mm256_mul_pd(f, _mm256_loadu_pd(at0 - 1));
        if (kPair) b1 = _mm256_mul_pd(f, _mm256_loadu_pd(at1 - 1));
    }
#pragma GCC unroll 8
    for (int L = 2; L < kLags; L += 2) {
        const __m256d g = c.lag[kHalf][L];
        a0 = _mm256_fmadd_pd(g, _mm256_loadu_pd(at0 - L), a0);
        if (kPair) a1 = _mm256_fmadd_pd(g, _mm256_loadu_pd(at1 - L), a1);
        const __m256d f = c.lag[kHalf][L + 1];
        b0 = _mm256_fmadd_pd(f, _mm256_loadu_pd(at0 - L - 1), b0);
        if (kPair) b1 = _mm256_fmadd_pd(f, _mm256_loadu_pd(at1 - L - 1), b1);
    }
    __m256d near0, near1 = a1, far0, far1 = a1;
    {
        const __m256d f = c.turn[kHalf][0];
        near0 = _mm256_fmadd_pd(f, q0.z, _mm256_add_pd(a0, b0));
        if (kPair) near1 = _mm256_fmadd_pd(f, q1.z, _mm256_add_pd(a1, b1));
    }
    {
        const __m256d f = c.turn[kHalf][2];
        far0 = _mm256_mul_pd(f, q0.two);
        if (kPair) far1 = _mm256_mul_pd(f, q1.two);
    }
    {
        const __m256d f = c.turn[kHalf][1];
        near0 = _mm256_fmadd_pd(f, q0.one, near0);
        if (kPair) near1 = _mm256_fmadd_pd(f, q1.one, near1);
    }
    {
        const __m256d f = c.turn[kHalf][3];
        far0 = _mm256_fmadd_pd(f, q0.three, far0);
        if (kPair) far1 = _mm256_fmadd_pd(f, q1.three, far1);
    }
    out0 = _mm256_add_pd(near0, far0);
    if (kPair) out1 = _mm256_add_pd(near1, far1);
}

// The weighted powers of four frames of both channels into the outputs (count of them
// real, the rest dropped); the per-channel ones only with kPowers. A weight of 1 leaves
// each output as it is, so kUnitWeights skips that multiplication.
template <bool kPair, bool kFirstPair, bool kPowers, bool kUnitWeights>
QV_KW_AVX2 void StorePowers(__m256d z0, __m256d z1, __m256d w0, __m256d w1, int at, int count, double* power0,
                            double* power1, double* frameSum) {
    // The squares are kept apart: without their stores the compiler would fuse them into
    // the sums, which rounds the frame sums differently.
    const __m256d v0 = kUnitWeights ? z0 : _mm256_mul_pd(z0, w0);
    __m256d p0 = _mm256_mul_pd(v0, v0);
    asm("" : "+x"(p0));
    __m256d p1 = _mm256_setzero_pd(), sum = p0;
    if (kPair) {
        const __m256d v1 = kUnitWeights ? z1 : _mm256_mul_pd(z1, w1);
        p1 = _mm256_mul_pd(v1, v1);
        asm("" : "+x"(p1));
        sum = _mm256_add_pd(p0, p1);
    }
    if (__builtin_expect(count == 4, 1)) {
        if (!kFirstPair) sum = _mm256_add_pd(_mm256_loadu_pd(frameSum + at), sum);
        _mm256_storeu_pd(frameSum + at, sum);
        if (kPowers && power0) _mm256_storeu_pd(power0 + at, p0);
        if (kPowers && kPair && power1) _mm256_storeu_pd(power1 + at, p1);
        return;
    }
    alignas(32) double s[4], q0[4], q1[4];
    _mm256_store_pd(s, sum);
    _mm256_store_pd(q0, p0);
    _mm256_store_pd(q1, p1);
    for (int j = 0; j < count; ++j) {
        frameSum[at + j] = kFirstPair ? s[j] : frameSum[at + j] + s[j];
        if (kPowers && power0) power0[at + j] = q0[j];
        if (kPowers && kPair && power1) power1[at + j] = q1[j];
    }
}

// The outputs z[t + count - 4 .. t + count - 1] from those before a block and its own.
QV_KW_AVX2 void KeepOutputs(__m256d before, __m256d low, __m256d high, int count, double (&z)[4]) {
    alignas(32) double joined[12];
    _mm256_store_pd(joined, before);
    _mm256_store_pd(joined + 4, low);
    _mm256_store_pd(joined + 8, high);
    std::memcpy(z, joined + count, sizeof(z));
}

// Per chunk of the run, the FIR outputs (the eight before the chunk kept ahead of them)
// and the blocks of outputs from them: the blocks read their lags by plain loads instead
// of shuffling them out of registers. A pair runs blocks of four, its two chains side by
// side, and makes the FIR outputs kFirAhead frames ahead of its blocks; a lone channel
// runs blocks of eight, whose chain steps twice as far (more multiply-adds, which a pair's
// chains leave no room for: measured slower there), after a FIR pass over the chunk (its
// longer blocks leave less room for the FIR: measured slower fused). Whether the pair is
// the first of the frame sums, whether it stores per-channel powers, and whether its
// weights are 1 are fixed per instance: their tests in every block, and the full blocks'
// stores laid out of line, cost about 10 %; the weights' multiplications about 5 %.
template <bool kPair, bool kFirstPair, bool kPowers, bool kUnitWeights>
__attribute__((target("avx2,fma"))) void FilterBlocks(const Section& k, State& s0, State& s1, const double* in0,
                                                      const double* in1, int frames, const double weight[2],
                                                      double* power0, double* power1, double* frameSum) {
    if (frames <= 0) return;
    constexpr int kBlock = kPair ? 4 : 8;
    constexpr int kBefore = 8;
    alignas(32) double e0[kBefore + kFirChunk], e1[kBefore + kFirChunk];
    // Lanes before e[-2] are weighed by 0.
    for (int i = 0; i < kBefore - 2; ++i) e0[i] = e1[i] = 0.0;
    e0[kBefore - 2] = s0.e[0], e0[kBefore - 1] = s0.e[1];
    e1[kBefore - 2] = s1.e[0], e1[kBefore - 1] = s1.e[1];
    __m256d z0 = _mm256_loadu_pd(s0.z), z1 = kPair ? _mm256_loadu_pd(s1.z) : z0;
    const __m256d w0 = _mm256_set1_pd(weight[0]), w1 = _mm256_set1_pd(kPair ? weight[1] : 0.0);
    const FirTaps h = {_mm256_set1_pd(k.h[0]), _mm256_set1_pd(k.h[1]), _mm256_set1_pd(k.h[2])};
    const Columns c = ColumnsOf(k);
    int count = 0;
    for (int from = 0; from < frames; from += count) {
        count = frames - from < kFirChunk ? frames - from : kFirChunk;
        // Rounded up to whole blocks of eight on zero inputs; a pair's blocks make the
        // whole vectors from kFirAhead on.
        const int end = (count + 7) / 8 * 8, whole = count / 4 * 4;
        const int ahead = !kPair || end < kFirAhead ? end : kFirAhead;
        const int tail = whole > ahead ? whole : ahead;
        FirRange(h, in0, s0.x, from, count, 0, ahead, e0 + kBefore);
        FirRange(h, in0, s0.x, from, count, tail, end, e0 + kBefore);
        if (kPair) {
            FirRange(h, in1, s1.x, from, count, 0, ahead, e1 + kBefore);
            FirRange(h, in1, s1.x, from, count, tail, end, e1 + kBefore);
        }
        for (int t = 0; t < count; t += kBlock) {
            const int real = count - t < kBlock ? count - t : kBlock;
            if (kPair && t + kFirAhead < whole) {
                const int v = t + kFirAhead;
                _mm256_store_pd(e0 + kBefore + v, FirVector(h, in0 + from + v - 2));
                _mm256_store_pd(e1 + kBefore + v, FirVector(h, in1 + from + v - 2));
            }
            const Turns q0 = TurnsOf(z0), q1 = kPair ? TurnsOf(z1) : q0;
            __m256d low0, low1 = z1, high0 = z0, high1 = z1;
            Half<0, kPair>(c, e0 + kBefore + t, e1 + kBefore + t, q0, q1, low0, low1);
            if (kBlock == 8) Half<1, kPair>(c, e0 + kBefore + t, e1 + kBefore + t, q0, q1, high0, high1);
            StorePowers<kPair, kFirstPair, kPowers, kUnitWeights>(low0, low1, w0, w1, from + t, real < 4 ? real : 4,
                                                                  power0, power1, frameSum);
            if (kBlock == 8 && real > 4)
                StorePowers<kPair, kFirstPair, kPowers, kUnitWeights>(high0, high1, w0, w1, from + t + 4, real - 4,
                                                                      power0, power1, frameSum);
            if (__builtin_expect(real < kBlock, 0)) {
                KeepOutputs(z0, low0, high0, real, s0.z);
                if (kPair) KeepOutputs(z1, low1, high1, real, s1.z);
            }
            z0 = kBlock == 8 ? high0 : low0;
            z1 = kBlock == 8 ? high1 : low1;
        }
        if (from + count < frames) {
            std::memcpy(e0, e0 + count, sizeof(double) * kBefore);
            if (kPair) std::memcpy(e1, e1 + count, sizeof(double) * kBefore);
        }
    }
    if (count % kBlock == 0) {
        _mm256_storeu_pd(s0.z, z0);
        if (kPair) _mm256_storeu_pd(s1.z, z1);
    }
    std::memcpy(s0.e, e0 + kBefore + count - 2, sizeof(s0.e));
    if (kPair) std::memcpy(s1.e, e1 + kBefore + count - 2, sizeof(s1.e));
    // The last two inputs (one of them from before the call on a one-frame run).
    s0.x[0] = frames >= 2 ? in0[frames - 2] : s0.x[1];
    s0.x[1] = in0[frames - 1];
    if (kPair) {
        s1.x[0] = frames >= 2 ? in1[frames - 2] : s1.x[1];
        s1.x[1] = in1[frames - 1];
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
    BlockMatrices(sn, d, s.lag, s.turn);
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
namespace {

using BlocksFunction = void (*)(const Section&, State&, State&, const double*, const double*, int, const double*,
                                double*, double*, double*);

// Every instance of FilterBlocks, indexed by pair, first pair, powers and unit weights
// as the bits 8, 4, 2 and 1.
template <int... kIndex>
constexpr std::array<BlocksFunction, sizeof...(kIndex)> BlockInstances(std::integer_sequence<int, kIndex...>) {
    return {FilterBlocks<(kIndex & 8) != 0, (kIndex & 4) != 0, (kIndex & 2) != 0, (kIndex & 1) != 0>...};
}

constexpr std::array<BlocksFunction, 16> kBlockInstances = BlockInstances(std::make_integer_sequence<int, 16>{});

}  // namespace

// Blocks of four outputs, one vector per channel: every output of a block is the block
// matrices' columns weighted by the block's FIR outputs (and the two before it) and by
// the four outputs before it, so one block waits on the last only through those four
// outputs; the input terms run ahead, and the two channels' chains run side by side. A
// lone channel runs alone (a pair with silence would double its work), in blocks of eight.
// A short last block runs on zero-padded inputs and keeps only its real outputs.
__attribute__((target("avx2,fma"))) void FilterPairAvx2(const Section& k, State& s0, State& s1, const double* in0,
                                                        const double* in1, int frames, const double weight[2],
                                                        double* power0, double* power1, double* frameSum,
                                                        bool firstPair) {
    const bool pair = in1 != nullptr;
    const bool powers = power0 != nullptr || (pair && power1 != nullptr);
    const bool unit = weight[0] == 1.0 && (!pair || weight[1] == 1.0);
    const int index = (pair ? 8 : 0) + (firstPair ? 4 : 0) + (powers ? 2 : 0) + (unit ? 1 : 0);
    kBlockInstances[index](k, s0, s1, in0, in1, frames, weight, power0, pair ? power1 : nullptr, frameSum);
}
#endif

PairFunction PairKernel(SimdLevel level) {
#if defined(__x86_64__) && defined(__GNUC__)
    switch (level) {
        // AVX-512 runs the AVX2 blocks: the kernel is bound by its multiply-adds, and where
        // a 512-bit one is two 256-bit halves (AMD Zen 4) wider vectors only add work. A
        // pair's eight-blocks, one vector per channel (a third more multiply-adds), measured
        // 30 % slower; a pair's two chains interleaved in one vector (as many, plus the
        // shuffles), 12 %; a lone channel's eight-blocks in one vector, within noise.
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
