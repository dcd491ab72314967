// The engine's audio path allocates nothing once set up: not at the first conversion of the
// dialogue meter's converters, not for the groups a new layout brings in, not after a reset
// or a rate change made by the set-up path. Only the processing is counted; set-up may
// allocate.
#include "engine/ChannelLayouts.h"
#include "engine/LoudnessMeter.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBlockFrames = 512;
constexpr int kMaxTestChannels = 6;

// A -20 dBFS 1 kHz tone on every channel, kept for the blocks of one rate.
class ToneChannels {
public:
    explicit ToneChannels(double rateHz) : samples_(kMaxTestChannels, std::vector<double>(kBlockFrames))
    {
        for (int c = 0; c < kMaxTestChannels; ++c) {
            for (int i = 0; i < kBlockFrames; ++i)
                samples_[c][i] = 0.1 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * (i + 7 * c) / rateHz);
            pointers_[c] = samples_[c].data();
        }
    }
    const double* const* Pointers() const { return pointers_; }

private:
    std::vector<std::vector<double>> samples_;
    const double* pointers_[kMaxTestChannels] = {};
};

// The layout as the meter applies it on the audio thread: weights, channels, dialogue groups.
void ApplyLayout(LoudnessMeter& engine, ChannelLayout layout)
{
    const AutomaticLayout automatic{layout};
    const int channels = ChannelCountForLayout(automatic, layout);
    engine.SetLayout(layout, channels);
    engine.SetDialogueChannels(DialogueChannelsForLayout(automatic, layout));
    engine.SetInputChannelCount(channels);
}

// Set-up at a rate, as the meter's reset and measurement reset do it off the audio thread
// (the time line starts again).
void SetUpAtRate(LoudnessMeter& engine, double rateHz)
{
    ASSERT_EQ(engine.SetSampleRate(rateHz), SampleRateResult::Accepted);
    engine.SetPosition(0);
    engine.Reset();
    engine.TopUpHistoryPages();
}

// Counted: blocks of tone for `seconds`, then one block frame by frame.
int64_t AllocationsOfProcessing(LoudnessMeter& engine, const ToneChannels& tone, double seconds)
{
    AllocationCounter allocations;
    const int64_t frames = static_cast<int64_t>(seconds * engine.SampleRate());
    for (int64_t done = 0; done < frames; done += kBlockFrames) {
        engine.ProcessBlock(tone.Pointers(), 0, kBlockFrames);
        engine.SetPosition(engine.Position() + kBlockFrames);
    }
    for (int i = 0; i < 64; ++i) {
        engine.ProcessSample(tone.Pointers(), i);
        engine.SetPosition(engine.Position() + 1);
    }
    return allocations.Count();
}

const ChannelLayout kFiveOne = DefaultLayoutForChannelCount(6);
const ChannelLayout kMono = DefaultLayoutForChannelCount(1);

// Common rates, the limits of the range and one a host's clock drift could report.
const double kRates[] = {2000.0, 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 47952.0,
                         48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0, 768000.0};

TEST(EngineAudioPathAllocations, ProcessingAllocatesNothingAtAnyRateAfterResetsRateAndLayoutChanges)
{
    for (size_t r = 0; r < std::size(kRates); ++r) {
        const double rate = kRates[r];
        SCOPED_TRACE(rate);
        auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
        engine->SetMeasurementMode(MeasurementMode::Continuous);
        engine->ApplyHistoryCapacity(1);
        ApplyLayout(*engine, kStereoChannelLayout);
        SetUpAtRate(*engine, rate);
        const ToneChannels tone(rate);
        // Long enough for the speech detector's first decision (32 blocks of 64 ms).
        EXPECT_EQ(AllocationsOfProcessing(*engine, tone, 2.5), 0) << "first blocks";
        EXPECT_NE(engine->Dialogue().Decision(0), -1) << "the dialogue meter converted and analysed";

        // The engine's own reset may run on the audio thread (a play start's clear).
        {
            AllocationCounter allocations;
            engine->Reset();
            EXPECT_EQ(allocations.Count(), 0) << "reset";
        }
        EXPECT_EQ(AllocationsOfProcessing(*engine, tone, 0.5), 0) << "after a reset";
        {
            AllocationCounter allocations;
            engine->RestartWindows();
            engine->RequestRestart();
            EXPECT_EQ(allocations.Count(), 0) << "restarts";
        }
        EXPECT_EQ(AllocationsOfProcessing(*engine, tone, 0.5), 0) << "after restarts";

        // More channels bring in the other two converter groups; fewer leave them.
        for (const ChannelLayout layout : {kFiveOne, kMono, kFiveOne}) {
            SCOPED_TRACE(layout);
            int64_t allocated = 0;
            {
                AllocationCounter allocations;
                ApplyLayout(*engine, layout);
                allocated = allocations.Count();
            }
            allocated += AllocationsOfProcessing(*engine, tone, 0.5);
            EXPECT_EQ(allocated, 0) << "after a layout change";
        }

        // The next rate comes in through the set-up path; the first blocks at it allocate nothing.
        const double next = kRates[(r + 1) % std::size(kRates)];
        SetUpAtRate(*engine, next);
        EXPECT_EQ(AllocationsOfProcessing(*engine, ToneChannels(next), 0.5), 0) << "after a change to " << next;
    }
}

}  // namespace
