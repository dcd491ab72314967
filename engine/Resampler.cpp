#include "engine/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <immintrin.h>

#include "engine/CpuFeatures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double FlushTiny(double y)
{
    const int kind = std::fpclassify(y);
    return (kind == FP_ZERO || kind == FP_SUBNORMAL) ? 0.0 : y;
}

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

inline Double2 Load2(const double* p)
{
    Double2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx2,fma"))) inline Double4 Load4(const double* p)
{
    Double4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Dot products of the sinc rows: two-lane vectors everywhere, four lanes with fused
// multiply-add where the processor has them. Independent sums keep the adds off one
// dependency chain.
inline double DotSse(const double* a, const double* b, int count)
{
    Double2 s0 = {0, 0}, s1 = {0, 0};
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        s0 += Load2(a + j) * Load2(b + j);
        s1 += Load2(a + j + 2) * Load2(b + j + 2);
    }
    const Double2 s = s0 + s1;
    double sum = s[0] + s[1];
    for (; j < count; ++j) sum += a[j] * b[j];
    return sum;
}

inline void DualDotSse(const double* a, const double* rowA, const double* rowB, int count, double& sumA, double& sumB)
{
    Double2 sa = {0, 0}, sb = {0, 0};
    int j = 0;
    for (; j + 2 <= count; j += 2) {
        const Double2 x = Load2(a + j);
        sa += x * Load2(rowA + j);
        sb += x * Load2(rowB + j);
    }
    sumA = sa[0] + sa[1];
    sumB = sb[0] + sb[1];
    for (; j < count; ++j) {
        sumA += a[j] * rowA[j];
        sumB += a[j] * rowB[j];
    }
}

__attribute__((target("avx2,fma"), always_inline)) inline double DotAvx(const double* a, const double* b, int count)
{
    Double4 s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        s0 += Load4(a + j) * Load4(b + j);
        s1 += Load4(a + j + 4) * Load4(b + j + 4);
    }
    if (j + 4 <= count) {
        s0 += Load4(a + j) * Load4(b + j);
        j += 4;
    }
    const Double4 s = s0 + s1;
    double sum = (s[0] + s[1]) + (s[2] + s[3]);
    for (; j < count; ++j) sum += a[j] * b[j];
    return sum;
}

__attribute__((target("avx2,fma"), always_inline)) inline void DualDotAvx(const double* a, const double* rowA, const double* rowB, int count,
                                                     double& sumA, double& sumB)
{
    Double4 sa = {0, 0, 0, 0}, sb = {0, 0, 0, 0};
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const Double4 x = Load4(a + j);
        sa += x * Load4(rowA + j);
        sb += x * Load4(rowB + j);
    }
    sumA = (sa[0] + sa[1]) + (sa[2] + sa[3]);
    sumB = (sb[0] + sb[1]) + (sb[2] + sb[3]);
    for (; j < count; ++j) {
        sumA += a[j] * rowA[j];
        sumB += a[j] * rowB[j];
    }
}

// Two outputs of one row (an exact table with one row, an integer ratio): the row is
// loaded once for both.
inline void Dot2Sse(const double* a, const double* b, const double* row, int count, double& sumA, double& sumB)
{
    Double2 sa = {0, 0}, sb = {0, 0};
    for (int j = 0; j < count; j += 2) {
        const Double2 w = Load2(row + j);
        sa += Load2(a + j) * w;
        sb += Load2(b + j) * w;
    }
    sumA = sa[0] + sa[1];
    sumB = sb[0] + sb[1];
}

__attribute__((target("avx2,fma"), always_inline)) inline void Dot2Avx(const double* a, const double* b,
                                                                        const double* row, int count, double& sumA,
                                                                        double& sumB)
{
    Double4 sa = {0, 0, 0, 0}, sb = {0, 0, 0, 0};
    for (int j = 0; j < count; j += 4) {
        const Double4 w = Load4(row + j);
        sa += Load4(a + j) * w;
        sb += Load4(b + j) * w;
    }
    sumA = (sa[0] + sa[1]) + (sa[2] + sa[3]);
    sumB = (sb[0] + sb[1]) + (sb[2] + sb[3]);
}

// Eight lanes where the processor has AVX-512; rows are padded to four taps, so a run
// ends with at most one four-lane step.
using Double8 = double __attribute__((vector_size(64)));

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline Double8 Load8(const double* p)
{
    Double8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline Double4 Fold8(Double8 v)
{
    const Double4 low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const Double4 high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return low + high;
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline double Sum4(Double4 s)
{
    return (s[0] + s[1]) + (s[2] + s[3]);
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline double DotAvx512(const double* a, const double* b,
                                                                                  int count)
{
    Double8 s = {0, 0, 0, 0, 0, 0, 0, 0};
    int j = 0;
    for (; j + 8 <= count; j += 8) s += Load8(a + j) * Load8(b + j);
    Double4 s4 = Fold8(s);
    if (j + 4 <= count) {
        s4 += Load4(a + j) * Load4(b + j);
        j += 4;
    }
    double sum = Sum4(s4);
    for (; j < count; ++j) sum += a[j] * b[j];
    return sum;
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline void DualDotAvx512(const double* a, const double* rowA,
                                                                                    const double* rowB, int count,
                                                                                    double& sumA, double& sumB)
{
    Double8 sa = {0, 0, 0, 0, 0, 0, 0, 0}, sb = {0, 0, 0, 0, 0, 0, 0, 0};
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const Double8 x = Load8(a + j);
        sa += x * Load8(rowA + j);
        sb += x * Load8(rowB + j);
    }
    Double4 sa4 = Fold8(sa), sb4 = Fold8(sb);
    if (j + 4 <= count) {
        const Double4 x = Load4(a + j);
        sa4 += x * Load4(rowA + j);
        sb4 += x * Load4(rowB + j);
        j += 4;
    }
    sumA = Sum4(sa4);
    sumB = Sum4(sb4);
    for (; j < count; ++j) {
        sumA += a[j] * rowA[j];
        sumB += a[j] * rowB[j];
    }
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline void Dot2Avx512(const double* a, const double* b,
                                                                                 const double* row, int count,
                                                                                 double& sumA, double& sumB)
{
    Double8 sa = {0, 0, 0, 0, 0, 0, 0, 0}, sb = {0, 0, 0, 0, 0, 0, 0, 0};
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const Double8 w = Load8(row + j);
        sa += Load8(a + j) * w;
        sb += Load8(b + j) * w;
    }
    Double4 sa4 = Fold8(sa), sb4 = Fold8(sb);
    for (; j < count; j += 4) {
        const Double4 w = Load4(row + j);
        sa4 += Load4(a + j) * w;
        sb4 += Load4(b + j) * w;
    }
    sumA = Sum4(sa4);
    sumB = Sum4(sb4);
}

// One run of sinc outputs over the history: the table is exact (one row per output) or
// interpolated between two neighbouring rows.
}  // namespace

struct Resampler::SincJob {
    const double* history;
    const double* table;
    int taps;    // multiple of four; padded taps are zero
    int rows;
    bool exact;
    double ratio;
    int64_t end;  // readable end of the history
    // Exact tables: where row s starts (doubles from table), s = 0 .. rows; per-fraction
    // rows are stored in the order the outputs take them, so that one output's row
    // follows the last one's in memory.
    const int* rowOffsets;
    // An exact one-row table's row is symmetric about tap `lead` (half the taps less
    // one) to the bit: taps lead - d and lead + d hold the same weight.
    int lead;
};

namespace {

using SincJob = Resampler::SincJob;

#define QV_SINC_LOOP(DOT, DUALDOT, DOT2)                                                                 \
    int produced = 0;                                                                                   \
    const int t = job.taps;                                                                             \
    const int r = job.rows;                                                                             \
    if (job.exact && r == 1 && (t & 3) == 0) {                                                          \
        /* One row for every output: two at a time. */                                                  \
        while (produced + 1 < count) {                                                                  \
            const double q = p + job.ratio;                                                             \
            const int64_t i = static_cast<int64_t>(p);                                                  \
            const int64_t k = static_cast<int64_t>(q);                                                  \
            if (!(k < job.end - t - 1)) break;                                                          \
            DOT2(job.history + i, job.history + k, job.table + t, t, out[produced], out[produced + 1]);\
            produced += 2;                                                                              \
            p = q + job.ratio;                                                                          \
        }                                                                                               \
    }                                                                                                   \
    while (produced < count) {                                                                          \
        const int64_t i = static_cast<int64_t>(p);                                                      \
        if (!(i < job.end - t - 1)) break;                                                              \
        const double frac = p - static_cast<double>(i);                                                 \
        if (job.exact) {                                                                                \
            const int row = r - static_cast<int>(frac * r + 0.5);                                       \
            out[produced] = DOT(job.history + i, job.table + job.rowOffsets[row], t);                   \
        } else {                                                                                        \
            const double x = frac * r;                                                                  \
            const int ix = static_cast<int>(x);                                                         \
            const double f = x - ix;                                                                    \
            double upper, lower;                                                                        \
            DUALDOT(job.history + i, job.table + static_cast<size_t>(r - ix) * t,                       \
                    job.table + static_cast<size_t>(r - ix - 1) * t, t, upper, lower);                  \
            out[produced] = (1.0 - f) * upper + f * lower;                                              \
        }                                                                                               \
        ++produced;                                                                                     \
        p += job.ratio;                                                                                 \
    }                                                                                                   \
    return produced;

// An exact one-row table four outputs at a time (DOT4 loads the row once for all four),
// then the pairs loop for the rest; positions advance exactly as in the pairs loop.
#define QV_SINC_QUADS(DOT4, PAIRS)                                                                        \
    int produced = 0;                                                                                     \
    const int t = job.taps;                                                                               \
    if (job.exact && job.rows == 1 && (t & 3) == 0) {                                                     \
        while (produced + 3 < count) {                                                                    \
            const double q1 = p + job.ratio, q2 = q1 + job.ratio, q3 = q2 + job.ratio;                    \
            const int64_t last = static_cast<int64_t>(q3);                                                \
            if (!(last < job.end - t - 1)) break;                                                         \
            const double* const a[4] = {job.history + static_cast<int64_t>(p),                            \
                                        job.history + static_cast<int64_t>(q1),                           \
                                        job.history + static_cast<int64_t>(q2), job.history + last};      \
            DOT4(a, job.table + t, t, out + produced);                                                    \
            produced += 4;                                                                                \
            p = q3 + job.ratio;                                                                           \
        }                                                                                                 \
    }                                                                                                     \
    return produced + PAIRS(job, p, out + produced, count - produced);

int SincLoopSse(const SincJob& job, double& p, double* out, int count) { QV_SINC_LOOP(DotSse, DualDotSse, Dot2Sse) }

__attribute__((target("avx2,fma"))) int SincPairsAvx(const SincJob& job, double& p, double* out, int count)
{
    QV_SINC_LOOP(DotAvx, DualDotAvx, Dot2Avx)
}

// The lane sums (0 + 1) + (2 + 3) of four vectors at once, in the order Dot2Avx forms
// each one, so the results are the same to the bit.
__attribute__((target("avx2,fma"), always_inline)) inline Double4 LaneSums4(Double4 f0, Double4 f1, Double4 f2,
                                                                           Double4 f3)
{
    const Double4 t0 = __builtin_shufflevector(f0, f1, 0, 4, 2, 6) + __builtin_shufflevector(f0, f1, 1, 5, 3, 7);
    const Double4 t1 = __builtin_shufflevector(f2, f3, 0, 4, 2, 6) + __builtin_shufflevector(f2, f3, 1, 5, 3, 7);
    return __builtin_shufflevector(t0, t1, 0, 1, 4, 5) + __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
}

// Four outputs of one row: the row is loaded once for all four. Each sum is formed
// exactly as Dot2Avx forms it, so the outputs are the same to the bit.
__attribute__((target("avx2,fma"), always_inline)) inline void Dot4Avx(const double* const* a, const double* row,
                                                                        int count, double* sums)
{
    Double4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    for (int j = 0; j < count; j += 4) {
        const Double4 w = Load4(row + j);
        s0 += Load4(a[0] + j) * w;
        s1 += Load4(a[1] + j) * w;
        s2 += Load4(a[2] + j) * w;
        s3 += Load4(a[3] + j) * w;
    }
    const Double4 r = LaneSums4(s0, s1, s2, s3);
    __builtin_memcpy(sums, &r, sizeof r);
}

// Eight outputs of one row: eight independent sums keep both multiply-add units busy
// where four wait on their latency. Each sum is formed exactly as Dot4Avx forms it.
__attribute__((target("avx2,fma"), always_inline)) inline void Dot8Avx(const double* const* a, const double* row,
                                                                        int count, double* sums)
{
    // Named sums, not an array: GCC keeps an array of vectors in memory, and every
    // multiply-add then waits on a store and a reload.
    Double4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    const double *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3], *a4 = a[4], *a5 = a[5], *a6 = a[6], *a7 = a[7];
    for (int j = 0; j < count; j += 4) {
        const Double4 w = Load4(row + j);
        s0 += Load4(a0 + j) * w;
        s1 += Load4(a1 + j) * w;
        s2 += Load4(a2 + j) * w;
        s3 += Load4(a3 + j) * w;
        s4 += Load4(a4 + j) * w;
        s5 += Load4(a5 + j) * w;
        s6 += Load4(a6 + j) * w;
        s7 += Load4(a7 + j) * w;
    }
    const Double4 low = LaneSums4(s0, s1, s2, s3);
    const Double4 high = LaneSums4(s4, s5, s6, s7);
    __builtin_memcpy(sums, &low, sizeof low);
    __builtin_memcpy(sums + 4, &high, sizeof high);
}

// Four outputs, each of its own row. Each sum is formed as DotAvx forms it: alternate
// steps of four taps in two sums, the odd last step to the first.
// N: the tap count where it is known when compiled (0: count), so the steps unroll on
// fixed offsets and the sums stay in registers.
template <int N>
__attribute__((target("avx2,fma"), always_inline)) inline void RowDot4Avx(const double* const* a,
                                                                           const double* const* rows, int taps,
                                                                           double* sums)
{
    const int count = N ? N : taps;
    Double4 e0 = {0, 0, 0, 0}, e1 = e0, e2 = e0, e3 = e0, o0 = e0, o1 = e0, o2 = e0, o3 = e0;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        e0 += Load4(a[0] + j) * Load4(rows[0] + j);
        o0 += Load4(a[0] + j + 4) * Load4(rows[0] + j + 4);
        e1 += Load4(a[1] + j) * Load4(rows[1] + j);
        o1 += Load4(a[1] + j + 4) * Load4(rows[1] + j + 4);
        e2 += Load4(a[2] + j) * Load4(rows[2] + j);
        o2 += Load4(a[2] + j + 4) * Load4(rows[2] + j + 4);
        e3 += Load4(a[3] + j) * Load4(rows[3] + j);
        o3 += Load4(a[3] + j + 4) * Load4(rows[3] + j + 4);
    }
    if (j + 4 <= count) {
        e0 += Load4(a[0] + j) * Load4(rows[0] + j);
        e1 += Load4(a[1] + j) * Load4(rows[1] + j);
        e2 += Load4(a[2] + j) * Load4(rows[2] + j);
        e3 += Load4(a[3] + j) * Load4(rows[3] + j);
    }
    const Double4 r = LaneSums4(e0 + o0, e1 + o1, e2 + o2, e3 + o3);
    __builtin_memcpy(sums, &r, sizeof r);
}

// Four interpolated outputs, each between its own two rows: eight sums in flight where
// one output alone has two, so the multiply-adds do not wait on each other's latency.
// Each pair of sums is formed as DualDotAvx forms it.
__attribute__((target("avx2,fma"), always_inline)) inline void DualDot4Avx(const double* const* a,
                                                                            const double* const* rowA,
                                                                            const double* const* rowB, int count,
                                                                            double* sumsA, double* sumsB)
{
    Double4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (int j = 0; j < count; j += 4) {
        const Double4 x0 = Load4(a[0] + j), x1 = Load4(a[1] + j), x2 = Load4(a[2] + j), x3 = Load4(a[3] + j);
        a0 += x0 * Load4(rowA[0] + j);
        b0 += x0 * Load4(rowB[0] + j);
        a1 += x1 * Load4(rowA[1] + j);
        b1 += x1 * Load4(rowB[1] + j);
        a2 += x2 * Load4(rowA[2] + j);
        b2 += x2 * Load4(rowB[2] + j);
        a3 += x3 * Load4(rowA[3] + j);
        b3 += x3 * Load4(rowB[3] + j);
    }
    const Double4 upper = LaneSums4(a0, a1, a2, a3);
    const Double4 lower = LaneSums4(b0, b1, b2, b3);
    __builtin_memcpy(sumsA, &upper, sizeof upper);
    __builtin_memcpy(sumsB, &lower, sizeof lower);
}

// The positions of the next N outputs from p, stepped as the pairs loop steps them;
// false when the last of them reads past the history.
template <int N>
inline bool NextPositions(const SincJob& job, double p, double* q)
{
    q[0] = p;
    for (int k = 1; k < N; ++k) q[k] = q[k - 1] + job.ratio;
    return static_cast<int64_t>(q[N - 1]) < job.end - job.taps - 1;
}


// The history starts and rows of four outputs of an exact table at positions q, four
// lanes at a time: the truncations, the fraction and its rounding to a row are those of
// the one-output loop (the positions are below 2^31: the history is indexed by int).
__attribute__((target("avx2,fma"), always_inline)) inline void ExactRows4(const SincJob& job, const double* q,
                                                                           int* starts, const double** rows)
{
    using Int4 = int __attribute__((vector_size(16)));
    const Double4 position = Load4(q);
    const Int4 whole = __builtin_convertvector(position, Int4);
    const Double4 frac = position - __builtin_convertvector(whole, Double4);
    const double r = job.rows;
    const Double4 x = frac * Double4{r, r, r, r} + Double4{0.5, 0.5, 0.5, 0.5};
    const Int4 row = Int4{job.rows, job.rows, job.rows, job.rows} - __builtin_convertvector(x, Int4);
    for (int k = 0; k < 4; ++k) {
        starts[k] = whole[k];
        rows[k] = job.table + job.rowOffsets[row[k]];
    }
}

// N outputs of an exact one-row table at a time for each of G histories that share the
// table, the positions and the end (jobs[g], outs[g]), while N more are asked for and fit
// in the history.
template <int N, int G>
__attribute__((target("avx2,fma"), always_inline)) inline void OneRowRunsAvx(const SincJob* jobs, double& p,
                                                                             double* const* outs, int& produced,
                                                                             int count)
{
    const SincJob& job = jobs[0];
    double q[N];
    while (produced + N - 1 < count && NextPositions<N>(job, p, q)) {
        for (int g = 0; g < G; ++g) {
            const double* a[N];
            for (int k = 0; k < N; ++k) a[k] = jobs[g].history + static_cast<int64_t>(q[k]);
            if constexpr (N == 8) Dot8Avx(a, job.table + job.taps, job.taps, outs[g] + produced);
            else Dot4Avx(a, job.table + job.taps, job.taps, outs[g] + produced);
        }
        produced += N;
        p = q[N - 1] + job.ratio;
    }
}

// Outputs along the lanes, for an exact one-row table at a whole ratio R (48 kHz to
// 16 kHz: R = 3, 40 taps). A run of n = 4 s outputs is cut into four quarters of s,
// one per lane: z[t] = (x[t], x[t + R s], x[t + 2 R s], x[t + 3 R s]), so tap j of row k
// (outputs k, k + s, k + 2 s, k + 3 s) is the aligned vector z[R k + j] beside one
// broadcast weight. Loads of four consecutive outputs from the history itself start at
// every offset and one in three crosses a 32-byte boundary, which costs about as much
// as the arithmetic. The sums are those of the symmetric tiles below, at both levels.
// The quarters overlap by the taps, so longer runs spread fewer vectors per output:
// 256 outputs (128 at R = 6) measured about a seventh faster than 64 at both levels,
// longer ones no faster; z then takes 5 to 9 kB of stack.
template <int R, int T>
struct LaneShape {
    static constexpr int kChunk = R <= 3 ? 256 : 128;        // outputs per run of quarters
    static constexpr int kWidth = R * (kChunk / 4 - 1) + T;  // z vectors of a full run
};

// Symmetric rows, B at a time (rows k .. k + B - 1): the taps lead - d and lead + d of a
// row share their weight, so they are added first and multiplied once, which halves the
// multiply-adds (the adds run beside them). Row b, step d reads z[R (k + b) + lead +- d];
// each vector is loaded once, at the first step a row of the tile reads it, and kept
// for the rows after it. Each output keeps two partial sums: term d (0: the centre
// tap; 1 .. lead: the pairs; lead + 1: the last tap, which has no partner) goes to
// partial d mod 2 in increasing d from a zero start, then 0 + 1. The zero padding taps
// are left out. Two partials rather than four leave the registers for more rows a tile,
// whose sums keep the multiply-adds' latency covered.
constexpr int kSymmetricPartials = 2;

template <int R, int L, int B>
struct SymmetricTile {
    static constexpr int kSpan = R * (B - 1) + 2 * L + 2;  // z vectors the tile reads
    static constexpr int FirstStep(int m)
    {
        int first = 1 << 20;
        for (int b = 0; b < B; ++b) {
            const int e = m - R * b - L;
            if (e >= -L && e <= L + 1) first = std::min(first, e < 0 ? -e : e);
        }
        return first;
    }
};

template <int R, int L, int B, int D, int M>
__attribute__((target("avx2,fma"), always_inline)) inline void SymmetricLoad(
    const __m256d* z, __m256d (&v)[SymmetricTile<R, L, B>::kSpan])
{
    if constexpr (SymmetricTile<R, L, B>::FirstStep(M) == D) {
        // The empty asm keeps GCC from loading it again as a memory operand.
        __m256d fresh = z[M];
        asm("" : "+v"(fresh));
        v[M] = fresh;
    }
}

template <int R, int L, int B, int D, int... Row>
__attribute__((target("avx2,fma"), always_inline)) inline void SymmetricStep(
    std::integer_sequence<int, Row...>, const __m256d* z, const double* row,
    __m256d (&v)[SymmetricTile<R, L, B>::kSpan], __m256d (&acc)[B][kSymmetricPartials])
{
    if constexpr (D == 0) {
        (SymmetricLoad<R, L, B, D, R * Row + L>(z, v), ...);
        const __m256d w = _mm256_broadcast_sd(row + L);
        ((acc[Row][0] = _mm256_fmadd_pd(v[R * Row + L], w, acc[Row][0])), ...);
    } else if constexpr (D <= L) {
        ((SymmetricLoad<R, L, B, D, R * Row + L - D>(z, v), SymmetricLoad<R, L, B, D, R * Row + L + D>(z, v)),
         ...);
        const __m256d w = _mm256_broadcast_sd(row + L - D);
        ((acc[Row][D % kSymmetricPartials] =
              _mm256_fmadd_pd(_mm256_add_pd(v[R * Row + L - D], v[R * Row + L + D]), w, acc[Row][D % kSymmetricPartials])),
         ...);
    } else {
        (SymmetricLoad<R, L, B, D, R * Row + L + D>(z, v), ...);
        const __m256d w = _mm256_broadcast_sd(row + L + D);
        ((acc[Row][D % kSymmetricPartials] = _mm256_fmadd_pd(v[R * Row + L + D], w, acc[Row][D % kSymmetricPartials])), ...);
    }
}

template <int R, int L, int B, int... D>
__attribute__((target("avx2,fma"), always_inline)) inline void SymmetricRows(std::integer_sequence<int, D...>,
                                                                              const __m256d* z, const double* row,
                                                                              __m256d* sums)
{
    __m256d acc[B][kSymmetricPartials];
    for (int b = 0; b < B; ++b)
        for (int l = 0; l < kSymmetricPartials; ++l) acc[b][l] = _mm256_setzero_pd();
    __m256d v[SymmetricTile<R, L, B>::kSpan];
    (SymmetricStep<R, L, B, D>(std::make_integer_sequence<int, B>{}, z, row, v, acc), ...);
    for (int b = 0; b < B; ++b)
        sums[b] = _mm256_add_pd(acc[b][0], acc[b][1]);
}

// Not inlined: inside a loop GCC keeps every tap's address in a register of its own,
// spilled and reloaded, where here they are fixed offsets. The AVX-512 level's copy has
// 32 vector registers for its sums and the vectors it keeps.
template <int R, int L, int B>
__attribute__((target("avx2,fma"), noinline)) void SymmetricTileAvx(const __m256d* z, const double* row,
                                                                     __m256d* sums)
{
    SymmetricRows<R, L, B>(std::make_integer_sequence<int, L + 2>{}, z, row, sums);
}

template <int R, int L, int B>
__attribute__((target("avx512f,avx512vl,avx2,fma"), noinline)) void SymmetricTileAvx512(const __m256d* z,
                                                                                        const double* row,
                                                                                        __m256d* sums)
{
    SymmetricRows<R, L, B>(std::make_integer_sequence<int, L + 2>{}, z, row, sums);
}

// Rows per symmetric tile, measured: at AVX2 two beat one though they spill a few vectors
// at R = 3 and more at R = 6. At AVX-512 four, about a fifth faster per row than two
// with four partials at R = 2 and 3 and a little at R = 6 (three, five, six and eight
// were slower, and so was keeping the weights in registers across tiles: they crowd
// out the vectors the tile keeps).
constexpr int kSymmetricRows = 2;
constexpr int kSymmetricRowsWide = 4;

// z[t] = (x[t], x[t + span], x[t + 2 span], x[t + 3 span]) for t < width: four at a time
// by a 4 x 4 transpose, then one by one.
__attribute__((target("avx2,fma"), always_inline)) inline void SpreadQuarters(const double* x, int span, int width,
                                                                               __m256d* z)
{
    const double *x0 = x, *x1 = x + span, *x2 = x + 2 * span, *x3 = x + 3 * span;
    int t = 0;
    for (; t + 4 <= width; t += 4) {
        const __m256d r0 = _mm256_loadu_pd(x0 + t), r1 = _mm256_loadu_pd(x1 + t);
        const __m256d r2 = _mm256_loadu_pd(x2 + t), r3 = _mm256_loadu_pd(x3 + t);
        const __m256d low01 = _mm256_unpacklo_pd(r0, r1), high01 = _mm256_unpackhi_pd(r0, r1);
        const __m256d low23 = _mm256_unpacklo_pd(r2, r3), high23 = _mm256_unpackhi_pd(r2, r3);
        z[t] = _mm256_permute2f128_pd(low01, low23, 0x20);
        z[t + 1] = _mm256_permute2f128_pd(high01, high23, 0x20);
        z[t + 2] = _mm256_permute2f128_pd(low01, low23, 0x31);
        z[t + 3] = _mm256_permute2f128_pd(high01, high23, 0x31);
    }
    for (; t < width; ++t) z[t] = _mm256_setr_pd(x0[t], x1[t], x2[t], x3[t]);
}

// out[i s + k] = lane i of sums[k]: the rows back into output order.
__attribute__((target("avx2,fma"), always_inline)) inline void StoreQuarters(const __m256d* sums, int s, double* out)
{
    int k = 0;
    for (; k + 4 <= s; k += 4) {
        const __m256d low01 = _mm256_unpacklo_pd(sums[k], sums[k + 1]);
        const __m256d high01 = _mm256_unpackhi_pd(sums[k], sums[k + 1]);
        const __m256d low23 = _mm256_unpacklo_pd(sums[k + 2], sums[k + 3]);
        const __m256d high23 = _mm256_unpackhi_pd(sums[k + 2], sums[k + 3]);
        _mm256_storeu_pd(out + k, _mm256_permute2f128_pd(low01, low23, 0x20));
        _mm256_storeu_pd(out + s + k, _mm256_permute2f128_pd(high01, high23, 0x20));
        _mm256_storeu_pd(out + 2 * s + k, _mm256_permute2f128_pd(low01, low23, 0x31));
        _mm256_storeu_pd(out + 3 * s + k, _mm256_permute2f128_pd(high01, high23, 0x31));
    }
    for (; k < s; ++k) {
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, sums[k]);
        for (int i = 0; i < 4; ++i) out[i * s + k] = lanes[i];
    }
}

// The outputs from position p in blocks of four while a whole block is asked for and
// fits in the history (the blocks OneRowRunsAvx would take); returns how many, with p
// moved on past them.
template <int R, int T, int L>
__attribute__((target("avx2,fma"))) int PhaseRunsAvx(const SincJob& job, double& p, double* out, int count,
                                                     bool wide)
{
    using Shape = LaneShape<R, T>;
    // One-row tables keep the position on whole samples.
    if (!(p >= 0.0 && p < 1073741824.0 && p == std::floor(p))) return 0;
    const int64_t first = static_cast<int64_t>(p);
    // Output k fits while first + k R < end - taps - 1.
    const int64_t room = job.end - T - 1 - first;
    if (room < 1) return 0;
    const int64_t last = (room - 1) / R;
    const int64_t blocks = last >= 3 ? std::min<int64_t>((last - 3) / 4 + 1, count / 4) : 0;
    const int total = static_cast<int>(blocks * 4);
    const double* row = job.table + T;
    __m256d z[Shape::kWidth];
    __m256d sums[Shape::kChunk / 4];
    for (int done = 0; done < total;) {
        const int n = std::min(Shape::kChunk, total - done);
        const int s = n / 4;
        // The last output of the run reads x[R (n - 1) + T - 1], the end of z's last lane.
        SpreadQuarters(job.history + first + static_cast<int64_t>(done) * R, R * s, R * (s - 1) + T, z);
        constexpr int kRows = kSymmetricRows;
        int k = 0;
        if (wide) {
            constexpr int kWide = kSymmetricRowsWide;
            for (; k + kWide <= s; k += kWide) SymmetricTileAvx512<R, L, kWide>(z + R * k, row, sums + k);
            for (; k < s; ++k) SymmetricTileAvx512<R, L, 1>(z + R * k, row, sums + k);
        }
        for (; k + kRows <= s; k += kRows) SymmetricTileAvx<R, L, kRows>(z + R * k, row, sums + k);
        for (; k < s; ++k) SymmetricTileAvx<R, L, 1>(z + R * k, row, sums + k);
        StoreQuarters(sums, s, out + done);
        done += n;
    }
    p += static_cast<double>(total) * R;
    return total;
}

bool HasLaneShape(const SincJob& job)
{
    return (job.ratio == 3.0 && job.taps == 40 && job.lead == 18) ||
           (job.ratio == 2.0 && job.taps == 28 && job.lead == 12) ||
           (job.ratio == 6.0 && job.taps == 76 && job.lead == 37);
}

// PhaseRunsAvx where its shape is built (the detector's 48, 32 and 96 kHz); else none.
// wide: with the AVX-512 level's registers.
__attribute__((target("avx2,fma"))) int PhaseRunsFor(const SincJob& job, double& p, double* out, int count,
                                                     bool wide)
{
    if (!HasLaneShape(job)) return 0;
    if (job.ratio == 3.0) return PhaseRunsAvx<3, 40, 18>(job, p, out, count, wide);
    if (job.ratio == 2.0) return PhaseRunsAvx<2, 28, 12>(job, p, out, count, wide);
    return PhaseRunsAvx<6, 76, 37>(job, p, out, count, wide);
}

// One step of four taps of a row into the sums of three histories.
__attribute__((target("avx2,fma"), always_inline)) inline void StepOf3(const double* row, const double* x0,
                                                                        const double* x1, const double* x2,
                                                                        Double4& s0, Double4& s1, Double4& s2)
{
    const Double4 w = Load4(row);
    s0 += Load4(x0) * w;
    s1 += Load4(x1) * w;
    s2 += Load4(x2) * w;
}

// Two outputs, each of its own row, for each of three histories: each row step is
// loaded once for the three. Every sum is formed as RowDot4Avx (and DotAvx) forms it.
// Gives the six vectors whose lane sums are the outputs, output-major.
template <int N>
__attribute__((target("avx2,fma"), always_inline)) inline void RowDot2x3Avx(const double* const* a,
                                                                             const double* const* rows, int taps,
                                                                             Double4* sums)
{
    const int count = N ? N : taps;
    // a[3 k + g]: output k of history g.
    const double *a0 = a[0], *a1 = a[1], *a2 = a[2], *b0 = a[3], *b1 = a[4], *b2 = a[5];
    const double *rowA = rows[0], *rowB = rows[1];
    Double4 ea0 = {0, 0, 0, 0}, ea1 = ea0, ea2 = ea0, oa0 = ea0, oa1 = ea0, oa2 = ea0;
    Double4 eb0 = ea0, eb1 = ea0, eb2 = ea0, ob0 = ea0, ob1 = ea0, ob2 = ea0;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        StepOf3(rowA + j, a0 + j, a1 + j, a2 + j, ea0, ea1, ea2);
        StepOf3(rowA + j + 4, a0 + j + 4, a1 + j + 4, a2 + j + 4, oa0, oa1, oa2);
        StepOf3(rowB + j, b0 + j, b1 + j, b2 + j, eb0, eb1, eb2);
        StepOf3(rowB + j + 4, b0 + j + 4, b1 + j + 4, b2 + j + 4, ob0, ob1, ob2);
    }
    if (j + 4 <= count) {
        StepOf3(rowA + j, a0 + j, a1 + j, a2 + j, ea0, ea1, ea2);
        StepOf3(rowB + j, b0 + j, b1 + j, b2 + j, eb0, eb1, eb2);
    }
    sums[0] = ea0 + oa0;
    sums[1] = ea1 + oa1;
    sums[2] = ea2 + oa2;
    sums[3] = eb0 + ob0;
    sums[4] = eb1 + ob1;
    sums[5] = eb2 + ob2;
}

// Four outputs of an exact table at a time, each of its own row, for one history
// (RowDot4Avx) or for three that share the table, the positions and the end (each row
// step loaded once for the three), while four more are asked for and fit.
template <int G, int N>
__attribute__((target("avx2,fma"), always_inline)) inline void OwnRowRunsAvx(const SincJob* jobs, double& p,
                                                                             double* const* outs, int& produced,
                                                                             int count)
{
    static_assert(G == 1 || G == 3, "one history or the three groups");
    const SincJob& job = jobs[0];
    // The starts and rows of up to kBlocks blocks first, then their sums: worked out block
    // by block, each block's loads waited on the chain of positions and row look-ups
    // before it, and the processor had little else to do meanwhile.
    constexpr int kBlocks = 16;
    int starts[kBlocks][4];
    const double* rows[kBlocks][4];
    int blocks = 0;
    do {
        blocks = 0;
        double q[4];
        while (blocks < kBlocks && produced + 4 * blocks + 3 < count && NextPositions<4>(job, p, q)) {
            ExactRows4(job, q, starts[blocks], rows[blocks]);
            p = q[3] + job.ratio;
            ++blocks;
        }
        for (int b = 0; b < blocks; ++b, produced += 4) {
            const double* a[4 * G];
            for (int k = 0; k < 4; ++k)
                for (int g = 0; g < G; ++g) a[G * k + g] = jobs[g].history + starts[b][k];
            if constexpr (G == 1) {
                RowDot4Avx<N>(a, rows[b], job.taps, outs[0] + produced);
            } else {
                Double4 sums[4 * G];
                RowDot2x3Avx<N>(a, rows[b], job.taps, sums);
                RowDot2x3Avx<N>(a + 2 * G, rows[b] + 2, job.taps, sums + 2 * G);
                for (int g = 0; g < G; ++g) {
                    const Double4 v = LaneSums4(sums[g], sums[G + g], sums[2 * G + g], sums[3 * G + g]);
                    __builtin_memcpy(outs[g] + produced, &v, sizeof v);
                }
            }
        }
    } while (blocks == kBlocks);
}

// OwnRowRunsAvx on the detector's per-fraction row lengths (44.1, 22.05 and 88.2 kHz)
// fixed when compiled; others as they come.
template <int G>
__attribute__((target("avx2,fma"), always_inline)) inline void OwnRowRunsFor(const SincJob* jobs, double& p,
                                                                             double* const* outs, int& produced,
                                                                             int count)
{
    switch (jobs[0].taps) {
    case 36: OwnRowRunsAvx<G, 36>(jobs, p, outs, produced, count); break;
    case 24: OwnRowRunsAvx<G, 24>(jobs, p, outs, produced, count); break;
    case 72: OwnRowRunsAvx<G, 72>(jobs, p, outs, produced, count); break;
    default: OwnRowRunsAvx<G, 0>(jobs, p, outs, produced, count); break;
    }
}

// Four outputs at a time (along the lanes from quarters of the run at 32, 48 and 96 kHz, else
// eight first for an exact one-row table) with their sums side by side (of an exact
// one-row table, each of its own row of an exact table, or each interpolated between
// its own two rows), then the pairs loop for the rest.
// Positions advance as in the pairs loop and every output is the same to the bit.
__attribute__((target("avx2,fma"))) int SincLoopAvx(const SincJob& job, double& p, double* out, int count,
                                                    bool wide = false)
{
    int produced = 0;
    const int t = job.taps;
    const int r = job.rows;
    if ((t & 3) == 0 && job.exact && r == 1) {
        produced = PhaseRunsFor(job, p, out, count, wide);
        OneRowRunsAvx<8, 1>(&job, p, &out, produced, count);
        OneRowRunsAvx<4, 1>(&job, p, &out, produced, count);
    } else if ((t & 3) == 0 && job.exact) {
        OwnRowRunsFor<1>(&job, p, &out, produced, count);
    } else if ((t & 3) == 0) {
        double q[4];
        while (produced + 3 < count && NextPositions<4>(job, p, q)) {
            const double* a[4];
            const double* rowA[4];
            const double* rowB[4];
            double f[4];
            for (int k = 0; k < 4; ++k) {
                const int64_t i = static_cast<int64_t>(q[k]);
                const double x = (q[k] - static_cast<double>(i)) * r;
                const int ix = static_cast<int>(x);
                f[k] = x - ix;
                a[k] = job.history + i;
                rowA[k] = job.table + static_cast<size_t>(r - ix) * t;
                rowB[k] = job.table + static_cast<size_t>(r - ix - 1) * t;
            }
            double upper[4], lower[4];
            DualDot4Avx(a, rowA, rowB, t, upper, lower);
            for (int k = 0; k < 4; ++k) out[produced + k] = (1.0 - f[k]) * upper[k] + f[k] * lower[k];
            produced += 4;
            p = q[3] + job.ratio;
        }
    }
    return produced + SincPairsAvx(job, p, out + produced, count - produced);
}

// SincLoopAvx for three histories that share the table, the positions and the end: each
// position and row is worked out once, and for per-output rows each row step is loaded
// once for the three. Outputs and the final position are those of SincLoopAvx on each.
__attribute__((target("avx2,fma"))) int SincGroupLoopAvx(const SincJob* jobs, double& p, double* const* outs,
                                                         int count, bool wide)
{
    const SincJob& job = jobs[0];
    constexpr int G = Resampler::kGroupSize;
    int produced = 0;
    const int t = job.taps;
    const int r = job.rows;
    if ((t & 3) == 0 && job.exact && r == 1) {
        const double start = p;
        for (int g = 0; g < G; ++g) {
            p = start;
            produced = PhaseRunsFor(jobs[g], p, outs[g], count, wide);
        }
        OneRowRunsAvx<8, G>(jobs, p, outs, produced, count);
        OneRowRunsAvx<4, G>(jobs, p, outs, produced, count);
    } else if ((t & 3) == 0 && job.exact) {
        OwnRowRunsFor<G>(jobs, p, outs, produced, count);
    } else {
        // Rows interpolated (the reference path): each history alone.
        const double start = p;
        for (int g = 0; g < G; ++g) {
            p = start;
            produced = SincLoopAvx(jobs[g], p, outs[g], count, wide);
        }
        return produced;
    }
    const double at = p;
    int rest = 0;
    for (int g = 0; g < G; ++g) {
        p = at;
        rest = SincPairsAvx(jobs[g], p, outs[g] + produced, count - produced);
    }
    return produced + rest;
}

__attribute__((target("avx512f,avx2,fma"))) int SincPairsAvx512(const SincJob& job, double& p, double* out, int count)
{
    QV_SINC_LOOP(DotAvx512, DualDotAvx512, Dot2Avx512)
}

// Four outputs of one row: the row is loaded once for all four and the four sums are
// finished together. Each sum is formed exactly as Dot2Avx512 forms it.
__attribute__((target("avx512f,avx2,fma"), always_inline)) inline void Dot4Avx512(const double* const* a,
                                                                                 const double* row, int count,
                                                                                 double* sums)
{
    Double8 s0 = {0, 0, 0, 0, 0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const Double8 w = Load8(row + j);
        s0 += Load8(a[0] + j) * w;
        s1 += Load8(a[1] + j) * w;
        s2 += Load8(a[2] + j) * w;
        s3 += Load8(a[3] + j) * w;
    }
    Double4 f0 = Fold8(s0), f1 = Fold8(s1), f2 = Fold8(s2), f3 = Fold8(s3);
    for (; j < count; j += 4) {
        const Double4 w = Load4(row + j);
        f0 += Load4(a[0] + j) * w;
        f1 += Load4(a[1] + j) * w;
        f2 += Load4(a[2] + j) * w;
        f3 += Load4(a[3] + j) * w;
    }
    // Lanes (0 + 1) + (2 + 3) of each, four outputs at once.
    const Double4 t0 = __builtin_shufflevector(f0, f1, 0, 4, 2, 6) + __builtin_shufflevector(f0, f1, 1, 5, 3, 7);
    const Double4 t1 = __builtin_shufflevector(f2, f3, 0, 4, 2, 6) + __builtin_shufflevector(f2, f3, 1, 5, 3, 7);
    const Double4 r = __builtin_shufflevector(t0, t1, 0, 1, 4, 5) + __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    __builtin_memcpy(sums, &r, sizeof r);
}

// Where the AVX-512 level runs the AVX2 kernels: the lane shapes and the per-fraction
// rows. On processors that split each 512-bit operation in two halves (measured on AMD's
// Zen 4) the wider vectors give no more arithmetic, and those AVX2 kernels share their
// loads better (and the three groups' work) than the 512-bit ones. The lane kernels
// still use the level's 32 registers.
bool Avx512TakesAvx2(const SincJob& job)
{
    return (job.taps & 3) == 0 && job.exact && (job.rows != 1 || HasLaneShape(job));
}

__attribute__((target("avx512f,avx2,fma"))) int SincLoopAvx512(const SincJob& job, double& p, double* out, int count)
{
    if (Avx512TakesAvx2(job)) return SincLoopAvx(job, p, out, count, true);
    QV_SINC_QUADS(Dot4Avx512, SincPairsAvx512)
}

int RunSincLoop(SimdLevel level, const SincJob& job, double& p, double* out, int count)
{
    switch (level) {
    case SimdLevel::Avx512: return SincLoopAvx512(job, p, out, count);
    case SimdLevel::Avx2: return SincLoopAvx(job, p, out, count);
    case SimdLevel::Sse: break;
    }
    return SincLoopSse(job, p, out, count);
}

#undef QV_SINC_LOOP
#undef QV_SINC_QUADS

bool IsWhole(double x) { return std::isfinite(x) && x == std::floor(x); }

}  // namespace

void ResamplerLowPass::SetCutoff(double cutoff, double q)
{
    if (std::fabs(cutoff - lastCutoff_) < 1e-6) return;
    lastCutoff_ = cutoff;
    const double w = kPi * cutoff;
    const double alpha = std::sin(w) / (2.0 * q);
    const double k = 1.0 / (1.0 + alpha);
    a1_ = -2.0 * std::cos(w) * k;
    a2_ = (1.0 - alpha) * k;
    b1_ = (1.0 - std::cos(w)) * k;
    b0_ = b1_ / 2.0;
    b2_ = b0_;
}

void ResamplerLowPass::Run(int stage, double* samples, int count)
{
    if (stage < 0 || stage >= kMaxStages) return;
    State s = states_[stage];
    for (int i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = FlushTiny(b0_ * x + b1_ * s.x1 + b2_ * s.x2 - a1_ * s.y1 - a2_ * s.y2);
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        samples[i] = y;
    }
    states_[stage] = s;
}

void ResamplerLowPass::ClearStates()
{
    for (State& s : states_) s = State{};
}

Resampler::Resampler() : kernelLevel_(BestSimdLevel()) {}
Resampler::~Resampler() = default;

void Resampler::SetMode(bool linear, int stageCount, bool sinc, int sincTaps, int sincOversampling)
{
    sincTaps_ = (sinc && sincTaps >= 4) ? std::min(sincTaps & ~1, kMaxSincTaps) : 0;
    sincOversampling_ = sincTaps_ != 0 ? std::clamp(sincOversampling, 1, 8192) : 1;
    stageCount_ = sincTaps_ != 0 ? 0 : std::clamp(stageCount, 0, ResamplerLowPass::kMaxStages);
    linear_ = linear && sincTaps_ == 0;
    if (stageCount_ == 0) lowPass_.reset();
    feedMode_ = false;
    tableCurrent_ = false;
    if (sincTaps_ == 0) {
        phaseRows_ = 0;
        tableTaps_ = 0;
        tableCutoff_ = -1.0;
        tableExact_ = false;
    }
}

void Resampler::UseKernelLevel(SimdLevel level)
{
    kernelLevel_ = CpuFeatures::Get().Supports(level) ? level : BestSimdLevel();
}

void Resampler::SetFilterParameters(double position, double q)
{
    filterPosition_ = static_cast<float>(position);
    filterQ_ = static_cast<float>(q);
}

void Resampler::SetRates(double inputRate, double outputRate)
{
    inputRate = std::max(1.0, inputRate);
    outputRate = std::max(1.0, outputRate);
    if (inputRate != inputRate_ || outputRate != outputRate_) {
        inputRate_ = inputRate;
        outputRate_ = outputRate;
        ratio_ = inputRate / outputRate;
        tableCurrent_ = false;
    }
}

void Resampler::Reset()
{
    position_ = 0.0;
    historyFill_ = 0;
    lastRequest_ = 0;
    latencyCount_ = 0;
    if (lowPass_) lowPass_->ClearStates();
}

bool Resampler::EnsureHistory(int64_t samples)
{
    if (samples <= static_cast<int64_t>(history_.size())) return true;
    if (samples > INT32_MAX) return false;
    try {
        history_.resize(static_cast<size_t>(samples), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int Resampler::PrepareInput(int outputCount, double** input)
{
    const int taps = sincTaps_;
    if (taps >= 2) {
        const int half = taps / 2;
        if (half > 1 && historyFill_ < half - 1 && EnsureHistory(half - 1)) {
            std::fill(history_.begin() + historyFill_, history_.begin() + (half - 1), 0.0);
            latencyCount_ += (half - 1) - historyFill_;
            historyFill_ = half - 1;
        }
    }
    int64_t need;
    if (feedMode_) {
        need = outputCount;
    } else {
        need = static_cast<int64_t>(outputCount * ratio_) - historyFill_ + 4 + (taps >= 2 ? taps : 0);
    }
    need = std::max<int64_t>(0, need);
    while (!EnsureHistory(historyFill_ + need) && need > 4) need /= 2;
    need = std::min<int64_t>(need, static_cast<int64_t>(history_.size()) - historyFill_);
    need = std::max<int64_t>(0, need);
    lastRequest_ = static_cast<int>(need);
    if (input) *input = history_.data() + historyFill_;
    return lastRequest_;
}

void Resampler::BuildTable(double cutoff)
{
    tableCurrent_ = false;
    const int taps = sincTaps_;
    if (taps == 0) return;
    const int wanted = sincOversampling_;
    int rows = wanted;
    double ideal = 0.0;
    if (ratio_ < 1.0 && IsWhole(outputRate_ / inputRate_) && outputRate_ / inputRate_ > 1.0) {
        ideal = outputRate_ / inputRate_;
    } else if (IsWhole(ratio_) && ratio_ >= 1.0) {
        ideal = 1.0;
    } else if (IsWhole(inputRate_) && IsWhole(outputRate_) && inputRate_ > 0 && outputRate_ > 0) {
        const double v = std::max(1.0, outputRate_ / (2.0 * wanted));
        if (inputRate_ >= v) {
            int64_t a = static_cast<int64_t>(outputRate_);
            int64_t b = static_cast<int64_t>(inputRate_);
            for (;;) {
                const int64_t r = a % b;
                if (static_cast<double>(r) < v) {
                    if (r == 0) ideal = outputRate_ / static_cast<double>(b);
                    break;
                }
                a = b;
                b = r;
            }
        }
    }
    if (ideal > 0.0 && ideal <= 2.0 * wanted) rows = static_cast<int>(ideal);
    const bool exact = ideal == static_cast<double>(rows);

    if (tableTaps_ == taps && tableRows_ == rows && tableCutoff_ == cutoff) {
        BuildPhaseTable();
        return;
    }
    tableCutoff_ = cutoff;
    tableRows_ = rows;
    tableExact_ = exact;
    const size_t total = static_cast<size_t>(rows + 1) * static_cast<size_t>(taps);
    try {
        table_.assign(total, 0.0);
    } catch (const std::bad_alloc&) {
        tableTaps_ = 0;
        return;
    }
    tableTaps_ = taps;
    tableStride_ = taps;

    const int half = taps / 2;
    double sum = 0.0;
    size_t written = 0;
    for (int s = 0; s <= rows / 2; ++s) {
        const int count = (rows % 2 == 0 && s == rows / 2) ? half : taps;
        double* row = table_.data() + static_cast<size_t>(s) * taps;
        for (int j = 0; j < count; ++j) {
            double value;
            if (s == 0 && j == half) {
                value = 1.0;
            } else {
                const double u = j + static_cast<double>(s) / rows;
                // 4-term Blackman-Harris window.
                const double w = 0.35875 - 0.48829 * std::cos(2 * kPi * u / taps) +
                                 0.14128 * std::cos(4 * kPi * u / taps) -
                                 0.01168 * std::cos(6 * kPi * u / taps);
                const double z = (u - half) * kPi * cutoff;
                value = w * std::sin(z) / z;
                sum += s > 0 ? 2.0 * value : value;
            }
            row[j] = value;
        }
        written = static_cast<size_t>(s) * taps + count;
    }
    const double scale = rows / (sum + 1.0);
    for (size_t e = 0; e < written; ++e) table_[e] *= scale;
    for (size_t e = 0; e < total / 2; ++e) table_[total - 1 - e] = table_[e];

    // Rows padded with zero taps to a multiple of four, so the dot products need no
    // scalar tail.
    const int stride = (taps + 3) & ~3;
    if (stride != taps) {
        std::vector<double> padded;
        try {
            padded.assign(static_cast<size_t>(rows + 1) * stride, 0.0);
        } catch (const std::bad_alloc&) {
            tableTaps_ = 0;
            return;
        }
        for (int row = 0; row <= rows; ++row)
            std::copy_n(table_.begin() + static_cast<ptrdiff_t>(row) * taps, taps,
                        padded.begin() + static_cast<ptrdiff_t>(row) * stride);
        table_.swap(padded);
    }
    tableStride_ = stride;
    if (exact && rows == 1) {
        // The row of every output, symmetric to the bit about its centre tap so that the
        // kernels may add each pair of taps before the multiply (it was so to ~1e-17);
        // row 0 stays its mirror image.
        double* row = table_.data() + stride;
        const int lead = taps / 2 - 1;
        for (int d = 1; d <= lead; ++d) row[lead + d] = row[lead - d];
        for (int j = 0; j < taps; ++j) table_[static_cast<size_t>(j)] = row[taps - 1 - j];
    }
    try {
        tableOffsets_.resize(static_cast<size_t>(rows + 1));
    } catch (const std::bad_alloc&) {
        tableTaps_ = 0;
        return;
    }
    for (int row = 0; row <= rows; ++row) tableOffsets_[static_cast<size_t>(row)] = row * stride;
    BuildPhaseTable();
}

void Resampler::BuildPhaseTable()
{
    // Whole rates with a short cycle of fractions (44.1 to 16 kHz: 160): one row per
    // fraction, blended once here from the two rows around it as the interpolated path
    // blends their sums.
    int phases = 0;
    if (usePhaseTable_ && tableTaps_ != 0 && !tableExact_ && tableRows_ >= 1 && IsWhole(inputRate_) &&
        IsWhole(outputRate_) && inputRate_ <= 1e9 && outputRate_ <= 1e9) {
        int64_t a = static_cast<int64_t>(outputRate_);
        int64_t b = static_cast<int64_t>(inputRate_);
        while (b != 0) {
            const int64_t rest = a % b;
            a = b;
            b = rest;
        }
        const int64_t cycle = static_cast<int64_t>(outputRate_) / a;
        if (cycle >= 2 && cycle <= kMaxPhaseRows) phases = static_cast<int>(cycle);
    }
    if (phases == 0) {
        phaseRows_ = 0;
        return;
    }
    const int stride = tableStride_;
    const int r = tableRows_;
    try {
        // Room to start the rows on a cache line: they are read four taps to a load.
        phaseTable_.assign(static_cast<size_t>(phases + 1) * static_cast<size_t>(stride) + 7, 0.0);
        phaseOffsets_.resize(static_cast<size_t>(phases + 1));
    } catch (const std::bad_alloc&) {
        phaseRows_ = 0;
        return;
    }
    // Each output moves the fraction on by `advance` phases, so its row index by
    // phases - advance: row s goes to slot s * step^-1 (mod phases), and consecutive
    // outputs read consecutive slots. Row `phases` (fraction 0) keeps the last slot.
    int64_t g = static_cast<int64_t>(outputRate_) / phases;
    const int advance = static_cast<int>((static_cast<int64_t>(inputRate_) / g) % phases);
    const int step = (phases - advance) % phases;
    int inverse = 1;
    while (inverse < phases && (static_cast<int64_t>(inverse) * step) % phases != 1) ++inverse;
    if (inverse == phases) inverse = 1;  // no inverse: keep the natural order
    const int lead = static_cast<int>((64 - reinterpret_cast<uintptr_t>(phaseTable_.data()) % 64) % 64 / sizeof(double));
    for (int s = 0; s < phases; ++s)
        phaseOffsets_[static_cast<size_t>(s)] = lead + static_cast<int>((static_cast<int64_t>(s) * inverse) % phases) * stride;
    phaseOffsets_[static_cast<size_t>(phases)] = lead + phases * stride;
    // Row s serves the fraction (phases - s) / phases, as in an exact table.
    for (int s = 0; s <= phases; ++s) {
        const double x = static_cast<double>(phases - s) / phases * r;
        const int ix = std::min(static_cast<int>(x), r);
        const double f = ix == r ? 0.0 : x - ix;
        const double* upper = table_.data() + static_cast<size_t>(r - ix) * stride;
        const double* lower = ix == r ? upper : upper - stride;
        double* row = phaseTable_.data() + phaseOffsets_[static_cast<size_t>(s)];
        for (int j = 0; j < stride; ++j) row[j] = (1.0 - f) * upper[j] + f * lower[j];
    }
    phaseRows_ = phases;
}

void Resampler::EnsureTable()
{
    // The table depends on the cut-off (the ratio's), the taps, the oversampling and the
    // rates; every change of them, and a table built for another cut-off, clears
    // tableCurrent_, so a step with nothing changed costs one test.
    if (tableCurrent_) return;
    BuildTable(SincCutoff());
    tableCurrent_ = tableTaps_ != 0;
}

void Resampler::Prepare(int maxOutputCount)
{
    if (sincTaps_ != 0) EnsureTable();
    if (stageCount_ > 0 && !lowPass_) lowPass_ = std::make_unique<ResamplerLowPass>();
    // The largest history a request needs: the outputs' input span, the taps on both sides
    // and the few samples of slack PrepareInput asks for, twice over for a flushed tail
    // (its zeros) and the padded taps' read past the end.
    const int64_t span = static_cast<int64_t>(std::max(0, maxOutputCount) * ratio_) + 4 + 2 * int64_t{sincTaps_};
    EnsureHistory(2 * span + 8);
}

void Resampler::UsePhaseTable(bool use)
{
    usePhaseTable_ = use;
    tableCurrent_ = false;
    if (!use) phaseRows_ = 0;
}

Resampler::Step Resampler::BeginStep(int inputCount)
{
    const int taps = sincTaps_;
    inputCount = std::max(0, inputCount);
    const int accepted = std::min(inputCount, lastRequest_);
    double* fresh = history_.data() + historyFill_;

    if (stageCount_ > 0 && ratio_ > 1.0 && accepted > 0) {
        if (!lowPass_) lowPass_ = std::make_unique<ResamplerLowPass>();
        lowPass_->SetCutoff(filterPosition_ * (1.0 / ratio_), filterQ_);
        for (int s = 0; s < stageCount_; ++s) lowPass_->Run(s, fresh, accepted);
    }

    Step step;
    if (inputCount < lastRequest_) {
        historyFill_ += inputCount;
        const int64_t zeros = 2 * (static_cast<int64_t>(taps) + lastRequest_ - inputCount);
        if (EnsureHistory(historyFill_ + zeros)) {
            std::fill(history_.begin() + historyFill_, history_.begin() + (historyFill_ + zeros), 0.0);
            step.end = historyFill_ + zeros;
            step.flushed = true;
        } else {
            step.end = historyFill_;
        }
    } else {
        historyFill_ += lastRequest_;
        step.end = historyFill_;
    }
    lastRequest_ = 0;
    return step;
}

bool Resampler::PrepareSincJob(int64_t end, SincJob& job)
{
    EnsureTable();
    const int t = tableTaps_;
    if (t == 0) return false;
    const bool phased = phaseRows_ > 0;
    const int r = phased ? phaseRows_ : tableRows_;
    const double* table = phased ? phaseTable_.data() : table_.data();
    const bool exact = phased || tableExact_;
    // The padded taps read a few samples past the end: make them zeros.
    const int64_t pad = tableStride_ - t;
    if (pad > 0) {
        if (!EnsureHistory(end + pad)) return false;
        std::fill(history_.begin() + end, history_.begin() + end + pad, 0.0);
    }
    job = SincJob{history_.data(), table, tableStride_, r, exact, ratio_, end + pad,
                  phased ? phaseOffsets_.data() : tableOffsets_.data(), t / 2 - 1};
    return true;
}

int Resampler::ConvertPlain(int64_t end, double& p, double* destination, int outputCount) const
{
    const double* hist = history_.data();
    int produced = 0;
    if (linear_) {
        while (produced < outputCount) {
            const int64_t i = static_cast<int64_t>(p);
            if (!(i < end - 1)) break;
            const double f = p - static_cast<double>(i);
            destination[produced++] = hist[i] * (1.0 - f) + hist[i + 1] * f;
            p += ratio_;
        }
    } else {
        while (produced < outputCount) {
            const int64_t i = static_cast<int64_t>(p);
            if (!(i < end)) break;
            destination[produced++] = hist[i];
            p += ratio_;
        }
    }
    return produced;
}

int Resampler::FinishStep(const Step& step, double p, double* destination, int produced)
{
    const int taps = sincTaps_;
    if (stageCount_ > 0 && ratio_ < 1.0 && produced > 0) {
        if (!lowPass_) lowPass_ = std::make_unique<ResamplerLowPass>();
        lowPass_->SetCutoff(filterPosition_ * ratio_, filterQ_);
        for (int s = 0; s < stageCount_; ++s) lowPass_->Run(s, destination, produced);
    }

    if (produced > 0 && step.flushed) {
        const double lead = taps != 0 ? tableTaps_ / 2 - 1 : 0;
        const double over = (p - historyFill_ + lead) / ratio_;
        if (over > 0) produced = std::max(0, produced - static_cast<int>(over + 0.5));
    }

    const int64_t drop = std::min<int64_t>(static_cast<int64_t>(p), historyFill_);
    p -= static_cast<double>(drop);
    if (taps != 0 && tableExact_ && tableRows_ > 0) p = std::floor(tableRows_ * p + 0.5) / tableRows_;
    if (taps != 0 && phaseRows_ > 0) p = std::floor(phaseRows_ * p + 0.5) / phaseRows_;
    position_ = p;
    if (drop > 0) {
        const int64_t keep = historyFill_ - drop;
        if (keep > 0) std::memmove(history_.data(), history_.data() + drop, static_cast<size_t>(keep) * sizeof(double));
        historyFill_ = static_cast<int>(std::max<int64_t>(0, keep));
    }
    return produced;
}

int Resampler::Process(double* destination, int inputCount, int outputCount)
{
    const Step step = BeginStep(inputCount);
    double p = position_;
    int produced = 0;
    if (sincTaps_ != 0) {
        SincJob job;
        if (PrepareSincJob(step.end, job)) produced = RunSincLoop(kernelLevel_, job, p, destination, outputCount);
    } else {
        produced = ConvertPlain(step.end, p, destination, outputCount);
    }
    return FinishStep(step, p, destination, produced);
}

bool Resampler::InStepWith(const Resampler& other) const
{
    return sincTaps_ != 0 && tableCurrent_ && other.tableCurrent_ && kernelLevel_ == other.kernelLevel_ &&
           sincTaps_ == other.sincTaps_ && tableTaps_ == other.tableTaps_ && tableStride_ == other.tableStride_ &&
           tableRows_ == other.tableRows_ && tableExact_ == other.tableExact_ && tableCutoff_ == other.tableCutoff_ &&
           phaseRows_ == other.phaseRows_ && ratio_ == other.ratio_ && position_ == other.position_ &&
           historyFill_ == other.historyFill_ && lastRequest_ == other.lastRequest_;
}

void Resampler::ProcessGroup(Resampler* const* group, double* const* destinations, const int* inputCounts,
                             int outputCount, int* produced)
{
    // The three converters of the speech detector's groups run in step: same table,
    // position and fill. Then the outputs of all three come from one pass that computes
    // each position and row once (the AVX2 kernels, which the AVX-512 level takes for
    // these shapes too); anything else converts one by one.
    const SimdLevel level = group[0]->kernelLevel_;
    bool together = level == SimdLevel::Avx2 || level == SimdLevel::Avx512;
    for (int g = 0; g < kGroupSize && together; ++g) {
        if (group[g]->sincTaps_ != 0) group[g]->EnsureTable();
        together = group[g]->InStepWith(*group[0]) && inputCounts[g] == inputCounts[0];
    }
    if (!together) {
        for (int g = 0; g < kGroupSize; ++g) produced[g] = group[g]->Process(destinations[g], inputCounts[g], outputCount);
        return;
    }
    Step steps[kGroupSize];
    SincJob jobs[kGroupSize];
    bool valid[kGroupSize];
    bool ready = true;
    for (int g = 0; g < kGroupSize; ++g) {
        steps[g] = group[g]->BeginStep(inputCounts[g]);
        valid[g] = group[g]->PrepareSincJob(steps[g].end, jobs[g]);
        ready = ready && valid[g];
    }
    ready = ready && jobs[1].end == jobs[0].end && jobs[2].end == jobs[0].end &&
            (level == SimdLevel::Avx2 || Avx512TakesAvx2(jobs[0]));
    double positions[kGroupSize];
    for (int g = 0; g < kGroupSize; ++g) positions[g] = group[0]->position_;
    if (ready) {
        produced[0] =
            SincGroupLoopAvx(jobs, positions[0], destinations, outputCount, level == SimdLevel::Avx512);
        for (int g = 1; g < kGroupSize; ++g) {
            positions[g] = positions[0];
            produced[g] = produced[0];
        }
    } else {
        for (int g = 0; g < kGroupSize; ++g)
            produced[g] = valid[g] ? RunSincLoop(level, jobs[g], positions[g], destinations[g], outputCount) : 0;
    }
    for (int g = 0; g < kGroupSize; ++g)
        produced[g] = group[g]->FinishStep(steps[g], positions[g], destinations[g], produced[g]);
}
