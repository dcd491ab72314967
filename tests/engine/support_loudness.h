// Test helpers: an engine set up for a signal, fed whole or frame by frame.
#pragma once

#include <memory>
#include <vector>

#include "LoudnessMeter.h"
#include "TestSignals.h"

namespace enginetest {

constexpr double kSurroundWeight = 1.1885022274370185;

struct Options {
    MeasurementMode mode = MeasurementMode::Elapsed;
    std::vector<double> weights;  // empty: 1.0 for every channel of the signal
    bool frameByFrame = false;
    int blockFrames = 4096;       // ProcessBlock call size
};

std::unique_ptr<LoudnessMeter> MakeEngine(double rateHz, int channels, const Options& options = {});
// Feeds the signal from its current position; frame by frame through ProcessSample when
// asked (the caller-advanced position), else in blocks.
void Feed(LoudnessMeter& engine, const testsignals::Signal& signal, const Options& options = {});
std::unique_ptr<LoudnessMeter> Measure(const testsignals::Signal& signal, const Options& options = {});

}  // namespace enginetest
