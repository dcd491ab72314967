// The engine's own behaviour: coefficients, calibration, silence, warm-up, dynamics,
// gating over the whole stored history, PLR, non-finite input, frame and block feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/QuorvanRecalculate.h"
#include "tests/engine/support_loudness.h"

using namespace enginetest;
using namespace testsignals;

namespace {

// Feeds generated tones, noise and clicks to a loudness engine and compares its readouts and its
// 10 Hz and 100 Hz histories with levels known in advance or with a second computation over the
// same history. The helper here gives the per-channel sine peak at which two channels together
// read the wanted LUFS. Tests that must see a value change inside a signal feed 4800 frames at a
// time, one 100 ms tick at 48 kHz. Tests that jump in time call SetPosition first and then
// RestartWindows, which leaves the stored history in place, or Reset, which empties it.
double StereoPeakFor(double lufs) { return SinePeakDbForLufsOnChannels(lufs, 1000.0, 2); }

}  // namespace

TEST(KWeighting, CoefficientsAt48kHzAreTheReferenceAndAt44100TheRederivedSet) {
    const auto shelf48 = BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), 48000.0);
    // Compared with EXPECT_EQ because 48 kHz is the reference rate: the published set has to come
    // back bit for bit, and a round trip through the re-derivation could already change the last
    // digits.
    EXPECT_EQ(shelf48.a1, KWeightingShelfReference().a1);
    EXPECT_EQ(shelf48.b2, KWeightingShelfReference().b2);
    const auto shelf = BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), 44100.0);
    const auto pass = BiquadCoefficients::ForSampleRate(KWeightingHighPassReference(), 44100.0);
    const struct {
        const char* name;
        double got, want;
    } rows[] = {
        {"shelf a1", shelf.a1, -1.6636551132560204}, {"shelf a2", shelf.a2, 0.7125954280732254},
        {"shelf b0", shelf.b0, 1.5308412300503476},  {"shelf b1", shelf.b1, -2.6509799951547293},
        {"shelf b2", shelf.b2, 1.1690790799215869},  {"pass a1", pass.a1, -1.9891696736297957},
        {"pass a2", pass.a2, 0.9891990357870394},    {"pass b0", pass.b0, 0.9995600645425144},
        {"pass b1", pass.b1, -1.999120129085029},    {"pass b2", pass.b2, 0.9995600645425144},
    };
    // At 44.1 kHz the values come out of a computation, so a rounding margin of 1e-12 is left. The
    // high-pass numerator keeps the form b0, -2 b0, b0, which puts both its zeros at 0 Hz.
    for (const auto& row : rows) EXPECT_NEAR(row.got, row.want, 1e-12) << row.name;
}

// A sine with a peak of -20 dBFS has a mean power of -23.01 dB. Near 1 kHz the K-weighting gain of
// about 0.69 dB cancels the -0.691 offset of the loudness formula, so one channel of weight 1
// reads -23.01, inside the 0.03 margin.
TEST(LoudnessEngine, CalibrationToneOf997HzAtMinus20DbfsReadsMinus23Lufs) {
    for (double rate : {44100.0, 48000.0}) {
        Signal tone(rate, 1);
        AppendSine(tone, 1.0, 997.0, {-20.0});
        const auto engine = Measure(tone);
        EXPECT_NEAR(engine->GetReadout(kReadoutMomentaryLufs), -23.0, 0.03) << rate;
    }
}

// Levels rest at exactly -120, while the two values that are differences in LU, range and PLR,
// rest at 0.
TEST(LoudnessEngine, SilenceKeepsEveryLoudnessAtTheFloor) {
    const auto engine = Measure(ToneSteps(48000.0, 2, {{10, kSilenceDb}}));
    EXPECT_EQ(engine->GetReadout(kReadoutMomentaryLufs), -120.0);
    EXPECT_EQ(engine->GetReadout(kReadoutShortTermLufs), -120.0);
    EXPECT_EQ(engine->GetReadout(kReadoutIntegratedLufs), -120.0);
    EXPECT_EQ(engine->GetReadout(kReadoutLoudnessRangeLu), 0.0);
    EXPECT_EQ(engine->GetReadout(kReadoutPlrLu), 0.0);
}

TEST(LoudnessEngine, LoudnessRangeStaysZeroDuringTheFirstThirtyTicks) {
    // A 15 dB step after 3 s: plenty of range once the warm-up is over.
    const Signal signal = ToneSteps(48000.0, 2, {{3, -35.0}, {3, -20.0}});
    auto engine = MakeEngine(48000.0, 2);
    const auto pointers = signal.Pointers();
    for (int tick = 0; tick < 60; ++tick) {
        // The second argument is the start frame within the channel arrays, so the same pointers
        // serve the whole signal. 60 ticks of 4800 frames cover exactly its 6 s.
        engine->ProcessBlock(pointers.data(), tick * 4800, 4800);
        if (tick < 30) {
            ASSERT_EQ(engine->GetReadout(kReadoutLoudnessRangeLu), 0.0) << "tick " << tick;
        }
    }
    // The bound is loose on purpose: it only tells a working range from one still held at 0.
    EXPECT_GT(engine->GetReadout(kReadoutLoudnessRangeLu), 1.0);
}

TEST(LoudnessEngine, DynamicsIsZeroWhileShortTermIsAtOrBelowMinus70) {
    const auto engine = Measure(ToneSteps(48000.0, 2, {{5, StereoPeakFor(-75.0)}}));
    // Makes sure the tone really lies under the -70 limit. 5 s also fill the 3 s short-term
    // window, so the zero below does not come from a window still filling.
    EXPECT_LT(engine->GetReadout(kReadoutShortTermLufs), -70.0);
    EXPECT_EQ(engine->GetReadout(kReadoutDynamicsLu), 0.0);
}

TEST(LoudnessEngine, QuieterEndingLowersTheIntegratedLoudnessInsteadOfKeepingAStaleValue) {
    // 10 s at -20 LUFS, 3 s at -31.5, 30 s at -50: the -50 part drags the relative gate
    // below the -31.5 part, which then counts.
    const Signal signal =
        ToneSteps(48000.0, 2, {{10, StereoPeakFor(-20.0)}, {3, StereoPeakFor(-31.5)}, {30, StereoPeakFor(-50.0)}});
    auto engine = MakeEngine(48000.0, 2);
    const auto pointers = signal.Pointers();
    // At every 10 Hz tick the value is the gated value over all complete stored blocks.
    for (int64_t start = 0; start < signal.Frames(); start += 4800) {
        // The comparison runs at each tick because the gate moves in mid-signal: about 1.4 s into
        // the -50 part the ungated mean falls under -21.5, the gate passes -31.5 and blocks
        // rejected until then begin to count. A check at the end alone would miss a late update.
        engine->ProcessBlock(pointers.data(), static_cast<int>(start), 4800);
        ASSERT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), DirectIntegratedLufs(*engine, 3), 1e-4)
            << "at " << start / 48000.0 << " s";
    }
    // Over all 43 s the mean is about -26.2, so the gate sits near -36.2: the -31.5 part counts
    // and the -50 part does not. 10 s at -20 with 3 s at -31.5 give about -21.05, and the blocks
    // that straddle the steps bring it to -21.08.
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -21.08, 0.05);
}

// Partly filled 400 ms blocks would show here. With 100 ms of tone a block reads 6 dB low, about
// -29, which still passes a gate near -33. For the 1 s tone, three such blocks beside seven
// complete ones would pull the result to about -23.7, far outside the 0.05 margin.
TEST(LoudnessEngine, ShortTonesReadTheirLoudnessFromCompleteBlocksOnly) {
    for (double seconds : {1.0, 2.0}) {
        for (double rate : {44100.0, 48000.0}) {
            const auto engine = Measure(ToneSteps(rate, 2, {{seconds, StereoPeakFor(-23.0)}}));
            EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -23.0, 0.05) << seconds << " s at " << rate;
        }
    }
}

TEST(LoudnessEngine, PlrFollowsTheMaximumTruePeakAtEveryTick) {
    // A steady tone, then a quiet click far below the relative gate: the peak rises, the
    // integrated loudness does not change, and PLR must follow the peak.
    Signal signal = ToneSteps(48000.0, 2, {{5, StereoPeakFor(-23.0)}});
    AppendSilence(signal, 1.0);
    // The click comes half a second into the silence, so no 400 ms block holds both click and
    // tone. 0.9 is -0.92 dBFS, which is why the peak must exceed -1.
    for (auto& channel : signal.channels) channel[channel.size() - 24000] = 0.9;
    auto engine = Measure(signal);
    const double integrated = engine->GetReadout(kReadoutIntegratedLufs);
    const double peak = engine->GetReadout(kReadoutMaxTruePeakDbtp);
    EXPECT_GT(peak, -1.0);
    // Before the click the peak is close to the tone's own level and PLR is near 0; afterwards it
    // is about 22. The tight margin demands that PLR uses the same peak and loudness as the two
    // readouts.
    EXPECT_NEAR(engine->GetReadout(kReadoutPlrLu), peak - integrated, 1e-9);
}

TEST(LoudnessEngine, NonFiniteSamplesAreMeasuredAsSilence) {
    Signal clean = ToneSteps(48000.0, 2, {{4, StereoPeakFor(-23.0)}});
    Signal dirty = clean;
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 300; ++k) {
        // The last position is 1000 + 299 * 571 = 171729, inside the 192000 frames of the 4 s
        // signal. Channel k % 2 and value k % 3 together put each of the three bad values on both
        // channels.
        const size_t at = static_cast<size_t>(1000 + k * 571);
        dirty.channels[static_cast<size_t>(k % 2)][at] = bad[k % 3];
        clean.channels[static_cast<size_t>(k % 2)][at] = 0.0;
    }
    const auto a = Measure(clean);
    const auto b = Measure(dirty);
    for (int id : {kReadoutMomentaryLufs, kReadoutShortTermLufs, kReadoutIntegratedLufs, kReadoutMaxTruePeakDbtp,
                   kReadoutLoudnessRangeLu, kReadoutDynamicsLu}) {
        // Finiteness is tested separately because two equal infinities would pass the comparison
        // below.
        ASSERT_TRUE(std::isfinite(b->GetReadout(id))) << id;
        // Exact equality is possible since both runs must see identical samples once the bad ones
        // are replaced by 0.
        EXPECT_EQ(a->GetReadout(id), b->GetReadout(id)) << id;
    }
    // The speech detector got the same cleaned samples.
    EXPECT_EQ(a->Dialogue().GatedShortTermPower(), b->Dialogue().GatedShortTermPower());
    EXPECT_EQ(a->Dialogue().Decision(0), b->Dialogue().Decision(0));
}

TEST(LoudnessEngine, FrameByFrameFeedEqualsTheBlockFeed) {
    Signal signal(44100.0, 3);
    AppendSine(signal, 2.0, 440.0, {-18.0, -24.0, -30.0});
    AppendWhiteNoise(signal, 3.0, -20.0, 7);
    AppendSine(signal, 2.5, 3000.0, {-12.0, -40.0, -25.0});
    Options byFrame;
    byFrame.frameByFrame = true;
    Options byBlock;
    byBlock.blockFrames = 1000;  // cuts runs off the tick grid
    const auto a = Measure(signal, byFrame);
    const auto b = Measure(signal, byBlock);
    for (int id : {kReadoutMomentaryLufs, kReadoutShortTermLufs, kReadoutIntegratedLufs, kReadoutLoudnessRangeLu,
                   kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs, kReadoutDynamicsLu})
        EXPECT_NEAR(a->GetReadout(id), b->GetReadout(id), 1e-6) << id;
    // The block path runs the peak filter in single precision.
    EXPECT_NEAR(a->GetReadout(kReadoutMaxTruePeakDbtp), b->GetReadout(kReadoutMaxTruePeakDbtp), 1e-3);
    EXPECT_EQ(a->History100HzLength(), b->History100HzLength());
    // Both histories hold 750 entries for 7.5 s. A stride of 37 shares no factor with 10, so the
    // samples fall on all ten positions within a 10 Hz tick, not just on its edges.
    for (int64_t i = 0; i < a->History100HzLength(); i += 37)
        ASSERT_NEAR(a->shortTermDb.Get(i), b->shortTermDb.Get(i), 1e-4) << i;
}

TEST(LoudnessEngine, TimeCodeRemeasurementReplacesTheOverwrittenBlocksInTheGating) {
    // A first pass at -20 LUFS, then the host jumps back to 0 and plays -30 LUFS over it.
    Options options;
    options.mode = MeasurementMode::TimeCode;
    auto engine = MakeEngine(48000.0, 2, options);
    Feed(*engine, ToneSteps(48000.0, 2, {{12, StereoPeakFor(-20.0)}}));
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -20.0, 0.05);
    // There is no Reset here, so the first pass stays stored and the second writes over it
    // position by position.
    engine->SetPosition(0);
    engine->RestartWindows();
    const Signal second = ToneSteps(48000.0, 2, {{12, StereoPeakFor(-30.0)}});
    const auto pointers = second.Pointers();
    for (int64_t start = 0; start < second.Frames(); start += 4800) {
        engine->ProcessBlock(pointers.data(), static_cast<int>(start), 4800);
        ASSERT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), DirectIntegratedLufs(*engine, 3), 1e-4) << start;
    }
    // The warm-up keeps the first 3 s of the first pass; the rest was measured again.
    EXPECT_LT(engine->GetReadout(kReadoutIntegratedLufs), -25.0);
}

TEST(LoudnessEngine, PausedPositionsLeaveTheGating) {
    auto engine = MakeEngine(48000.0, 2);
    Feed(*engine, ToneSteps(48000.0, 2, {{6, StereoPeakFor(-23.0)}}));
    engine->SetPaused(true);
    // Much louder than the first part, so a leak would be plain: 6 s at -23 and 3 s at -10
    // together would read about -14.4.
    Feed(*engine, ToneSteps(48000.0, 2, {{3, StereoPeakFor(-10.0)}}));
    engine->SetPaused(false);
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -23.0, 0.05);
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), DirectIntegratedLufs(*engine, 3), 1e-4);
}

TEST(LoudnessEngine, ResetClearsReadoutsAndHistories) {
    auto engine = Measure(ToneSteps(48000.0, 2, {{5, StereoPeakFor(-23.0)}}));
    // Without stored history beforehand, the zero lengths after the reset would prove nothing.
    ASSERT_GT(engine->History10HzLength(), 0);
    engine->SetPosition(0);
    engine->Reset();
    EXPECT_EQ(engine->History10HzLength(), 0);
    EXPECT_EQ(engine->History100HzLength(), 0);
    EXPECT_EQ(engine->GetReadout(kReadoutIntegratedLufs), -120.0);
    EXPECT_EQ(engine->GetReadout(kReadoutMaxTruePeakDbtp), -120.0);
    // The new tone is 7 dB quieter than the old one, so blocks left over from before the reset
    // would lift the result well above -30.
    Feed(*engine, ToneSteps(48000.0, 2, {{4, StereoPeakFor(-30.0)}}));
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -30.0, 0.05);
}

TEST(LoudnessEngine, ReadoutsFollowAnActiveSelectionAndResetClearsItWithoutWaiting) {
    // With false the selection is measured on the calling thread, so its result can be read as
    // soon as SetSelection returns. Declared before the engine, this object is also destroyed
    // after it.
    QuorvanRecalculate recalculation(false);
    auto engine = MakeEngine(48000.0, 2);
    recalculation.Attach(*engine);
    Feed(*engine, ToneSteps(48000.0, 2, {{6, StereoPeakFor(-20.0)}, {6, StereoPeakFor(-30.0)}}));
    const double live = engine->GetReadout(kReadoutIntegratedLufs);
    // The last 4 s only (100 Hz indices), measured on this thread.
    engine->SetSelection(800, -1);
    ASSERT_TRUE(recalculation.SelectionActive());
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -30.0, 0.1);
    // The selection changes what GetReadout returns but leaves the running measurement as it was.
    EXPECT_NEAR(engine->LiveReadout(kReadoutIntegratedLufs), live, 1e-12);
    engine->SetPosition(0);
    engine->Reset();
    EXPECT_FALSE(recalculation.SelectionActive());
    EXPECT_EQ(engine->GetReadout(kReadoutIntegratedLufs), -120.0);
}

TEST(LoudnessEngine, ReadersOnOtherThreadsReadWholeValuesWhileTheEngineRuns) {
    // What a display does without the lock: readouts, published lengths, history entries.
    // (Meant for the ThreadSanitizer build as much as for the values.)
    auto engine = MakeEngine(48000.0, 2);
    const Signal signal = ToneSteps(48000.0, 2, {{8, StereoPeakFor(-23.0)}});
    std::atomic<bool> done{false};
    std::atomic<int64_t> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            const double integrated = engine->GetReadout(kReadoutIntegratedLufs);
            // The floor is allowed until the first complete block arrives. The condition is
            // written as a negated range so that NaN, which fails every comparison, counts as bad
            // too.
            if (!(integrated == -120.0 || (integrated > -24.0 && integrated < -22.0))) bad.fetch_add(1);
            // The length is read before the entries, and only indices below it are touched: the
            // published length is the reader's promise that those entries are written.
            const int64_t length = engine->History100HzLength();
            for (int64_t i = std::max<int64_t>(0, length - 50); i < length; ++i) {
                const float value = engine->momentaryDb.Get(i);
                if (!(value >= -120.0f && value < 0.0f)) bad.fetch_add(1);
            }
        }
    });
    Feed(*engine, signal);
    done = true;
    // The join has to come before any check that could leave the test early: destroying a
    // std::thread that is still joinable ends the program, and the lambda holds references to the
    // locals here.
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -23.0, 0.05);
}

TEST(LoudnessEngine, TimeCodeFarFromZeroStoresOnlyWhatWasMeasuredAndGrowsAtTheFront) {
    // A project at 23:00:00:00, then the host starts 2 s earlier.
    Options options;
    options.mode = MeasurementMode::TimeCode;
    auto engine = MakeEngine(48000.0, 2, options);
    // The 64-bit type is needed: 23 h at 48 kHz are 3,974,400,000 frames, more than a 32-bit int
    // can hold.
    const int64_t at23h = int64_t(23) * 3600 * 48000;
    engine->SetPosition(at23h);
    engine->RestartWindows();
    Feed(*engine, ToneSteps(48000.0, 2, {{4, StereoPeakFor(-23.0)}}));
    EXPECT_EQ(engine->FirstValid100Hz(), 8280000);
    // The length is an end position counted from time zero, not the number of stored entries:
    // 82800 s * 100 gives 8280000, and the 4 s add 400.
    EXPECT_EQ(engine->History100HzLength(), 8280000 + 400);
    engine->SetPosition(at23h - 2 * 48000);
    engine->RestartWindows();
    Feed(*engine, ToneSteps(48000.0, 2, {{1, StereoPeakFor(-23.0)}}));
    // The first valid index moves back by the 2 s jump, 200 entries at 100 Hz and 20 at 10 Hz,
    // while the end stays where the first pass left it.
    EXPECT_EQ(engine->FirstValid100Hz(), 8280000 - 200);
    EXPECT_EQ(engine->FirstValid10Hz(), 828000 - 20);
    EXPECT_EQ(engine->History100HzLength(), 8280000 + 400);
    // The page count shows that the millions of positions before the project's start take no
    // storage.
    EXPECT_LE(engine->momentaryDb.StoredPages(), 2);
    EXPECT_LE(engine->momentaryPower.StoredPages(), 2);
    EXPECT_NEAR(engine->GetReadout(kReadoutIntegratedLufs), -23.0, 0.05);
    // Between the two passes nothing was measured: the positions read empty.
    EXPECT_EQ(engine->momentaryDb.Get(8280000 - 50), -120.0f);
}

TEST(LoudnessEngine, ChannelPeaksFollowTheMeasuredChannelsAndFallToTheFloorWhenTheyGoUnused) {
    // 5.1 with a 1 kHz sine of its own level on each channel, then only two inputs: the
    // dropped channels' 10 ms peaks fall to the floor and keep their holds; slots never
    // measured stay at the floor, a restored hold below the floor is raised to it.
    constexpr double kRate = 48000.0;
    auto engine = MakeEngine(kRate, 6);
    const auto amplitude = [](int c) { return 0.05 * (c + 1); };
    std::vector<std::vector<double>> block(6, std::vector<double>(4096));
    std::vector<const double*> pointers;
    // These pointers stay valid for the whole test because the inner vectors are refilled in place
    // and never resized.
    for (const auto& channel : block) pointers.push_back(channel.data());
    int64_t frame = 0;
    const auto feed = [&](double seconds) {
        // The frame counter lives outside the lambda, so the sine goes on in phase over block and
        // call borders. A jump in phase could add a peak above the sine's own amplitude.
        for (const int64_t end = frame + static_cast<int64_t>(seconds * kRate); frame < end;) {
            const int count = static_cast<int>(std::min<int64_t>(4096, end - frame));
            for (int c = 0; c < 6; ++c)
                for (int i = 0; i < count; ++i)
                    block[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                        amplitude(c) * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(frame + i) / kRate);
            engine->ProcessBlock(pointers.data(), 0, count);
            frame += count;
        }
    };
    const auto db = [&](int c) { return 20.0 * std::log10(amplitude(c)); };
    feed(0.5);
    for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c) {
        const double expected = c < 6 ? db(c) : kNoValueDb;
        EXPECT_NEAR(engine->ChannelTruePeakDb(c), expected, 0.05) << c;
        EXPECT_NEAR(engine->ChannelMaxTruePeakDb(c), expected, 0.05) << c;
    }

    engine->RestoreChannelMaxTruePeakDb(10, -200.0);
    engine->RestoreChannelMaxTruePeakDb(11, -3.0);
    engine->SetInputChannelCount(2);
    // The feed still hands over six channels; only the count set above makes the engine stop
    // measuring the last four.
    feed(0.2);
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(engine->ChannelTruePeakDb(c), c < 2 ? db(c) : kNoValueDb, 0.05) << c;
        EXPECT_NEAR(engine->ChannelMaxTruePeakDb(c), db(c), 0.05) << c;
    }
    EXPECT_EQ(engine->ChannelTruePeakDb(10), kNoValueDb);
    EXPECT_EQ(engine->ChannelMaxTruePeakDb(10), kNoValueDb);
    EXPECT_EQ(engine->ChannelMaxTruePeakDb(11), -3.0);
    // The loudest measured channel is the sixth, 0.3 or about -10.5 dB. The -3 restored to slot 11
    // does not enter the overall maximum.
    EXPECT_NEAR(engine->GetReadout(kReadoutMaxTruePeakDbtp), db(5), 0.05);
}
