// The momentary and short-term windows against the EBU Tech 3341 window cases (9 to 14)
// and the true-peak tones (15 to 20) measured through the engine, at 44.1 and 48 kHz
// (96 kHz for true peak).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/support_loudness.h"

using namespace enginetest;
using namespace testsignals;

namespace {

class AtRate : public ::testing::TestWithParam<double> {};

// Feeds 10 ms at a time and calls check(seconds) after each tick.
template <typename Check>
void FeedByTicks(LoudnessMeter& engine, const Signal& signal, Check check) {
    const auto pointers = signal.Pointers();
    const int tick = static_cast<int>(signal.rateHz) / 100;
    for (int64_t start = 0; start + tick <= signal.Frames(); start += tick) {
        engine.ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        check(static_cast<double>(start + tick) / signal.rateHz);
    }
}

// The two windows whose maxima cases 10, 11, 13 and 14 read.
struct MaximumWindow {
    const char* name;
    double windowSeconds;
    int readout;
};
constexpr MaximumWindow kMaximumWindows[] = {{"short-term", 3.0, kReadoutMaxShortTermLufs},
                                             {"momentary", 0.4, kReadoutMaxMomentaryLufs}};

}  // namespace

TEST_P(AtRate, Cases9And12WindowOfAlternatingTonesStaysAtMinus23) {
    // Tones alternating between -20 and -30 LUFS, timed so that every full window reads -23.
    const struct {
        const char* name;
        int pairs;
        double loudSeconds, quietSeconds;
        double fromSeconds;  // first tick whose window lies wholly in the signal
        int readout;
    } cases[] = {
        {"case 9 short-term", 5, 1.34, 1.66, 3.01, kReadoutShortTermLufs},
        {"case 12 momentary", 25, 0.18, 0.22, 1.0, kReadoutMomentaryLufs},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<Step> steps;
        for (int i = 0; i < row.pairs; ++i) {
            steps.push_back({row.loudSeconds, -20.0});
            steps.push_back({row.quietSeconds, -30.0});
        }
        auto engine = MakeEngine(GetParam(), 2);
        FeedByTicks(*engine, ToneSteps(GetParam(), 2, steps), [&](double seconds) {
            if (seconds >= row.fromSeconds) {
                ASSERT_NEAR(engine->GetReadout(row.readout), -23.0, 0.1) << row.name << " at " << seconds << " s";
            }
        });
    }
}

TEST_P(AtRate, Cases10And13MaximaOfBurstsAtAnyOffsetReadMinus23) {
    // Bursts one update step (10 ms) longer than the window, shifted in 1 ms steps across
    // a step: some update sees the whole window inside the burst.
    for (const auto& window : kMaximumWindows) {
        for (int offsetMs = 0; offsetMs < 10; ++offsetMs) {
            const Signal signal = StereoBursts(GetParam(), window.windowSeconds + 0.01, -23.0,
                                               window.windowSeconds + 1.0, {offsetMs * 0.001});
            const auto engine = Measure(signal);
            EXPECT_NEAR(engine->GetReadout(window.readout), -23.0, 0.1) << window.name << " offset " << offsetMs;
        }
    }
}

TEST_P(AtRate, Cases11And14BurstsFromMinus38ToMinus19ReadTheirLevel) {
    for (const auto& window : kMaximumWindows) {
        for (int level = -38; level <= -19; ++level) {
            const Signal signal = StereoBursts(GetParam(), window.windowSeconds, level, window.windowSeconds + 0.5, {0.0});
            const auto engine = Measure(signal);
            EXPECT_NEAR(engine->GetReadout(window.readout), level, 0.1) << window.name << " at " << level;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AtRate, ::testing::Values(44100.0, 48000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

class TruePeakAtRate : public ::testing::TestWithParam<double> {};

// An abrupt start has a real overshoot of its own; the cases measure the steady tone.
void FadeIn(Signal& signal, double seconds) {
    const int64_t frames = static_cast<int64_t>(seconds * signal.rateHz);
    for (auto& channel : signal.channels)
        for (int64_t i = 0; i < frames && i < static_cast<int64_t>(channel.size()); ++i)
            channel[static_cast<size_t>(i)] *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / static_cast<double>(frames));
}

TEST_P(TruePeakAtRate, TonesWithInterSamplePeaksReadTheirTruePeak) {
    // Sines of peak amplitude 0.5 (-6.02 dBFS) whose samples miss the peak; the standard
    // allows +0.2 / -0.4 dB.
    const struct {
        const char* name;
        double fractionOfRate;
        double phaseDegrees;
    } tones[] = {{"fs/4 at 0 deg", 0.25, 0.0},
                 {"fs/4 at 45 deg", 0.25, 45.0},
                 {"fs/6 at 60 deg", 1.0 / 6.0, 60.0},
                 {"fs/8 at 67.5 deg", 0.125, 67.5}};
    for (bool eco : {false, true}) {
        for (const auto& tone : tones) {
            Signal signal(GetParam(), 2);
            AppendSine(signal, 2.0, GetParam() * tone.fractionOfRate, {-6.0206}, tone.phaseDegrees * M_PI / 180.0);
            FadeIn(signal, 0.05);
            Options options;
            options.eco = eco;
            const auto engine = Measure(signal, options);
            const double peak = engine->GetReadout(kReadoutMaxTruePeakDbtp);
            EXPECT_GE(peak, -6.0206 - 0.4) << tone.name << (eco ? " eco" : "");
            EXPECT_LE(peak, -6.0206 + 0.2) << tone.name << (eco ? " eco" : " long");
        }
    }
}

TEST_P(TruePeakAtRate, PeakBarelyAboveSamplePeakIsFound) {
    // A full-scale sine at fs/4 with phase 45 deg: samples at +-0.707, true peak 1.0.
    Signal signal(GetParam(), 1);
    AppendSine(signal, 1.0, GetParam() / 4.0, {0.0}, M_PI / 4.0);
    FadeIn(signal, 0.05);
    const auto engine = Measure(signal);
    EXPECT_NEAR(engine->GetReadout(kReadoutMaxTruePeakDbtp), 0.0, 0.3);
    EXPECT_GT(engine->GetReadout(kReadoutMaxTruePeakDbtp), -3.0 + 2.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, TruePeakAtRate, ::testing::Values(48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

TEST(WindowLengths, WritingTheSameLengthAgainKeepsTheRunningWindows) {
    // A preset or a settings load writes 400 ms and 3000 ms again in the middle of a
    // programme: the momentary and short-term values must carry on as if nothing happened,
    // while a real change of length takes effect.
    constexpr double kRate = 48000.0;
    const auto signal = ToneSteps(kRate, 2, {{2.0, -20.0}, {2.0, -30.0}});
    auto untouched = MakeEngine(kRate, 2);
    auto rewritten = MakeEngine(kRate, 2);
    auto changed = MakeEngine(kRate, 2);
    const auto pointers = signal.Pointers();
    const int tick = static_cast<int>(kRate) / 100;
    const auto changeAt = static_cast<int64_t>(1.0 * kRate);
    const auto probeAt = static_cast<int64_t>(2.35 * kRate);
    for (int64_t start = 0; start + tick <= signal.Frames(); start += tick) {
        if (start == changeAt) {
            rewritten->SetMomentaryWindowMs(400);
            rewritten->SetShortTermWindowMs(3000);
            changed->SetMomentaryWindowMs(300);
        }
        untouched->ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        rewritten->ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        changed->ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        ASSERT_EQ(rewritten->GetReadout(kReadoutMomentaryLufs), untouched->GetReadout(kReadoutMomentaryLufs)) << start;
        ASSERT_EQ(rewritten->GetReadout(kReadoutShortTermLufs), untouched->GetReadout(kReadoutShortTermLufs)) << start;
        if (start + tick == probeAt) {
            // 350 ms after the step down: the 300 ms window holds only the quiet tone, the
            // 400 ms one still 50 ms of the loud one.
            EXPECT_NEAR(changed->GetReadout(kReadoutMomentaryLufs), -30.0, 0.1);
            EXPECT_GT(untouched->GetReadout(kReadoutMomentaryLufs), -29.0);
        }
    }
}

TEST(WindowLengths, ANewShortTermLengthThenARestartLeavesTheMomentaryWindowAsItWas) {
    // The momentary window may read its entries from the short-term window's ring; a new
    // short-term length empties that ring, and a restart soon after rebuilds the momentary
    // segments from the entries.
    constexpr double kRate = 48000.0;
    const auto signal = ToneSteps(kRate, 2, {{1.5, -20.0}, {1.5, -30.0}});
    auto untouched = MakeEngine(kRate, 2);
    auto changed = MakeEngine(kRate, 2);
    const auto pointers = signal.Pointers();
    const int tick = static_cast<int>(kRate) / 100;
    for (int64_t start = 0; start + tick <= signal.Frames(); start += tick) {
        if (start == static_cast<int64_t>(1.4 * kRate)) changed->SetShortTermWindowMs(2000);
        if (start == static_cast<int64_t>(1.5 * kRate)) {
            untouched->RequestRestart();
            changed->RequestRestart();
        }
        untouched->ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        changed->ProcessBlock(pointers.data(), static_cast<int>(start), tick);
        ASSERT_NEAR(changed->GetReadout(kReadoutMomentaryLufs), untouched->GetReadout(kReadoutMomentaryLufs), 1e-9)
            << start;
    }
}
