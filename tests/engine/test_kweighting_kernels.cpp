// The K-weighting kernels of every instruction set against the reference biquads: same
// powers and frame sums (to rounding) for pairs and lone channels, whatever the run split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    for (int n : {255, 256, 257, 511, 1000, 4801}) lengths.push_back(n);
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
