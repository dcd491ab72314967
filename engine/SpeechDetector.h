// Front end of the speech detector: converts up to three channel groups of the measured
// signal to 16 kHz and hands complete 1024-sample blocks to a callback, which analyses
// them (AnalyzeBlock) with one SpeechAnalyzer per group.
#pragma once

#include "engine/Resampler.h"
#include "engine/SpeechAnalyzer.h"

#include <algorithm>

class SpeechDetector {
public:
    static constexpr int kBlockSize = 1024;
    static constexpr int kInternalRate = 16000;
    static constexpr int kStep = 64;
    // Outputs per step at a rate whose converters take whole steps of input (whole
    // ratios: the rates that are multiples of 16 kHz): a whole block at once, which saves
    // the per-step set-up; elsewhere kStep.
    static int StepOutputsForRate(int rateHz);

    SpeechDetector();

    // Set-up: restarts the conversion and the 100 ms clock. The converters' tables and
    // histories are built here, for all three groups, only when the rate changes (or at
    // the first call), so that no later conversion allocates.
    void SetSampleRate(int rateHz);
    // Positions of the left, right and centre channels; one outside the channels present
    // reads as silence.
    void SetChannels(int left, int right, int centre);

    // Audio thread: no allocation, locks or I/O. Takes frameCount frames starting at
    // firstFrame; onBlock() runs each time the block buffers are complete, at the frame
    // that completes them. Groups: 1 channel: L; 2: L + R; 3 or more: L, R and C.
    template <class BlockCallback>
    void PushSamples(const double* const* channels, int firstFrame, int frameCount, int channelCount,
                     BlockCallback&& onBlock);

    // Audio thread: no allocation. Scales a group's block to 16-bit full scale and
    // analyses it (the zero block when its peak is below one step). Returns the
    // analyser's result: -1, 0 or 1.
    static int AnalyzeBlock(SpeechAnalyzer& analyser, const double* block, const double* zeroBlock);

    const double* Block(int group) const { return blocks_[group]; }
    const double* ZeroBlock() const { return zeroBlock_; }

    int SampleRate() const { return rate_; }
    int BlockLength() const { return blockLength_; }  // 100 ms of input frames
    int SincLength() const { return sincLength_; }
    const Resampler& Converter(int group) const { return converters_[group]; }
    // Resampler::UsePhaseTable for every converter (set-up only: the tables are rebuilt
    // here).
    void UsePhaseTables(bool use);
    // Whole-block steps where the rate allows them (on by default); off keeps every
    // step at kStep, for comparison. Set-up only.
    void UseLongSteps(bool use);
    int StepOutputs() const { return step_; }

    // The 100 ms clock of the dialogue meter, in input frames.
    int ClockCounter() const { return clockCounter_; }
    void SetClockCounter(int frames) { clockCounter_ = frames; }

    // Sinc length for an input rate (the detector's table, else scaled from 48 kHz).
    static int SincLengthForRate(int rateHz);

private:
    // out = a + b (a missing source is silence); non-finite sums count as silence so
    // that one NaN cannot poison the converters.
    static void StageSamples(double* out, const double* a, const double* b, int count);
    static int ActiveGroups(int channelCount) { return channelCount >= 3 ? 3 : (channelCount >= 1 ? 1 : 0); }
    void PrepareConverters();
    void OpenStep(int groups);
    void CloseStep();

    Resampler converters_[3];
    int step_ = kStep;
    bool longSteps_ = true;
    double* stagingArea_[3] = {nullptr, nullptr, nullptr};
    int stagingNeed_[3] = {0, 0, 0};
    int stagingFill_ = 0;
    int stepNeed_ = 0;     // input frames the open step waits for (largest of the groups)
    int stepGroups_ = 0;   // groups of the open step; 0: no step open
    int stepOutputs_ = 0;  // outputs asked of the open step
    int blockFill_ = 0;
    double blocks_[3][kBlockSize] = {};
    double zeroBlock_[kBlockSize] = {};
    int rate_ = 44100;
    int blockLength_ = 4410;
    double rateRatio_ = 44100.0 / kInternalRate;
    int clockCounter_ = 0;
    int sincLength_ = 0;  // 0 until the first set-up
    int left_ = 0;
    int right_ = 1;
    int centre_ = 2;
};

template <class BlockCallback>
void SpeechDetector::PushSamples(const double* const* channels, int firstFrame, int frameCount, int channelCount,
                                 BlockCallback&& onBlock)
{
    const int groups = ActiveGroups(channelCount);
    if (groups == 0 || frameCount <= 0) return;
    auto channel = [&](int index) -> const double* {
        return (index >= 0 && index < channelCount && channels[index]) ? channels[index] + firstFrame : nullptr;
    };
    const double* left = channel(left_);
    const double* right = channel(right_);
    const double* centre = channel(centre_);
    int frame = 0;
    while (frame < frameCount) {
        if (stepGroups_ == 0) OpenStep(groups);
        const int take = std::min(frameCount - frame, stepNeed_ - stagingFill_);
        for (int g = 0; g < stepGroups_; ++g) {
            const int room = std::min(take, stagingNeed_[g] - stagingFill_);
            if (room <= 0) continue;
            double* out = stagingArea_[g] + stagingFill_;
            if (stepGroups_ == 1) {
                // Mono takes L; stereo the sum L + R.
                StageSamples(out, left ? left + frame : nullptr, channelCount == 2 && right ? right + frame : nullptr, room);
            } else {
                const double* src = g == 0 ? left : (g == 1 ? right : centre);
                if (channelCount < 3) src = g == 0 ? left : nullptr;
                StageSamples(out, src ? src + frame : nullptr, nullptr, room);
            }
        }
        stagingFill_ += take;
        frame += take;
        if (stagingFill_ >= stepNeed_) {
            CloseStep();
            if (blockFill_ >= kBlockSize) {
                blockFill_ = 0;
                onBlock();
            }
        }
    }
}
