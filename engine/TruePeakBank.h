// The 4x oversampled true peak of up to 24 channels, run over stretches of frames with
// the polyphase FIR vectorised across output samples (single precision, which keeps the
// peak well inside 0.001 dB). Coefficient order: 4 x tap + phase, tap 0 the oldest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TruePeakBank {
public:
    static constexpr int kChannels = 24;
    static constexpr int kMaxTapsPerPhase = 32;

    // Allocates the per-channel windows for runs of at most maxRunFrames.
    void Configure(int maxRunFrames);
    // Taps per phase 0 (peak = |x|) to 32; coefficients hold 4 x taps values.
    void SetCoefficients(const double* interleaved, int tapsPerPhase);
    int TapsPerPhase() const { return taps_; }
    // Every channel's history back to zero.
    void Reset();

    // Audio thread: no allocation, locks or I/O. Appends a sample of a channel to the run
    // being collected (at most maxRunFrames per run).
    float* RunInput(int channel) { return windows_[static_cast<size_t>(channel)].data() + kHistory; }
    // Audio thread: the largest of |x| and the four phase outputs over the run's samples
    // of a channel; then keeps the run's tail as that channel's history.
    double RunPeak(int channel, int frames, double largestAbsInput);

private:
    static constexpr int kHistory = kMaxTapsPerPhase - 1;
    std::vector<std::vector<float>> windows_ = std::vector<std::vector<float>>(kChannels);
    alignas(64) float coefficients_[4 * kMaxTapsPerPhase] = {};
    int taps_ = 0;
    int maxRun_ = 0;
};
