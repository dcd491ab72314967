/*
 * Feeds rendered speech, tones, noise and silence to DialogueMeter and checks that its loudness
 * follows the speech. Feeder plays the engine's part: it K-weights and squares the samples, hands
 * them over call by call and advances the time line. Results are held against two references,
 * loudness computed from the signal itself and the gated mean of the meter's own stored history.
 * The speech is rendered once and shared, and the fixture stops a test when it is empty. The
 * readout and run sum tests need no audio.
 */
#include "engine/DialogueMeter.h"
#include "tests/engine/test_speech_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kRate = 48000;
// Frames in one tick: 4800 / 48000 = 0.1 s, the spacing of the 10 Hz history.
constexpr int kPeriod = 4800;

// BS.1770 K-weighting at 48 kHz (the reference coefficients), one channel.
struct KWeighting {
    // State of the two filter stages, each holding the last two inputs followed by the last two
    // outputs. It carries over between calls, so every channel needs its own instance.
    double s1[4] = {0, 0, 0, 0}, s2[4] = {0, 0, 0, 0};
    static double Stage(double x, double* s, double b0, double b1, double b2, double a1, double a2)
    {
        const double y = b0 * x + b1 * s[0] + b2 * s[1] - a1 * s[2] - a2 * s[3];
        // The older value is moved before the newer one is overwritten. In the other order both
        // places would hold the current sample.
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return y;
    }
    double operator()(double x)
    {
        const double y = Stage(x, s1, 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585);
        return Stage(y, s2, 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621);
    }
};

using Channels = std::vector<std::vector<double>>;

// Feeds a meter the way the engine does: K-weighted channel powers beside the raw
// samples, in calls of `chunk` frames, on a time line that starts at `position`.
struct Feeder {
    // Held by reference, so the meter must outlive the feeder.
    DialogueMeter& meter;
    std::vector<KWeighting> filters;
    // Frame position of the next call's first sample. Tests set it directly to jump, and Feed
    // carries on from there. The filter states are not reset by a jump.
    int64_t position = 0;
    bool elapsed = false, timeCode = false, paused = false, unmeasuredAhead = false;
    int64_t first10Hz = -1;  // TIME CODE: earliest 10 Hz index seen

    Feeder(DialogueMeter& m, int channels) : meter(m), filters(static_cast<size_t>(channels)) {}

    // Callback for the meter, static so that it can be passed as a plain function, with the feeder
    // coming back through context. In time code mode it remembers the lowest index seen: position
    // 4800000 gives 1000, and a later, higher position still returns 1000. Otherwise history
    // starts at 0.
    static int64_t HistoryStart(void* context, int64_t tickPosition)
    {
        auto* self = static_cast<Feeder*>(context);
        if (!self->timeCode) return 0;
        const int64_t index = tickPosition / kPeriod;
        if (self->first10Hz < 0 || index < self->first10Hz) self->first10Hz = index;
        return self->first10Hz;
    }

    // afterCall runs after every call (with chunk = kPeriod, after every tick).
    template <class After>
    void Feed(const Channels& x, int chunk, After&& afterCall)
    {
        const int channels = int(x.size());
        // The length is taken from channel 0, so there must be at least one channel and the others
        // must be no shorter.
        const int frames = int(x[0].size());
        const size_t nc = static_cast<size_t>(channels);
        // Sized once for a full call and never resized, which keeps the pointers collected below
        // valid through the loop.
        std::vector<std::vector<double>> powers(nc, std::vector<double>(static_cast<size_t>(chunk)));
        std::vector<const double*> samples(nc), powerPointers(nc);
        for (int c = 0; c < channels; ++c) {
            samples[size_t(c)] = x[size_t(c)].data();
            powerPointers[size_t(c)] = powers[size_t(c)].data();
        }
        for (int first = 0; first < frames; first += chunk) {
            const int count = std::min(chunk, frames - first);
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < count; ++k) {
                    // Samples must pass through the filter in time order, one filter per channel,
                    // or the carried state would mix signals.
                    const double y = filters[size_t(c)](x[size_t(c)][size_t(first + k)]);
                    powers[size_t(c)][size_t(k)] = y * y;
                }
            DialogueFeed feed;
            feed.samples = samples.data();
            // The sample pointers stay at the start of the signal and need this offset, while the
            // power buffers are refilled from index 0 for every call.
            feed.firstFrame = first;
            feed.powers = powerPointers.data();
            feed.frameCount = count;
            feed.channelCount = channels;
            feed.position = position;
            feed.elapsedMode = elapsed;
            feed.timeCodeMode = timeCode;
            feed.paused = paused;
            feed.unmeasuredAhead = unmeasuredAhead;
            meter.Process(feed, &Feeder::HistoryStart, this);
            // Advanced after Process, which needs the position of the call's first frame, and
            // before afterCall, which then sees the end of the call.
            position += count;
            afterCall();
        }
    }
    // 1000 does not divide 4800, so with this default most ticks end inside a call and not on its
    // edge.
    void Feed(const Channels& x, int chunk = 1000) { Feed(x, chunk, [] {}); }
};

// Loudness over absolute-gated 400 ms blocks every 100 ms, straight from BS.1770.
double AbsoluteGatedLoudness(const Channels& x)
{
    // Channel powers are added with weight 1, so this reference suits signals without raised
    // surrounds.
    std::vector<double> power(x[0].size(), 0.0);
    for (const auto& channel : x) {
        KWeighting k;
        for (size_t i = 0; i < channel.size(); ++i) {
            const double y = k(channel[i]);
            power[i] += y * y;
        }
    }
    double sum = 0;
    int count = 0;
    const size_t window = size_t(0.4 * kRate);
    // Starts at the first full window, so there are no partial blocks. One second gives ends at
    // 19200, 24000 and so on to 48000, seven blocks. A signal shorter than 0.4 s has none and
    // returns -120.
    for (size_t end = window; end <= power.size(); end += kPeriod) {
        double s = 0;
        for (size_t i = end - window; i < end; ++i) s += power[i];
        const double block = DialogueMeter::kLoudnessOffset * s / double(window);
        if (block > 1e-7) {
            sum += block;
            ++count;
        }
    }
    return count ? 10 * std::log10(sum / count) : -120.0;
}

// The absolute-gated mean of the stored momentary powers, recomputed in full.
double StoredGatedLoudness(const DialogueMeter& m)
{
    const FloatHistory& h = m.MomentaryPowerHistory();
    double sum = 0;
    int64_t count = 0;
    // Begins at the first valid entry, as a time code history may start far from zero. Ticks
    // without speech are stored as 1e-12 and fall under the gate.
    for (int64_t i = h.FirstValid(); i < h.Length(); ++i) {
        const float v = h.Get(i);
        if (v > 1e-7f) {
            sum += v;
            ++count;
        }
    }
    return count && sum / double(count) > 1e-7 ? 10 * std::log10(sum / double(count)) : -120.0;
}

const speechaudio::Mono& Speech()
{
    // A static local, so the speech is rendered on first use and reused by the later tests.
    static const speechaudio::Mono speech =
        speechaudio::RenderSpeech(speechaudio::SpeechText(), speechaudio::TempPath("dialogue.wav"));
    return speech;
}

std::vector<double> SpeechAt48k(double gain)
{
    // Interpolates into a new vector, so the gain never touches the shared recording.
    auto x = speechaudio::Interpolate(Speech(), kRate);
    for (double& v : x) v *= gain;
    return x;
}

std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

class DialogueMeterTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, where slicing the first seconds out
    // of an empty vector would be undefined.
    void SetUp() override { ASSERT_FALSE(Speech().samples.empty()) << "espeak-ng did not render speech"; }
};

TEST_F(DialogueMeterTest, LouderToneDoesNotCountOnlyTheSpeechDoes)
{
    const auto speech = SpeechAt48k(0.5);
    const auto tone = speechaudio::Tone(kRate, 12.0, 1000, 0.5);
    const double speechLufs = AbsoluteGatedLoudness({speech, speech});
    const double toneLufs = AbsoluteGatedLoudness({tone, tone});
    std::printf("speech alone %.2f LUFS, tone %.2f LUFS\n", speechLufs, toneLufs);
    // Makes the test meaningful. With equal durations, a tone 3 LU louder that was wrongly counted
    // would lift the mean power by half, about 1.8 LU, well outside the 0.5 tolerance below.
    ASSERT_GT(toneLufs, speechLufs + 3.0);

    struct Row { const char* name; Channels signal; };
    // Both orders are tried because the meter must handle a change into speech as well as one out
    // of it.
    const Row rows[] = {
        {"speech then tone", {Concat(speech, tone), Concat(speech, tone)}},
        {"tone then speech", {Concat(tone, speech), Concat(tone, speech)}},
    };
    for (const Row& row : rows) {
        DialogueMeter meter;
        meter.SetSampleRate(kRate);
        Feeder feeder(meter, 2);
        // 1111 frames do not divide the tick period, so tick boundaries wander through the calls.
        feeder.Feed(row.signal, 1111);
        std::printf("%s: dialogue %.2f LUFS, LRA %.2f LU\n", row.name, meter.LiveIntegratedDb(), meter.LiveLoudnessRangeLu());
        EXPECT_NEAR(meter.LiveIntegratedDb(), speechLufs, 0.5) << row.name;
        // Compares the live value with a full recomputation from the history, independent of
        // whether the speech decision was right.
        EXPECT_NEAR(meter.LiveIntegratedDb(), StoredGatedLoudness(meter), 1e-9) << row.name;
        EXPECT_GT(meter.LiveLoudnessRangeLu(), 0.0) << row.name;
    }
}

TEST_F(DialogueMeterTest, WithoutSpeechNothingIsGated)
{
    struct Row { const char* name; std::vector<double> signal; };
    const Row rows[] = {
        {"tone", speechaudio::Tone(kRate, 15.0, 1000, 0.3)},
        {"noise", speechaudio::WhiteNoise(kRate, 15.0, 0.3, 7u)},
        {"silence", std::vector<double>(static_cast<size_t>(15 * kRate), 0.0)},
    };
    for (const Row& row : rows) {
        DialogueMeter meter;
        meter.SetSampleRate(kRate);
        Feeder feeder(meter, 2);
        feeder.Feed({row.signal, row.signal});
        EXPECT_EQ(meter.LiveIntegratedDb(), -120.0) << row.name;
        EXPECT_EQ(meter.LiveLoudnessRangeLu(), 0.0) << row.name;
        const FloatHistory& m = meter.MomentaryPowerHistory();
        // 15 s at ten ticks a second. Ticks without speech still get an entry, holding the floor
        // value and not a gap.
        ASSERT_EQ(m.Length(), 150) << row.name;
        for (int64_t i = 0; i < m.Length(); ++i) ASSERT_EQ(m.Get(i), 1e-12f) << row.name << " at " << i;
    }
}

TEST_F(DialogueMeterTest, IntegratedEqualsTheGatedStoredValueAtEveryTickAlsoAfterOverwrites)
{
    DialogueMeter meter;
    meter.SetSampleRate(kRate);
    Feeder feeder(meter, 2);
    feeder.timeCode = true;
    const auto speech = SpeechAt48k(0.5);
    std::vector<double> part(speech.begin(), speech.begin() + int64_t(20 * kRate));
    int ticks = 0;
    // A fatal assertion inside a lambda leaves only the lambda, so feeding continues and later
    // ticks are still checked.
    auto check = [&] {
        ++ticks;
        ASSERT_NEAR(meter.LiveIntegratedDb(), StoredGatedLoudness(meter), 1e-9) << "tick " << ticks;
    };
    feeder.position = int64_t(100 * kRate);  // a time code away from zero
    feeder.Feed({part, part}, kPeriod, check);
    // Confirms that speech was counted, since otherwise the empty readouts after the overwrite
    // would prove nothing.
    ASSERT_GT(meter.LiveIntegratedDb(), -60.0);
    ASSERT_GT(meter.LiveLoudnessRangeLu(), 0.0);

    // Jump back over the speech and play a tone across it: every speech value is
    // overwritten, so nothing of the dialogue remains.
    meter.SetSampleRate(kRate);
    // The SetSampleRate call restarts the measurement window but leaves the stored history, so the
    // old speech values are still there to be overwritten.
    feeder.position = int64_t(100 * kRate);
    feeder.unmeasuredAhead = true;
    // 22 s of tone covers the 20 s of speech, indices 1000 to 1199, with 2 s to spare.
    const auto tone = speechaudio::Tone(kRate, 22.0, 500, 0.4);
    feeder.Feed({tone, tone}, kPeriod, check);
    EXPECT_EQ(meter.LiveIntegratedDb(), -120.0);
    EXPECT_EQ(meter.LiveLoudnessRangeLu(), 0.0);
    // 100 s is index 1000. The jump returned to the same start, so the earliest valid entry has
    // not moved.
    EXPECT_EQ(meter.MomentaryPowerHistory().FirstValid(), 1000);
}

TEST_F(DialogueMeterTest, CallLengthsDoNotChangeTheResult)
{
    const auto speech = SpeechAt48k(0.4);
    std::vector<double> part(speech.begin(), speech.begin() + int64_t(8 * kRate));
    const Channels x = {part, part};
    DialogueMeter a, b;
    a.SetSampleRate(kRate);
    b.SetSampleRate(kRate);
    Feeder fa(a, 2), fb(b, 2);
    // The two extremes: with one frame per call a tick ends exactly on a call, with 4096 it falls
    // inside one. 384000 frames at 4096 also leave a short last call of 3072.
    fa.Feed(x, 1);
    fb.Feed(x, 4096);
    // The integrated value must be identical to the bit, while the stored floats below may differ
    // by a few rounding steps.
    EXPECT_EQ(a.LiveIntegratedDb(), b.LiveIntegratedDb());
    ASSERT_EQ(a.MomentaryPowerHistory().Length(), b.MomentaryPowerHistory().Length());
    for (int64_t i = 0; i < a.MomentaryPowerHistory().Length(); ++i) {
        ASSERT_FLOAT_EQ(a.MomentaryPowerHistory().Get(i), b.MomentaryPowerHistory().Get(i)) << i;
        ASSERT_FLOAT_EQ(a.ShortTermPowerHistory().Get(i), b.ShortTermPowerHistory().Get(i)) << i;
    }
}

TEST_F(DialogueMeterTest, OnlyTheGroupThatSpeaksIsGated)
{
    // 5.1 (L R C LFE Ls Rs) with speech in the centre and a tone on left and right.
    const auto speech = SpeechAt48k(0.5);
    const auto tone = speechaudio::Tone(kRate, double(speech.size()) / kRate, 1000, 0.3);
    const std::vector<double> silence(speech.size(), 0.0);  // LFE and surrounds
    DialogueMeter meter;
    meter.SetSampleRate(kRate);
    // Left, right and centre positions in the 5.1 order. Without the centre index the speech on
    // channel 2 could not be told from the tone on the other two.
    meter.SetChannels(0, 1, 2);
    Feeder feeder(meter, 6);
    feeder.Feed({tone, tone, speech, silence, silence, silence});
    // The reference holds the centre alone, so any tone power let into the result would raise it
    // above this.
    const double centreLufs = AbsoluteGatedLoudness({speech});
    EXPECT_EQ(meter.Decision(0), 0);
    EXPECT_EQ(meter.Decision(1), 0);
    EXPECT_NEAR(meter.LiveIntegratedDb(), centreLufs, 0.5);

    // Mono: the single channel is group 1.
    DialogueMeter mono;
    mono.SetSampleRate(kRate);
    // -1 marks right and centre as absent. The signal equals the centre channel above, so the same
    // reference applies.
    mono.SetChannels(0, -1, -1);
    Feeder monoFeeder(mono, 1);
    monoFeeder.Feed({speech});
    EXPECT_NEAR(mono.LiveIntegratedDb(), centreLufs, 0.5);
}

TEST_F(DialogueMeterTest, ReadoutsStayEmptyUntilTheFirstDecision)
{
    const auto speech = SpeechAt48k(0.5);
    DialogueMeter meter;
    meter.SetSampleRate(kRate);
    Feeder feeder(meter, 2);
    std::vector<double> head(speech.begin(), speech.begin() + int64_t(2.0 * kRate));
    feeder.Feed({head, head}, kPeriod, [&] {
        // -1 means not decided yet, which is different from 0, decided as no speech.
        EXPECT_EQ(meter.Decision(0), -1);
        EXPECT_EQ(meter.LiveIntegratedDb(), -120.0);
        EXPECT_EQ(meter.LiveLoudnessRangeLu(), 0.0);
    });
    // The history grows from the first tick although nothing is decided: 2 s give 20 entries.
    EXPECT_EQ(meter.MomentaryPowerHistory().Length(), 20);
}

TEST(DialogueMeterReadouts, FallbackAndSelectionFollowTheirOrder)
{
    DialogueMeter meter;
    std::atomic<int32_t> first{-1}, last{-1};
    std::atomic<double> speech{80.0}, integrated{-30.0}, range{4.0};
    // The meter receives addresses, so the values assigned in the loop below reach it without
    // attaching again.
    meter.AttachSelection({&first, &last, &speech, &integrated, &range});
    meter.SetFallbackValue(-18.0);
    meter.SetSpeechPercent(30.0);

    // The last three fields are the expected readouts. The final row shows the order: the fallback
    // wins for the integrated value, though range and speech percentage still come from the
    // selection. It also shows that the threshold is held against the meter's own 30 %, because
    // the selection's 80 % would not be below 50 %.
    struct Row { const char* name; bool fallbackOn; double threshold; bool selection; double integrated, range, speech; };
    const Row rows[] = {
        {"fallback on, 30 % below 50 %", true, 50, false, -18.0, 0.0, 30.0},
        {"fallback on, 30 % above 20 %", true, 20, false, -120.0, 0.0, 30.0},
        {"fallback off", false, 50, false, -120.0, 0.0, 30.0},
        {"selection", false, 50, true, -30.0, 4.0, 80.0},
        {"fallback before the selection", true, 50, true, -18.0, 4.0, 80.0},
    };
    for (const Row& row : rows) {
        meter.SetFallback(row.threshold, row.fallbackOn);
        // A selection exists when both ends are set, and -1 in both means there is none.
        first = row.selection ? 10 : -1;
        last = row.selection ? 500 : -1;
        EXPECT_EQ(meter.GetIntegrated(), row.integrated) << row.name;
        EXPECT_EQ(meter.GetLoudnessRange(), row.range) << row.name;
        EXPECT_EQ(meter.GetSpeechPercent(), row.speech) << row.name;
    }
}

TEST_F(DialogueMeterTest, SpeechShareFollowsTheProgramme)
{
    // 3 parts speech to 1 part tone: the share of ticks decided as speech follows it.
    const auto speech = SpeechAt48k(0.5);
    // A third of the speech length, so speech makes up 3 / (3 + 1) = 75 % of the programme.
    const auto tone = speechaudio::Tone(kRate, double(speech.size()) / kRate / 3.0, 700, 0.3);
    const auto x = Concat(speech, tone);
    DialogueMeter meter;
    meter.SetSampleRate(kRate);
    Feeder feeder(meter, 2);
    int speechTicks = 0, ticks = 0;
    feeder.Feed({x, x}, kPeriod, [&] {
        ++ticks;
        // The comparison adds 1 or 0. Ticks that are still undecided, at -1, count in the total
        // but not as speech, one reason for the wide tolerance below.
        speechTicks += meter.Decision(0) == 1;
    });
    const double share = 100.0 * speechTicks / ticks;
    std::printf("speech share %.1f %%\n", share);
    EXPECT_NEAR(share, 75.0, 8.0);
}

TEST_F(DialogueMeterTest, AfterAJumpBackFullPositionsKeepTheirValuesUnlessAGapLiesAhead)
{
    const auto speech = SpeechAt48k(0.5);
    std::vector<double> part(speech.begin(), speech.begin() + int64_t(20 * kRate));
    const auto tone = speechaudio::Tone(kRate, 2.0, 1000, 0.5);
    for (bool gapAhead : {false, true}) {
        DialogueMeter meter;
        meter.SetSampleRate(kRate);
        Feeder feeder(meter, 2);
        feeder.timeCode = true;
        feeder.Feed({part, part});
        std::vector<float> before;
        // Indices 100 to 119 are the stretch from 10 s to 12 s, exactly what the 2 s tone replays
        // after the jump.
        for (int64_t i = 100; i < 120; ++i) before.push_back(meter.MomentaryPowerHistory().Get(i));
        // At least one saved value must be real speech, or keeping the values could not be told
        // from storing silence.
        ASSERT_GT(*std::max_element(before.begin(), before.end()), 1e-7f);

        // Back to 10 s (the window restart of a jump), 2 s of tone: still warming up.
        meter.SetSampleRate(kRate);
        // 480000 / 4800 = 100, the first of the saved indices.
        feeder.position = int64_t(10 * kRate);
        feeder.unmeasuredAhead = gapAhead;
        feeder.Feed({tone, tone});
        int kept = 0;
        for (int64_t i = 100; i < 120; ++i) {
            kept += meter.MomentaryPowerHistory().Get(i) == before[size_t(i - 100)];
            // Without a gap ahead, a position already measured in full keeps its state and value
            // while the restarted window warms up. With a gap, the warming-up result replaces
            // both.
            EXPECT_EQ(meter.States().Get(i), gapAhead ? kMeasuredWarmingUp : kMeasuredFull) << i;
        }
        EXPECT_EQ(kept, gapAhead ? 0 : 20) << (gapAhead ? "gap ahead" : "no gap ahead");
        EXPECT_NEAR(meter.LiveIntegratedDb(), StoredGatedLoudness(meter), 1e-9);
    }
}

// The group power sums at every level the processor has: each total equals the sum in
// the level's own order (the portable level four values to a step in two pairs of
// lanes, AVX2 and AVX-512 eight in two vectors, then the rest one by one), whether one
// run is summed alone or beside one or two others.
TEST(DialogueMeterRunSums, EveryLevelSumsEachRunInItsOwnOrderAloneOrBesideOthers)
{
    // Lanes lanes wide, two accumulators a step: lane sums folded as each level folds them.
    auto model = [](const double* x, int count, int lanes) {
        // Two sets of lane sums, because each step reads two vectors and adds them to separate
        // accumulators.
        std::vector<double> first(static_cast<size_t>(lanes), 0.0), second(static_cast<size_t>(lanes), 0.0);
        int i = 0;
        // Runs while a full step fits. 17 values with 4 lanes take two steps of eight and leave
        // one value for the tail loop.
        for (; i + 2 * lanes <= count; i += 2 * lanes)
            for (int l = 0; l < lanes; ++l) {
                first[size_t(l)] += x[i + l];
                second[size_t(l)] += x[i + lanes + l];
            }
        std::vector<double> s(static_cast<size_t>(lanes));
        for (int l = 0; l < lanes; ++l) s[size_t(l)] = first[size_t(l)] + second[size_t(l)];
        // Floating-point addition is not associative, so the fold has to pair the lanes exactly as
        // the kernel does. Another grouping can change the last bits and fail the exact
        // comparison.
        double total = lanes == 4 ? (s[0] + s[1]) + (s[2] + s[3]) : s[0] + s[1];
        for (; i < count; ++i) total += x[i];
        return total;
    };
    // Values of very different sizes, so that any other order rounds differently.
    std::vector<double> values(3 * 1101 + 8);
    // A fixed seed gives the same values on every run, and the unsigned multiplication wraps in a
    // defined way.
    uint32_t seed = 11;
    for (size_t i = 0; i < values.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // A fraction below 1 scaled by a power of ten from -6 to 6, taken from the remainder by
        // 13.
        values[i] = double(seed >> 8) / double(1 << 24) * std::pow(10.0, double(int(seed % 13)) - 6.0);
    }
    const struct { const char* name; SimdLevel level; int lanes; } levels[] = {
        {"portable", SimdLevel::Sse, 2}, {"AVX2", SimdLevel::Avx2, 4}, {"AVX-512", SimdLevel::Avx512, 4}};
    for (const auto& level : levels) {
        // Calling a kernel the processor lacks instructions for would crash, so that level is
        // skipped with a printed note.
        if (!CpuFeatures::Get().Supports(level.level)) {
            std::printf("%s is not on this processor: its sums are not checked here\n", level.name);
            continue;
        }
        const DialogueMeter::RunSumsFunction sums = DialogueMeter::RunSumsKernel(level.level);
        // The lengths sit on and around whole steps, such as 7, 8 and 9. Length 0 must give a
        // total of 0 and not leave it unset.
        for (int count : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 100, 479, 480, 1023, 1024, 1025, 1100}) {
            for (int runCount = 1; runCount <= 3; ++runCount) {
                // Runs at different offsets, none of them on a vector boundary.
                const double* runs[3] = {values.data() + 1, values.data() + 1102, values.data() + 2203};
                // The inputs are never negative, so a total still at -1 shows that the kernel did
                // not write it.
                double totals[3] = {-1, -1, -1};
                sums(runs, runCount, count, totals);
                for (int r = 0; r < runCount; ++r)
                    EXPECT_EQ(totals[r], model(runs[r], count, level.lanes))
                        << level.name << ", " << runCount << " runs of " << count << ", run " << r;
            }
        }
    }
}
