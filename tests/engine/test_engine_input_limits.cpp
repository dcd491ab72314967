// What the engine accepts: sample rates within (0, 768000] only (a refused rate leaves
// everything as it was and costs no memory), and any finite sample, however loud, reads
// as loud and never as silence or a non-finite value.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <limits>

#include "tests/engine/support_loudness.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count (g++ ships no header for it); malloc statistics are its too.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace enginetest;
using namespace testsignals;

namespace {

// Heap bytes in use (this test's thread is the only one allocating).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::vector<double> Readouts(const LoudnessMeter& engine) {
    std::vector<double> values;
    for (int id : {kReadoutMomentaryLufs, kReadoutShortTermLufs, kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs,
                   kReadoutMaxTruePeakDbtp, kReadoutLoudnessRangeLu, kReadoutIntegratedLufs, kReadoutDynamicsLu, kReadoutPlrLu,
                   kReadoutDialogueIntegratedLufs, kReadoutDialogueLoudnessRangeLu})
        values.push_back(engine.GetReadout(id));
    return values;
}

}  // namespace

TEST(EngineSampleRate, RatesOutsideTheSupportedRangeAreRefusedAndChangeNothing) {
    constexpr double kRate = 48000.0;
    const Signal before = ToneSteps(kRate, 2, {{2, -20.0}});
    const Signal after = ToneSteps(kRate, 2, {{3, -30.0}});

    // What a 768 kHz set-up costs: no rate may cost more.
    size_t largestGrowth = 0;
    {
        const auto engine = MakeEngine(kRate, 2);
        const size_t heap = HeapInUse();
        ASSERT_EQ(engine->SetSampleRate(kMaxSampleRateHz), SampleRateResult::Accepted);
        largestGrowth = HeapInUse() > heap ? HeapInUse() - heap : 0;
    }

    // The untouched run the refused ones must equal.
    const auto reference = MakeEngine(kRate, 2);
    Feed(*reference, before);
    Feed(*reference, after);

    const struct {
        double rate;
        bool accepted;
    } rows[] = {
        {0.0, false},          {1.0, true},           {8000.0, true},
        {768000.0, true},      {768001.0, false},     {1e7, false},
        {715827882.0, false},  {2147483647.0, false}, {std::numeric_limits<double>::quiet_NaN(), false},
        {-48000.0, false},     {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& row : rows) {
        const auto engine = MakeEngine(kRate, 2);
        Feed(*engine, before);
        const std::vector<double> readouts = Readouts(*engine);
        const size_t heap = HeapInUse();
        const SampleRateResult result = engine->SetSampleRate(row.rate);
        const size_t growth = HeapInUse() > heap ? HeapInUse() - heap : 0;
        EXPECT_EQ(result == SampleRateResult::Accepted, row.accepted) << row.rate;
        EXPECT_LE(growth, largestGrowth + 65536) << row.rate;
        if (row.accepted) {
            EXPECT_EQ(engine->SampleRate(), row.rate);
            // A few seconds at the new rate measure without fault (UBSan watches the sizes).
            Signal tone(row.rate, 2);
            AppendSine(tone, 4.0, std::min(1000.0, row.rate / 4.0), {-20.0});
            Feed(*engine, tone);
            for (double value : Readouts(*engine)) EXPECT_TRUE(std::isfinite(value)) << row.rate;
            continue;
        }
        EXPECT_EQ(growth, 0u) << row.rate;
        EXPECT_EQ(engine->SampleRate(), kRate) << row.rate;
        EXPECT_EQ(Readouts(*engine), readouts) << row.rate;
        EXPECT_EQ(engine->Dialogue().SetSampleRate(row.rate), SampleRateResult::Refused) << row.rate;
        // The measurement goes on as if nothing had been asked.
        Feed(*engine, after);
        EXPECT_EQ(Readouts(*engine), Readouts(*reference)) << row.rate;
        EXPECT_NE(SampleRateRefusalText(row.rate).find(row.rate == 715827882.0 ? "715827882 Hz" : " Hz"),
                  std::string::npos);
    }
}

// A block power beyond the float range (samples of about 1e19 and more) once became
// infinite in the gated sets: the relative gate went infinite, integrated loudness read
// -120 and the loudness range NaN until a reset.
TEST(LoudSignals, ReadAsLoudAndFiniteHoweverLoudTheSamples) {
    constexpr double kRate = 48000.0;
    const struct {
        const char* label;
        double amplitude;
        bool asFloat;     // the samples pass through float, as a host's float buffers do
        double expected;  // integrated LUFS where the block powers still fit a float; NaN: only loud
    } rows[] = {
        {"float 1e19", 1e19, true, 20.0 * std::log10(1e19)},
        {"float 1e20", 1e20, true, std::numeric_limits<double>::quiet_NaN()},
        {"float 3e38", 3e38, true, std::numeric_limits<double>::quiet_NaN()},
        {"double 1e200", 1e200, false, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& row : rows) {
        // 10 s at the level, then 10 s 20 dB lower: a loudness range to measure. A full-
        // scale stereo 1 kHz sine reads about 0 LUFS.
        Signal signal(kRate, 2);
        AppendSine(signal, 10.0, 1000.0, {0.0});
        AppendSine(signal, 10.0, 1000.0, {-20.0});
        for (auto& channel : signal.channels)
            for (double& sample : channel) {
                sample *= row.amplitude;
                if (row.asFloat) sample = static_cast<double>(static_cast<float>(sample));
            }
        const auto engine = Measure(signal);
        const std::vector<double> values = Readouts(*engine);
        for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(std::isfinite(values[i])) << row.label << " readout " << i;
        const double integrated = engine->GetReadout(kReadoutIntegratedLufs);
        EXPECT_GT(integrated, 300.0) << row.label;
        EXPECT_GE(engine->GetReadout(kReadoutLoudnessRangeLu), 0.0) << row.label;
        EXPECT_GT(engine->GetReadout(kReadoutMaxMomentaryLufs), 300.0) << row.label;
        if (!std::isnan(row.expected)) {
            // The quieter half lies below the relative gate.
            EXPECT_NEAR(integrated, row.expected, 0.2) << row.label;
            EXPECT_NEAR(engine->GetReadout(kReadoutLoudnessRangeLu), 20.0, 0.5) << row.label;
        }
    }
}
