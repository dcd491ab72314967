// EBU Tech 3341 (loudness) and Tech 3342 (loudness range) cases, generated, at 44.1 and
// 48 kHz, with the standards' tolerances.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/support_loudness.h"

using namespace enginetest;
using namespace testsignals;

namespace {

class AtRate : public ::testing::TestWithParam<double> {};

std::vector<double> WeightsFor(const Signal& signal) {
    if (signal.ChannelCount() == 5) return {1.0, 1.0, 1.0, kSurroundWeight, kSurroundWeight};
    return {};
}

}  // namespace

TEST_P(AtRate, Tech3341IntegratedCasesReadTheirLoudness) {
    for (const auto& c : Tech3341IntegratedCases(GetParam())) {
        Options options;
        options.weights = WeightsFor(c.signal);
        const auto engine = Measure(c.signal, options);
        EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), c.integratedLufs, c.toleranceLu) << c.name;
    }
}

TEST_P(AtRate, Tech3341SteadyTonesReadTheirMomentaryAndShortTermLevel) {
    // Cases 1 and 2 also check the momentary and short-term values of the steady tone.
    for (double level : {-23.0, -33.0}) {
        const auto engine = Measure(ToneSteps(GetParam(), 2, {{20, level}}));
        EXPECT_NEAR(engine->GetReadout(kReadoutMomentaryLufs), level, 0.1) << level;
        EXPECT_NEAR(engine->GetReadout(kReadoutShortTermLufs), level, 0.1) << level;
    }
}

TEST_P(AtRate, Tech3342RangeCasesReadTheirLoudnessRange) {
    for (const auto& c : Tech3342RangeCases(GetParam())) {
        const auto engine = Measure(c.signal);
        EXPECT_NEAR(engine->GetReadout(kReadoutLoudnessRangeLu), c.loudnessRangeLu, c.toleranceLu) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AtRate, ::testing::Values(44100.0, 48000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

TEST_P(AtRate, EachChannelOfTheDefaultLayoutsCountsWithItsWeight) {
    // A tone at -23 LUFS for its channel's weight, on one channel at a time of the default
    // layouts for 6 and 8 channels: -23 everywhere but the LFE, which does not count.
    for (int channels : {6, 8}) {
        const ChannelLayout layout = DefaultLayoutForChannelCount(channels);
        const auto row = ChannelWeightsOf(layout);
        for (int c = 0; c < channels; ++c) {
            const double weight = row[static_cast<size_t>(c)];
            Signal signal(GetParam(), channels);
            std::vector<double> levels(static_cast<size_t>(channels), kSilenceDb);
            levels[static_cast<size_t>(c)] = SinePeakDbForLufs(-23.0, 1000.0, weight > 0 ? weight * weight : 1.0);
            AppendSine(signal, 5.0, 1000.0, levels);
            auto engine = MakeEngine(GetParam(), channels);
            engine->SetLayout(layout, channels);
            engine->Reset();
            Feed(*engine, signal);
            const double expected = weight > 0 ? -23.0 : -120.0;
            EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), expected, 0.1)
                << "layout " << layout << " channel " << c << " weight " << weight;
        }
    }
}
