#include "engine/SpeechDetector.h"

#include <cmath>

#include "engine/CpuFeatures.h"

SpeechDetector::SpeechDetector()
{
    for (Resampler& r : converters_) {
        r.SetFilterParameters(1.0, 0.707);
        r.SetMode(false, 0, true, 38, 19);
        r.SetRates(44100, kInternalRate);
    }
}

int SpeechDetector::SincLengthForRate(int rateHz)
{
    switch (rateHz) {
    case 22050: return 22;
    case 32000: return 26;
    case 44100: return 34;
    case 48000: return 38;
    case 88200: return 72;
    case 96000: return 76;
    case 192000: return 104;
    default: {
        const int n = static_cast<int>(std::ceil(rateHz / 48000.0 * 38.0));
        return (n % 2 != 0) ? n - 1 : n;
    }
    }
}

int SpeechDetector::StepOutputsForRate(int rateHz)
{
    // At a whole ratio every output moves the input on by exactly the ratio and the
    // position stays on whole samples, so a block asks for the same input in one step as
    // in sixteen and completes at the same frame, with the same outputs. Elsewhere each
    // step rounds the position and its input count, and longer steps would move both.
    const bool whole = rateHz >= kInternalRate && rateHz % kInternalRate == 0 && SincLengthForRate(rateHz) >= 4;
    return whole ? kBlockSize : kStep;
}

void SpeechDetector::SetSampleRate(int rateHz)
{
    clockCounter_ = 0;
    stagingFill_ = 0;
    stepNeed_ = 0;
    stepGroups_ = 0;
    stepOutputs_ = 0;
    for (int g = 0; g < 3; ++g) {
        stagingArea_[g] = nullptr;
        stagingNeed_[g] = 0;
    }
    // A new stream starts a new block, so that the first decision comes after exactly
    // 32 blocks of converted signal.
    blockFill_ = 0;

    if (rateHz != rate_ || sincLength_ == 0) {
        rate_ = rateHz;
        rateRatio_ = static_cast<double>(rateHz) / kInternalRate;
        blockLength_ = static_cast<int>(rateHz * 0.1);
        sincLength_ = SincLengthForRate(rateHz);
        for (Resampler& r : converters_) {
            if (sincLength_ >= 4) {
                r.SetMode(false, 0, true, std::min(sincLength_, Resampler::kMaxSincTaps),
                          std::clamp(sincLength_ / 2, 1, 8192));
            } else {
                r.SetMode(true, 1, false, 0, 0);
            }
            r.SetFilterParameters(1.0, 0.707);
            r.SetRates(std::max(1, rateHz), kInternalRate);
        }
        PrepareConverters();
    }
    for (Resampler& r : converters_) r.Reset();
}

void SpeechDetector::UsePhaseTables(bool use)
{
    for (Resampler& r : converters_) r.UsePhaseTable(use);
    PrepareConverters();
}

void SpeechDetector::UseLongSteps(bool use)
{
    longSteps_ = use;
    PrepareConverters();
}

void SpeechDetector::PrepareConverters()
{
    step_ = longSteps_ ? StepOutputsForRate(rate_) : kStep;
    // A step never asks for more than step_ outputs (OpenStep).
    for (Resampler& r : converters_) r.Prepare(step_);
}

void SpeechDetector::SetChannels(int left, int right, int centre)
{
    left_ = left;
    right_ = right;
    centre_ = centre;
}

void SpeechDetector::OpenStep(int groups)
{
    // Never ask for more outputs than the block has room for.
    stepOutputs_ = std::min(step_, kBlockSize - blockFill_);
    stepGroups_ = groups;
    stepNeed_ = 1;
    for (int g = 0; g < groups; ++g) {
        stagingNeed_[g] = converters_[g].PrepareInput(stepOutputs_, &stagingArea_[g]);
        stepNeed_ = std::max(stepNeed_, stagingNeed_[g]);
    }
    stagingFill_ = 0;
}

void SpeechDetector::CloseStep()
{
    int produced = 0;
    if (stepGroups_ == Resampler::kGroupSize) {
        // The three groups were asked for the same outputs and fed alike: they convert
        // in step.
        Resampler* group[] = {&converters_[0], &converters_[1], &converters_[2]};
        double* out[] = {blocks_[0] + blockFill_, blocks_[1] + blockFill_, blocks_[2] + blockFill_};
        int got[Resampler::kGroupSize];
        Resampler::ProcessGroup(group, out, stagingNeed_, stepOutputs_, got);
        produced = got[0];
    } else {
        for (int g = 0; g < stepGroups_; ++g) {
            const int got = converters_[g].Process(blocks_[g] + blockFill_, stagingNeed_[g], stepOutputs_);
            if (g == 0) produced = got;
        }
    }
    blockFill_ += produced;
    stepGroups_ = 0;
    stagingFill_ = 0;
}

namespace {

// out = a + b over whole vectors (b may be missing); returns the count done. Non-finite
// sums become 0: x - x is 0 for finite x and NaN otherwise. Two vectors a step, the
// missing b decided once: the loop is short and runs for every input frame.
template <class Vector, class Mask, bool kTwo>
__attribute__((always_inline)) inline int StageVectors(double* out, const double* a, const double* b, int count)
{
    constexpr int kLanes = sizeof(Vector) / sizeof(double);
    const auto stage = [&](int i) {
        Vector x, y = {};  // a alone is a + 0, so -0 reads +0
        __builtin_memcpy(&x, a + i, sizeof x);
        if constexpr (kTwo) __builtin_memcpy(&y, b + i, sizeof y);
        x += y;
        const Mask finite = (x - x) == Vector{};
        x = reinterpret_cast<Vector>(reinterpret_cast<Mask>(x) & finite);
        __builtin_memcpy(out + i, &x, sizeof x);
    };
    int i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        stage(i);
        stage(i + kLanes);
    }
    for (; i + kLanes <= count; i += kLanes) stage(i);
    return i;
}

using Double2 = double __attribute__((vector_size(16)));
using Mask2 = long long __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Mask4 = long long __attribute__((vector_size(32)));

template <class Vector, class Mask>
__attribute__((always_inline)) inline int StageWith(double* out, const double* a, const double* b, int count)
{
    return b ? StageVectors<Vector, Mask, true>(out, a, b, count) : StageVectors<Vector, Mask, false>(out, a, b, count);
}

int StageSse(double* out, const double* a, const double* b, int count)
{
    return StageWith<Double2, Mask2>(out, a, b, count);
}

__attribute__((target("avx2"))) int StageAvx2(double* out, const double* a, const double* b, int count)
{
    return StageWith<Double4, Mask4>(out, a, b, count);
}

}  // namespace

void SpeechDetector::StageSamples(double* out, const double* a, const double* b, int count)
{
    if (!a && !b) {
        std::fill(out, out + count, 0.0);
        return;
    }
    if (!a) std::swap(a, b);
    int i = HasAvx2Fma() ? StageAvx2(out, a, b, count) : StageSse(out, a, b, count);
    for (; i < count; ++i) {
        const double x = a[i] + (b ? b[i] : 0.0);
        out[i] = std::isfinite(x) ? x : 0.0;
    }
}

int SpeechDetector::AnalyzeBlock(SpeechAnalyzer& analyser, const double* block, const double* zeroBlock)
{
    return analyser.AnalyzeBlock(block, zeroBlock);
}
