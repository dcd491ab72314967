// The vectorised engine against its reference path (the biquads, the entry-wise windows
// and the per-sample true peak) over whole programmes: every readout, every 100 Hz and
// 10 Hz history value and every speech decision agree to rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/LoudnessMeter.h"
#include "tests/engine/test_speech_audio.h"

namespace {

// A bijective 64-bit mixer: each xor-shift and each multiplication by an odd constant can be
// undone, so different inputs never collide. It keeps no state, so a sample depends only on its
// index and the signal comes out the same on every run. Zero maps to zero.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The shift keeps the top 53 bits, which a double holds exactly; scaling by 2^-53 gives [0, 1),
// then doubling and subtracting 1 gives [-1, 1). An input of 0 yields exactly -1.
double Uniform(uint64_t x) { return static_cast<double>(Mix(x) >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0; }

using Channels = std::vector<std::vector<double>>;

// A tone and noise whose level wanders between about -40 and -12 LUFS in steps of 2 s,
// with a stretch of speech in the front channels when espeak-ng is there.
Channels Programme(double rate, int channels, double seconds) {
    const auto frames = static_cast<size_t>(rate * seconds);
    Channels out(static_cast<size_t>(channels), std::vector<double>(frames));
    for (size_t i = 0; i < frames; ++i) {
        // Integer part of the time over 2 s: at 48 kHz frames 0 to 95999 are segment 0 and frame
        // 96000 begins segment 1.
        const auto segment = static_cast<uint64_t>(static_cast<double>(i) / (2.0 * rate));
        // Uniform + 1 lies in [0, 2), so the exponent runs from -34 dB to just under -12 dB.
        // Without the offset of 5, segment 0 would hash to 0 and sit at the very bottom of that
        // span.
        const double level = std::pow(10.0, (-34.0 + 11.0 * (Uniform(segment + 5) + 1.0)) / 20.0);
        const double tone = std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / rate);
        // The tone is common to the channels while the noise is not: eight seeds are set aside per
        // frame, so no two channels or frames share one as long as there are at most eight
        // channels.
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(c)][i] = level * (0.6 * tone + 0.4 * Uniform(i * 8 + static_cast<uint64_t>(c)));
    }
    const speechaudio::Mono speech =
        speechaudio::RenderSpeech(speechaudio::SpeechText(), speechaudio::TempPath("engine_paths.wav"));
    // With no rendered speech the programme stays tone and noise, and the comparison still runs.
    if (!speech.samples.empty()) {
        const std::vector<double> voice = speechaudio::Interpolate(speech, rate);
        // The voice starts a third of the way in, at frame 640000 (13.3 s) of a 40 s programme at
        // 48 kHz. It is mixed on top of what is there and cut off where the programme ends.
        const size_t at = frames / 3;
        for (size_t i = 0; i < voice.size() && at + i < frames; ++i)
            for (int c = 0; c < std::min(channels, 3); ++c) out[static_cast<size_t>(c)][at + i] += 0.5 * voice[i];
    }
    return out;
}

// Pink noise (a sum of one-pole filtered white noise, about -3 dB per octave) at -20 dBFS,
// each channel its own.
Channels PinkNoise(double rate, int channels, double seconds) {
    const auto frames = static_cast<size_t>(rate * seconds);
    Channels out(static_cast<size_t>(channels), std::vector<double>(frames));
    for (int c = 0; c < channels; ++c) {
        // The filter states start from zero for each channel, so a channel's noise does not depend
        // on how many others are generated. The coefficients are fixed per sample, so the spectrum
        // scales with the rate: at 96 kHz every corner lies an octave higher than at 48 kHz.
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (size_t i = 0; i < frames; ++i) {
            const double white = Uniform(i * 16 + static_cast<uint64_t>(c) + 99);
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            // b6 still holds the previous frame's white noise here. Updating it before this sum
            // would turn the one-frame delay into plain extra gain.
            out[static_cast<size_t>(c)][i] = 0.05 * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
            b6 = white * 0.115926;
        }
    }
    return out;
}

// Engines built here with equal arguments differ in nothing but the path flag, which is what lets
// a difference in results be put down to the path. A null `dialogue` takes the groups that belong
// to the default layout.
std::unique_ptr<LoudnessMeter> MakeEngine(double rate, int channels, bool reference,
                                          const DialogueChannels* dialogue = nullptr) {
    auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
    engine->SetSampleRate(rate);
    engine->SetMeasurementMode(MeasurementMode::Elapsed);
    const ChannelLayout layout = DefaultLayoutForChannelCount(channels);
    const AutomaticLayout automatic = AutomaticLayout::ForInputChannels(channels);
    engine->SetLayout(layout, ChannelCountForLayout(automatic, layout));
    engine->SetDialogueChannels(dialogue ? *dialogue : DialogueChannelsForLayout(automatic, layout));
    engine->SetInputChannelCount(channels);
    engine->ApplyHistoryCapacity(1);
    // Chosen before the reset and before any audio, so the whole measurement runs on one path.
    engine->SetReferencePath(reference);
    engine->Reset();
    return engine;
}

// Feeds in calls of varying length, with a transport restart part way (the windows move
// to a new tick grid there).
void Feed(LoudnessMeter& engine, const Channels& signal) {
    // Only pointers are gathered, so the signal must outlive the calls. They are never advanced;
    // the position goes to the engine as the start offset, which has to fit an int.
    std::vector<const double*> pointers;
    for (const auto& channel : signal) pointers.push_back(channel.data());
    const auto frames = static_cast<int64_t>(signal[0].size());
    // One round adds up to 19773 frames, 93 more than 41 ticks of 480 frames (10 ms at 48 kHz), so
    // each round cuts the ticks at other places. Lengths of 1 and 7 give calls far shorter than a
    // tick.
    const int calls[] = {4096, 4096, 1000, 333, 4096, 7, 4096, 2048, 1};
    int64_t start = 0;
    bool restarted = false;
    for (int k = 0; start < frames; ++k) {
        const int count = static_cast<int>(std::min<int64_t>(calls[k % std::size(calls)], frames - start));
        engine.ProcessBlock(pointers.data(), static_cast<int>(start), count);
        start += count;
        // The restart follows the first call that ends beyond the middle, and happens once. With
        // 960000 frames, 24 rounds reach 474552 and two calls of 4096 more reach 482744, where it
        // is requested. The split depends only on the length, so both engines restart at the same
        // frame.
        if (!restarted && start > frames / 2) {
            engine.RequestRestart();
            restarted = true;
        }
    }
}

// The floor turns zero power into about -120 dB; without it two silent entries would both be minus
// infinity, and their difference NaN would fail the comparison. A NaN power passes through
// std::max in this argument order and so still fails.
double Db(float power) { return 10.0 * std::log10(std::max(power, 1e-12f)); }

// Runs two engines over the same signal and compares them from the final readouts down to single
// history entries. A failed ASSERT leaves only this function, so a test with several calls goes on
// to its next signal.
void ExpectSamePaths(const Channels& signal, double rate, const char* name, const DialogueChannels* dialogue = nullptr) {
    const int channels = static_cast<int>(signal.size());
    const auto fast = MakeEngine(rate, channels, false, dialogue);
    const auto reference = MakeEngine(rate, channels, true, dialogue);
    // Guards against comparing one path with itself, which would pass whatever the other did.
    ASSERT_FALSE(fast->ReferencePath());
    ASSERT_TRUE(reference->ReferencePath());
    Feed(*fast, signal);
    Feed(*reference, signal);

    for (int id : {kReadoutIntegratedLufs, kReadoutLoudnessRangeLu, kReadoutMaxTruePeakDbtp, kReadoutMaxMomentaryLufs,
                   kReadoutMaxShortTermLufs, kReadoutMomentaryLufs, kReadoutShortTermLufs, kReadoutPlrLu, kReadoutDynamicsLu,
                   kReadoutDialogueIntegratedLufs, kReadoutDialogueLoudnessRangeLu})
        EXPECT_NEAR(fast->GetReadout(id), reference->GetReadout(id), 1e-4) << name << " readout " << id;
    EXPECT_EQ(fast->Dialogue().GetSpeechPercent(), reference->Dialogue().GetSpeechPercent()) << name;

    // Equal lengths are required before the loop, since one index reads both histories. The
    // minimum of 100 entries, one second, keeps the loop from passing on next to nothing.
    const int64_t length100 = fast->History100HzLength();
    ASSERT_EQ(length100, reference->History100HzLength()) << name;
    ASSERT_GT(length100, 100);
    int speechTicks = 0;
    for (int64_t i = 0; i < length100; ++i) {
        // ASSERT stops at the first differing tick, which names where the paths part instead of
        // reporting every tick after it.
        ASSERT_NEAR(fast->momentaryDb.Get(i), reference->momentaryDb.Get(i), 1e-4) << name << " momentary " << i;
        ASSERT_NEAR(fast->shortTermDb.Get(i), reference->shortTermDb.Get(i), 1e-4) << name << " short term " << i;
        ASSERT_NEAR(fast->truePeakDb.Get(i), reference->truePeakDb.Get(i), 1e-4) << name << " true peak " << i;
        ASSERT_NEAR(fast->dynamicsDb.Get(i), reference->dynamicsDb.Get(i), 1e-4) << name << " dynamics " << i;
        ASSERT_EQ(fast->speechFlags.Get(i), reference->speechFlags.Get(i)) << name << " speech " << i;
        speechTicks += fast->speechFlags.Get(i) != 0;
    }
    const int64_t length10 = fast->History10HzLength();
    ASSERT_EQ(length10, reference->History10HzLength()) << name;
    for (int64_t i = 0; i < length10; ++i) {
        // Powers are compared in dB, so 1e-4 is the same relative tolerance for quiet and loud
        // entries.
        ASSERT_NEAR(Db(fast->momentaryPower.Get(i)), Db(reference->momentaryPower.Get(i)), 1e-4) << name << " " << i;
        ASSERT_NEAR(Db(fast->shortTermPower.Get(i)), Db(reference->shortTermPower.Get(i)), 1e-4) << name << " " << i;
        ASSERT_NEAR(fast->integratedDb.Get(i), reference->integratedDb.Get(i), 1e-4) << name << " integrated " << i;
        ASSERT_NEAR(fast->loudnessRangeDb.Get(i), reference->loudnessRangeDb.Get(i), 1e-4) << name << " range " << i;
        // Memberships get no tolerance: levels may differ by rounding, but these must be
        // identical.
        ASSERT_EQ(fast->IntegratedMembership().Get(i), reference->IntegratedMembership().Get(i)) << name << " " << i;
        ASSERT_EQ(fast->RangeMembership().Get(i), reference->RangeMembership().Get(i)) << name << " " << i;
    }
    const DialogueMeter& a = fast->Dialogue();
    const DialogueMeter& b = reference->Dialogue();
    ASSERT_EQ(a.HistoryLength(), b.HistoryLength()) << name;
    for (int64_t i = 0; i < a.HistoryLength(); ++i) {
        ASSERT_NEAR(Db(a.MomentaryPowerHistory().Get(i)), Db(b.MomentaryPowerHistory().Get(i)), 1e-4) << name << " " << i;
        ASSERT_NEAR(Db(a.ShortTermPowerHistory().Get(i)), Db(b.ShortTermPowerHistory().Get(i)), 1e-4) << name << " " << i;
    }
    // The programmes have loudness, range and (where espeak-ng ran) speech to compare.
    EXPECT_GT(fast->GetReadout(kReadoutIntegratedLufs), -60.0) << name;
    // Printed and not asserted, because the count may be zero where no speech could be rendered.
    std::printf("%s: %d speech ticks of %lld\n", name, speechTicks, static_cast<long long>(length100));
}

TEST(EnginePaths, AChannelGainingAWeightMidProgrammeMeasuresAsOnTheReferencePath) {
    // 5.1's LFE (weight 0) given a weight part way: the fast path's filter state for it
    // must be the reference path's from there on.
    constexpr double kRate = 48000.0;
    const Channels signal = PinkNoise(kRate, 6, 12.0);
    const auto fast = MakeEngine(kRate, 6, false);
    const auto reference = MakeEngine(kRate, 6, true);
    std::vector<const double*> pointers;
    for (const auto& channel : signal) pointers.push_back(channel.data());
    const int frames = static_cast<int>(signal[0].size());
    // Index 3 is the LFE, raised to 1.0. Any entries past the six listed are zero.
    const double weights[LoudnessMeter::kMaxChannels] = {1.0, 1.0, 1.0, 1.0, 1.41, 1.41};
    for (int start = 0; start < frames; start += 1000) {
        const int count = std::min(1000, frames - start);
        // Frame 240000, 5 s in. The test for equality works because the 1000-frame step lands on
        // it exactly; a step that does not divide 240000 would skip the weight change without any
        // failure.
        if (start == 5000 * 48) {
            for (LoudnessMeter* engine : {fast.get(), reference.get()})
                engine->SetLayout(DefaultLayoutForChannelCount(6), 6, weights);
        }
        // The engines advance in lockstep, so the momentary check below catches a wrong filter
        // state within a block of the change, before later audio can hide it.
        fast->ProcessBlock(pointers.data(), start, count);
        reference->ProcessBlock(pointers.data(), start, count);
        ASSERT_NEAR(fast->GetReadout(kReadoutMomentaryLufs), reference->GetReadout(kReadoutMomentaryLufs), 1e-4) << start;
    }
    for (int id : {kReadoutIntegratedLufs, kReadoutMaxTruePeakDbtp, kReadoutMaxShortTermLufs, kReadoutShortTermLufs})
        EXPECT_NEAR(fast->GetReadout(id), reference->GetReadout(id), 1e-4) << id;
}

TEST(EnginePaths, GeneratedProgrammeMeasuresAsOnTheReferencePath) {
    ExpectSamePaths(Programme(48000.0, 2, 40.0), 48000.0, "programme stereo 48 kHz");
    ExpectSamePaths(Programme(44100.0, 6, 20.0), 44100.0, "programme 5.1 44.1 kHz");
}

TEST(EnginePaths, StereoWithOtherDialogueChannelsMeasuresAsOnTheReferencePath) {
    // The fast path hands a stereo dialogue meter the frame sums only when its groups are
    // L and R; with one of them, or none, it must still sum the right channels' powers.
    const Channels signal = Programme(48000.0, 2, 20.0);
    // The numbers are input channel indices and -1 leaves a group unused. Both engines get the
    // same selection in each call, so only the paths are compared.
    const DialogueChannels leftOnly{0, -1, -1}, rightOnly{1, -1, -1}, swapped{1, 0, -1}, none{-1, -1, -1};
    ExpectSamePaths(signal, 48000.0, "stereo, dialogue left only", &leftOnly);
    ExpectSamePaths(signal, 48000.0, "stereo, dialogue right only", &rightOnly);
    ExpectSamePaths(signal, 48000.0, "stereo, dialogue channels swapped", &swapped);
    ExpectSamePaths(signal, 48000.0, "stereo, no dialogue channels", &none);
}

TEST(EnginePaths, PinkNoiseMeasuresAsOnTheReferencePath) {
    ExpectSamePaths(PinkNoise(48000.0, 2, 30.0), 48000.0, "pink noise stereo 48 kHz");
    // Mono at 96 kHz covers a single channel and a 10 ms tick of 960 frames, twice that of the
    // stereo run.
    ExpectSamePaths(PinkNoise(96000.0, 1, 10.0), 96000.0, "pink noise mono 96 kHz");
}

}  // namespace
