// Test helpers: an engine set up for a signal, fed whole or frame by frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/LoudnessMeter.h"
#include "tests/support/TestSignals.h"

namespace enginetest {

constexpr double kSurroundWeight = 1.1885022274370185;

struct Options {
    MeasurementMode mode = MeasurementMode::Elapsed;
    std::vector<double> weights;  // empty: 1.0 for every channel of the signal
    bool eco = false;             // the 48-tap true-peak set instead of the 124-tap one
    bool frameByFrame = false;
    int blockFrames = 4096;       // ProcessBlock call size
};

std::unique_ptr<LoudnessMeter> MakeEngine(double rateHz, int channels, const Options& options = {});
// Feeds the signal from its current position; frame by frame through ProcessSample when
// asked (the caller-advanced position), else in blocks.
void Feed(LoudnessMeter& engine, const testsignals::Signal& signal, const Options& options = {});
std::unique_ptr<LoudnessMeter> Measure(const testsignals::Signal& signal, const Options& options = {});

}  // namespace enginetest

namespace enginetest {

// BS.1770 integrated loudness computed directly over the engine's stored 10 Hz momentary
// powers from `from` (positions before it are the partial start blocks) to the end:
// absolute gate -70 LUFS, relative gate at `gate` x the mean. -120 when nothing passes.
double DirectIntegratedLufs(const LoudnessMeter& engine, int64_t from, double gate = 0.1);

// The relative-gate half of BS.1770 over block powers that already passed the absolute
// gate: the mean of the blocks above `gate` x their mean, in LUFS. -120 when none remain.
double RelativeGatedLufs(const std::vector<double>& absoluteGatedPowers, double gate = 0.1);

}  // namespace enginetest
