#include "support_loudness.h"

#include <algorithm>

namespace enginetest {

std::unique_ptr<LoudnessMeter> MakeEngine(double rateHz, int channels, const Options& options) {
    auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
    engine->SetSampleRate(rateHz);
    engine->SetMeasurementMode(options.mode);
    double weights[LoudnessMeter::kMaxChannels] = {};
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
