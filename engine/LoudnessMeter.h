// The loudness measurement engine: BS.1770 K-weighting, the momentary and short-term
// windows, 4x true peak, gated integrated loudness, loudness range, PLR and dynamics,
// with readouts at 100 Hz and 10 Hz written into the measurement histories.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/GatedPowerSet.h"
#include "engine/HistoryRoutines.h"
#include "engine/LoudnessPrimitives.h"
#include "engine/MeasurementHistory.h"
#include "engine/MeasurementMode.h"
#include "engine/NoValue.h"
#include "engine/ChannelLayouts.h"
#include "engine/DialogueMeter.h"
#include "engine/TruePeakFilter.h"
#include "engine/GatedPowerSet.h"
#include "engine/HistoryRoutines.h"
#include "engine/LoudnessPrimitives.h"
#include "engine/MeasurementHistory.h"
#include "engine/ChannelLayouts.h"
#include "engine/DialogueMeter.h"
#include "engine/SampleRateLimits.h"
#include "engine/TruePeakFilter.h"
#include "engine/GatedPowerSet.h"
#include "engine/HistoryRoutines.h"
#include "engine/LoudnessPrimitives.h"
#include "engine/MeasurementHistory.h"
#include "engine/ChannelLayouts.h"
#include "engine/DialogueMeter.h"
#include "engine/TruePeakFilter.h"
#include "engine/KWeightingKernels.h"

class QuorvanRecalculate;

// Readout ids of LoudnessMeter::GetReadout.
enum ReadoutId : int {
    kReadoutMomentaryLufs = 1,
    kReadoutShortTermLufs = 2,
    kReadoutMaxMomentaryLufs = 4,
    kReadoutMaxShortTermLufs = 5,
    kReadoutMaxTruePeakDbtp = 6,
    kReadoutLoudnessRangeLu = 7,
    kReadoutDialogueLoudnessRangeLu = 8,
    kReadoutIntegratedLufs = 9,
    kReadoutDialogueIntegratedLufs = 10,
    kReadoutDynamicsLu = 11,
    kReadoutPlrLu = 12,
    kReadoutLraLowLufs = 13,
    kReadoutLraHighLufs = 14,
};

// The engine's live values. Read by other threads without the lock: each is a whole value
// of the last or the current tick (relaxed).
struct MeterReadouts {
    std::atomic<double> momentaryLufs{kNoValueDb};
    std::atomic<double> shortTermLufs{kNoValueDb};
    std::atomic<double> integratedLufs{kNoValueDb};
    std::atomic<double> loudnessRangeLu{0.0};
    std::atomic<double> lraHighLufs{0.0};
    std::atomic<double> lraLowLufs{0.0};
    std::atomic<double> truePeakDbtp{kNoValueDb};
    std::atomic<double> maxTruePeakDbtp{kNoValueDb};
    std::atomic<double> dynamicsLu{0.0};
    std::atomic<double> plrLu{0.0};
    std::atomic<double> maxMomentaryLufs{kNoValueDb};
    std::atomic<double> maxShortTermLufs{kNoValueDb};
    // The integrated loudness's gated-block tally (count and power sum of the blocks above the
    // absolute gate), for the graphs' relative-gate line.
    std::atomic<int64_t> integratedGatedCount{0};
    std::atomic<double> integratedGatedSum{0.0};

    void Reset();
};

// The plug-in side the engine calls on a full reset: its recursive lock around the reset
// and the parameters the reset sets (Param::BwfTimeReference := 0, Param::MeasuredSampleRate := rate,
// Param::SelectionStart := Param::SelectionEnd := -1). Plain
// function pointers; any may be null.
struct LoudnessMeterOwner {
    void* context = nullptr;
    void (*lock)(void* context) = nullptr;
    void (*unlock)(void* context) = nullptr;
    void (*afterReset)(void* context, double sampleRate) = nullptr;
};

class LoudnessMeter {
public:
    static constexpr int kMaxChannels = 24;
    static constexpr double kLoudnessOffset = 0.8529037030705663;  // -0.691 dB
    static constexpr double kAbsoluteGatePower = 1e-7;             // -70 LUFS
    static constexpr float kEmptyPower = 1e-12f;

    LoudnessMeter(const LoudnessMeterOwner& owner, const std::atomic<uint8_t>* processingFlag);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Set-up (not the audio thread: allocates the windows and run buffers). A rate outside
    // (0, 768000] (NaN too) is refused: the engine keeps its rate and everything else.
    SampleRateResult SetSampleRate(double rateHz);
    double SampleRate() const { return sampleRate_; }
    // Window lengths in ms (Param::MomentaryWindowMs and Param::ShortTermWindowMs): rebuild their rings empty.
    void SetMomentaryWindowMs(int windowMs);
    void SetShortTermWindowMs(int windowMs);
    // Param::EcoTruePeakMode: the 48-tap table when on, the 124-tap low-pass when off.
    void SetTruePeakEco(bool eco);
    bool TruePeakEco() const { return truePeakEco_; }
    // Runs that need no dialogue values (the benchmark) may leave the dialogue sub-meter
    // unfed; the meter always feeds it.
    void SetDialogueEnabled(bool enabled) { dialogueEnabled_ = enabled; }
    // Set-up: the engine's first, plain kernels (both biquads sample by sample, the sliding
    // windows entry by entry, the true peak sample by sample in double, the speech
    // converters interpolating between table rows) instead of the vectorised ones, as the
    // reference the fast path is compared with. Restarts the filters and windows.
    void SetReferencePath(bool reference);
    bool ReferencePath() const { return referencePath_; }

    // Settings applied by the parameter changes (under the plug-in lock).
    void SetInputChannelCount(int channels) { inputChannels_ = channels; }
    // The active layout: its index and channel count; the weights are the layout's row of
    // the weight table, or the given 24 weights (one per channel slot) when not null.
    void SetLayout(int layoutIndex, int channelCount, const double* weights = nullptr);
    // Front channels of the layout for the dialogue sub-meter (-1: none).
    void SetDialogueChannels(const DialogueChannels& channels) { dialogue_.SetChannels(channels.left, channels.right, channels.centre); }
    const ChannelWeightTable& WeightTable() const { return weightTable_; }
    int LayoutIndex() const { return layoutIndex_; }
    int LayoutChannelCount() const { return layoutChannels_; }
    void SetMeasurementMode(MeasurementMode mode) { mode_ = mode; }
    MeasurementMode Mode() const { return mode_; }
    void SetPaused(bool paused) { paused_ = paused; }
    // Any thread: the selection's re-measurement reads it outside the spin lock.
    void SetRelativeGateFactor(double factor) { relativeGateFactor_.store(factor, std::memory_order_relaxed); }
    double RelativeGateFactor() const { return relativeGateFactor_.load(std::memory_order_relaxed); }

    // Time line: the caller sets the position of the next frame.
    void SetPosition(int64_t position) { position_ = position; }
    int64_t Position() const { return position_; }
    void SetStartOffset(int64_t samples) { startOffset_ = samples; }
    int64_t StartOffset() const { return startOffset_; }
    // The host transport's restart request: phase counters and tick counts 0, seek at the
    // current position.
    void RequestRestart();

    // Audio thread: no locks or I/O; allocates only when a history reaches a new page.
    // One measurement step for the frame at that index of the block, at Position(); the
    // caller advances the position.
    void ProcessSample(const double* const* channels, int frameIndex);
    // Audio thread, same rules: frames [firstFrame, firstFrame + frameCount) at Position(),
    // Position() + 1, ...; leaves Position() after the last frame. Equal to the same
    // frames fed one by one, but filtered and peak-detected in vectorised runs.
    void ProcessBlock(const double* const* channels, int firstFrame, int frameCount);

    // Full measurement reset (takes the owner's lock; never waits for a re-measurement:
    // a running or queued one is aborted and publishes nothing).
    void Reset();
    // Filters and windows restart at the current position; results and histories stay.
    void RestartWindows();

    // The selection's value while a range selection is active, else the live one.
    double GetReadout(int readoutId) const;
    // The live value whatever the selection.
    double LiveReadout(int readoutId) const;
    // The synchronous selection update (the export range): measures [first, last] on the
    // calling thread (not the audio thread) before it returns.
    void SetSelection(int32_t first, int32_t last);
    double GetIntegrated() const;
    const MeterReadouts& Readouts() const { return readouts_; }

    // Per-channel true peak of the last 10 ms and the maxima, dBTP (other threads read
    // them whole, relaxed).
    double ChannelTruePeakDb(int channel) const { return channelPeakDb_[static_cast<size_t>(channel)].load(std::memory_order_relaxed); }
    double ChannelMaxTruePeakDb(int channel) const { return channelMaxPeakDb_[static_cast<size_t>(channel)].load(std::memory_order_relaxed); }

    DialogueMeter& Dialogue() { return dialogue_; }
    const DialogueMeter& Dialogue() const { return dialogue_; }

    void AttachRecalculation(QuorvanRecalculate* recalculation) { recalculation_ = recalculation; }
    QuorvanRecalculate* Recalculation() const { return recalculation_; }

    // ---- histories (the engine's time line) ----
    // Empties or resizes every series (new entries get their empty values; in TIME CODE
    // mode the content is cleared first). The gated sets follow.
    void ResizeHistories(int64_t length10Hz, int64_t length100Hz);
    void ClearHistoriesFromStart();
    // Records the capacity; pages are stored only where values are written, so nothing is
    // committed for empty capacity and recorded histories stay as they are.
    void ReserveHistories(int64_t entries10Hz, int64_t entries100Hz);
    int64_t Capacity10Hz() const { return capacity10Hz_; }
    int64_t Capacity100Hz() const { return capacity100Hz_; }
    // Param::RamUsageSettings (hours, clamped to 1..24): grows the recorded capacities when smaller.
    // Returns the wanted 100 Hz entries (for the display copies).
    int64_t ApplyHistoryCapacity(double hoursParameter);
    void SetHistoryStart(int64_t first100Hz, int64_t first10Hz);
    void UpdatePosition100Hz();
    void UpdatePosition10Hz();
    void UpdateMeasurementStart();
    int64_t History100HzLength() const;
    int64_t History10HzLength() const;
    // Not the audio thread: gives every history the audio path writes kSparePages pages in
    // its pool, and every gated set that mirrors one a node page ahead, so that new positions
    // are written without allocating. The pages are made before the owner's lock is taken
    // and handed over under it; nothing is allocated while the pools are full. False when
    // memory ran out (the pools keep what they had and a dry pool still allocates).
    static constexpr int64_t kSparePages = 2;
    bool TopUpHistoryPages();
    // Pages the histories and gated sets had to allocate because their pool was dry, since
    // construction.
    int64_t HistoryDryAllocations();
    // After a state load: the gated sets rebuilt from the stored powers (every stored
    // position counts as measured with full windows) and the values recomputed.
    void RebuildGatedSets();
    // The 10 Hz positions the live integrated loudness (complete blocks above the
    // absolute gate) and loudness range (after the warm-up) count: non-zero = counted.
    const ByteHistory& IntegratedMembership() const { return inIntegratedSet_; }
    const ByteHistory& RangeMembership() const { return inRangeSet_; }
    // The LRA list in ascending order (the state chunk stores it).
    void CopySortedShortTermPowers(std::vector<float>& out) const;
    void UpdateSpeechPercent();

    int64_t FirstValid100Hz() const { return first100Hz_; }
    int64_t FirstValid10Hz() const { return first10Hz_; }
    bool StartKnown() const { return startKnown_; }
    int32_t Current100HzIndex() const { return current100_.load(std::memory_order_relaxed); }
    int32_t Previous100HzIndex() const { return previous100_.load(std::memory_order_relaxed); }
    int32_t Current10HzIndex() const { return current10_.load(std::memory_order_relaxed); }
    int64_t Ticks10Hz() const { return ticks10_; }
    int64_t Ticks100Hz() const { return ticks100_; }
    bool UnmeasuredAhead() const { return unmeasuredAhead_; }
    double SpeechPercent() const { return speechRatio_.percent; }

    // ---- the measurement state of a saved chunk ----
    // Count and sum of the powers the integrated loudness and the loudness range gate.
    GatedPowerSet::Tally IntegratedTally() const { return integratedSet_.All(); }
    // The same as last published, for readers on other threads.
    GatedPowerSet::Tally PublishedIntegratedTally() const {
        return {readouts_.integratedGatedCount.load(std::memory_order_relaxed),
                readouts_.integratedGatedSum.load(std::memory_order_relaxed)};
    }
    GatedPowerSet::Tally RangeTally() const { return rangeSet_.All(); }
    // Restored live readouts; call after the histories (and RebuildGatedSets) so that
    // the stored values stand even when no histories came with the state.
    void RestoreReadouts(double maxMomentaryDb, double maxShortTermDb, double maxTruePeakDb, double integratedDb,
                         double loudnessRangeLu) {
        readouts_.maxMomentaryLufs.store(maxMomentaryDb, std::memory_order_relaxed);
        readouts_.maxShortTermLufs.store(maxShortTermDb, std::memory_order_relaxed);
        readouts_.maxTruePeakDbtp.store(maxTruePeakDb, std::memory_order_relaxed);
        readouts_.integratedLufs.store(integratedDb, std::memory_order_relaxed);
        readouts_.loudnessRangeLu.store(loudnessRangeLu, std::memory_order_relaxed);
    }
    void RestorePlr(double plrDb) { readouts_.plrLu.store(plrDb, std::memory_order_relaxed); }
    void RestoreChannelMaxTruePeakDb(int channel, double db) {
        if (channel < 0 || channel >= kMaxChannels) return;
        channelMaxPeakDb_[static_cast<size_t>(channel)].store(db, std::memory_order_relaxed);
        // The next tick raises a hold below the floor to it, as for a measured channel.
        slotsWithPeak_ = kMaxChannels;
    }
    void RestoreStartKnown(bool known) { startKnown_ = known; }
    // GUI thread, no lock: one held maximum (kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs
    // or kReadoutMaxTruePeakDbtp) back to kNoValueDb by whole stores; the true-peak one takes
    // the per-channel holds with it. The audio thread may raise them again at its next tick.
    // Other ids change nothing.
    void ResetHeldMaximum(int readoutId) {
        switch (readoutId) {
        case kReadoutMaxMomentaryLufs: readouts_.maxMomentaryLufs.store(kNoValueDb, std::memory_order_relaxed); break;
        case kReadoutMaxShortTermLufs: readouts_.maxShortTermLufs.store(kNoValueDb, std::memory_order_relaxed); break;
        case kReadoutMaxTruePeakDbtp:
            for (auto& hold : channelMaxPeakDb_) hold.store(kNoValueDb, std::memory_order_relaxed);
            readouts_.maxTruePeakDbtp.store(kNoValueDb, std::memory_order_relaxed);
            break;
        default: break;
        }
    }
    SpeechRatio& SpeechRatioRecord() { return speechRatio_; }
    const SpeechRatio& SpeechRatioRecord() const { return speechRatio_; }

    // Read-back values of the current position (from the tick before the new write).
    struct ReadBack {
        float shortTermDb = kNoValueDbFloat;
        float dynamicsDb = 0.0f;
        float truePeakDb = kNoValueDbFloat;
        float momentaryPower = kEmptyPower;
        float shortTermPower = kEmptyPower;
        bool shortTermDbValid = false;
        bool dynamicsValid = false;
        bool truePeakValid = false;
        bool momentaryPowerValid = false;
        bool shortTermPowerValid = false;
    };
    const ReadBack& ReadBackValues() const { return readBack_; }

    // The series, in their declared order: read-only here, so that the gated sets always
    // mirror the stored powers. The ticks write them; everyone else writes through a
    // HistoryRestore.
    const ByteHistory& speechFlags = speechFlags_;
    const ByteHistory& pauseFlags = pauseFlags_;
    const ByteHistory& states100 = states100_;
    const ByteHistory& states10 = states10_;
    const FloatHistory& momentaryPower = momentaryPower_;
    const FloatHistory& shortTermPower = shortTermPower_;
    const FloatHistory& shortTermDb = shortTermDb_;
    const FloatHistory& momentaryDb = momentaryDb_;
    const FloatHistory& truePeakDb = truePeakDb_;
    const FloatHistory& spareSeries = spareSeries_;
    const FloatHistory& dynamicsDb = dynamicsDb_;
    const FloatHistory& integratedDb = integratedDb_;
    const FloatHistory& loudnessRangeDb = loudnessRangeDb_;

    // Writes the series outside the ticks (a state load, a fuzz run, a test's fixture):
    // hands them out writable and, when it ends, rebuilds the gated sets of the engine
    // and its dialogue sub-meter from the stored powers (RebuildGatedSets,
    // DialogueMeter::RebuildFromHistories). Not on the audio thread; under the plug-in
    // lock where block processing may run.
    class HistoryRestore {
    public:
        explicit HistoryRestore(LoudnessMeter& meter);
        ~HistoryRestore();
        HistoryRestore(const HistoryRestore&) = delete;
        HistoryRestore& operator=(const HistoryRestore&) = delete;

        LoudnessMeter& meter;
        DialogueMeter& dialogue;
        ByteHistory& speechFlags;
        ByteHistory& pauseFlags;
        ByteHistory& states100;
        ByteHistory& states10;
        FloatHistory& momentaryPower;
        FloatHistory& shortTermPower;
        FloatHistory& shortTermDb;
        FloatHistory& momentaryDb;
        FloatHistory& truePeakDb;
        FloatHistory& spareSeries;
        FloatHistory& dynamicsDb;
        FloatHistory& integratedDb;
        FloatHistory& loudnessRangeDb;
    };

private:
    // The series (read through the references above; declared first, as they were
    // constructed before everything else).
    ByteHistory speechFlags_{0};
    ByteHistory pauseFlags_{1};
    ByteHistory states100_{kNeverMeasured};
    ByteHistory states10_{kNeverMeasured};
    FloatHistory momentaryPower_{kEmptyPower};
    FloatHistory shortTermPower_{kEmptyPower};
    FloatHistory shortTermDb_{kNoValueDbFloat};
    FloatHistory momentaryDb_{kNoValueDbFloat};
    FloatHistory truePeakDb_{kNoValueDbFloat};
    FloatHistory spareSeries_{kNoValueDbFloat};
    FloatHistory dynamicsDb_{kNoValueDbFloat};
    FloatHistory integratedDb_{kNoValueDbFloat};
    FloatHistory loudnessRangeDb_{0.0f};

    void ConfigureRunBuffers();
    // The windows' segment mode for the present grid (see SlidingPowerWindow::UseSegments).
    void SegmentWindow(SlidingPowerWindow& window);
    void UpdateWindowSegments();
    void ResetPeakState();
    void SeekCheck();
    int64_t IndexOf(int64_t position, int32_t period) const;
    static int64_t AdvancePhase(int64_t phase, int frames, int32_t period);
    void ProcessRun(const double* const* channels, int firstFrame, int frames, int64_t position);
    void Tick100Hz(double momentaryMean, double shortTermMean, int64_t position);
    void Tick10Hz(double momentaryMean, double shortTermMean, bool momentaryFull, int64_t position);
    int SpeechFlagOfTick() const;
    void FilterReference(const double* const* channels, int firstFrame, int frames, int n, const double** measured,
                         bool& allFinite);
    void FeedDialogue(const double* const* channels, int firstFrame, int frames, int channelCount, int64_t position,
                      const double* frameSums, double frameSumTotal);
    static int64_t DialogueHistoryStart(void* context, int64_t tickPosition);
    // Writes keeping the gated sets equal to the stored powers they mirror.
    void WriteMomentaryPower(int64_t index, float value, bool fullWindow);
    void WriteShortTermPower(int64_t index, float value, bool fullWindow);
    void WriteSpeechFlag(int64_t index, uint8_t flag);
    void RecomputeIntegrated();
    void RecomputeLoudnessRange();
    void UpdatePlr();
    void PushFirstValid();
    // The series' first valid indices may have been set outside the ticks: the next push stores them all.
    void ForgetPushedStart() { pushedFirst100_ = pushedFirst10_ = -1; }
    template <typename F> void ForEachSeries(F&& f);
    // The series above and the dialogue sub-meter's: every history the audio path writes.
    template <typename F> void ForEachWrittenHistory(F&& f);
    template <typename F> void ForEachGatedSet(F&& f);

    DecibelScale scale_;
    // The ticks' last conversions, one per readout (a pure function of the value).
    struct TickDecibels {
        LastDecibels momentary, shortTerm, peakAverage, integrated, rangeLow, rangeHigh;
        LastDecibels channel[kMaxChannels];
    } lastDb_;
    LoudnessMeterOwner owner_;
    const std::atomic<uint8_t>* processingFlag_ = nullptr;

    // K-weighting: one coefficient set for the rate (the same for every slot) and the
    // state of both stages per channel slot.
    BiquadCoefficients shelfReference_ = KWeightingShelfReference();
    BiquadCoefficients highPassReference_ = KWeightingHighPassReference();
    BiquadCoefficients shelf_ = shelfReference_;
    BiquadCoefficients highPass_ = highPassReference_;
    // The fourth-order section both stages make, and its kernel for this processor.
    kweighting::Section section_;
    kweighting::PairFunction filterKernel_ = kweighting::PairKernel(BestSimdLevel());
    SlidingPowerWindow::RunSumFunction runSum_ = SlidingPowerWindow::RunSumKernel(BestSimdLevel());
    struct FilterState {
        kweighting::State section[kMaxChannels];
        // The reference path's biquad states.
        double x1[kMaxChannels] = {}, x2[kMaxChannels] = {}, y1[kMaxChannels] = {}, y2[kMaxChannels] = {};
        double z1[kMaxChannels] = {}, z2[kMaxChannels] = {};  // stage 2 outputs (its inputs are stage 1's y)
    } filters_;
    bool referencePath_ = false;

    std::array<TruePeakFilter, kMaxChannels> truePeak_;
    bool truePeakEco_ = false;
    bool dialogueEnabled_ = true;

    SlidingPowerWindow shortTermWindow_;
    SlidingPowerWindow momentaryWindow_;
    SlidingPowerWindow peakAverageWindow_;
    SlidingMaximum peakHold_{150};  // the largest overall peak of the last 150 ticks (1.5 s)
    int momentaryWindowMs_ = 400;
    int shortTermWindowMs_ = 3000;

    MeterReadouts readouts_;
    std::array<std::atomic<double>, kMaxChannels> channelPeakDb_;
    std::array<std::atomic<double>, kMaxChannels> channelMaxPeakDb_;
    double runningPeak_[kMaxChannels] = {};
    // Channel slots the runs since the last tick measured, and those the last tick left
    // other than at the floor (peak 0, hold at least the floor); the ticks refresh only these.
    int peakSlots_ = 0;
    int slotsWithPeak_ = kMaxChannels;

    QuorvanRecalculate* recalculation_ = nullptr;

    int64_t phase10_ = 0, phase100_ = 0;
    int64_t ticks10_ = 0, ticks100_ = 0;
    double sampleRate_ = 44100.0;
    int64_t capacity10Hz_ = 0, capacity100Hz_ = 0;
    ReadBack readBack_;
    bool startKnown_ = false;
    int64_t first100Hz_ = 0, first10Hz_ = 0;
    int64_t pushedFirst100_ = -1, pushedFirst10_ = -1;  // what PushFirstValid last stored

    int inputChannels_ = 2;
    int32_t period10_ = 4410, period100_ = 441;
    int layoutChannels_ = 2;
    int layoutIndex_ = 1;
    double weights_[kMaxChannels];
    ChannelWeightTable weightTable_;

    int64_t position_ = 0;
    int64_t seekIndex_ = 0;
    bool seekPending_ = true;
    bool unmeasuredAhead_ = false;
    MeasurementMode mode_ = MeasurementMode::Elapsed;
    std::atomic<int32_t> current100_{0}, previous100_{0}, current10_{0}, previous10_{0};
    bool paused_ = false;
    std::atomic<double> relativeGateFactor_{0.1};
    int64_t startOffset_ = 0;

    // The gated sets: momentary powers of full 400 ms windows above the absolute gate
    // (integrated loudness) and short-term powers after the 3 s warm-up (loudness range),
    // exactly the stored ones; the membership bytes say which positions are in.
    GatedPowerSet integratedSet_;
    GatedPowerSet rangeSet_;
    ByteHistory inIntegratedSet_{0};
    ByteHistory inRangeSet_{0};
    SpeechRatio speechRatio_;

    // Run buffers: per-channel powers of the current run (the dialogue feed) and the
    // summed power per frame.
    int runCapacity_ = 0;
    std::vector<double> channelPowers_;
    std::vector<const double*> channelPowerPointers_;
    std::vector<double> cleanSamples_;  // inputs with non-finite samples as 0
    std::vector<double> spareRun_;      // the idle lane of an odd channel
    std::vector<double> framePower_;    // summed over the channels

    DialogueMeter dialogue_;
};

// Every series of the time line but the spare one, with whether it runs at 100 Hz.
template <typename F>
inline void LoudnessMeter::ForEachSeries(F&& f) {
    f(speechFlags_, true);
    f(pauseFlags_, true);
    f(states100_, true);
    f(shortTermDb_, true);
    f(momentaryDb_, true);
    f(truePeakDb_, true);
    f(dynamicsDb_, true);
    f(inRangeSet_, false);
    f(inIntegratedSet_, false);
    f(states10_, false);
    f(momentaryPower_, false);
    f(shortTermPower_, false);
    f(integratedDb_, false);
    f(loudnessRangeDb_, false);
}

template <typename F>
inline void LoudnessMeter::ForEachGatedSet(F&& f) {
    f(integratedSet_);
    f(rangeSet_);
    dialogue_.ForEachGatedSet(f);
}

template <typename F>
inline void LoudnessMeter::ForEachWrittenHistory(F&& f) {
    ForEachSeries([&f](auto& series, bool) { f(series); });
    dialogue_.ForEachHistory(f);
}
