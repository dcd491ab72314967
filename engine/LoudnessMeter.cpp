#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using v2d = double __attribute__((vector_size(16)));
using v2i = long long __attribute__((vector_size(16)));

// Zero for a zero or subnormal lane (exponent field 0), else the value.
inline v2d FlushTiny(v2d y) {
    const v2i magnitude = reinterpret_cast<v2i>(y) & 0x7fffffffffffffffLL;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(y) & (magnitude >= 0x0010000000000000LL));
}

// Zero for a lane that is not finite: a NaN or infinity would poison the filter state
// and every window after it.
inline v2d FiniteOrZero(v2d x) {
    const v2d difference = x - x;
    return reinterpret_cast<v2d>(reinterpret_cast<v2i>(x) & (difference == difference));
}

inline double FiniteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

void StoreRelaxed(std::atomic<double>& target, double value) { target.store(value, std::memory_order_relaxed); }
double LoadRelaxed(const std::atomic<double>& source) { return source.load(std::memory_order_relaxed); }

}  // namespace

void MeterReadouts::Reset() {
    for (auto* v : {&momentaryDb, &shortTermDb, &integratedDb, &truePeakDb, &maxTruePeakDb, &maxMomentaryDb,
                    &maxShortTermDb})
        StoreRelaxed(*v, -120.0);
    for (auto* v : {&loudnessRangeLu, &lraHighDb, &lraLowDb, &dynamicsDb, &plrDb}) StoreRelaxed(*v, 0.0);
}

LoudnessMeter::LoudnessMeter(const LoudnessMeterOwner& owner, const std::atomic<uint8_t>* processingFlag)
    : owner_(owner), processingFlag_(processingFlag) {
    scale_.SetAmplitudeFloor(-120.0);
    scale_.SetPowerFloor(-120.0);
    for (auto& v : channelPeakDb_) v.store(-120.0, std::memory_order_relaxed);
    for (auto& v : channelMaxPeakDb_) v.store(-120.0, std::memory_order_relaxed);
    std::fill(std::begin(weights_), std::end(weights_), 0.0);
    weights_[0] = weights_[1] = 1.0;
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
}

void LoudnessMeter::ConfigureRunBuffers() {
    // A run ends at the next 100 Hz tick at the latest; without ticks (rates below
    // 100 Hz) runs are cut at 4096 frames.
    runCapacity_ = period100_ >= 1 ? std::min(period100_, 1 << 16) : 4096;
    channelPowers_.assign(static_cast<size_t>(kMaxChannels) * static_cast<size_t>(runCapacity_), 0.0);
    channelPowerPointers_.resize(kMaxChannels);
    for (int c = 0; c < kMaxChannels; ++c)
        channelPowerPointers_[static_cast<size_t>(c)] = channelPowers_.data() + static_cast<size_t>(c) * static_cast<size_t>(runCapacity_);
    framePower_.assign(static_cast<size_t>(runCapacity_), 0.0);
    truePeak_.Configure(runCapacity_);
}

void LoudnessMeter::SetMomentaryWindowMs(int windowMs) {
    momentaryWindowMs_ = windowMs;
    momentaryWindow_.Configure(static_cast<int32_t>(std::floor(windowMs * sampleRate_ * 0.001)));
}

void LoudnessMeter::SetShortTermWindowMs(int windowMs) {
    shortTermWindowMs_ = windowMs;
    shortTermWindow_.Configure(static_cast<int32_t>(std::floor(windowMs * sampleRate_ * 0.001)));
}

void LoudnessMeter::SetTruePeakCoefficients(const double* interleaved, int tapsPerPhase) {
    truePeak_.SetCoefficients(interleaved, tapsPerPhase);
}

void LoudnessMeter::SetLayout(int layoutIndex, int channelCount, const double* weights) {
    layoutIndex_ = layoutIndex;
    layoutChannels_ = std::clamp(channelCount, 0, kMaxChannels);
    for (int c = 0; c < kMaxChannels; ++c) weights_[c] = weights ? weights[c] : (c < layoutChannels_ ? 1.0 : 0.0);
}

void LoudnessMeter::RequestRestart() {
    phase10_ = phase100_ = 0;
    ticks10_ = ticks100_ = 0;
    seekIndex_ = position_;
    seekPending_ = true;
}

// ---------------------------------------------------------------- reset

void LoudnessMeter::ResetPeakState() {
    std::fill(std::begin(runningPeak_), std::end(runningPeak_), 0.0);
    for (auto& v : channelPeakDb_) v.store(-120.0, std::memory_order_relaxed);
    for (auto& v : channelMaxPeakDb_) v.store(-120.0, std::memory_order_relaxed);
    truePeak_.Reset();
    peakAverageWindow_.Configure(150);
    std::fill(std::begin(peakRing_), std::end(peakRing_), 0.0);
    peakRingPosition_ = peakRingMaxIndex_ = 0;
    peakRingMax_ = 0.0;
}

void LoudnessMeter::Reset() {
    if (owner_.lock) owner_.lock(owner_.context);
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
}

// ---------------------------------------------------------------- readouts

double LoudnessMeter::GetReadout(int readoutId) const {
    const MeterReadouts& r = readouts_;
    switch (readoutId) {
        case kReadoutMomentary: return LoadRelaxed(r.momentaryDb);
        case kReadoutShortTerm: return LoadRelaxed(r.shortTermDb);
        case kReadoutMaxMomentary: return LoadRelaxed(r.maxMomentaryDb);
        case kReadoutMaxShortTerm: return LoadRelaxed(r.maxShortTermDb);
        case kReadoutMaxTruePeak: return LoadRelaxed(r.maxTruePeakDb);
        case kReadoutLoudnessRange: return LoadRelaxed(r.loudnessRangeLu);
        case kReadoutIntegrated: return LoadRelaxed(r.integratedDb);
        case kReadoutDynamics: return LoadRelaxed(r.dynamicsDb);
        case kReadoutPlr: return LoadRelaxed(r.plrDb);
        case kReadoutLraLow: return LoadRelaxed(r.lraLowDb);
        case kReadoutLraHigh: return LoadRelaxed(r.lraHighDb);
        case kReadoutDialogueIntegrated: return -120.0;
        case kReadoutDialogueLoudnessRange: return 0.0;
        default: return 0.0;
    }
}

double LoudnessMeter::GetIntegrated() const { return GetReadout(kReadoutIntegrated); }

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
    if (position_ < 0) position_ = 0;
    ProcessRun(channels, frameIndex, 1, position_);
}

void LoudnessMeter::ProcessBlock(const double* const* channels, int firstFrame, int frameCount) {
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

// Audio thread: no allocation (but history pages), locks or I/O. The frames of the run
// lie before the next tick or end on it.
void LoudnessMeter::ProcessRun(const double* const* channels, int firstFrame, int frames, int64_t position) {
    if (seekPending_) SeekCheck();
    const int n = std::clamp(std::min(inputChannels_, layoutChannels_), 0, kMaxChannels);

    // K-weighting, two channels per vector: both lanes run their own recurrence.
    const v2d sb0 = {shelf_.b0, shelf_.b0}, sb1 = {shelf_.b1, shelf_.b1}, sb2 = {shelf_.b2, shelf_.b2};
    const v2d sa1 = {shelf_.a1, shelf_.a1}, sa2 = {shelf_.a2, shelf_.a2};
    const v2d hb0 = {highPass_.b0, highPass_.b0}, hb1 = {highPass_.b1, highPass_.b1}, hb2 = {highPass_.b2, highPass_.b2};
    const v2d ha1 = {highPass_.a1, highPass_.a1}, ha2 = {highPass_.a2, highPass_.a2};
    static const double zeros[1] = {0.0};
    for (int c = 0; c < n; c += 2) {
        const bool pair = c + 1 < n;
        const double* in0 = channels[c] + firstFrame;
        const double* in1 = pair ? channels[c + 1] + firstFrame : zeros;
        const int step1 = pair ? 1 : 0;
        const int c1 = pair ? c + 1 : c;
        v2d x1 = {filters_.x1[c], filters_.x1[c1]}, x2 = {filters_.x2[c], filters_.x2[c1]};
        v2d y1 = {filters_.y1[c], filters_.y1[c1]}, y2 = {filters_.y2[c], filters_.y2[c1]};
        v2d z1 = {filters_.z1[c], filters_.z1[c1]}, z2 = {filters_.z2[c], filters_.z2[c1]};
        const v2d weight = {weights_[c], pair ? weights_[c + 1] : 0.0};
        double* power0 = channelPowers_.data() + static_cast<size_t>(c) * static_cast<size_t>(runCapacity_);
        double* power1 = channelPowers_.data() + static_cast<size_t>(c1) * static_cast<size_t>(runCapacity_);
        float* peakIn0 = truePeak_.RunInput(c);
        float* peakIn1 = truePeak_.RunInput(c1);
        v2d largest = {0.0, 0.0};
        for (int k = 0; k < frames; ++k) {
            const v2d x = FiniteOrZero(v2d{in0[k], in1[k * step1]});
            const v2d y = FlushTiny(sb0 * x + sb1 * x1 + sb2 * x2 - sa1 * y1 - sa2 * y2);
            x2 = x1;
            x1 = x;
            const v2d z = FlushTiny(hb0 * y + hb1 * y1 + hb2 * y2 - ha1 * z1 - ha2 * z2);
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            const v2d w = z * weight;
            const v2d p = w * w;
            power0[k] = p[0];
            if (pair) {
                power1[k] = p[1];
                peakIn1[k] = static_cast<float>(x[1]);
            }
            peakIn0[k] = static_cast<float>(x[0]);
            const v2d magnitude = reinterpret_cast<v2d>(reinterpret_cast<v2i>(x) & 0x7fffffffffffffffLL);
            largest = magnitude > largest ? magnitude : largest;
        }
        filters_.x1[c] = x1[0], filters_.x2[c] = x2[0], filters_.y1[c] = y1[0], filters_.y2[c] = y2[0];
        filters_.z1[c] = z1[0], filters_.z2[c] = z2[0];
        if (pair) {
            filters_.x1[c1] = x1[1], filters_.x2[c1] = x2[1], filters_.y1[c1] = y1[1], filters_.y2[c1] = y2[1];
            filters_.z1[c1] = z1[1], filters_.z2[c1] = z2[1];
        }
        runningPeak_[c] = std::max(runningPeak_[c], truePeak_.RunPeak(c, frames, largest[0]));
        if (pair) runningPeak_[c1] = std::max(runningPeak_[c1], truePeak_.RunPeak(c1, frames, largest[1]));
    }

    // Sum over the channels, then both windows.
    for (int k = 0; k < frames; ++k) {
        double sum = 0.0;
        for (int c = 0; c < n; ++c) sum += channelPowers_[static_cast<size_t>(c) * static_cast<size_t>(runCapacity_) + static_cast<size_t>(k)];
        momentaryWindow_.Push(sum);
        shortTermWindow_.Push(sum);
    }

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
