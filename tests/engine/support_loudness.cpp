/*
 * Builds a configured meter, streams a test signal through it and recomputes gated loudness from
 * the powers the meter stored. Measure chains MakeEngine and Feed and hands the fed meter to the
 * caller. DirectIntegratedLufs applies the absolute gate, then passes the survivors to
 * RelativeGatedLufs, so the check shares the meter's stored powers but not its gating.
 */
#include "tests/engine/support_loudness.h"

#include <algorithm>

namespace enginetest {

std::unique_ptr<LoudnessMeter> MakeEngine(double rateHz, int channels, const Options& options) {
    auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
    engine->SetSampleRate(rateHz);
    engine->SetMeasurementMode(options.mode);
    engine->SetTruePeakEco(options.eco);
    double weights[LoudnessMeter::kMaxChannels] = {};
    // The channel count must not exceed kMaxChannels. A short weight list is filled up with 1.0.
    for (int c = 0; c < channels; ++c)
        weights[c] = c < static_cast<int>(options.weights.size()) ? options.weights[static_cast<size_t>(c)] : 1.0;
    engine->SetLayout(1, channels, weights);
    engine->SetInputChannelCount(channels);
    engine->ApplyHistoryCapacity(1);
    engine->Reset();
    return engine;
}

void Feed(LoudnessMeter& engine, const testsignals::Signal& signal, const Options& options) {
    const auto pointers = signal.Pointers();
    const int64_t frames = signal.Frames();
    if (options.frameByFrame) {
        for (int64_t i = 0; i < frames; ++i) {
            engine.ProcessSample(pointers.data(), static_cast<int>(i));
            engine.SetPosition(engine.Position() + 1);
        }
        return;
    }
    // blockFrames must be positive or the loop never advances. 10000 frames at 4096 give calls of
    // 4096, 4096 and 1808.
    for (int64_t start = 0; start < frames; start += options.blockFrames) {
        const int count = static_cast<int>(std::min<int64_t>(options.blockFrames, frames - start));
        engine.ProcessBlock(pointers.data(), static_cast<int>(start), count);
    }
}

std::unique_ptr<LoudnessMeter> Measure(const testsignals::Signal& signal, const Options& options) {
    auto engine = MakeEngine(signal.rateHz, signal.ChannelCount(), options);
    Feed(*engine, signal, options);
    return engine;
}

}  // namespace enginetest

#include <cmath>

namespace enginetest {

double DirectIntegratedLufs(const LoudnessMeter& engine, int64_t from, double gate) {
    const FloatHistory& powers = engine.momentaryPower;
    std::vector<double> passed;
    for (int64_t i = from; i < powers.Length(); ++i)
        if (powers.Get(i) >= 1e-7f) passed.push_back(powers.Get(i));
    return RelativeGatedLufs(passed, gate);
}

double RelativeGatedLufs(const std::vector<double>& absoluteGatedPowers, double gate) {
    if (absoluteGatedPowers.empty()) return -120.0;
    double sum = 0.0;
    for (double p : absoluteGatedPowers) sum += p;
    // Powers {1, 1, 0.01} with gate 0.1 average 0.67, so the threshold is 0.067, the last block
    // drops out and the result is 0 LUFS.
    const double threshold = sum / static_cast<double>(absoluteGatedPowers.size()) * gate;
    double gatedSum = 0.0;
    int64_t gatedCount = 0;
    for (double p : absoluteGatedPowers)
        if (p > threshold) {
            gatedSum += p;
            ++gatedCount;
        }
    return gatedCount ? 10.0 * std::log10(gatedSum / static_cast<double>(gatedCount)) : -120.0;
}

}  // namespace enginetest
