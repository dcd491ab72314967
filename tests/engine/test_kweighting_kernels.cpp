// The K-weighting kernels of every instruction set against the reference biquads: same
// powers and frame sums (to rounding) for pairs and lone channels, whatever the run split;
// and each against its own order of operations, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "engine/CpuFeatures.h"
#include "engine/KWeightingKernels.h"

namespace {

using namespace kweighting;

struct Level {
    const char* name;
    SimdLevel level;
};

const Level kLevels[] = {{"sse", SimdLevel::Sse}, {"avx2", SimdLevel::Avx2}, {"avx512", SimdLevel::Avx512}};

// Powers of both channels and the frame sums through the reference, fed in one run.
struct Expected {
    std::vector<double> power0, power1, sum;
};

Expected Reference(const BiquadCoefficients& shelf, const BiquadCoefficients& pass, const std::vector<double>& a,
                   const std::vector<double>& b, const double weight[2], bool pair) {
    const ReferenceCoefficients k = {shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2,
                                     pass.b0,  pass.b1,  pass.b2,  pass.a1,  pass.a2};
    ReferencePairState state{};
    const int frames = static_cast<int>(a.size());
    Expected e{std::vector<double>(a.size()), std::vector<double>(a.size()), std::vector<double>(a.size())};
    static const double zero = 0.0;
    const double w[2] = {weight[0], pair ? weight[1] : 0.0};
    FilterPairReference(k, state, a.data(), pair ? b.data() : &zero, pair ? 1 : 0, frames, w, true, e.power0.data(),
                        e.power1.data(), e.sum.data(), true);
    return e;
}

// Noise with a DC offset and a loud low tone, so the high pass and its slow poles work.
void MakeInputs(int frames, std::vector<double>& a, std::vector<double>& b) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    a.resize(static_cast<size_t>(frames));
    b.resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        a[static_cast<size_t>(i)] = 0.3 * noise(random) + 0.2 + 0.4 * std::sin(0.004 * i);
        b[static_cast<size_t>(i)] = 0.6 * noise(random) - 0.1;
    }
}

// Runs a kernel over the inputs in runs of the given lengths (repeated), odd runs adding
// to the sums already there as a second pair would, and checks it against the reference:
// each frame within 1e-5 of the mean power (the direct form's slow poles round more than
// the biquads near the output's zero crossings), each 100 ms sum, what loudness is made
// of, within 1e-6 (4e-6 dB). The second channel weighs secondWeight (the first 1).
void ExpectMatchesReference(const Level& level, double rate, bool pair, const std::vector<double>& a,
                            const std::vector<double>& b, const std::vector<int>& runs, const char* what,
                            double secondWeight = 1.41) {
    const BiquadCoefficients shelf = BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), rate);
    const BiquadCoefficients pass = BiquadCoefficients::ForSampleRate(KWeightingHighPassReference(), rate);
    const Section section = Section::From(shelf, pass);
    const double weight[2] = {1.0, secondWeight};
    const Expected want = Reference(shelf, pass, a, b, weight, pair);
    const int frames = static_cast<int>(a.size());
    const PairFunction kernel = PairKernel(level.level);
    State s0, s1;
    std::vector<double> p0(a.size()), p1(a.size()), sum(a.size(), 5.0);
    int at = 0;
    for (int round = 0; at < frames; ++round) {
        const int run = std::min(runs[static_cast<size_t>(round) % runs.size()], frames - at);
        const bool first = round % 2 == 0;
        if (!first)
            for (int i = 0; i < run; ++i) sum[static_cast<size_t>(at + i)] = 0.0;
        kernel(section, s0, s1, a.data() + at, pair ? b.data() + at : nullptr, run, weight, p0.data() + at,
               pair ? p1.data() + at : nullptr, sum.data() + at, first);
        at += run;
    }
    double mean = 0.0;
    for (double v : want.sum) mean += v / frames;
    const int block = static_cast<int>(rate / 10);
    for (int from = 0; from < frames; from += block) {
        double got = 0.0, expected = 0.0;
        for (int i = from; i < std::min(from + block, frames); ++i) {
            const size_t k = static_cast<size_t>(i);
            ASSERT_NEAR(sum[k], want.sum[k], 1e-5 * mean) << level.name << " " << what << " rate " << rate << " frame " << i;
            ASSERT_NEAR(p0[k], want.power0[k], 1e-5 * mean) << level.name << " " << what << " frame " << i;
            if (pair) {
                ASSERT_NEAR(p1[k], want.power1[k], 1e-5 * mean) << level.name << " " << what << " frame " << i;
            }
            got += sum[k];
            expected += want.sum[k];
        }
        ASSERT_NEAR(got, expected, 1e-6 * expected) << level.name << " " << what << " rate " << rate << " pair "
                                                     << pair << " from " << from;
    }
}

bool Runs(const Level& level) {
    if (CpuFeatures::Get().Supports(level.level)) return true;
    std::printf("kernel level %s: not supported by this processor, not tested here\n", level.name);
    return false;
}

TEST(KWeightingKernels, EveryLevelMatchesTheReferenceBiquadsForAnyRunSplit) {
    std::vector<double> a, b;
    MakeInputs(96000, a, b);
    const std::vector<int> splits = {1, 3, 7, 8, 9, 15, 16, 17, 31, 480, 4, 12, 2};
    for (const Level& level : kLevels) {
        if (!Runs(level)) continue;
        for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
            for (bool pair : {true, false})
                // Unit weights (a stereo pair) and a surround pair's.
                for (double second : {1.0, 1.41})
                    ExpectMatchesReference(level, rate, pair, a, b, splits, "mixed runs", second);
    }
}

TEST(KWeightingKernels, RunsOfEveryLengthCarryTheStateAcrossCalls) {
    // Each length alone, so every position of a block's end meets every call boundary;
    // the long ones cross the kernels' inner chunks.
    std::vector<double> a, b;
    MakeInputs(12000, a, b);
    std::vector<int> lengths;
    for (int n = 1; n <= 17; ++n) lengths.push_back(n);
    for (int n : {255, 256, 257, 511, 512, 513, 1000, 1025, 4801}) lengths.push_back(n);
    for (const Level& level : kLevels) {
        if (!Runs(level)) continue;
        for (int length : lengths)
            for (bool pair : {true, false})
                ExpectMatchesReference(level, 48000.0, pair, a, b, {length},
                                       ("runs of " + std::to_string(length)).c_str());
    }
}

TEST(KWeightingKernels, FrameSumsDoNotDependOnWhetherChannelPowersAreStored) {
    // The dialogue meter asks for the per-channel powers; switching it on must not move
    // the loudness by a rounding, whatever the run split and the pair's place.
    std::vector<double> a, b;
    MakeInputs(6000, a, b);
    const BiquadCoefficients shelf = BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), 48000.0);
    const BiquadCoefficients pass = BiquadCoefficients::ForSampleRate(KWeightingHighPassReference(), 48000.0);
    const Section section = Section::From(shelf, pass);
    const double weight[2] = {1.0, 1.41};
    const int frames = static_cast<int>(a.size());
    for (const Level& level : kLevels) {
        if (!Runs(level)) continue;
        const PairFunction kernel = PairKernel(level.level);
        for (bool pair : {true, false})
            for (bool first : {true, false})
                for (int run : {1, 5, 16, 17, 255, 480}) {
                    std::vector<double> sums[2];
                    for (bool powers : {true, false}) {
                        State s0, s1;
                        std::vector<double> p0(a.size()), p1(a.size()), sum(a.size(), 0.25);
                        for (int at = 0; at < frames; at += run) {
                            const int n = std::min(run, frames - at);
                            kernel(section, s0, s1, a.data() + at, pair ? b.data() + at : nullptr, n, weight,
                                   powers ? p0.data() + at : nullptr, powers && pair ? p1.data() + at : nullptr,
                                   sum.data() + at, first);
                        }
                        sums[powers] = sum;
                    }
                    for (int i = 0; i < frames; ++i)
                        ASSERT_EQ(sums[0][static_cast<size_t>(i)], sums[1][static_cast<size_t>(i)])
                            << level.name << " pair " << pair << " first " << first << " runs of " << run
                            << " frame " << i;
                }
    }
}

// ---- each level's own order of operations, one lane at a time ----

// A product rounded on its own (the compiler may not fuse it into a following sum).
double Rounded(double v) {
    volatile double kept = v;
    return kept;
}

// One call as a model sees it: the section, the run's length, the weights and whether
// the pair is the first of the frame sums. A model writes the frame sums and each
// channel's powers as the level computes them, and leaves the states as the level does.
struct ModelCall {
    const Section& k;
    int frames;
    const double* weight;
    bool firstPair;
};

// The sample-by-sample level: the FIR, the shelf's numerator and the four feedback terms
// (the nearest last), the weighted square, both channels' sum.
void ModelSamples(const ModelCall& call, State* states[2], const double* in[2], int channels,
                  double* powers[2], double* frameSum) {
    for (int i = 0; i < call.frames; ++i) {
        double both = 0.0;
        for (int c = 0; c < channels; ++c) {
            State& s = *states[c];
            const Section& k = call.k;
            const double x = in[c][i];
            const double e =
                Rounded(Rounded(Rounded(k.h[0] * x) + Rounded(k.h[1] * s.x[1])) + Rounded(k.h[2] * s.x[0]));
            const double forward =
                Rounded(Rounded(Rounded(k.s[0] * e) + Rounded(k.s[1] * s.e[1])) + Rounded(k.s[2] * s.e[0]));
            double z = Rounded(forward - Rounded(k.d[3] * s.z[0]));
            z = Rounded(z - Rounded(k.d[2] * s.z[1]));
            z = Rounded(z - Rounded(k.d[1] * s.z[2]));
            z = Rounded(z - Rounded(k.d[0] * s.z[3]));
            s.x[0] = s.x[1], s.x[1] = x, s.e[0] = s.e[1], s.e[1] = e;
            s.z[0] = s.z[1], s.z[1] = s.z[2], s.z[2] = s.z[3], s.z[3] = z;
            const double weighted = Rounded(z * call.weight[c]);
            const double p = Rounded(weighted * weighted);
            powers[c][i] = p;
            both = c == 0 ? p : Rounded(both + p);
        }
        frameSum[i] = call.firstPair ? both : Rounded(frameSum[i] + both);
    }
}

// The block levels: per channel the FIR (a product, then the two older taps as
// multiply-adds), then per block of four (a pair) or eight (a lone channel, two halves)
// each output's even and odd lags as two multiply-add chains from a product, their sum,
// the outputs before the block on two chains (turns 0 and 1, turns 2 and 3 from a
// product) and the sum of those chains; lanes before e[-2] in a call are +0 weighed by 0.
void ModelBlocks(const ModelCall& call, State* states[2], const double* in[2], int channels,
                 double* powers[2], double* frameSum) {
    const Section& k = call.k;
    const int block = channels == 2 ? 4 : 8;
    for (int c = 0; c < channels; ++c) {
        State& s = *states[c];
        const int frames = call.frames;
        std::vector<double> e(static_cast<size_t>(frames) + 8, 0.0), z(static_cast<size_t>(frames) + 4);
        e[6] = s.e[0], e[7] = s.e[1];
        auto x = [&](int n) { return n >= 0 ? in[c][n] : s.x[2 + n]; };
        for (int n = 0; n < frames; ++n)
            e[static_cast<size_t>(8 + n)] =
                std::fma(k.h[2], x(n - 2), std::fma(k.h[1], x(n - 1), Rounded(k.h[0] * x(n))));
        for (int m = 0; m < 4; ++m) z[static_cast<size_t>(m)] = s.z[m];
        for (int t = 0; t < frames; t += block) {
            const double* before = &z[static_cast<size_t>(t)];
            for (int j = 0; j < block && t + j < frames; ++j) {
                const int half = j / 4, lane = j % 4;
                const auto lag = [&](int l) { return e[static_cast<size_t>(8 + t + j - l)]; };
                double a = Rounded(k.lag[half][0][lane] * lag(0)), b = Rounded(k.lag[half][1][lane] * lag(1));
                for (int l = 2; l < 6 + 4 * half; l += 2) {
                    a = std::fma(k.lag[half][l][lane], lag(l), a);
                    b = std::fma(k.lag[half][l + 1][lane], lag(l + 1), b);
                }
                double near = std::fma(k.turn[half][0][lane], before[lane], Rounded(a + b));
                double far = Rounded(k.turn[half][2][lane] * before[(lane + 2) % 4]);
                near = std::fma(k.turn[half][1][lane], before[(lane + 1) % 4], near);
                far = std::fma(k.turn[half][3][lane], before[(lane + 3) % 4], far);
                z[static_cast<size_t>(4 + t + j)] = Rounded(near + far);
            }
        }
        for (int i = 0; i < frames; ++i) {
            const double weighted = Rounded(z[static_cast<size_t>(4 + i)] * call.weight[c]);
            powers[c][i] = Rounded(weighted * weighted);
        }
        if (frames > 0) {
            s.x[0] = x(frames - 2), s.x[1] = x(frames - 1);
            s.e[0] = e[static_cast<size_t>(6 + frames)], s.e[1] = e[static_cast<size_t>(7 + frames)];
            for (int m = 0; m < 4; ++m) s.z[m] = z[static_cast<size_t>(frames + m)];
        }
    }
    for (int i = 0; i < call.frames; ++i) {
        const double both = channels == 2 ? Rounded(powers[0][i] + powers[1][i]) : powers[0][i];
        frameSum[i] = call.firstPair ? both : Rounded(frameSum[i] + both);
    }
}

bool SameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

TEST(KWeightingKernels, EveryLevelKeepsItsOwnOrderOfOperationsBitForBit) {
    // Every frame sum, power and state value after each call equals, bit for bit, the
    // level's operations done one lane at a time: a kernel made faster must not move the
    // loudness by a rounding. A start in the subnormal range with zeros of both signs,
    // then noise with an offset and huge values; runs across every block and chunk edge.
    const int frames = 3000;
    std::vector<double> a(frames), b(frames);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int i = 0; i < frames; ++i) {
        const size_t f = static_cast<size_t>(i);
        a[f] = 0.4 * noise(random) + 0.1;
        b[f] = 0.7 * noise(random);
        if (i < 300) a[f] *= 1e-310, b[f] = i % 2 ? 0.0 : -0.0;
        if (i >= 1700 && i < 1750) a[f] = 1e100 * noise(random), b[f] = -1e99;
    }
    const std::vector<std::vector<int>> splits = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                                                  {255, 256, 257, 1, 511, 512, 513, 1025},
                                                  {480},
                                                  {frames}};
    const double weights[2][2] = {{1.0, 1.0}, {1.41, 0.0}};
    const Section section = Section::From(BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), 44100.0),
                                          BiquadCoefficients::ForSampleRate(KWeightingHighPassReference(), 44100.0));
    for (const Level& level : kLevels) {
        if (!Runs(level)) continue;
        const PairFunction kernel = PairKernel(level.level);
        const auto model = level.level == SimdLevel::Sse ? ModelSamples : ModelBlocks;
        for (const std::vector<int>& split : splits)
            for (bool pair : {true, false})
                for (bool first : {true, false})
                    for (bool stored : {true, false})
                        for (const auto& weight : weights) {
                            State got[2], want[2];
                            std::vector<double> sum(frames, 0.3), wantSum(frames, 0.3);
                            std::vector<double> p0(frames, -1.0), p1(frames, -1.0), q0(frames), q1(frames);
                            State* modelStates[2] = {&want[0], &want[1]};
                            int at = 0;
                            for (size_t call = 0; at < frames; ++call) {
                                const int n = std::min(split[call % split.size()], frames - at);
                                const size_t f = static_cast<size_t>(at);
                                kernel(section, got[0], got[1], a.data() + at, pair ? b.data() + at : nullptr, n,
                                       weight, stored ? p0.data() + at : nullptr,
                                       stored && pair ? p1.data() + at : nullptr, sum.data() + at, first);
                                const double* in[2] = {a.data() + at, b.data() + at};
                                double* modelPowers[2] = {q0.data() + at, q1.data() + at};
                                model({section, n, weight, first}, modelStates, in, pair ? 2 : 1, modelPowers,
                                      wantSum.data() + at);
                                const std::string where = std::string(level.name) + " pair " + std::to_string(pair) +
                                                          " first " + std::to_string(first) + " powers " +
                                                          std::to_string(stored) + " weight " +
                                                          std::to_string(weight[0]) + " call at " + std::to_string(at);
                                ASSERT_TRUE(SameBits(&got[0], &want[0], sizeof(State))) << where;
                                if (pair) {
                                    ASSERT_TRUE(SameBits(&got[1], &want[1], sizeof(State))) << where;
                                }
                                for (int i = 0; i < n; ++i) {
                                    const size_t g = f + static_cast<size_t>(i);
                                    ASSERT_TRUE(SameBits(&sum[g], &wantSum[g], sizeof(double)))
                                        << where << " frame " << g;
                                    if (!stored) continue;
                                    ASSERT_TRUE(SameBits(&p0[g], &q0[g], sizeof(double))) << where << " frame " << g;
                                    if (pair) {
                                        ASSERT_TRUE(SameBits(&p1[g], &q1[g], sizeof(double)))
                                            << where << " frame " << g;
                                    }
                                }
                                at += n;
                            }
                        }
    }
}

TEST(KWeightingKernels, SilenceAfterLoudInputDecaysToTheFloorAsTheReferenceDoes) {
    // The direct form's slow high-pass poles must not leave a residue the biquads do not.
    std::vector<double> a(96000, 0.0), b(96000, 0.0);
    for (int i = 0; i < 4800; ++i) a[static_cast<size_t>(i)] = b[static_cast<size_t>(i)] = 0.9 * std::sin(0.3 * i) + 0.5;
    const BiquadCoefficients shelf = KWeightingShelfReference();
    const BiquadCoefficients pass = KWeightingHighPassReference();
    const double weight[2] = {1.0, 1.0};
    const Expected want = Reference(shelf, pass, a, b, weight, true);
    const Section section = Section::From(shelf, pass);
    for (const Level& level : kLevels) {
        if (!CpuFeatures::Get().Supports(level.level)) continue;
        State s0, s1;
        std::vector<double> p0(a.size()), p1(a.size()), sum(a.size());
        for (size_t at = 0; at < a.size(); at += 480)
            PairKernel(level.level)(section, s0, s1, a.data() + at, b.data() + at, 480, weight, p0.data() + at,
                                    p1.data() + at, sum.data() + at, true);
        // The last 100 ms: both far below the -120 dB floor of the meter (1e-12).
        for (size_t i = a.size() - 4800; i < a.size(); ++i) {
            EXPECT_LT(sum[i], 1e-14) << level.name << " frame " << i;
            EXPECT_LT(want.sum[i], 1e-14) << i;
        }
    }
}

}  // namespace
