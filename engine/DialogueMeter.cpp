/*
 * Measures loudness and loudness range of speech alone. Process cuts each call into stretches that
 * end on the detector's clock ticks; every stretch goes to the speech detector and, as channel
 * powers, into short segment sums. At a tick the latest speech decisions open or close up to three
 * channel groups, and the window means of the open ones go into 10 Hz histories. Two sets hold the
 * history values above the absolute gate, and the readouts come from those sets, so each history
 * write must update its set too. Windows end a fixed delay behind the input, and the sample rate
 * sets all these lengths.
 */
#include "engine/DialogueMeter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/CpuFeatures.h"
#include "engine/HistoryRoutines.h"
#include "engine/LoudnessPrimitives.h"

namespace {

// Infinity and NaN give false, so they pass on to the caller unchanged.
bool IsTiny(double x)
{
    const int kind = std::fpclassify(x);
    return kind == FP_ZERO || kind == FP_SUBNORMAL;
}

// Nearest integer, halves away from zero.
int64_t RoundHalfAway(double x) { return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5); }

}  // namespace

DialogueMeter::DialogueMeter()
{
    // Sizes the windows and the segment ring, so that Process has valid lengths even before the
    // host gives a rate.
    SetSampleRate(44100.0);
}

DialogueMeter::~DialogueMeter() = default;

SampleRateResult DialogueMeter::SetSampleRate(double rateHz)
{
    // A refused rate returns before anything is touched, so the meter goes on with its previous
    // setup.
    if (!IsSupportedSampleRate(rateHz))
        return SampleRateResult::Refused;
    // The fraction is dropped: 44100.5 Hz runs as 44100.
    const int rate = std::max(1, static_cast<int>(rateHz));
    sampleCounter_ = 0;
    period_ = static_cast<int>(rate * 0.1);
    detector_.SetSampleRate(rate);
    // The delay D by which the loudness windows trail the input. For a detector rate of 44100 it
    // is 90316.8, rounded up to 90317 frames.
    delayFrames_ = static_cast<int>(std::ceil(detector_.SampleRate() * 2.048));
    for (SpeechAnalyzer& a : analysers_) a.Reset();

    momentaryWindow_ = static_cast<int>(rate * 0.4);
    shortTermWindow_ = 3 * rate;
    // Frame j belongs to segment (j + D) / g, so every window end (tick frame + 1 - D)
    // is a segment boundary.
    segmentFrames_ = std::max(1, std::gcd(period_, std::gcd(momentaryWindow_, shortTermWindow_)));
    // The ring must reach from the segment being filled back to the start of the longest window.
    // At 44100 the segment is 4410 frames, so (132300 + 90317) / 4410 + 4 = 54 segments, and the
    // ring gets 64.
    const int64_t span = (int64_t(shortTermWindow_) + delayFrames_) / segmentFrames_ + 4;
    int64_t length = 1;
    while (length < span) length <<= 1;
    // The power-of-two length lets a growing segment number be turned into a ring slot with one
    // AND.
    segmentMask_ = length - 1;
    // Must follow the lines above: it uses the new delay, segment length and mask.
    ResetAverages();

    // With two or more momentary values in the history the readouts stay, as they still describe
    // that history.
    if (momentaryPower_.Length() < 2) {
        speechPercent_.store(0.0, std::memory_order_relaxed);
        integratedDb_.store(kNoValueDb, std::memory_order_relaxed);
        loudnessRangeLu_.store(0.0, std::memory_order_relaxed);
    }
    // -1 means no decision yet. It keeps gates closed, and keeps values out of the range set until
    // the detector has spoken.
    for (int& d : decisions_) d = -1;
    return SampleRateResult::Accepted;
}

// Starts the segment grid again at frame 0 with silent sums. The ring is reallocated when its
// length changed, otherwise zeroed in place.
void DialogueMeter::ResetAverages()
{
    for (GroupSegments& g : segments_) {
        const size_t length = static_cast<size_t>(segmentMask_ + 1);
        if (g.sums.size() != length) g.sums.assign(length, 0.0);
        else std::fill(g.sums.begin(), g.sums.end(), 0.0);
        g.open = 0;
    }
    framesSinceSetup_ = 0;
    // The grid is shifted by D, so the first segment is a partial one. At 44100, D / 4410 = 20,
    // and segment 20 ends at 21 * 4410 - 90317 = 2293 frames; the next ends at 6703.
    openSegment_ = delayFrames_ / segmentFrames_;
    openSegmentEnd_ = (openSegment_ + 1) * segmentFrames_ - delayFrames_;
}

// Zeroing the sample counter also restarts the warm-up that Tick checks before it admits range
// values. Histories, sets and speech decisions are kept.
void DialogueMeter::ClearTickCount()
{
    // Window ends sit on the segment grid of the clock, so a new clock phase starts a
    // new grid.
    detector_.SetClockCounter(0);
    sampleCounter_ = 0;
    ResetAverages();
}

// The slot is also the group number used by the gates and segment sums: 0 left, 1 right, 2 centre.
// An index of -1 is accepted, and that group then takes silence in PushPowers.
void DialogueMeter::SetChannels(int left, int right, int centre)
{
    channels_[0] = left;
    channels_[1] = right;
    channels_[2] = centre;
    detector_.SetChannels(left, right, centre);
}

void DialogueMeter::SetFallback(double thresholdPercent, bool enabled)
{
    fallbackThreshold_ = thresholdPercent;
    fallbackEnabled_ = enabled;
}

// With a block length of 4410 and the clock at 4000, a call of 1000 frames is cut into 410 and
// 590, with one tick after the first stretch. Results therefore don't depend on how the host sizes
// its calls, apart from rounding in the sums.
void DialogueMeter::Process(const DialogueFeed& feed, DialogueHistoryStartFn historyStart, void* context)
{
    const int n = feed.channelCount;
    lastChannelCount_ = n;
    int done = 0;
    while (done < feed.frameCount) {
        // The wrap waits for the next stretch, because the full count is what signals the tick
        // below.
        if (detector_.ClockCounter() >= detector_.BlockLength()) detector_.SetClockCounter(0);
        // At least one frame, so that the loop moves on even for a block length of 0.
        const int untilTick = std::max(1, detector_.BlockLength() - detector_.ClockCounter());
        const int count = std::min(feed.frameCount - done, untilTick);

        // Comes before Tick, so decisions made while these samples are pushed already gate the
        // windows of the tick that ends the stretch.
        detector_.PushSamples(feed.samples, feed.firstFrame + done, count, n, [this, n] { OnDetectorBlock(n); });
        // Also before Tick: the frame count must include the tick frame for the window end to fall
        // on a segment boundary.
        PushPowers(feed, done, count);
        detector_.SetClockCounter(detector_.ClockCounter() + count);
        done += count;

        if (detector_.ClockCounter() == detector_.BlockLength()) {
            // The tick frame is the last of this stretch; the sample counter counts the
            // frames before it.
            sampleCounter_ += count - 1;
            Tick(feed, feed.position + done - 1, historyStart, context);
            sampleCounter_ += 1;
        } else {
            sampleCounter_ += count;
        }
    }
}

namespace {

// Independent sums so the adds do not wait on each other: two-lane everywhere, four-lane
// where AVX2 is present.
double Sum(const double* x, int count)
{
    using Double2 = double __attribute__((vector_size(16)));
    // Of every four values the first two go to s0 and the last two to s1. This grouping fixes the
    // rounding, so changing it can change the last bits of a reading.
    Double2 s0 = {0, 0}, s1 = {0, 0};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Double2 a, b;
        // The copy allows for data that isn't aligned to the vector size.
        __builtin_memcpy(&a, x + i, sizeof a);
        __builtin_memcpy(&b, x + i + 2, sizeof b);
        s0 += a;
        s1 += b;
    }
    const Double2 s = s0 + s1;
    double total = s[0] + s[1];
    // Up to three leftover values, or the whole input when count is below four.
    for (; i < count; ++i) total += x[i];
    return total;
}

// The sums of n runs of one length (n of 1 to 3: the groups), each exactly as the
// one-run sum forms it, side by side: one run's two chains of adds wait on each other's
// latency, three runs' six keep the adders busy.
template <int N>
__attribute__((target("avx2"), always_inline)) inline void SumsOfAvx2(const double* const* x, int count,
                                                                       double* totals)
{
    using Double4 = double __attribute__((vector_size(32)));
    // For a smaller N the spare pointers repeat run 0, so no entry beyond the N given is read.
    const double* const a = x[0];
    const double* const b = N > 1 ? x[1] : x[0];
    const double* const c = N > 2 ? x[2] : x[0];
    // Named sums, not arrays: GCC keeps an array of vectors in memory.
    Double4 a0 = {0, 0, 0, 0}, a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0;
    int i = 0;
    // Eight values per turn and run, four to each of its two sums. The two-lane sum groups its
    // adds differently, so the last bits may differ between the kernels.
    for (; i + 8 <= count; i += 8) {
        Double4 v[6];
        __builtin_memcpy(&v[0], a + i, sizeof v[0]);
        __builtin_memcpy(&v[1], a + i + 4, sizeof v[1]);
        a0 += v[0];
        a1 += v[1];
        if constexpr (N > 1) {
            __builtin_memcpy(&v[2], b + i, sizeof v[2]);
            __builtin_memcpy(&v[3], b + i + 4, sizeof v[3]);
            b0 += v[2];
            b1 += v[3];
        }
        if constexpr (N > 2) {
            __builtin_memcpy(&v[4], c + i, sizeof v[4]);
            __builtin_memcpy(&v[5], c + i + 4, sizeof v[5]);
            c0 += v[4];
            c1 += v[5];
        }
    }
    const Double4 sums[3] = {a0 + a1, b0 + b1, c0 + c1};
    for (int r = 0; r < N; ++r) {
        const Double4 s = sums[r];
        double total = (s[0] + s[1]) + (s[2] + s[3]);
        // The tail is added one by one: for a count of 10, values 8 and 9.
        for (int k = i; k < count; ++k) total += x[r][k];
        totals[r] = total;
    }
}

// Turns the run count into the template argument. Outside 1 to 3 the totals are left unwritten, so
// the caller must not ask for zero runs.
__attribute__((target("avx2"))) void RunSumsAvx2(const double* const* runs, int runCount, int count, double* totals)
{
    switch (runCount) {
    case 1: SumsOfAvx2<1>(runs, count, totals); break;
    case 2: SumsOfAvx2<2>(runs, count, totals); break;
    case 3: SumsOfAvx2<3>(runs, count, totals); break;
    default: break;
    }
}

void RunSumsSse(const double* const* runs, int runCount, int count, double* totals)
{
    for (int r = 0; r < runCount; ++r) totals[r] = Sum(runs[r], count);
}

}  // namespace

// A level above what the processor has falls back to the two-lane sums, so the returned function
// can run here whatever level is asked for.
DialogueMeter::RunSumsFunction DialogueMeter::RunSumsKernel(SimdLevel level)
{
    // AVX-512 runs the AVX2 sums: the same order of adds.
    if (level != SimdLevel::Sse && HasAvx2Fma()) return RunSumsAvx2;
    return RunSumsSse;
}

// Adds each group's powers to the open segment and closes segments as their ends are reached.
// WindowSum later needs just a few additions per tick, where summing a three-second window afresh
// would take 132300 at 44100.
void DialogueMeter::PushPowers(const DialogueFeed& feed, int offset, int count)
{
    const int channelCount = feed.channelCount;
    const double* const* powers = feed.powers;
    // Groups that are not fed (fewer channels) take silence. Frame sums feed the first
    // group alone: the groups are gated alike, so only their total counts.
    const bool sums = feed.frameSums && TakesFrameSums(channelCount);
    // Three groups at most: 6 channels give 3, stereo 2, mono 1.
    const int groups = channelCount >= 3 ? 3 : (channelCount >= 1 ? channelCount : 0);
    int fed[3];
    int fedCount = 0;
    if (sums) {
        fed[fedCount++] = 0;
    } else {
        for (int g = 0; g < groups; ++g) {
            const int channel = channels_[g];
            // A group without a usable channel index or power pointer is left out, so its open sum
            // stays 0.
            if (powers && channel >= 0 && channel < channelCount && powers[channel]) fed[fedCount++] = g;
        }
    }
    for (int k = 0; k < count;) {
        // Never crosses a segment end. With the end at 2293 and 2000 frames taken, a stretch of
        // 500 becomes 293 frames that close the segment and 207 for the next.
        const int run = static_cast<int>(std::min<int64_t>(count - k, openSegmentEnd_ - framesSinceSetup_));
        if (fedCount > 0) {
            const double* runs[3];
            double totals[3];
            // A run can equal the frame count only if it covers the call from its first frame, so
            // offset and k are both 0 here.
            if (sums && run == feed.frameCount) {
                // The whole call in one segment: the engine has summed it already.
                totals[0] = feed.frameSumTotal;
            } else {
                for (int f = 0; f < fedCount; ++f)
                    runs[f] = (sums ? feed.frameSums : powers[channels_[fed[f]]]) + offset + k;
                runSums_(runs, fedCount, run, totals);
            }
            for (int f = 0; f < fedCount; ++f) segments_[fed[f]].open += totals[f];
        }
        k += run;
        framesSinceSetup_ += run;
        if (framesSinceSetup_ == openSegmentEnd_) {
            // All three groups close together, fed or not. Storing replaces the sum that held this
            // slot one ring length ago; skipping a silent group would leave that old sum to be
            // counted again.
            for (GroupSegments& s : segments_) {
                s.sums[static_cast<size_t>(openSegment_ & segmentMask_)] = s.open;
                s.open = 0;
            }
            ++openSegment_;
            openSegmentEnd_ += segmentFrames_;
        }
    }
}

// Mono and stereo share one decision in slot 0, while from three channels on each group has its
// own analyser. With no channels the decisions stay as they were.
void DialogueMeter::OnDetectorBlock(int channelCount)
{
    const double* zero = detector_.ZeroBlock();
    if (channelCount == 1 || channelCount == 2) {
        decisions_[0] = SpeechDetector::AnalyzeBlock(analysers_[0], detector_.Block(0), zero);
    } else if (channelCount >= 3) {
        for (int g = 0; g < 3; ++g) decisions_[g] = SpeechDetector::AnalyzeBlock(analysers_[g], detector_.Block(g), zero);
    }
}

// At 44100 the momentary window is 4 segments and the short-term window 30. After 92610 frames the
// end segment is 21, so the momentary sum takes segments 17 to 20. Segments from before the first
// frame were zeroed at setup and count as silence.
double DialogueMeter::WindowSum(int group, int windowFrames) const
{
    // The window holds the frames pushed D + window .. D + 1 frames before the next one.
    const int64_t endSegment = framesSinceSetup_ / segmentFrames_;
    // Stops at segment 0 while fewer segments than a full window have gone by.
    const int64_t firstSegment = std::max<int64_t>(0, endSegment - windowFrames / segmentFrames_);
    const std::vector<double>& sums = segments_[group].sums;
    double total = 0;
    for (int64_t s = firstSegment; s < endSegment; ++s) total += sums[static_cast<size_t>(s & segmentMask_)];
    return total;
}

// Adds up the means of the open groups. A closed gate drops the group's whole window, not just the
// latest block, and the divisor stays the full window length even while the window is still
// filling.
double DialogueMeter::GatedMean(const bool gates[3], bool shortTerm)
{
    double total = 0;
    const int window = shortTerm ? shortTermWindow_ : momentaryWindow_;
    for (int g = 0; g < 3; ++g) {
        if (!gates[g]) continue;
        double sum = WindowSum(g, window);
        if (IsTiny(sum)) sum = 0.0;
        total += sum / window;
    }
    return total;
}

// Gates the windows, works out the 10 Hz position and decides whether this measurement may replace
// what is stored there. Sets and histories are written before the readouts are recomputed from
// them.
void DialogueMeter::Tick(const DialogueFeed& feed, int64_t tickPosition, DialogueHistoryStartFn historyStart,
                         void* context)
{
    const int n = feed.channelCount;
    // Without a callback the present start is kept.
    const int64_t start = historyStart ? historyStart(context, tickPosition) : momentaryPower_.FirstValid();
    SetHistoryStart(start);

    bool gates[3] = {false, false, false};
    if (n == 1) {
        gates[0] = decisions_[0] == 1;
    } else if (n == 2) {
        // The one stereo decision opens left and right together. The third gate stays closed.
        gates[0] = gates[1] = decisions_[0] == 1;
    } else if (n >= 3) {
        for (int g = 0; g < 3; ++g) gates[g] = decisions_[g] == 1;
    }
    gatedMomentary_ = std::max(kLoudnessOffset * GatedMean(gates, false), double(kEmptyPower));
    gatedShortTerm_ = std::max(kLoudnessOffset * GatedMean(gates, true), double(kEmptyPower));

    previousIndex_ = currentIndex_;
    const int tenHzPeriod = detector_.SampleRate() / 10;
    // At a rate of 44100 a position has 4410 frames: tick position 8819 gives index 1, and 8820
    // gives 2. Negative positions end up at index 0.
    int64_t c = tenHzPeriod >= 1 ? tickPosition / tenHzPeriod : 0;
    if (c < 0) c = 0;
    currentIndex_ = c;
    // Beyond the history limit nothing is stored, so memory stays bounded while the readouts keep
    // their last content.
    if (c >= kHistoryIndexLimit) {
        UpdateReadouts();
        return;
    }
    // The states must reach this index before the code below reads or sets it.
    GrowStates(states_, c);

    // One or two channels use slot 0 alone, so the other two slots don't matter there.
    const bool decided = decisions_[0] != -1 && (n <= 2 || (decisions_[1] != -1 && decisions_[2] != -1));
    // True once the delayed short-term window is filled with real input: at 44100 after 90317 + 30
    // * 4410 = 222617 frames, about 5 seconds.
    const bool rangeWarm = sampleCounter_ > int64_t(delayFrames_) + 30 * int64_t(period_);
    const bool rangeMember = decided && rangeWarm;
    const float momentary = StoredPower(gatedMomentary_);
    const float shortTerm = StoredPower(gatedShortTerm_);

    if (!feed.elapsedMode && !feed.timeCodeMode) {
        // A pause empties both values at this position but leaves its state as it was.
        if (feed.paused) {
            WriteMomentary(c, kEmptyPower);
            WriteShortTerm(c, kEmptyPower, false);
        } else {
            WriteMomentary(c, momentary);
            WriteShortTerm(c, shortTerm, rangeMember);
            states_.Set(c, kMeasuredFull);
        }
    } else if (feed.paused) {
        WriteMomentary(c, kEmptyPower);
        WriteShortTerm(c, kEmptyPower, false);
    } else {
        const double rate = detector_.SampleRate();
        // Near the start of the timeline no longer run-up exists, so a value there is as complete
        // as it can be. Elsewhere it is final after the warm-up.
        const bool isFinal = tickPosition <= int64_t(delayFrames_) + int64_t(3 * rate) || rangeWarm;
        const uint8_t state = states_.Get(c);
        // After a jump the windows are still filling, and such a value must not replace a full
        // measurement unless the feed reports unmeasured material ahead.
        if (isFinal || state != kMeasuredFull || feed.unmeasuredAhead) {
            WriteMomentary(c, momentary);
            WriteShortTerm(c, shortTerm, rangeMember);
        }
        if (isFinal) {
            states_.Set(c, kMeasuredFull);
        } else if (state != kMeasuredFull || feed.unmeasuredAhead) {
            // Marks the value as provisional, so a later pass may overwrite it.
            states_.Set(c, kMeasuredWarmingUp);
        }
    }

    // The values as they stand before this tick's update.
    integratedDbHistory_.Put(c, static_cast<float>(LiveIntegratedDb()), kNoValueDbFloat);
    loudnessRangeHistory_.Put(c, static_cast<float>(LiveLoudnessRangeLu()), 0.0f);
    UpdateReadouts();
}

// Keeps the momentary set equal to the above-gate values of the history. The old value is taken
// out before the overwrite; otherwise measuring a position again would count it twice.
void DialogueMeter::WriteMomentary(int64_t index, float value)
{
    if (index < momentaryPower_.Length()) {
        const float old = momentaryPower_.Get(index);
        if (old > kAbsoluteGatePower) momentarySet_.Remove(old);
    }
    momentaryPower_.Put(index, value, kEmptyPower);
    if (value > kAbsoluteGatePower) momentarySet_.Insert(value);
}

void DialogueMeter::WriteShortTerm(int64_t index, float value, bool rangeMember)
{
    // The flag is needed because the value alone doesn't tell: a loud value written during the
    // warm-up is in the history but not in the set. The stored power must be read before Put
    // replaces it.
    if (inRangeSet_.Get(index) != 0) {
        rangeSet_.Remove(shortTermPower_.Get(index));
        inRangeSet_.Set(index, 0);
    }
    shortTermPower_.Put(index, value, kEmptyPower);
    if (rangeMember && value > kAbsoluteGatePower) {
        rangeSet_.Insert(value);
        inRangeSet_.Put(index, 1, 0);
    }
}

// Integrated loudness is the mean of the powers turned into dB, not a mean of dB values; a mean
// power of 0.01 above the gate reads -20. An empty set gives the no-value reading.
void DialogueMeter::UpdateReadouts()
{
    // Absolute gate only: the sets hold nothing at or below it.
    const GatedPowerSet::Tally all = momentarySet_.All();
    const double mean = all.Mean();
    integratedDb_.store(all.count > 0 && mean > kAbsoluteGatePower ? 10.0 * std::log10(mean) : kNoValueDb,
                        std::memory_order_relaxed);

    const int64_t count = rangeSet_.Count();
    if (count == 0) {
        loudnessRangeLu_.store(0.0, std::memory_order_relaxed);
        lowPercentileDb_.store(kNoValueDb, std::memory_order_relaxed);
        highPercentileDb_.store(kNoValueDb, std::memory_order_relaxed);
        return;
    }
    // The 10th and 95th percentiles by nearest rank. For 30 values, 2.9 and 27.55 round to indexes
    // 3 and 28; for one value both are 0 and the range is 0.
    const int64_t lowIndex = std::min(RoundHalfAway((count - 1) * 0.1), count - 1);
    const int64_t highIndex = std::min(RoundHalfAway((count - 1) * 0.95), count - 1);
    const float lowPower = rangeSet_.ElementAt(lowIndex);
    const float highPower = rangeSet_.ElementAt(highIndex);
    const double low = lowPower > kAbsoluteGatePower ? 10.0 * std::log10(lowPower) : kNoValueDb;
    const double high = highPower > kAbsoluteGatePower ? 10.0 * std::log10(highPower) : kNoValueDb;
    lowPercentileDb_.store(low, std::memory_order_relaxed);
    highPercentileDb_.store(high, std::memory_order_relaxed);
    loudnessRangeLu_.store(high - low, std::memory_order_relaxed);
}

// Leaves the histories alone, so the sets match them again only if the histories are cleared too,
// as Reset does.
void DialogueMeter::ClearSetsAndReadouts()
{
    momentarySet_.Clear();
    rangeSet_.Clear();
    inRangeSet_.Clear();
    integratedDb_.store(kNoValueDb, std::memory_order_relaxed);
    loudnessRangeLu_.store(0.0, std::memory_order_relaxed);
    lowPercentileDb_.store(kNoValueDb, std::memory_order_relaxed);
    highPercentileDb_.store(kNoValueDb, std::memory_order_relaxed);
    gatedMomentary_ = gatedShortTerm_ = kEmptyPower;
}

// Clears results, not the measuring state: the clock, segment sums, analysers and last decisions
// carry on.
void DialogueMeter::Reset()
{
    momentaryPower_.Clear();
    shortTermPower_.Clear();
    integratedDbHistory_.Clear();
    loudnessRangeHistory_.Clear();
    states_.Clear();
    ClearSetsAndReadouts();
    speechPercent_.store(0.0, std::memory_order_relaxed);
    currentIndex_ = previousIndex_ = 0;
}

// Values must leave the sets before the histories shrink, since each removal needs the stored
// power. When the length grows, both loops do nothing.
void DialogueMeter::ResizeHistories(int64_t length10Hz)
{
    length10Hz = std::clamp<int64_t>(length10Hz, 0, kHistoryIndexLimit);
    // Dropped positions leave the gated sets.
    for (int64_t i = length10Hz; i < momentaryPower_.Length(); ++i) {
        const float old = momentaryPower_.Get(i);
        if (old > kAbsoluteGatePower) momentarySet_.Remove(old);
    }
    for (int64_t i = length10Hz; i < inRangeSet_.Length(); ++i) {
        if (inRangeSet_.Get(i) != 0) {
            rangeSet_.Remove(shortTermPower_.Get(i));
            inRangeSet_.Set(i, 0);
        }
    }
    momentaryPower_.Resize(length10Hz);
    shortTermPower_.Resize(length10Hz);
    integratedDbHistory_.Resize(length10Hz);
    loudnessRangeHistory_.Resize(length10Hz);
    states_.Resize(length10Hz);
    // The flags grow only when a range value is written and may be shorter than the histories, so
    // they are cut but not extended.
    if (inRangeSet_.Length() > length10Hz) inRangeSet_.Resize(length10Hz);
}

// Empties the histories from the first valid position on and takes those values out of the sets.
// Earlier positions and their set entries remain.
void DialogueMeter::ClearHistoriesFromStart()
{
    const int64_t first = momentaryPower_.FirstValid();
    for (int64_t i = first; i < momentaryPower_.Length(); ++i) {
        const float old = momentaryPower_.Get(i);
        if (old > kAbsoluteGatePower) momentarySet_.Remove(old);
    }
    for (int64_t i = first; i < inRangeSet_.Length(); ++i) {
        if (inRangeSet_.Get(i) != 0) {
            rangeSet_.Remove(shortTermPower_.Get(i));
            inRangeSet_.Set(i, 0);
        }
    }
    momentaryPower_.Fill(first, momentaryPower_.Length(), kEmptyPower);
    shortTermPower_.Fill(first, shortTermPower_.Length(), kEmptyPower);
    integratedDbHistory_.Fill(first, integratedDbHistory_.Length(), kNoValueDbFloat);
    loudnessRangeHistory_.Fill(first, loudnessRangeHistory_.Length(), 0.0f);
    states_.Fill(first, states_.Length(), kNeverMeasured);
    UpdateReadouts();
}

void DialogueMeter::SetHistoryStart(int64_t first10Hz)
{
    // A negative start counts as 0.
    first10Hz = std::max<int64_t>(first10Hz, 0);
    momentaryPower_.SetFirstValid(first10Hz);
    shortTermPower_.SetFirstValid(first10Hz);
    integratedDbHistory_.SetFirstValid(first10Hz);
    loudnessRangeHistory_.SetFirstValid(first10Hz);
    states_.SetFirstValid(first10Hz);
}

// Makes the sets anew from the stored values, for when the histories were changed other than
// through Tick.
void DialogueMeter::RebuildFromHistories()
{
    momentarySet_.Clear();
    rangeSet_.Clear();
    inRangeSet_.Clear();
    const int64_t first = momentaryPower_.FirstValid();
    for (int64_t i = first; i < momentaryPower_.Length(); ++i) {
        const float v = momentaryPower_.Get(i);
        if (v > kAbsoluteGatePower) momentarySet_.Insert(v);
    }
    // Skips 30 positions, three seconds at 10 Hz, whose short-term windows reach back before the
    // start. The state check then stands in for the live warm-up test, as provisional values must
    // stay out.
    for (int64_t i = first + 30; i < shortTermPower_.Length(); ++i) {
        const float v = shortTermPower_.Get(i);
        if (v > kAbsoluteGatePower && states_.Get(i) == kMeasuredFull) {
            rangeSet_.Insert(v);
            inRangeSet_.Put(i, 1, 0);
        }
    }
    UpdateReadouts();
}

// Holds until the next UpdateReadouts, which replaces both values from the sets.
void DialogueMeter::SetLiveValues(double integratedDb, double loudnessRangeLu)
{
    integratedDb_.store(integratedDb, std::memory_order_relaxed);
    loudnessRangeLu_.store(loudnessRangeLu, std::memory_order_relaxed);
}

// Replaces the previous content of out; an empty set gives an empty vector.
void DialogueMeter::CopySortedShortTermPowers(std::vector<float>& out) const
{
    const int64_t count = rangeSet_.Count();
    out.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) out[static_cast<size_t>(i)] = rangeSet_.ElementAt(i);
}

int64_t DialogueMeter::HistoryLength() const
{
    // The shortest of the five, so an index below the result exists in each. The range flags are
    // left out, since they may be shorter.
    return std::min({momentaryPower_.Length(), shortTermPower_.Length(), integratedDbHistory_.Length(),
                     loudnessRangeHistory_.Length(), states_.Length()});
}

namespace {

bool SelectionActive(const DialogueSelectionSource& s)
{
    if (!s.first || !s.last) return false;
    // A selection is off only when both ends are -1; one end set is enough to make it count.
    return !(s.first->load(std::memory_order_relaxed) == -1 && s.last->load(std::memory_order_relaxed) == -1);
}

}  // namespace

// The fallback comes first, ahead of a selection, and is judged by the live speech share. The
// comparison is strict: with a threshold of 15, a share of 15 still gives the dialogue value.
double DialogueMeter::GetIntegrated() const
{
    if (fallbackEnabled_ && fallbackThreshold_ > LiveSpeechPercent()) return fallbackDb_.load(std::memory_order_relaxed);
    if (SelectionActive(selection_) && selection_.integratedDb) return selection_.integratedDb->load(std::memory_order_relaxed);
    return LiveIntegratedDb();
}

// The speech fallback plays no part here; a selection's range comes before the live one.
double DialogueMeter::GetLoudnessRange() const
{
    if (SelectionActive(selection_) && selection_.loudnessRangeLu)
        return selection_.loudnessRangeLu->load(std::memory_order_relaxed);
    return LiveLoudnessRangeLu();
}

double DialogueMeter::GetSpeechPercent() const
{
    if (SelectionActive(selection_) && selection_.speechPercent) return selection_.speechPercent->load(std::memory_order_relaxed);
    return LiveSpeechPercent();
}
