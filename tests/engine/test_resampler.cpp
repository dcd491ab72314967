#include "engine/Resampler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> Sine(double frequencyHz, double rateHz, double amplitude, int count)
{
    std::vector<double> out(count);
    for (int i = 0; i < count; ++i) out[i] = amplitude * std::sin(2 * kPi * frequencyHz * i / rateHz);
    return out;
}

void SetSinc(Resampler& r, double inRate, double outRate, int taps, int oversampling)
{
    r.SetMode(false, 0, true, taps, oversampling);
    r.SetFilterParameters(1.0, 0.707);
    r.SetRates(inRate, outRate);
    r.Reset();
}

// Pulls the whole input through in steps of `step` outputs, the way the speech
// detector does, ending with one short call that flushes the tail.
std::vector<double> Convert(Resampler& r, const std::vector<double>& in, int step = 64)
{
    std::vector<double> out;
    std::vector<double> chunk(step);
    size_t used = 0;
    for (;;) {
        double* area = nullptr;
        const int need = r.PrepareInput(step, &area);
        const int give = static_cast<int>(std::min<size_t>(need, in.size() - used));
        for (int i = 0; i < give; ++i) area[i] = in[used + i];
        used += give;
        const int got = r.Process(chunk.data(), give, step);
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        // Once the input is used up, short calls flush the tail until nothing is left.
        if (give < need && got == 0) break;
    }
    return out;
}

double Rms(const std::vector<double>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i) s += x[i] * x[i];
    return std::sqrt(s / double(to - from));
}

// Frequency from the interpolated times of the first and last upward zero crossings.
double CrossingFrequency(const std::vector<double>& x, size_t from, size_t to, double rate)
{
    double first = -1, last = -1;
    int intervals = -1;
    for (size_t i = from; i + 1 < to; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            const double t = double(i) + x[i] / (x[i] - x[i + 1]);
            if (first < 0) first = t;
            last = t;
            ++intervals;
        }
    }
    return intervals > 0 ? intervals * rate / (last - first) : 0.0;
}

}  // namespace

TEST(Resampler, EqualRatesInSincModeGiveTheInputSampleForSample)
{
    Resampler r;
    SetSinc(r, 48000, 48000, 38, 19);
    const auto in = Sine(997, 48000, 0.7, 5000);
    const auto out = Convert(r, in);
    EXPECT_TRUE(r.TableIsExact());
    EXPECT_EQ(r.TableRows(), 1);  // two stored rows
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size() && i < out.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-12) << "sample " << i;
    // Row 1 is the unit impulse one tap before the centre.
    const double* row1 = r.TableRow(1);
    for (int j = 0; j < 38; ++j) EXPECT_NEAR(row1[j], j == 18 ? 1.0 : 0.0, 1e-12) << "tap " << j;
}

TEST(Resampler, TableIsExactOnlyWhenTheRatesShareAUsableGrid)
{
    struct Row { double in, out; int taps, oversampling; bool exact; int rows; };
    const Row rows[] = {
        {44100, 16000, 34, 17, false, 17},  // Euclid stops at remainder 400 < 470
        {48000, 16000, 38, 19, true, 1},    // integer ratio 3
        {96000, 16000, 76, 38, true, 1},
        {16000, 48000, 38, 19, true, 3},    // up by the integer 3
        {32000, 48000, 38, 19, true, 3},    // gcd 16000: grid of 3 output phases
        {44100, 48000, 38, 19, false, 19},  // 44100 / 48000 has no short grid
        {22050, 16000, 22, 11, false, 11},
    };
    for (const Row& row : rows) {
        Resampler r;
        SetSinc(r, row.in, row.out, row.taps, row.oversampling);
        r.BuildTable(row.in > row.out ? 1.0 / (row.in / row.out * 1.03) : 1.0);
        SCOPED_TRACE(testing::Message() << row.in << " -> " << row.out);
        EXPECT_EQ(r.TableIsExact(), row.exact);
        EXPECT_EQ(r.TableRows(), row.rows);
        EXPECT_EQ(r.TableTaps(), row.taps);
        for (int s = 0; s <= r.TableRows(); ++s) {
            double sum = 0;
            for (int j = 0; j < row.taps; ++j) sum += r.TableRow(s)[j];
            EXPECT_NEAR(sum, 1.0, 0.01) << "row " << s;
        }
    }
}

TEST(Resampler, SincTapsFollowTheModeRules)
{
    struct Row { bool sinc; int taps, oversampling; int wantTaps; };
    const Row rows[] = {{true, 3, 2, 0}, {true, 7, 3, 6}, {true, 4, 2, 4}, {false, 38, 19, 0}, {true, 9000, 0, 8192}};
    for (const Row& row : rows) {
        Resampler r;
        r.SetMode(false, 0, row.sinc, row.taps, row.oversampling);
        EXPECT_EQ(r.SincTaps(), row.wantTaps) << "taps " << row.taps;
    }
}

TEST(Resampler, DownTo16kAndBackKeepsASinesFrequencyAndLevel)
{
    const double rate = 44100;
    const auto in = Sine(1000, rate, 0.5, 44100 * 2);
    Resampler down, up;
    SetSinc(down, rate, 16000, 34, 17);
    SetSinc(up, 16000, rate, 34, 17);
    const auto low = Convert(down, in);
    EXPECT_NEAR(double(low.size()), in.size() * 16000 / rate, 3.0);
    EXPECT_NEAR(CrossingFrequency(low, 1000, low.size() - 1000, 16000), 1000.0, 0.01);
    EXPECT_NEAR(20 * std::log10(Rms(low, 2000, low.size() - 2000) / (0.5 / std::sqrt(2.0))), 0.0, 0.05);

    const auto back = Convert(up, low);
    EXPECT_NEAR(double(back.size()), double(in.size()), 8.0);
    EXPECT_NEAR(CrossingFrequency(back, 3000, back.size() - 3000, rate), 1000.0, 0.01);
    EXPECT_NEAR(20 * std::log10(Rms(back, 5000, back.size() - 5000) / (0.5 / std::sqrt(2.0))), 0.0, 0.1);
}

TEST(Resampler, DownConversionRejectsWhatLiesAboveTheNewNyquist)
{
    // 34 taps put the cut-off at 8000 / 1.03 Hz with a transition of about 4 kHz: what
    // lies above 8 kHz is attenuated at once, and beyond the transition it is gone.
    struct Row { double frequencyHz, maxLevelDb; };
    const Row rows[] = {{8500, -6}, {10000, -20}, {12000, -60}, {13000, -90}, {16000, -100}, {20000, -100}};
    const double rate = 44100;
    for (const Row& row : rows) {
        Resampler r;
        SetSinc(r, rate, 16000, 34, 17);
        const auto out = Convert(r, Sine(row.frequencyHz, rate, 1.0, 44100));
        const double levelDb = 20 * std::log10(Rms(out, 1000, out.size() - 1000) / std::sqrt(0.5));
        EXPECT_LT(levelDb, row.maxLevelDb) << row.frequencyHz << " Hz";
    }
    // A tone well inside the pass band is kept.
    Resampler r;
    SetSinc(r, rate, 16000, 34, 17);
    const auto out = Convert(r, Sine(3000, rate, 1.0, 44100));
    EXPECT_NEAR(20 * std::log10(Rms(out, 1000, out.size() - 1000) / std::sqrt(0.5)), 0.0, 0.1);
}

TEST(Resampler, LinearUpByTwoInterpolatesHalfway)
{
    Resampler r;
    r.SetMode(true, 0, false, 0, 0);
    r.SetRates(32000, 64000);
    std::vector<double> in(300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.1 * double(i)) + 0.01 * double(i);
    const auto out = Convert(r, in);
    ASSERT_GE(out.size(), 2 * in.size() - 4);
    for (size_t k = 0; k + 1 < in.size() && 2 * k + 1 < out.size(); ++k) {
        ASSERT_DOUBLE_EQ(out[2 * k], in[k]) << k;
        ASSERT_NEAR(out[2 * k + 1], 0.5 * (in[k] + in[k + 1]), 1e-15) << k;
    }
}

TEST(Resampler, ShortLastCallFlushesTheTailAndTrimsIt)
{
    for (int count : {1000, 1001, 4410, 12345}) {
        Resampler r;
        SetSinc(r, 44100, 16000, 34, 17);
        const auto out = Convert(r, std::vector<double>(count, 0.25));
        EXPECT_NEAR(double(out.size()), count * 16000.0 / 44100.0, 2.0) << count;
    }
}

TEST(Resampler, LowPassFlushesSubnormalOutputsToZero)
{
    ResamplerLowPass lp;
    lp.SetCutoff(0.5, 0.707);
    std::vector<double> x(64, 1e-310);
    lp.Run(0, x.data(), int(x.size()));
    for (double v : x) EXPECT_EQ(v, 0.0);

    // Picking with two stages behind it still converts, and the filter's first output of
    // a unit step is b0.
    Resampler r;
    r.SetMode(false, 2, false, 0, 0);
    r.SetRates(64000, 32000);
    const auto out = Convert(r, std::vector<double>(2000, 1.0));
    ASSERT_GT(out.size(), 900u);
    EXPECT_NEAR(out.back(), 1.0, 1e-3);  // unit gain at 0 Hz
}

TEST(Resampler, EveryStepOfTheSpeechDetectorYieldsItsFullOutput)
{
    // The detector asks for 64 outputs per step and counts on getting them all.
    struct Row { int rate, taps; };
    const Row rows[] = {{22050, 22}, {32000, 26}, {44100, 34}, {48000, 38}, {96000, 76}, {8000, 6}};
    for (const Row& row : rows) {
        Resampler r;
        SetSinc(r, row.rate, 16000, row.taps, row.taps / 2);
        std::vector<double> out(64);
        for (int step = 0; step < 200; ++step) {
            double* area = nullptr;
            const int need = r.PrepareInput(64, &area);
            for (int i = 0; i < need; ++i) area[i] = std::sin(0.01 * (step * 1000 + i));
            ASSERT_EQ(r.Process(out.data(), need, 64), 64) << row.rate << " Hz, step " << step;
        }
    }
}

TEST(Resampler, APreparedConverterAllocatesNothingAndConvertsAsOneBuiltOnFirstUse)
{
    // Steps of 64 outputs, as the speech detector pulls them, then a short call that
    // flushes the tail; only the prepared converter's calls are counted.
    struct Row { int rate, taps; bool linear; };
    const Row rows[] = {{2000, 0, true},  {8000, 6, false},   {22050, 22, false}, {44100, 34, false},
                        {47952, 38, false}, {48000, 38, false}, {192000, 104, false}, {768000, 608, false}};
    constexpr int kStep = 64;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        Resampler lazy, prepared;
        for (Resampler* r : {&lazy, &prepared}) {
            if (row.linear) {
                r->SetMode(true, 1, false, 0, 0);
                r->SetFilterParameters(1.0, 0.707);
                r->SetRates(row.rate, 16000);
                r->Reset();
            } else {
                SetSinc(*r, row.rate, 16000, row.taps, row.taps / 2);
            }
        }
        prepared.Prepare(kStep);
        const std::vector<double> in = Sine(997.0, row.rate, 0.5, row.rate / 2);
        const size_t expected = in.size() * 16000 / static_cast<size_t>(row.rate);
        std::vector<double> outLazy(expected + 4 * kStep), outPrepared(outLazy.size());
        auto run = [&](Resampler& r, std::vector<double>& out) {
            size_t used = 0, written = 0;
            for (int call = 0; call < 100000 && written + kStep <= out.size(); ++call) {
                double* area = nullptr;
                const int need = r.PrepareInput(kStep, &area);
                const int give = static_cast<int>(std::min<size_t>(need, in.size() - used));
                std::copy_n(in.begin() + static_cast<ptrdiff_t>(used), give, area);
                used += give;
                const int got = r.Process(out.data() + written, give, kStep);
                written += static_cast<size_t>(got);
                if (give < need && got == 0) break;
            }
            return written;
        };
        const size_t lazyCount = run(lazy, outLazy);
        size_t preparedCount = 0;
        {
            AllocationCounter allocations;
            preparedCount = run(prepared, outPrepared);
            EXPECT_EQ(allocations.Count(), 0);
        }
        ASSERT_EQ(preparedCount, lazyCount);
        EXPECT_GE(preparedCount + 2, expected) << "the whole input converted";
        for (size_t i = 0; i < lazyCount; ++i) ASSERT_EQ(outPrepared[i], outLazy[i]) << "output " << i;
    }
}

TEST(Resampler, LinearUpConversionFiltersItsOutputBehindTwoStages)
{
    // The game voices' set-up: 32 kHz up to 64 kHz, linear, two stages at 0.693 of the
    // lower Nyquist frequency (11.1 kHz of the output's 32 kHz).
    auto levelDb = [](int stages, double frequencyHz) {
        Resampler r;
        r.SetMode(true, stages, false, 0, 0);
        r.SetFilterParameters(0.693, 0.707);
        r.SetRates(32000, 64000);
        const auto out = Convert(r, Sine(frequencyHz, 32000, 1.0, 32000));
        return 20 * std::log10(Rms(out, 2000, out.size() - 2000) / std::sqrt(0.5));
    };
    EXPECT_NEAR(levelDb(2, 500), 0.0, 0.05);
    EXPECT_NEAR(levelDb(0, 500), 0.0, 0.05);
    // Well above the cut-off the two stages take off at least 12 dB more than none.
    EXPECT_LT(levelDb(2, 15000) - levelDb(0, 15000), -12.0);
}

TEST(Resampler, IntegerDownConversionIsTheTableRowAsAFilter)
{
    // 48 kHz to 16 kHz: one exact row; output o is that row over the input from 3 o back
    // by the lead-in of half the taps less one.
    Resampler r;
    SetSinc(r, 48000, 16000, 38, 19);
    std::vector<double> in(20000);
    uint32_t seed = 99;
    for (double& v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = double(seed >> 8) / double(1 << 24) - 0.5;
    }
    const auto out = Convert(r, in);
    ASSERT_TRUE(r.TableIsExact());
    const double* row = r.TableRow(1);
    ASSERT_GE(out.size(), 6600u);
    for (size_t o = 0; o < 6600; ++o) {
        double want = 0;
        for (int j = 0; j < 38; ++j) {
            const int64_t n = int64_t(3 * o) + j - 18;
            if (n >= 0 && n < int64_t(in.size())) want += in[size_t(n)] * row[j];
        }
        ASSERT_NEAR(out[o], want, 1e-12) << "output " << o;
    }
}

TEST(Resampler, EveryKernelLevelAndPathGivesTheTableSumsAtTheSpeechDetectorRates)
{
    // Each output, worked out here tap by tap: the input from floor(p) back by the lead-in
    // of half the taps less one, weighted by its row (exact tables) or by the two rows
    // around its fraction (interpolated ones), with p = o * ratio. The converter adds the
    // ratio step by step, so where p falls a rounding away from a row it may take the
    // neighbouring pair, whose end taps differ by the window's edge value: those few
    // outputs are left out. Interpolated tables run blended per-fraction rows and the
    // interpolation itself; both give these sums.
    struct Row { int rate, taps; };
    const Row rows[] = {{22050, 22}, {32000, 26}, {44100, 34}, {48000, 38}, {88200, 72}, {96000, 76}};
    const struct { const char* name; SimdLevel level; } levels[] = {
        {"sse", SimdLevel::Sse}, {"avx2", SimdLevel::Avx2}, {"avx512", SimdLevel::Avx512}};
    std::vector<double> in(30000);
    uint32_t seed = 7;
    for (double& v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = double(seed >> 8) / double(1 << 24) - 0.5;
    }
    for (const Row& row : rows) {
        for (const auto& level : levels) {
            for (const bool phased : {true, false}) {
                if (!CpuFeatures::Get().Supports(level.level)) continue;
                Resampler r;
                r.UseKernelLevel(level.level);
                ASSERT_EQ(r.KernelLevel(), level.level);
                r.UsePhaseTable(phased);
                SetSinc(r, row.rate, 16000, row.taps, row.taps / 2);
                const auto out = Convert(r, in);
                // 44.1 kHz: fractions repeat every 160 outputs; 22.05 kHz every 320, 88.2 kHz every 40.
                const int cycle = 16000 / std::gcd(row.rate, 16000);
                EXPECT_EQ(r.PhaseRows(), phased && !r.TableIsExact() ? cycle : 0) << row.rate << " Hz";
                const int rowsR = r.TableRows();
                const int taps = r.TableTaps();
                const int lead = taps / 2 - 1;
                const size_t checked = 3000;
                ASSERT_GE(out.size(), checked) << row.rate << " Hz " << level.name;
                for (size_t o = 0; o < checked; ++o) {
                    const double p = double(o) * r.Ratio();
                    const auto i = static_cast<int64_t>(p);
                    const double frac = p - double(i);
                    const double* upper;
                    const double* lower;
                    double f;
                    if (r.TableIsExact()) {
                        upper = lower = r.TableRow(rowsR - static_cast<int>(frac * rowsR + 0.5));
                        f = 0;
                    } else {
                        const double x = frac * rowsR;
                        if (std::fabs(x - std::round(x)) < 1e-6) continue;
                        const int ix = static_cast<int>(x);
                        f = x - ix;
                        upper = r.TableRow(rowsR - ix);
                        lower = r.TableRow(rowsR - ix - 1);
                    }
                    double want = 0;
                    for (int j = 0; j < taps; ++j) {
                        const int64_t n = i + j - lead;
                        if (n >= 0 && n < int64_t(in.size()))
                            want += in[size_t(n)] * ((1 - f) * upper[j] + f * lower[j]);
                    }
                    ASSERT_NEAR(out[o], want, 1e-9) << row.rate << " Hz " << level.name << (phased ? " phased" : "")
                                                    << " output " << o;
                }
            }
        }
    }
}

TEST(Resampler, ThreeConvertersInStepGiveWhatEachGivesAlone)
{
    // The speech detector's three groups convert together where they are in step (one
    // position and row per output for all three). Every output and the flushed tail must
    // be those of each converter run alone, byte for byte, at every kernel level, with
    // and without the per-fraction rows; a group out of step (one converter a step
    // ahead, or one fed fewer samples) converts one by one with the same result.
    struct Row { int rate, taps; };
    const Row rows[] = {{22050, 22}, {32000, 26}, {44100, 34}, {48000, 38}, {88200, 72}, {96000, 76}};
    const SimdLevel levels[] = {SimdLevel::Sse, SimdLevel::Avx2, SimdLevel::Avx512};
    constexpr int kGroups = Resampler::kGroupSize;
    std::vector<double> in[kGroups];
    uint32_t seed = 11;
    for (int g = 0; g < kGroups; ++g) {
        in[g].resize(20000);
        for (size_t n = 0; n < in[g].size(); ++n) {
            seed = seed * 1664525u + 1013904223u;
            // A silent stretch in the second history, the others noise at their own level.
            in[g][n] = (g == 1 && n > 5000 && n < 9000) ? 0.0 : (double(seed >> 8) / double(1 << 24) - 0.5) / (g + 1);
        }
    }
    enum class Skew { None, StepAhead, ShortFeed };
    for (const Row& row : rows) {
        const int rate = row.rate, taps = row.taps;
        for (const SimdLevel level : levels) {
            if (!CpuFeatures::Get().Supports(level)) continue;
            for (const bool phased : {true, false}) {
                for (const Skew skew : {Skew::None, Skew::StepAhead, Skew::ShortFeed}) {
                    Resampler converters[kGroups];
                    std::vector<double> alone[kGroups];
                    for (int g = 0; g < kGroups; ++g) {
                        Resampler single;
                        single.UseKernelLevel(level);
                        single.UsePhaseTable(phased);
                        SetSinc(single, rate, 16000, taps, taps / 2);
                        converters[g].UseKernelLevel(level);
                        converters[g].UsePhaseTable(phased);
                        SetSinc(converters[g], rate, 16000, taps, taps / 2);
                        converters[g].Prepare(64);
                        std::vector<double> source = in[g];
                        if (skew == Skew::ShortFeed && g == 2) source.resize(7000);
                        alone[g] = Convert(single, source);
                    }
                    std::vector<double> together[kGroups];
                    size_t used[kGroups] = {};
                    if (skew == Skew::StepAhead) {
                        // The last converter runs one step ahead of the others.
                        double* area = nullptr;
                        const int need = converters[2].PrepareInput(64, &area);
                        std::copy_n(in[2].begin(), need, area);
                        used[2] = need;
                        double chunk[64];
                        const int got = converters[2].Process(chunk, need, 64);
                        together[2].assign(chunk, chunk + got);
                    }
                    bool finished[kGroups] = {};
                    for (int round = 0; round < 2000 && !(finished[0] && finished[1] && finished[2]); ++round) {
                        Resampler* group[kGroups];
                        double chunks[kGroups][64];
                        double* out[kGroups];
                        int gave[kGroups], needs[kGroups];
                        for (int g = 0; g < kGroups; ++g) {
                            group[g] = &converters[g];
                            out[g] = chunks[g];
                            double* area = nullptr;
                            needs[g] = converters[g].PrepareInput(64, &area);
                            const size_t size = (skew == Skew::ShortFeed && g == 2) ? 7000 : in[g].size();
                            gave[g] = static_cast<int>(std::min<size_t>(needs[g], size - used[g]));
                            std::copy_n(in[g].begin() + static_cast<ptrdiff_t>(used[g]), gave[g], area);
                            used[g] += gave[g];
                        }
                        int got[kGroups];
                        Resampler::ProcessGroup(group, out, gave, 64, got);
                        for (int g = 0; g < kGroups; ++g) {
                            if (finished[g]) continue;
                            together[g].insert(together[g].end(), out[g], out[g] + got[g]);
                            if (gave[g] < needs[g] && got[g] == 0) finished[g] = true;
                        }
                    }
                    for (int g = 0; g < kGroups; ++g) {
                        ASSERT_EQ(together[g].size(), alone[g].size()) << rate << " Hz group " << g;
                        EXPECT_EQ(0, std::memcmp(together[g].data(), alone[g].data(), alone[g].size() * sizeof(double)))
                            << rate << " Hz, level " << static_cast<int>(level) << (phased ? ", phased" : "")
                            << ", skew " << static_cast<int>(skew) << ", group " << g;
                    }
                }
            }
        }
    }
}

namespace {

// The whole-ratio shapes (padded taps) with lane kernels at AVX2 and AVX-512: the
// detector's 32, 48 and 96 kHz.
bool IsLaneShape(int taps) { return taps == 28 || taps == 40 || taps == 76; }

// The sums each kernel level forms for one output of a one-row table, tap by tap: x is
// the output's history from its first tap, w the padded row (taps a multiple of four).
// Lanes (pairs and blocks of outputs, but for the lane shapes' blocks: SymmetricSum):
// partial j mod L in increasing j from a zero start, multiply-adds fused where
// the level has them, then the lanes' pairwise sum. Single: the level's lone-output dot
// product (AVX2: even four-tap blocks in one vector, odd ones in another; SSE: taps
// 4 k + {0, 1} in one pair, 4 k + {2, 3} in another). AVX-512 forms both alike: eight
// partials over whole eight-tap blocks, folded to four, a last four-tap block into those;
// but it runs the AVX2 kernels, and so forms their sums, at the lane shapes (the
// detector's 32, 48 and 96 kHz) and for per-fraction rows (see SumsOf).
double Avx512Sum(const double* x, const double* w, int taps)
{
    double s[8] = {};
    int j = 0;
    for (; j + 8 <= taps; j += 8)
        for (int l = 0; l < 8; ++l) s[l] = std::fma(x[j + l], w[j + l], s[l]);
    double f[4];
    for (int l = 0; l < 4; ++l) f[l] = s[l] + s[l + 4];
    if (j + 4 <= taps)
        for (int l = 0; l < 4; ++l) f[l] = std::fma(x[j + l], w[j + l], f[l]);
    return (f[0] + f[1]) + (f[2] + f[3]);
}

double LaneSums(const double* x, const double* w, int taps, SimdLevel level)
{
    if (level == SimdLevel::Avx512) return Avx512Sum(x, w, taps);
    if (level == SimdLevel::Sse) {
        double s[2] = {0, 0};
        for (int j = 0; j < taps; ++j) s[j & 1] = s[j & 1] + x[j] * w[j];
        return s[0] + s[1];
    }
    double s[4] = {0, 0, 0, 0};
    for (int j = 0; j < taps; ++j) s[j & 3] = std::fma(x[j], w[j], s[j & 3]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

double SingleSum(const double* x, const double* w, int taps, SimdLevel level)
{
    if (level == SimdLevel::Avx512) return Avx512Sum(x, w, taps);
    if (level == SimdLevel::Sse) {
        double s[2][2] = {};
        for (int j = 0; j < taps; ++j) s[(j >> 1) & 1][j & 1] = s[(j >> 1) & 1][j & 1] + x[j] * w[j];
        return (s[0][0] + s[1][0]) + (s[0][1] + s[1][1]);
    }
    double s[2][4] = {};
    for (int j = 0; j < taps; ++j) s[(j >> 2) & 1][j & 3] = std::fma(x[j], w[j], s[(j >> 2) & 1][j & 3]);
    double lane[4];
    for (int l = 0; l < 4; ++l) lane[l] = s[0][l] + s[1][l];
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// The sum of the AVX2 and AVX-512 lane kernels at the lane shapes, whose row is symmetric
// about tap lead = sincTaps / 2 - 1: term d (0: the centre tap; 1 .. lead: the pair
// lead - d, lead + d, added first; lead + 1: the last tap alone) into partial d mod 2 in
// increasing d from a zero start, then 0 + 1. Padding taps are left out.
double SymmetricSum(const double* x, const double* w, int sincTaps)
{
    const int lead = sincTaps / 2 - 1;
    double s[2] = {};
    s[0] = std::fma(x[lead], w[lead], s[0]);
    for (int d = 1; d <= lead; ++d) s[d & 1] = std::fma(x[lead - d] + x[lead + d], w[lead - d], s[d & 1]);
    s[(lead + 1) & 1] = std::fma(x[2 * lead + 1], w[2 * lead + 1], s[(lead + 1) & 1]);
    return s[0] + s[1];
}

// The level whose sums a kernel level forms at a whole ratio of `taps` taps (padded) or,
// perFraction, for per-fraction rows.
SimdLevel SumsOf(SimdLevel level, int taps, bool perFraction)
{
    return level == SimdLevel::Avx512 && (perFraction || IsLaneShape(taps)) ? SimdLevel::Avx2 : level;
}

enum class Values { Noise, Denormal, SignedZeros, Huge };

// Inputs that catch a changed order of sums: noise, denormal-range values, zeros of both
// signs among tiny values, and huge values beside tiny ones.
std::vector<double> HardValues(Values values, size_t count)
{
    std::vector<double> in(count);
    uint32_t seed = 5 + static_cast<uint32_t>(values);
    for (size_t n = 0; n < in.size(); ++n) {
        seed = seed * 1664525u + 1013904223u;
        const double u = double(seed >> 8) / double(1 << 24) - 0.5;
        switch (values) {
        case Values::Noise: in[n] = u; break;
        case Values::Denormal: in[n] = (n % 5 == 0 ? 1e-3 : 1.0) * u * 1e-308; break;
        case Values::SignedZeros: in[n] = (seed >> 3) % 4 == 0 ? u * 1e-300 : ((seed >> 5) & 1 ? -0.0 : 0.0); break;
        case Values::Huge: in[n] = u * ((seed >> 4) % 3 == 0 ? 1e300 : 1e-300); break;
        }
    }
    return in;
}

struct SumLevel { const char* name; SimdLevel level; };

// The kernel levels this processor has; the others are named as not checked here.
std::vector<SumLevel> LevelsHere()
{
    std::vector<SumLevel> here;
    for (const SumLevel& l : {SumLevel{"SSE", SimdLevel::Sse}, SumLevel{"AVX2", SimdLevel::Avx2},
                              SumLevel{"AVX-512", SimdLevel::Avx512}}) {
        if (CpuFeatures::Get().Supports(l.level)) here.push_back(l);
        else std::printf("%s is not on this processor: its sums are not checked here\n", l.name);
    }
    return here;
}

// The input as a converter of sincTaps holds it: the lead-in of half the taps less one,
// the input, then zeros.
std::vector<double> HeldHistory(const std::vector<double>& in, int sincTaps)
{
    std::vector<double> history(size_t(sincTaps / 2 - 1), 0.0);
    history.insert(history.end(), in.begin(), in.end());
    history.resize(history.size() + size_t((sincTaps + 3) & ~3), 0.0);
    return history;
}

struct SumRate { int rate, taps; };

// Every kernel level here, rate, kind of values and step: a converter set up for it and
// prepared for the step, beside its input and the history it holds.
template <class Body>
void ForEachSumSetUp(std::initializer_list<SumRate> rates, std::initializer_list<int> steps, Body&& body)
{
    for (const SumLevel& level : LevelsHere()) {
        for (const SumRate& rate : rates) {
            for (const Values values : {Values::Noise, Values::Denormal, Values::SignedZeros, Values::Huge}) {
                const std::vector<double> in = HardValues(values, 12000);
                const std::vector<double> history = HeldHistory(in, rate.taps);
                for (const int step : steps) {
                    Resampler r;
                    r.UseKernelLevel(level.level);
                    SetSinc(r, rate.rate, 16000, rate.taps, rate.taps / 2);
                    r.Prepare(step);
                    body(level, rate, values, in, history, step, r);
                }
            }
        }
    }
}

// Calls of `step` outputs while `span` more input samples remain, each asked to give all
// of them; onCall(chunk) sees each call's outputs.
template <class OnCall>
void ConvertWhileRoom(Resampler& r, const std::vector<double>& in, int step, size_t span, OnCall&& onCall)
{
    std::vector<double> chunk(static_cast<size_t>(step));
    size_t used = 0;
    while (used + span < in.size()) {
        double* area = nullptr;
        const int need = r.PrepareInput(step, &area);
        std::copy_n(in.begin() + static_cast<ptrdiff_t>(used), need, area);
        used += size_t(need);
        ASSERT_EQ(r.Process(chunk.data(), need, step), step);
        onCall(chunk);
    }
}

}  // namespace

TEST(Resampler, WholeRatioKernelsFormTheirSumsToTheBit)
{
    // Integer ratios (the detector's 32, 48 and 96 kHz; 192 kHz) take one row for every
    // output, and each kernel level must form each output's sum in its fixed order,
    // whatever the step size, the history's fill or the values: outputs of a call come in
    // blocks of four (along the lanes at the lane shapes, with their symmetric sums) and
    // pairs with lane sums, an odd last one alone. Compared byte for byte with the sums
    // made here over noise, denormal-range values, zeros of both signs and huge values.
    ForEachSumSetUp({{32000, 26}, {48000, 38}, {96000, 76}, {192000, 104}}, {64, 1, 3, 6, 7, 13, 250, 700},
                    [](const SumLevel& level, const SumRate& row, Values values, const std::vector<double>& in,
                       const std::vector<double>& history, int step, Resampler& r) {
        ASSERT_TRUE(r.TableIsExact());
        ASSERT_EQ(r.TableRows(), 1);
        const int taps = (row.taps + 3) & ~3;
        const int ratio = row.rate / 16000;
        const SimdLevel sums = SumsOf(level.level, taps, false);
        // The lane kernels rely on a row symmetric to the bit.
        const double* w = r.TableRow(1);
        const int lead = row.taps / 2 - 1;
        for (int d = 1; d <= lead; ++d)
            ASSERT_EQ(std::memcmp(&w[lead - d], &w[lead + d], sizeof(double)), 0) << row.rate << " Hz, tap " << d;
        const bool lanes = sums != SimdLevel::Sse && IsLaneShape(taps);
        size_t done = 0;
        ConvertWhileRoom(r, in, step, size_t(step * ratio + 2 * taps), [&](const std::vector<double>& chunk) {
            for (int k = 0; k < step; ++k, ++done) {
                const double* x = history.data() + done * size_t(ratio);
                const bool alone = step % 2 == 1 && k == step - 1;
                const bool block = lanes && k < step - step % 4;
                const double want = block   ? SymmetricSum(x, w, row.taps)
                                    : alone ? SingleSum(x, w, taps, sums)
                                            : LaneSums(x, w, taps, sums);
                ASSERT_EQ(std::memcmp(&chunk[size_t(k)], &want, sizeof want), 0)
                    << row.rate << " Hz, " << level.name << ", values " << static_cast<int>(values) << ", step "
                    << step << ", output " << done << ": " << chunk[size_t(k)] << " against " << want;
            }
        });
        EXPECT_GT(done * size_t(ratio), in.size() / 2) << "most of the input converted";
    });
}

TEST(Resampler, PerFractionRowKernelsFormTheirSumsToTheBit)
{
    // Rates whose fractions repeat (44.1 kHz: every 160 outputs) give each output the
    // per-fraction row its position rounds to; each kernel level must form that output's
    // sum in its lone-output order, whatever the step size: outputs come in blocks of
    // four whose rows are looked up ahead of their sums, then one by one. The positions
    // are followed here as the converter keeps them: one ratio per output, whole samples
    // dropped after each call and the rest rounded to the fraction grid.
    ForEachSumSetUp({{22050, 22}, {44100, 34}, {88200, 72}}, {64, 1, 3, 7, 13, 250},
                    [](const SumLevel& level, const SumRate& row, Values values, const std::vector<double>& in,
                       const std::vector<double>& history, int step, Resampler& r) {
        const int phases = r.PhaseRows();
        ASSERT_GT(phases, 0) << row.rate << " Hz";
        const int taps = (row.taps + 3) & ~3;
        size_t base = 0, done = 0;
        double p = 0;
        ConvertWhileRoom(r, in, step, size_t(step * r.Ratio() + 2 * taps), [&](const std::vector<double>& chunk) {
            for (int k = 0; k < step; ++k, ++done) {
                const auto i = static_cast<int64_t>(p);
                const int slot = phases - static_cast<int>((p - double(i)) * phases + 0.5);
                const double want = SingleSum(history.data() + base + size_t(i), r.PhaseRow(slot), taps,
                                              SumsOf(level.level, taps, true));
                ASSERT_EQ(std::memcmp(&chunk[size_t(k)], &want, sizeof want), 0)
                    << row.rate << " Hz, " << level.name << ", values " << static_cast<int>(values) << ", step "
                    << step << ", output " << done << ": " << chunk[size_t(k)] << " against " << want;
                p += r.Ratio();
            }
            const auto drop = static_cast<int64_t>(p);
            base += size_t(drop);
            p -= double(drop);
            p = std::floor(phases * p + 0.5) / phases;
        });
        EXPECT_GT(done, size_t(1000)) << "most of the input converted";
    });
}
