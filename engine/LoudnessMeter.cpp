#include "engine/LoudnessMeter.h"

#include "engine/QuorvanRecalculate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using v2d = double __attribute__((vector_size(16)));
using v2i = long long __attribute__((vector_size(16)));

// Zero for a zero or subnormal lane (exponent field 0), else the value. On x86 the
// FTZ/DAZ mode does this for free.
inline v2d FlushTiny(v2d y) {
#if defined(__x86_64__)
    return y;
#endif
    const v2i magnitude = reinterpret_cast<v2i>(y) & 0x7fffffffffffffffLL;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(y) & (magnitude >= 0x0010000000000000LL));
}

// Zero for a lane that is not finite: a NaN or infinity would poison the filter state
// and every window after it.
inline v2d FiniteOrZero(v2d x) {
    const v2d difference = x - x;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(x) & (difference == difference));
}



struct FilterCoefficients {
    double sb0, sb1, sb2, sa1, sa2;  // stage 1, high shelf
    double hb0, hb1, hb2, ha1, ha2;  // stage 2, high pass
};

struct PairState {
    double x1[2], x2[2], y1[2], y2[2], z1[2], z2[2];
};

// Audio thread. Both stages for two channels; in1 advances by stride1 (0 for a lone
// channel). Adds the weighted powers of both to frameSum (or starts it), writes them per
// channel when asked, and returns false when an input sample was not finite (measured
// as 0).
bool FilterPairPlain(const FilterCoefficients& k, PairState& s, const double* in0, const double* in1, int stride1,
                     int frames, const double weight[2], bool storePowers, double* power0, double* power1,
                     double* frameSum, bool firstPair) {
    const v2d sb0 = {k.sb0, k.sb0}, sb1 = {k.sb1, k.sb1}, sb2 = {k.sb2, k.sb2}, sa1 = {k.sa1, k.sa1},
              sa2 = {k.sa2, k.sa2};
    const v2d hb0 = {k.hb0, k.hb0}, hb1 = {k.hb1, k.hb1}, hb2 = {k.hb2, k.hb2}, ha1 = {k.ha1, k.ha1},
              ha2 = {k.ha2, k.ha2};
    v2d x1 = {s.x1[0], s.x1[1]}, x2 = {s.x2[0], s.x2[1]}, y1 = {s.y1[0], s.y1[1]}, y2 = {s.y2[0], s.y2[1]};
    v2d z1 = {s.z1[0], s.z1[1]}, z2 = {s.z2[0], s.z2[1]};
    const v2d w = {weight[0], weight[1]};
    bool finite = true;
    for (int i = 0; i < frames; ++i) {
        const v2d raw = {in0[i], in1[i * stride1]};
        const v2d x = FiniteOrZero(raw);
        finite = finite && x[0] == raw[0] && x[1] == raw[1];
        const v2d y = FlushTiny(((sb0 * x + sb1 * x1 + sb2 * x2) - sa2 * y2) - sa1 * y1);
        const v2d z = FlushTiny(((hb0 * y + hb1 * y1 + hb2 * y2) - ha2 * z2) - ha1 * z1);
        x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
        const v2d weighted = z * w;
        const v2d p = weighted * weighted;
        if (storePowers) power0[i] = p[0], power1[i] = p[1];
        frameSum[i] = (firstPair ? 0.0 : frameSum[i]) + (p[0] + p[1]);
    }
    s.x1[0] = x1[0], s.x1[1] = x1[1], s.x2[0] = x2[0], s.x2[1] = x2[1];
    s.y1[0] = y1[0], s.y1[1] = y1[1], s.y2[0] = y2[0], s.y2[1] = y2[1];
    s.z1[0] = z1[0], s.z1[1] = z1[1], s.z2[0] = z2[0], s.z2[1] = z2[1];
    return finite;
}

#if defined(__x86_64__)
// The same with fused multiply-adds: the feedback term is the last operation, so each
// stage's recurrence costs one FMA latency per sample. Subnormals are flushed by the
// FTZ/DAZ mode the caller sets.
__attribute__((target("avx2,fma"))) bool FilterPairFma(const FilterCoefficients& k, PairState& s, const double* in0,
                                                       const double* in1, int stride1, int frames,
                                                       const double weight[2], bool storePowers, double* power0,
                                                       double* power1, double* frameSum, bool firstPair) {
    const __m128d sb0 = _mm_set1_pd(k.sb0), sb1 = _mm_set1_pd(k.sb1), sb2 = _mm_set1_pd(k.sb2);
    const __m128d sa1 = _mm_set1_pd(k.sa1), sa2 = _mm_set1_pd(k.sa2);
    const __m128d hb0 = _mm_set1_pd(k.hb0), hb1 = _mm_set1_pd(k.hb1), hb2 = _mm_set1_pd(k.hb2);
    const __m128d ha1 = _mm_set1_pd(k.ha1), ha2 = _mm_set1_pd(k.ha2);
    __m128d x1 = _mm_loadu_pd(s.x1), x2 = _mm_loadu_pd(s.x2), y1 = _mm_loadu_pd(s.y1), y2 = _mm_loadu_pd(s.y2);
    __m128d z1 = _mm_loadu_pd(s.z1), z2 = _mm_loadu_pd(s.z2);
    const __m128d w = _mm_loadu_pd(weight);
    __m128d nonFinite = _mm_setzero_pd();
    for (int i = 0; i < frames; ++i) {
        __m128d x = _mm_set_pd(in1[i * stride1], in0[i]);
        const __m128d difference = _mm_sub_pd(x, x);
        const __m128d bad = _mm_cmpunord_pd(difference, difference);
        nonFinite = _mm_or_pd(nonFinite, bad);
        x = _mm_andnot_pd(bad, x);
        const __m128d shelfForward = _mm_fmadd_pd(sb2, x2, _mm_fmadd_pd(sb1, x1, _mm_mul_pd(sb0, x)));
        const __m128d y = _mm_fnmadd_pd(sa1, y1, _mm_fnmadd_pd(sa2, y2, shelfForward));
        const __m128d passForward = _mm_fmadd_pd(hb2, y2, _mm_fmadd_pd(hb1, y1, _mm_mul_pd(hb0, y)));
        const __m128d z = _mm_fnmadd_pd(ha1, z1, _mm_fnmadd_pd(ha2, z2, passForward));
        x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
        const __m128d weighted = _mm_mul_pd(z, w);
        const __m128d p = _mm_mul_pd(weighted, weighted);
        if (storePowers) {
            _mm_storel_pd(power0 + i, p);
            _mm_storeh_pd(power1 + i, p);
        }
        const double both = _mm_cvtsd_f64(_mm_add_sd(p, _mm_unpackhi_pd(p, p)));
        frameSum[i] = (firstPair ? 0.0 : frameSum[i]) + both;
    }
    _mm_storeu_pd(s.x1, x1), _mm_storeu_pd(s.x2, x2), _mm_storeu_pd(s.y1, y1), _mm_storeu_pd(s.y2, y2);
    _mm_storeu_pd(s.z1, z1), _mm_storeu_pd(s.z2, z2);
    return _mm_movemask_pd(nonFinite) == 0;
}

bool HasFma() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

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

bool FilterPair(const FilterCoefficients& k, PairState& s, const double* in0, const double* in1, int stride1,
                int frames, const double weight[2], bool storePowers, double* power0, double* power1,
                double* frameSum, bool firstPair) {
#if defined(__x86_64__)
    if (HasFma())
        return FilterPairFma(k, s, in0, in1, stride1, frames, weight, storePowers, power0, power1, frameSum,
                             firstPair);
#endif
    return FilterPairPlain(k, s, in0, in1, stride1, frames, weight, storePowers, power0, power1, frameSum,
                           firstPair);
}

// Runs shorter than this take the true-peak filter's sample path.
constexpr int kShortRunFrames = 16;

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
    speechRatio_.flags = &speechFlags;
    SetSampleRate(44100.0);
}

LoudnessMeter::~LoudnessMeter() = default;

// ---------------------------------------------------------------- set-up

void LoudnessMeter::SetSampleRate(double rateHz) {
    sampleRate_ = rateHz;
    const int rate = static_cast<int>(rateHz);
    period10_ = rate / 10;
    period100_ = rate / 100;
    momentaryWindow_.Configure(static_cast<int32_t>(std::floor(momentaryWindowMs_ * rateHz * 0.001)));
    shortTermWindow_.Configure(static_cast<int32_t>(std::floor(shortTermWindowMs_ * rateHz * 0.001)));
    peakAverageWindow_.Configure(150);
    std::fill(std::begin(peakRing_), std::end(peakRing_), 0.0);
    peakRingPosition_ = peakRingMaxIndex_ = 0;
    peakRingMax_ = 0.0;
    shelf_ = BiquadCoefficients::ForSampleRate(shelfReference_, rateHz);
    highPass_ = BiquadCoefficients::ForSampleRate(highPassReference_, rateHz);
    filters_ = FilterState{};
    ConfigureRunBuffers();
    dialogue_.SetSampleRate(rateHz);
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
static void ConfigureWindowIfChanged(SlidingPowerWindow& window, int windowMs, double sampleRate) {
    const auto entries = static_cast<int32_t>(std::floor(windowMs * sampleRate * 0.001));
    if (entries == window.windowLength && window.ringLength == entries + 1 &&
        window.ring.size() == static_cast<size_t>(window.ringLength))
        return;
    window.Configure(entries);
}

void LoudnessMeter::SetMomentaryWindowMs(int windowMs) {
    momentaryWindowMs_ = windowMs;
    ConfigureWindowIfChanged(momentaryWindow_, windowMs, sampleRate_);
}

void LoudnessMeter::SetShortTermWindowMs(int windowMs) {
    shortTermWindowMs_ = windowMs;
    ConfigureWindowIfChanged(shortTermWindow_, windowMs, sampleRate_);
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

void LoudnessMeter::RequestRestart() {
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
    seekIndex_ = position_;
    seekPending_ = true;
    dialogue_.ClearTickCount();
}

// ---------------------------------------------------------------- reset

void LoudnessMeter::ResetPeakState() {
    std::fill(std::begin(runningPeak_), std::end(runningPeak_), 0.0);
    for (auto& v : channelPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    for (auto& v : channelMaxPeakDb_) v.store(kNoValueDb, std::memory_order_relaxed);
    for (auto& filter : truePeak_) filter.Reset();
    peakAverageWindow_.Configure(150);
    std::fill(std::begin(peakRing_), std::end(peakRing_), 0.0);
    peakRingPosition_ = peakRingMaxIndex_ = 0;
    peakRingMax_ = 0.0;
}

void LoudnessMeter::Reset() {
    if (owner_.lock) owner_.lock(owner_.context);
    // Never waits (this may run on the audio thread): a running or queued re-measurement
    // is aborted and publishes nothing; the history pages it may still read stay valid.
    if (recalculation_) recalculation_->AbortAndClearSelection();
    ResizeHistories(0, 0);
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
    filters_ = FilterState{};
    momentaryWindow_.Clear();
    shortTermWindow_.Clear();
    peakAverageWindow_.Clear();
    std::fill(std::begin(peakRing_), std::end(peakRing_), 0.0);
    peakRingPosition_ = peakRingMaxIndex_ = 0;
    peakRingMax_ = 0.0;
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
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

int64_t LoudnessMeter::IndexOf(int64_t position, int32_t period) const {
    if (period < 1) return 0;
    const int64_t index = position / period;
    return (index < 0 || index >= std::numeric_limits<int32_t>::max()) ? 0 : index;
}

void LoudnessMeter::SeekCheck() {
    seekIndex_ = IndexOf(position_, period100_);
    unmeasuredAhead_ = false;
    const int64_t ahead = period100_ >= 1 ? static_cast<int64_t>(sampleRate_ * 0.1 / period100_) : 0;
    const int64_t length = states100.Length();
    for (int64_t i = seekIndex_; i < seekIndex_ + ahead && i < length; ++i)
        if (states100.Get(i) != kMeasuredFull) {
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

// Audio thread. The run's per-channel powers go to the dialogue sub-meter, which ticks
// on its own 100 ms clock and asks back for the measurement start.
void LoudnessMeter::FeedDialogue(const double* const* channels, int firstFrame, int frames, int channelCount,
                                 int64_t position) {
    DialogueFeed feed;
    feed.samples = channels;
    feed.firstFrame = firstFrame;
    feed.powers = channelPowerPointers_.data();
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

// Audio thread: no allocation (but history pages), locks or I/O. The frames of the run
// lie before the next tick or end on it.
void LoudnessMeter::ProcessRun(const double* const* channels, int firstFrame, int frames, int64_t position) {
    if (seekPending_) SeekCheck();
    const int n = std::clamp(std::min(inputChannels_, layoutChannels_), 0, kMaxChannels);

    // K-weighting two channels at a time (each lane its own recurrence), then the true
    // peak of the cleaned samples.
    const FilterCoefficients coefficients = {shelf_.b0, shelf_.b1, shelf_.b2, shelf_.a1, shelf_.a2,
                                             highPass_.b0, highPass_.b1, highPass_.b2, highPass_.a1, highPass_.a2};
    static const double zeros[1] = {0.0};
    bool finiteInput[kMaxChannels];
    const size_t stride = static_cast<size_t>(runCapacity_);
    for (int c = 0; c < n; c += 2) {
        const bool pair = c + 1 < n;
        const int c1 = pair ? c + 1 : c;
        PairState state;
        for (int lane = 0; lane < 2; ++lane) {
            const int slot = lane == 0 ? c : c1;
            state.x1[lane] = filters_.x1[slot], state.x2[lane] = filters_.x2[slot];
            state.y1[lane] = filters_.y1[slot], state.y2[lane] = filters_.y2[slot];
            state.z1[lane] = filters_.z1[slot], state.z2[lane] = filters_.z2[slot];
        }
        const double weight[2] = {weights_[c], pair ? weights_[c + 1] : 0.0};
        double* power0 = channelPowers_.data() + static_cast<size_t>(c) * stride;
        double* power1 = pair ? channelPowers_.data() + static_cast<size_t>(c1) * stride : spareRun_.data();
        const bool finite =
            FilterPair(coefficients, state, channels[c] + firstFrame, pair ? channels[c + 1] + firstFrame : zeros,
                       pair ? 1 : 0, frames, weight, dialogueEnabled_, power0, power1, framePower_.data(), c == 0);
        finiteInput[c] = finiteInput[c1] = finite;
        for (int lane = 0; lane < (pair ? 2 : 1); ++lane) {
            const int slot = lane == 0 ? c : c1;
            filters_.x1[slot] = state.x1[lane], filters_.x2[slot] = state.x2[lane];
            filters_.y1[slot] = state.y1[lane], filters_.y2[slot] = state.y2[lane];
            filters_.z1[slot] = state.z1[lane], filters_.z2[slot] = state.z2[lane];
        }
    }
    // Non-finite samples (rare) reach the peak filters and the speech detector as 0.
    const double* measured[kMaxChannels];
    bool allFinite = true;
    for (int c = 0; c < n; ++c) {
        measured[c] = channels[c] + firstFrame;
        if (!finiteInput[c]) {
            double* clean = cleanSamples_.data() + static_cast<size_t>(c) * stride;
            for (int i = 0; i < frames; ++i) clean[i] = std::isfinite(measured[c][i]) ? measured[c][i] : 0.0;
            measured[c] = clean;
            allFinite = false;
        }
        TruePeakFilter& filter = truePeak_[static_cast<size_t>(c)];
        double peak = 0.0;
        if (frames < kShortRunFrames) {
            // A frame or a few (the per-frame feed): the sample path costs less than
            // setting up a vector run.
            for (int i = 0; i < frames; ++i) peak = std::max(peak, filter.Process(measured[c][i]));
        } else {
            peak = filter.ProcessBlock(measured[c], frames);
        }
        runningPeak_[c] = std::max(runningPeak_[c], peak);
    }

    if (dialogueEnabled_) {
        if (allFinite)
            FeedDialogue(channels, firstFrame, frames, n, position);
        else
            FeedDialogue(measured, 0, frames, n, position);
    }

    // The summed power of each frame (0 without channels) enters both windows.
    if (n == 0) std::fill(framePower_.begin(), framePower_.begin() + frames, 0.0);
    const double runSum = SlidingPowerWindow::SumOfRun(framePower_.data(), frames);
    momentaryWindow_.PushRun(framePower_.data(), frames, runSum);
    shortTermWindow_.PushRun(framePower_.data(), frames, runSum);

    // The last frame of the run is the only one that can be a tick.
    const int64_t phase100 = phase100_ + frames - 1;
    const int64_t phase10 = phase10_ + frames - 1;
    const bool tick100 = period100_ >= 1 && phase100 == period100_ - 1;
    const bool tick10 = period10_ >= 1 && phase10 == period10_ - 1;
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
    if (period100_ >= 1) phase100_ = (phase100_ + frames) % period100_;
    if (period10_ >= 1) phase10_ = (phase10_ + frames) % period10_;
}
