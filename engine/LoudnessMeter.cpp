#include "engine/LoudnessMeter.h"

#include "engine/QuorvanRecalculate.h"
#include "engine/QuorvanRecalculate.h"
#include "engine/KWeightingKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// Flush-to-zero and denormals-are-zero while the engine filters (restored after).
class FlushDenormals {
public:
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
};
#else
class FlushDenormals {};
#endif

// Samples are limited to this magnitude before filtering, so that the filter state and
// the summed powers stay finite for any finite input (its power is far beyond what a
// stored block power can hold, so the limit changes no reading).
constexpr double kMaxFilteredAmplitude = 1e100;

// True when every sample is finite (x - x is 0 exactly for finite x) and within
// kMaxFilteredAmplitude.
bool AllMeasurable(const double* samples, int count) {
    using Double2 = double __attribute__((vector_size(16)));
    Double2 bad = {0.0, 0.0};
    Double2 largest = {0.0, 0.0};
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        Double2 x;
        std::memcpy(&x, samples + i, sizeof x);
        bad += x - x;
        const Double2 magnitude = x < 0.0 ? -x : x;
        largest = magnitude > largest ? magnitude : largest;
    }
    double rest = bad[0] + bad[1];
    double peak = std::max(largest[0], largest[1]);
    for (; i < count; ++i) {
        rest += samples[i] - samples[i];
        peak = std::max(peak, std::abs(samples[i]));
    }
    return rest == 0.0 && peak <= kMaxFilteredAmplitude;
}

// What the filters measure of a sample: 0 for a non-finite one, the limit for a larger one.
double Measurable(double x) {
    return std::isfinite(x) ? std::clamp(x, -kMaxFilteredAmplitude, kMaxFilteredAmplitude) : 0.0;
}

// Runs shorter than this take the true-peak filter's sample path.
constexpr int kShortRunFrames = 16;

// The true peak of a few frames (the per-frame feed) by the sample path, which costs
// less than setting up a vector run; the reference path takes it for every run.
double PeakOfShortRun(TruePeakFilter& filter, const double* samples, int frames) {
    double peak = 0.0;
    for (int i = 0; i < frames; ++i) peak = std::max(peak, filter.Process(samples[i]));
    return peak;
}

void StoreRelaxed(std::atomic<double>& target, double value) { target.store(value, std::memory_order_relaxed); }
double LoadRelaxed(const std::atomic<double>& source) { return source.load(std::memory_order_relaxed); }

}  // namespace

void MeterReadouts::Reset() {
    for (auto* v : {&momentaryLufs, &shortTermLufs, &integratedLufs, &truePeakDbtp, &maxTruePeakDbtp, &maxMomentaryLufs,
                    &maxShortTermLufs})
        StoreRelaxed(*v, kNoValueDb);
    for (auto* v : {&loudnessRangeLu, &lraHighLufs, &lraLowLufs, &dynamicsLu, &plrLu, &integratedGatedSum})
        StoreRelaxed(*v, 0.0);
    integratedGatedCount.store(0, std::memory_order_relaxed);
}

LoudnessMeter::LoudnessMeter(const LoudnessMeterOwner& owner, const std::atomic<uint8_t>* processingFlag)
    : owner_(owner), processingFlag_(processingFlag) {
    scale_.SetAmplitudeFloor(kNoValueDb);
    scale_.SetPowerFloor(kNoValueDb);
    for (auto& v : channelPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    for (auto& v : channelMaxPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    ChannelWeightsForLayout(weightTable_);
    SetLayout(kStereoChannelLayout, 2);
    speechRatio_.flags = &speechFlags_;
    SetSampleRate(44100.0);
}

LoudnessMeter::~LoudnessMeter() = default;

// ---------------------------------------------------------------- set-up

SampleRateResult LoudnessMeter::SetSampleRate(double rateHz) {
    if (!IsSupportedSampleRate(rateHz)) return SampleRateResult::Refused;
    sampleRate_ = rateHz;
    const int rate = static_cast<int>(rateHz);
    period10_ = rate / 10;
    period100_ = rate / 100;
    momentaryWindow_.Configure(static_cast<int32_t>(std::floor(momentaryWindowMs_ * rateHz * 0.001)), period100_);
    shortTermWindow_.Configure(static_cast<int32_t>(std::floor(shortTermWindowMs_ * rateHz * 0.001)), period100_);
    UpdateWindowSegments();
    peakAverageWindow_.Configure(150);
    peakHold_.Clear();
    shelf_ = BiquadCoefficients::ForSampleRate(shelfReference_, rateHz);
    highPass_ = BiquadCoefficients::ForSampleRate(highPassReference_, rateHz);
    section_ = kweighting::Section::From(shelf_, highPass_);
    filters_ = FilterState{};
    ConfigureRunBuffers();
    dialogue_.SetSampleRate(rateHz);
    return SampleRateResult::Accepted;
}

void LoudnessMeter::ConfigureRunBuffers() {
    // A run ends at the next 100 Hz tick at the latest; without ticks (rates below
    // 100 Hz) runs are cut at 4096 frames.
    runCapacity_ = period100_ >= 1 ? std::min(period100_, 1 << 16) : 4096;
    channelPowers_.assign(static_cast<size_t>(kMaxChannels) * static_cast<size_t>(runCapacity_), 0.0);
    channelPowerPointers_.resize(kMaxChannels);
    for (int c = 0; c < kMaxChannels; ++c)
        channelPowerPointers_[static_cast<size_t>(c)] = channelPowers_.data() + static_cast<size_t>(c) * static_cast<size_t>(runCapacity_);
    cleanSamples_.assign(static_cast<size_t>(kMaxChannels) * static_cast<size_t>(runCapacity_), 0.0);
    spareRun_.assign(static_cast<size_t>(runCapacity_), 0.0);
    framePower_.assign(static_cast<size_t>(runCapacity_), 0.0);
}

// A window of unchanged length keeps its content: settings that are written again with the
// same value (a preset, the global settings, a state load) must not open a gap in the
// running measurement.
static bool WindowLengthChanges(const SlidingPowerWindow& window, int windowMs, double sampleRate) {
    const auto entries = static_cast<int32_t>(std::floor(windowMs * sampleRate * 0.001));
    return entries != window.windowLength || window.ringLength != entries + 1 ||
           window.ring.size() != static_cast<size_t>(window.ringLength);
}

static bool ConfigureWindowIfChanged(SlidingPowerWindow& window, int windowMs, double sampleRate,
                                     int32_t segmentFrames) {
    if (!WindowLengthChanges(window, windowMs, sampleRate)) return false;
    window.Configure(static_cast<int32_t>(std::floor(windowMs * sampleRate * 0.001)), segmentFrames);
    return true;
}

void LoudnessMeter::SetMomentaryWindowMs(int windowMs) {
    momentaryWindowMs_ = windowMs;
    if (ConfigureWindowIfChanged(momentaryWindow_, windowMs, sampleRate_, period100_)) SegmentWindow(momentaryWindow_);
}

void LoudnessMeter::SetShortTermWindowMs(int windowMs) {
    shortTermWindowMs_ = windowMs;
    // The momentary window may read its entries from this one's ring: it takes them back first.
    if (WindowLengthChanges(shortTermWindow_, windowMs, sampleRate_)) momentaryWindow_.KeepOwnEntries();
    if (ConfigureWindowIfChanged(shortTermWindow_, windowMs, sampleRate_, period100_)) SegmentWindow(shortTermWindow_);
}

void LoudnessMeter::SetTruePeakEco(bool eco) {
    truePeakEco_ = eco;
    for (auto& filter : truePeak_) filter.SetEco(eco);
}

void LoudnessMeter::SetLayout(int layoutIndex, int channelCount, const double* weights) {
    layoutIndex_ = layoutIndex;
    layoutChannels_ = std::clamp(channelCount, 0, kMaxChannels);
    const bool inTable = layoutIndex >= 0 && layoutIndex < static_cast<int>(weightTable_.rows.size());
    for (int c = 0; c < kMaxChannels; ++c) {
        if (weights)
            weights_[c] = weights[c];
        else
            weights_[c] = inTable ? weightTable_.rows[static_cast<size_t>(layoutIndex)][static_cast<size_t>(c)] : 0.0;
    }
}

void LoudnessMeter::SegmentWindow(SlidingPowerWindow& window) {
    // A window keeps 10 ms segment sums when every read (each tick) ends a segment: the
    // 10 Hz ticks fall on 100 Hz ones, and the phases agree.
    const bool aligned = !referencePath_ && period100_ >= 1 && period10_ >= 1 && period10_ % period100_ == 0 &&
                         phase100_ < period100_ && phase10_ % period100_ == phase100_;
    // The momentary window's entries are read from the short-term window's ring where that
    // one holds them, so each frame's power is stored once.
    window.UseSegments(aligned ? period100_ : 0, static_cast<int32_t>(aligned ? phase100_ : 0),
                       &window == &momentaryWindow_ ? &shortTermWindow_ : nullptr);
}

void LoudnessMeter::UpdateWindowSegments() {
    SegmentWindow(momentaryWindow_);
    SegmentWindow(shortTermWindow_);
}

void LoudnessMeter::SetReferencePath(bool reference) {
    referencePath_ = reference;
    dialogue_.UseInterpolatedConversion(reference);
    RestartWindows();
}

void LoudnessMeter::RequestRestart() {
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
    UpdateWindowSegments();
    seekIndex_ = position_;
    seekPending_ = true;
    dialogue_.ClearTickCount();
}

// ---------------------------------------------------------------- reset

void LoudnessMeter::ResetPeakState() {
    std::fill(std::begin(runningPeak_), std::end(runningPeak_), 0.0);
    for (auto& v : channelPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    for (auto& v : channelMaxPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    peakSlots_ = 0;
    slotsWithPeak_ = kMaxChannels;
    for (auto& filter : truePeak_) filter.Reset();
    peakAverageWindow_.Configure(150);
    peakHold_.Clear();
}

void LoudnessMeter::Reset() {
    if (owner_.lock) owner_.lock(owner_.context);
    // Never waits (this may run on the audio thread): a running or queued re-measurement
    // is aborted and publishes nothing; the history pages it may still read stay valid.
    if (recalculation_) recalculation_->AbortAndClearSelection();
    ResizeHistories(0, 0);
    ForgetPushedStart();
    ResetPeakState();
    momentaryWindow_.Clear();
    shortTermWindow_.Clear();
    readouts_.Reset();
    readBack_ = ReadBack{};
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
    if (position_ < 0) position_ = 0;
    seekIndex_ = position_;
    seekPending_ = true;
    current100_.store(static_cast<int32_t>(IndexOf(position_, period100_)), std::memory_order_relaxed);
    current10_.store(static_cast<int32_t>(IndexOf(position_, period10_)), std::memory_order_relaxed);
    first100Hz_ = first10Hz_ = 0;
    startKnown_ = false;
    speechRatio_.Clear();
    dialogue_.Reset();
    RestartWindows();
    if (owner_.afterReset) owner_.afterReset(owner_.context, sampleRate_);
    if (owner_.unlock) owner_.unlock(owner_.context);
}

void LoudnessMeter::RestartWindows() {
    shelf_ = BiquadCoefficients::ForSampleRate(shelfReference_, sampleRate_);
    highPass_ = BiquadCoefficients::ForSampleRate(highPassReference_, sampleRate_);
    section_ = kweighting::Section::From(shelf_, highPass_);
    filters_ = FilterState{};
    momentaryWindow_.Clear();
    shortTermWindow_.Clear();
    peakAverageWindow_.Clear();
    peakHold_.Clear();
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
    UpdateWindowSegments();
    seekIndex_ = position_;
    seekPending_ = true;
    dialogue_.SetSampleRate(sampleRate_);
}

// ---------------------------------------------------------------- readouts

double LoudnessMeter::GetReadout(int readoutId) const {
    if (readoutId == kReadoutDialogueIntegratedLufs) return dialogue_.GetIntegrated();
    if (readoutId == kReadoutDialogueLoudnessRangeLu) return dialogue_.GetLoudnessRange();
    if (recalculation_ && recalculation_->SelectionActive()) {
        const SelectionResults& s = recalculation_->results;
        switch (readoutId) {
            case kReadoutMomentaryLufs: return LoadRelaxed(s.momentaryLufs);
            case kReadoutShortTermLufs: return LoadRelaxed(s.shortTermLufs);
            case kReadoutMaxMomentaryLufs: return LoadRelaxed(s.maxMomentaryLufs);
            case kReadoutMaxShortTermLufs: return LoadRelaxed(s.maxShortTermLufs);
            case kReadoutMaxTruePeakDbtp: return LoadRelaxed(s.maxTruePeakDbtp);
            case kReadoutLoudnessRangeLu: return LoadRelaxed(s.loudnessRangeLu);
            case kReadoutIntegratedLufs: return LoadRelaxed(s.integratedLufs);
            case kReadoutDynamicsLu: return LoadRelaxed(s.dynamicsLu);
            case kReadoutPlrLu: return LoadRelaxed(s.plrLu);
            case kReadoutLraLowLufs: return LoadRelaxed(s.loudnessRangeLowLufs);
            case kReadoutLraHighLufs: return LoadRelaxed(s.loudnessRangeHighLufs);
            default: return 0.0;
        }
    }
    return LiveReadout(readoutId);
}

double LoudnessMeter::LiveReadout(int readoutId) const {
    const MeterReadouts& r = readouts_;
    switch (readoutId) {
        case kReadoutMomentaryLufs: return LoadRelaxed(r.momentaryLufs);
        case kReadoutShortTermLufs: return LoadRelaxed(r.shortTermLufs);
        case kReadoutMaxMomentaryLufs: return LoadRelaxed(r.maxMomentaryLufs);
        case kReadoutMaxShortTermLufs: return LoadRelaxed(r.maxShortTermLufs);
        case kReadoutMaxTruePeakDbtp: return LoadRelaxed(r.maxTruePeakDbtp);
        case kReadoutLoudnessRangeLu: return LoadRelaxed(r.loudnessRangeLu);
        case kReadoutIntegratedLufs: return LoadRelaxed(r.integratedLufs);
        case kReadoutDynamicsLu: return LoadRelaxed(r.dynamicsLu);
        case kReadoutPlrLu: return LoadRelaxed(r.plrLu);
        case kReadoutLraLowLufs: return LoadRelaxed(r.lraLowLufs);
        case kReadoutLraHighLufs: return LoadRelaxed(r.lraHighLufs);
        case kReadoutDialogueIntegratedLufs: return dialogue_.LiveIntegratedDb();
        case kReadoutDialogueLoudnessRangeLu: return dialogue_.LiveLoudnessRangeLu();
        default: return 0.0;
    }
}

void LoudnessMeter::SetSelection(int32_t first, int32_t last) {
    if (recalculation_) recalculation_->MeasureSelectionNow(first, last, relativeGateFactor_);
}

double LoudnessMeter::GetIntegrated() const { return GetReadout(kReadoutIntegratedLufs); }

// ---------------------------------------------------------------- sample step

// (phase + frames) % period, without the division where a run ends on a tick or before it
// (every run but those of a changed period).
int64_t LoudnessMeter::AdvancePhase(int64_t phase, int frames, int32_t period) {
    if (period < 1) return phase;
    phase += frames;
    if (phase >= period && phase - period < period) return phase - period;
    return phase < period ? phase : phase % period;
}

int64_t LoudnessMeter::IndexOf(int64_t position, int32_t period) const {
    if (period < 1) return 0;
    const int64_t index = position / period;
    return (index < 0 || index >= std::numeric_limits<int32_t>::max()) ? 0 : index;
}

void LoudnessMeter::SeekCheck() {
    seekIndex_ = IndexOf(position_, period100_);
    unmeasuredAhead_ = false;
    const int64_t ahead = period100_ >= 1 ? static_cast<int64_t>(sampleRate_ * 0.1 / period100_) : 0;
    const int64_t length = states100_.Length();
    for (int64_t i = seekIndex_; i < seekIndex_ + ahead && i < length; ++i)
        if (states100_.Get(i) != kMeasuredFull) {
            unmeasuredAhead_ = true;
            break;
        }
    seekPending_ = false;
}

void LoudnessMeter::ProcessSample(const double* const* channels, int frameIndex) {
    const FlushDenormals flush;
    if (position_ < 0) position_ = 0;
    ProcessRun(channels, frameIndex, 1, position_);
}

void LoudnessMeter::ProcessBlock(const double* const* channels, int firstFrame, int frameCount) {
    const FlushDenormals flush;
    if (position_ < 0) position_ = 0;
    int done = 0;
    while (done < frameCount) {
        // Cut the block so that every run ends on a tick frame or before it.
        int64_t run = std::min<int64_t>(frameCount - done, runCapacity_);
        if (period100_ >= 1) run = std::min<int64_t>(run, period100_ - phase100_);
        if (period10_ >= 1) run = std::min<int64_t>(run, period10_ - phase10_);
        run = std::max<int64_t>(run, 1);
        ProcessRun(channels, firstFrame + done, static_cast<int>(run), position_);
        position_ += run;
        done += static_cast<int>(run);
    }
}

// Audio thread. The run's per-channel powers (or, where the meter takes them, its frame
// sums) go to the dialogue sub-meter, which ticks on its own 100 ms clock and asks back
// for the measurement start.
void LoudnessMeter::FeedDialogue(const double* const* channels, int firstFrame, int frames, int channelCount,
                                 int64_t position, const double* frameSums, double frameSumTotal) {
    DialogueFeed feed;
    feed.samples = channels;
    feed.firstFrame = firstFrame;
    feed.powers = channelPowerPointers_.data();
    feed.frameSums = frameSums;
    feed.frameSumTotal = frameSumTotal;
    feed.frameCount = frames;
    feed.channelCount = channelCount;
    feed.position = position;
    feed.elapsedMode = mode_ == MeasurementMode::Elapsed;
    feed.timeCodeMode = mode_ == MeasurementMode::TimeCode;
    feed.paused = paused_;
    feed.unmeasuredAhead = unmeasuredAhead_;
    dialogue_.Process(feed, &LoudnessMeter::DialogueHistoryStart, this);
}

int64_t LoudnessMeter::DialogueHistoryStart(void* context, int64_t tickPosition) {
    auto* engine = static_cast<LoudnessMeter*>(context);
    const int64_t saved = engine->position_;
    engine->position_ = tickPosition;
    engine->UpdateMeasurementStart();
    engine->position_ = saved;
    return std::max<int64_t>(engine->first10Hz_, 0);
}

// Audio thread. The engine's first filter path: both biquads sample by sample, two
// channels per vector; non-finite samples are found here and the cleaned copies made.
void LoudnessMeter::FilterReference(const double* const* channels, int firstFrame, int frames, int n,
                                    const double** measured, bool& allFinite) {
    const kweighting::ReferenceCoefficients coefficients = {shelf_.b0,     shelf_.b1,     shelf_.b2,
                                                            shelf_.a1,     shelf_.a2,     highPass_.b0,
                                                            highPass_.b1,  highPass_.b2,  highPass_.a1,
                                                            highPass_.a2};
    static const double zeros[1] = {0.0};
    const size_t stride = static_cast<size_t>(runCapacity_);
    for (int c = 0; c < n; c += 2) {
        const bool pair = c + 1 < n;
        const int c1 = pair ? c + 1 : c;
        kweighting::ReferencePairState state;
        for (int lane = 0; lane < 2; ++lane) {
            const int slot = lane == 0 ? c : c1;
            state.x1[lane] = filters_.x1[slot], state.x2[lane] = filters_.x2[slot];
            state.y1[lane] = filters_.y1[slot], state.y2[lane] = filters_.y2[slot];
            state.z1[lane] = filters_.z1[slot], state.z2[lane] = filters_.z2[slot];
        }
        const double weight[2] = {weights_[c], pair ? weights_[c + 1] : 0.0};
        double* power0 = channelPowers_.data() + static_cast<size_t>(c) * stride;
        double* power1 = pair ? channelPowers_.data() + static_cast<size_t>(c1) * stride : spareRun_.data();
        const bool finite = kweighting::FilterPairReference(
            coefficients, state, channels[c] + firstFrame, pair ? channels[c + 1] + firstFrame : zeros, pair ? 1 : 0,
            frames, weight, dialogueEnabled_, power0, power1, framePower_.data(), c == 0);
        for (int lane = 0; lane < (pair ? 2 : 1); ++lane) {
            const int slot = lane == 0 ? c : c1;
            filters_.x1[slot] = state.x1[lane], filters_.x2[slot] = state.x2[lane];
            filters_.y1[slot] = state.y1[lane], filters_.y2[slot] = state.y2[lane];
            filters_.z1[slot] = state.z1[lane], filters_.z2[slot] = state.z2[lane];
        }
        if (!finite)
            for (int slot : {c, c1}) {
                double* clean = cleanSamples_.data() + static_cast<size_t>(slot) * stride;
                const double* in = channels[slot] + firstFrame;
                for (int i = 0; i < frames; ++i) clean[i] = std::isfinite(in[i]) ? in[i] : 0.0;
                measured[slot] = clean;
                allFinite = false;
            }
    }
}

// Audio thread: no allocation (but history pages), locks or I/O. The frames of the run
// lie before the next tick or end on it.
void LoudnessMeter::ProcessRun(const double* const* channels, int firstFrame, int frames, int64_t position) {
    if (seekPending_) SeekCheck();
    const int n = std::clamp(std::min(inputChannels_, layoutChannels_), 0, kMaxChannels);
    peakSlots_ = std::max(peakSlots_, n);

    // Non-finite samples (rare) are measured as 0 and larger ones than the filters hold as
    // the limit: the filters, the peak filters and the speech detector all see the cleaned
    // copy. On the fast path the true peak's float conversion checks the samples on its
    // way, so a run of clean samples is read once before the K-weighting.
    const size_t stride = static_cast<size_t>(runCapacity_);
    const double* measured[kMaxChannels];
    bool allFinite = true;
    for (int c = 0; c < n; ++c) {
        measured[c] = channels[c] + firstFrame;
        if (referencePath_) continue;
        TruePeakFilter& filter = truePeak_[static_cast<size_t>(c)];
        double peak = -1.0;
        if (frames >= kShortRunFrames)
            peak = filter.ProcessBlockWithin(measured[c], frames, kMaxFilteredAmplitude);
        else if (AllMeasurable(measured[c], frames))
            peak = PeakOfShortRun(filter, measured[c], frames);
        if (peak < 0.0) {
            double* clean = cleanSamples_.data() + static_cast<size_t>(c) * stride;
            for (int i = 0; i < frames; ++i) clean[i] = Measurable(measured[c][i]);
            measured[c] = clean;
            allFinite = false;
            peak = frames >= kShortRunFrames ? filter.ProcessBlock(clean, frames) : PeakOfShortRun(filter, clean, frames);
        }
        runningPeak_[c] = std::max(runningPeak_[c], peak);
    }

    // The frame powers are written where the short-term window keeps its entries when the
    // run lies in one stretch of its ring (no copy); else into the run buffer.
    double* frameSums = framePower_.data();
    if (!referencePath_)
        if (double* slot = shortTermWindow_.RunSlot(frames)) frameSums = slot;

    // K-weighting two channels at a time; the reference path then takes the true peak of
    // the cleaned samples sample by sample.
    bool dialogueSums = false;
    if (referencePath_) {
        FilterReference(channels, firstFrame, frames, n, measured, allFinite);
        for (int c = 0; c < n; ++c) {
            const double peak = PeakOfShortRun(truePeak_[static_cast<size_t>(c)], measured[c], frames);
            runningPeak_[c] = std::max(runningPeak_[c], peak);
        }
    } else {
        // Mono and stereo dialogue groups are the measured channels: the meter sums the
        // frame sums, and the filters skip the per-channel powers.
        dialogueSums = dialogueEnabled_ && dialogue_.TakesFrameSums(n);
        const bool powers = dialogueEnabled_ && !dialogueSums;
        for (int c = 0; c < n; c += 2) {
            const bool pair = c + 1 < n;
            const double weight[2] = {weights_[c], pair ? weights_[c + 1] : 0.0};
            double* power0 = powers ? channelPowers_.data() + static_cast<size_t>(c) * stride : nullptr;
            double* power1 = powers && pair ? channelPowers_.data() + static_cast<size_t>(c + 1) * stride : nullptr;
            kweighting::State& s0 = filters_.section[c];
            kweighting::State& s1 = filters_.section[pair ? c + 1 : c];
            filterKernel_(section_, s0, s1, measured[c], pair ? measured[c + 1] : nullptr, frames, weight, power0,
                          power1, frameSums, c == 0);
        }
    }

    // The summed power of each frame (0 without channels) enters both windows.
    if (n == 0) std::fill(frameSums, frameSums + frames, 0.0);
    const double runSum = runSum_(frameSums, frames);

    if (dialogueEnabled_) {
        const double* sums = dialogueSums ? frameSums : nullptr;
        if (allFinite)
            FeedDialogue(channels, firstFrame, frames, n, position, sums, runSum);
        else
            FeedDialogue(measured, 0, frames, n, position, sums, runSum);
    }

    momentaryWindow_.PushRun(frameSums, frames, runSum);
    shortTermWindow_.PushRun(frameSums, frames, runSum);

    // The last frame of the run is the only one that can be a tick.
    const int64_t phase100 = phase100_ + frames - 1;
    const int64_t phase10 = phase10_ + frames - 1;
    const bool tick100 = period100_ >= 1 && phase100 == period100_ - 1;
    const bool tick10 = period10_ >= 1 && phase10 == period10_ - 1;
    if (tick100) {
        momentaryWindow_.CloseSegment();
        shortTermWindow_.CloseSegment();
    }
    if (tick100 || tick10) {
        const int64_t tickPosition = position + frames - 1;
        const int64_t saved = position_;
        position_ = tickPosition;
        UpdateMeasurementStart();
        const bool momentaryFull = momentaryWindow_.Full();
        const double u = momentaryWindow_.Mean() * kLoudnessOffset;
        const double t = shortTermWindow_.Mean() * kLoudnessOffset;
        if (tick100) Tick100Hz(u, t, tickPosition);
        if (tick10) Tick10Hz(u, t, momentaryFull, tickPosition);
        position_ = saved;
    }
    if (tick10) ++ticks10_;
    if (tick100) ++ticks100_;
    phase100_ = AdvancePhase(phase100_, frames, period100_);
    phase10_ = AdvancePhase(phase10_, frames, period10_);
}
