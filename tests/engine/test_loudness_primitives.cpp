// Decibel floors, the run-wise and segment-wise power window against sample-wise pushes,
// the peak envelope, the sliding maximum and the remembered decibels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <random>

#include "engine/LoudnessPrimitives.h"

TEST(DecibelScale, ConversionsStopAtTheirFloors) {
    DecibelScale scale;
    scale.SetAmplitudeFloor(-120.0);
    scale.SetPowerFloor(-120.0);
    EXPECT_NEAR(scale.amplitudeFloorLinear, 1e-6, 1e-18);
    EXPECT_NEAR(scale.powerFloorLinear, 1e-12, 1e-24);
    EXPECT_NEAR(scale.AmplitudeToDb(0.5), -6.0206, 1e-4);
    EXPECT_EQ(scale.AmplitudeToDb(1e-6), -120.0);
    EXPECT_EQ(scale.AmplitudeToDb(0.0), -120.0);
    EXPECT_NEAR(scale.PowerToDb(0.01), -20.0, 1e-12);
    EXPECT_EQ(scale.PowerToDb(1e-12), -120.0);
    EXPECT_NEAR(scale.ToPower(-20.0), 0.01, 1e-15);
    EXPECT_EQ(scale.ToPower(-120.0), 0.0);
}

namespace {

// A run of `length` random powers, pushed entry by entry into `entries` and as one run
// into `runs`.
void PushRandomRun(std::mt19937& random, int length, SlidingPowerWindow& entries, SlidingPowerWindow& runs) {
    std::uniform_real_distribution<double> power(0.0, 1.0);
    std::vector<double> run(static_cast<size_t>(length));
    for (double& v : run) v = power(random);
    for (double v : run) entries.Push(v);
    runs.PushRun(run.data(), length, SlidingPowerWindow::SumOfRun(run.data(), length));
}

}  // namespace

namespace {

// SumOfRun's order spelled out one lane at a time: value i into partial sum i mod 16 (the
// pairs of lanes 2k, 2k + 1), the pairs added ((0 + 4) + (2 + 6)) + ((1 + 5) + (3 + 7)),
// the two lanes, then the values after the last sixteen in turn.
double SixteenLaneSum(const std::vector<double>& values) {
    const size_t whole = values.size() / 16 * 16;
    double lane[16] = {};
    for (size_t i = 0; i < whole; ++i) lane[i % 16] += values[i];
    double all[2];
    for (int l = 0; l < 2; ++l) {
        const auto pair = [&](int k) { return lane[2 * k + l]; };
        all[l] = ((pair(0) + pair(4)) + (pair(2) + pair(6))) + ((pair(1) + pair(5)) + (pair(3) + pair(7)));
    }
    double tail = 0.0;
    for (size_t i = whole; i < values.size(); ++i) tail += values[i];
    return (all[0] + all[1]) + tail;
}

}  // namespace

TEST(SlidingPowerWindow, RunSumsKeepTheirFixedOrderToTheBit) {
    // Powers over fifteen decades, so that any other order of the adds shows in the bits.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> decade(-12.0, 3.0);
    for (int length : {0, 1, 15, 16, 17, 31, 33, 100, 441, 480, 4095, 4801}) {
        std::vector<double> run(static_cast<size_t>(length));
        for (double& v : run) v = std::pow(10.0, decade(random));
        const double sum = SlidingPowerWindow::SumOfRun(run.data(), length);
        EXPECT_EQ(sum, SixteenLaneSum(run)) << length;
        long double exact = 0.0L;
        for (double v : run) exact += v;
        EXPECT_NEAR(sum, static_cast<double>(exact), 1e-14 * static_cast<double>(exact)) << length;
        for (const auto& [name, level] : {std::pair{"sse", SimdLevel::Sse}, std::pair{"avx2", SimdLevel::Avx2},
                                          std::pair{"avx512", SimdLevel::Avx512}}) {
            if (!CpuFeatures::Get().Supports(level)) {
                if (length == 0) std::printf("run sum level %s: not supported by this processor, not tested here\n", name);
                continue;
            }
            EXPECT_EQ(SlidingPowerWindow::RunSumKernel(level)(run.data(), length), sum) << name << " " << length;
        }
    }
}

TEST(SlidingPowerWindow, RunsGiveTheSameMeansAsSingleSamples) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> runLength(1, 700);
    SlidingPowerWindow bySample, byRun;
    bySample.Configure(1000);
    byRun.Configure(1000);
    for (int step = 0; step < 400; ++step) {
        PushRandomRun(random, runLength(random), bySample, byRun);
        ASSERT_NEAR(byRun.Mean(), bySample.Mean(), 1e-12) << "step " << step;
        ASSERT_EQ(byRun.Full(), bySample.Full());
    }
}

TEST(SlidingPowerWindow, SegmentSumsGiveTheEntryMeansAtEverySegmentEndAlsoAfterTheGridMoves) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> runLength(1, 60);
    SlidingPowerWindow entries, segmented;
    entries.Configure(1000);
    segmented.Configure(1000, 100);
    segmented.UseSegments(100, 0);
    ASSERT_EQ(segmented.segmentFrames, 100);
    int phase = 0;  // frames since the last segment end
    for (int step = 0; step < 3000; ++step) {
        const int length = std::min(runLength(random), 100 - phase);
        PushRandomRun(random, length, entries, segmented);
        phase += length;
        if (phase == 100) {
            phase = 0;
            segmented.CloseSegment();
            ASSERT_NEAR(segmented.Mean(), entries.Mean(), 1e-12) << "step " << step;
            ASSERT_EQ(segmented.Full(), entries.Full());
        }
        if (step == 1000 || step == 2000) {
            // A restart: segments end from here on, rebuilt from the entries.
            phase = 0;
            segmented.UseSegments(100, 0);
        }
    }
    // Back to the running sum mid-segment: the same means from then on.
    segmented.UseSegments(0, 0);
    for (int i = 0; i < 1500; ++i) {
        PushRandomRun(random, 1, entries, segmented);
        ASSERT_NEAR(segmented.Mean(), entries.Mean(), 1e-12) << i;
    }
    // A window that is not a whole number of segments keeps its running sum.
    segmented.UseSegments(300, 0);
    EXPECT_EQ(segmented.segmentFrames, 0);
    EXPECT_NEAR(segmented.Mean(), entries.Mean(), 1e-12);
}

TEST(SlidingPowerWindow, WindowReadingALongerWindowsEntriesKeepsItsMeansThroughRestartsAndReconfiguration) {
    // The engine's momentary window reads its entries from the short-term window's ring,
    // which takes the runs in place: restarts on a new grid, the longer window configured
    // anew and a return to the running sum must all read the same means as a window of
    // its own.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> runLength(1, 60);
    std::uniform_real_distribution<double> power(0.0, 1.0);
    SlidingPowerWindow entries, shorter, longer;
    entries.Configure(400);
    shorter.Configure(400, 100);
    longer.Configure(3000, 100);
    const auto restart = [&](int openFrames) {
        shorter.UseSegments(100, openFrames, &longer);
        longer.UseSegments(100, openFrames);
    };
    restart(0);
    ASSERT_EQ(shorter.entrySource, &longer);
    std::vector<double> buffer(100);
    int phase = 0;
    bool refused = false;
    for (int step = 0; step < 4000; ++step) {
        const int length = std::min(runLength(random), 100 - phase);
        double* slot = longer.RunSlot(length);
        double* run = slot ? slot : buffer.data();
        for (int i = 0; i < length; ++i) run[i] = power(random);
        for (int i = 0; i < length; ++i) entries.Push(run[i]);
        const double sum = SlidingPowerWindow::SumOfRun(run, length);
        shorter.PushRun(run, length, sum);
        longer.PushRun(run, length, sum);
        phase += length;
        if (phase == 100) {
            phase = 0;
            shorter.CloseSegment();
            longer.CloseSegment();
            ASSERT_NEAR(shorter.Mean(), entries.Mean(), 1e-12) << "step " << step;
            ASSERT_EQ(shorter.Full(), entries.Full());
        }
        if (step == 1000) {
            // A restart: segments end from here on, rebuilt from the entries.
            phase = 0;
            restart(0);
            ASSERT_EQ(shorter.entrySource, &longer);
        }
        if (step == 3000) {
            // The same grid, the open segment rebuilt from the entries.
            restart(phase);
            ASSERT_EQ(shorter.entrySource, &longer);
        }
        if (step == 2000) {
            shorter.KeepOwnEntries();
            longer.Configure(3000, 100);
            longer.UseSegments(100, phase);
        }
        if (step == 2003) {
            // The new ring lacks most of the shorter window's entries: it keeps its own.
            restart(phase);
            refused = shorter.entrySource == nullptr;
        }
    }
    EXPECT_TRUE(refused);
    // Back to the running sum mid-segment: the entries come back from the longer ring.
    shorter.UseSegments(0, 0, &longer);
    EXPECT_EQ(shorter.entrySource, nullptr);
    for (int i = 0; i < 1500; ++i) {
        const double v = power(random);
        entries.Push(v);
        shorter.Push(v);
        ASSERT_NEAR(shorter.Mean(), entries.Mean(), 1e-12) << i;
    }
}

TEST(SlidingPowerWindow, MeanCountsMissingEntriesAsZeroUntilFull) {
    SlidingPowerWindow window;
    window.Configure(4);
    window.Push(1.0);
    window.Push(1.0);
    EXPECT_FALSE(window.Full());
    EXPECT_DOUBLE_EQ(window.Mean(), 0.5);
    window.Push(1.0);
    window.Push(1.0);
    window.Push(0.0);
    EXPECT_TRUE(window.Full());
    EXPECT_DOUBLE_EQ(window.Mean(), 0.75);
}

TEST(PeakEnvelope, SetTimesGivesExponentialCoefficientsAndZeroForNoTime) {
    PeakEnvelope envelope;
    envelope.value = 3.0;
    PeakEnvelope::SetTimes(envelope, 60.0, 12000.0, 5000.0, 1);
    EXPECT_EQ(envelope.mode, 1);
    EXPECT_EQ(envelope.value, 0.0);
    EXPECT_NEAR(envelope.attackCoefficient, std::exp(-1.0 / (60.0 * 12.0)), 1e-15);
    EXPECT_NEAR(envelope.releaseCoefficient, std::exp(-1.0 / (60.0 * 5.0)), 1e-15);
    PeakEnvelope::SetTimes(envelope, 100.0, 0.0, 5e-8, 0);
    EXPECT_EQ(envelope.attackCoefficient, 0.0);
    EXPECT_EQ(envelope.releaseCoefficient, 0.0);
}

TEST(SlidingMaximum, GivesTheLargestOfTheWindowForAnyShapeOfInput) {
    // Each case against the largest of the last `length` values by a full scan (the values
    // before the first push count as 0): rising, falling and flat stretches, ties, zeros,
    // a long fall (every push drops the old largest) and noise, across Clear.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    struct Case {
        const char* name;
        int length;
        double (*value)(int i, double noise);
    };
    const Case cases[] = {
        {"falling", 150, [](int i, double) { return 1200.0 - i; }},
        {"rising", 150, [](int i, double) { return static_cast<double>(i); }},
        {"flat with ties", 150, [](int i, double) { return (i / 40) % 2 == 0 ? 0.5 : 0.25; }},
        {"zeros then noise", 150, [](int i, double noise) { return i < 300 ? 0.0 : noise; }},
        {"sawtooth", 150, [](int i, double) { return static_cast<double>(i % 170); }},
        {"noise", 150, [](int, double noise) { return noise; }},
        {"decaying noise", 150, [](int i, double noise) { return noise * std::exp(-i * 0.01); }},
        {"length 1", 1, [](int, double noise) { return noise; }},
        {"longest", SlidingMaximum::kMaxLength, [](int i, double noise) { return noise + (i % 500 < 250 ? 0.0 : 2.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlidingMaximum maximum(c.length);
        for (int round = 0; round < 2; ++round) {
            std::vector<double> pushed;
            for (int i = 0; i < 1200; ++i) {
                pushed.push_back(c.value(i, uniform(random)));
                double expected = 0.0;  // the values are not negative
                for (size_t k = pushed.size() > static_cast<size_t>(c.length) ? pushed.size() - c.length : 0;
                     k < pushed.size(); ++k)
                    expected = std::max(expected, pushed[k]);
                ASSERT_EQ(maximum.Push(pushed.back()), expected) << "push " << i << ", round " << round;
            }
            maximum.Clear();
        }
    }
}

TEST(LastDecibels, GivesWhatTheScaleGivesForRepeatedAndChangingValues) {
    DecibelScale scale;
    scale.SetAmplitudeFloor(-120.0);
    scale.SetPowerFloor(-120.0);
    LastDecibels power, amplitude;
    const double values[] = {0.5, 0.5, 0.25, 0.0, -0.0, 0.0, 1e-13, 1e-13, 2.0, NAN, NAN, 2.0, 2.0, 0.5};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(power.Power(scale, v), scale.PowerToDb(v));
        EXPECT_EQ(amplitude.Amplitude(scale, v), scale.AmplitudeToDb(v));
    }
}
