// The K-weighting filter kernels of the engine: the shelf and the high pass as one
// fourth-order section, run two channels at a time. The wide kernels compute a block of
// outputs per step from the section's state and the block's inputs through fixed
// matrices, so the vector lanes run along time; the reference kernel is the two biquads
// sample by sample, as the engine first measured.
#pragma once

#include "engine/CpuFeatures.h"
#include "engine/LoudnessPrimitives.h"

namespace kweighting {

// The high pass's numerator first, as a short FIR on the input: e[n] = sum h[k] x[n - k]
// (k = 0..2); then the rest, z[n] = sum s[k] e[n - k] (k = 0..2) - sum d[k - 1] z[n - k]
// (k = 1..4): the shelf's numerator over both denominators. Taking the high pass's zeros
// at DC first keeps a large low-frequency input from reaching the slow poles as rounding.
// The block form: for eight outputs starting at frame t, in two halves of four, lane j of
// `lag[half][L]` weighs e[t + 4 half + j - L] and lane j of `turn[half][r]` weighs
// z[t - 4 + (j + r) % 4] (the four outputs before the block, turned by r lanes); lane j
// of a half gives z[t + 4 half + j]. The first half alone is the block of four outputs.
struct Section {
    double h[3] = {};
    double s[3] = {};
    double d[4] = {};
    alignas(32) double lag[2][10][4] = {};
    alignas(32) double turn[2][4][4] = {};

    static Section From(const BiquadCoefficients& shelf, const BiquadCoefficients& highPass);
};

// The section's state per channel: the last inputs, FIR outputs and outputs, oldest first.
struct State {
    double x[2] = {};
    double e[2] = {};
    double z[4] = {};
};

// Audio thread: no allocation, locks or I/O. Filters channel 0 (and channel 1 when in1 is
// not null) over frames finite samples; power = (weight x output)^2 goes to power0 and
// power1 when they are not null, and the frame's sum of both is written to frameSum (or
// added to it when firstPair is false).
using PairFunction = void (*)(const Section& k, State& s0, State& s1, const double* in0, const double* in1,
                              int frames, const double weight[2], double* power0, double* power1, double* frameSum,
                              bool firstPair);

// Sample by sample across the two channels (SSE width; portable vector code elsewhere).
void FilterPairSse(const Section& k, State& s0, State& s1, const double* in0, const double* in1, int frames,
                   const double weight[2], double* power0, double* power1, double* frameSum, bool firstPair);
#if defined(__x86_64__) && defined(__GNUC__)
// Blocks of four outputs, one vector per channel, for a pair; of eight for a lone channel
// (AVX2 + FMA); only where the processor has it.
void FilterPairAvx2(const Section& k, State& s0, State& s1, const double* in0, const double* in1, int frames,
                    const double weight[2], double* power0, double* power1, double* frameSum, bool firstPair);
#endif
// The kernel of a level (the level must be supported by the processor).
PairFunction PairKernel(SimdLevel level);

// ---- the reference: both biquads in direct form I, sample by sample ----

struct ReferenceCoefficients {
    double sb0, sb1, sb2, sa1, sa2;  // stage 1, high shelf
    double hb0, hb1, hb2, ha1, ha2;  // stage 2, high pass
};

struct ReferencePairState {
    double x1[2], x2[2], y1[2], y2[2], z1[2], z2[2];
};

// Audio thread. Both stages for two channels; in1 advances by stride1 (0 for a lone
// channel). Non-finite samples are measured as 0; returns false when there was one.
// The powers and frame sums as in PairFunction (storePowers picks the per-channel ones).
bool FilterPairReference(const ReferenceCoefficients& k, ReferencePairState& s, const double* in0,
                         const double* in1, int stride1, int frames, const double weight[2], bool storePowers,
                         double* power0, double* power1, double* frameSum, bool firstPair);

}  // namespace kweighting
