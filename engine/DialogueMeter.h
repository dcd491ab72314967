// Dialogue-gated sub-meter: the loudness of the front channels counted only while the
// speech detector says speech, with its own integrated loudness, loudness range and
// 10 Hz histories.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/CpuFeatures.h"
#include "engine/GatedPowerSet.h"
#include "engine/MeasurementHistory.h"
#include "engine/NoValue.h"
#include "engine/SampleRateLimits.h"
#include "engine/SpeechDetector.h"

// One call's worth of sample frames handed over by the loudness engine, in the engine's
// own frame order (the engine runs its K-weighting first, then feeds this).
struct DialogueFeed {
    const double* const* samples = nullptr;  // input channel pointers of the engine's block
    int firstFrame = 0;                      // index into samples[c] of the first frame
    // K-weighted samples times the layout's channel weight, squared: powers[c][k] is the
    // power of channel c at the k-th frame of this call (not offset by firstFrame).
    const double* const* powers = nullptr;
    // The engine's summed power of each frame (every measured channel), in place of
    // powers where TakesFrameSums says the groups' channels are exactly the measured ones.
    const double* frameSums = nullptr;
    // The sum of frameSums over the call, as the engine's windows take it (with frameSums).
    double frameSumTotal = 0.0;
    int frameCount = 0;
    int channelCount = 0;          // channels measured, min(input, layout)
    int64_t position = 0;          // time-line sample position of the first frame
    bool elapsedMode = false;      // histogram mode ELAPSED
    bool timeCodeMode = false;     // histogram mode TIME CODE
    bool paused = false;           // the engine's pause flag
    bool unmeasuredAhead = false;  // the engine's flag from its last seek check
};

// Called once per dialogue 10 Hz tick with that tick's time-line position; it runs the
// engine's measurement-start update and returns the engine's first valid 10 Hz index.
using DialogueHistoryStartFn = int64_t (*)(void* context, int64_t tickPosition);

// What the selection-aware readers need of the range re-measurement: the stored
// selection pair (-1, -1: none) and the selection's dialogue values.
struct DialogueSelectionSource {
    const std::atomic<int32_t>* first = nullptr;
    const std::atomic<int32_t>* last = nullptr;
    const std::atomic<double>* speechPercent = nullptr;
    const std::atomic<double>* integratedDb = nullptr;
    const std::atomic<double>* loudnessRangeLu = nullptr;
};

class DialogueMeter {
public:
    // Power offset of BS.1770: 10 log10 of a mean square times this is in LUFS (-0.691 dB).
    static constexpr double kLoudnessOffset = 0.8529037030705663;
    static constexpr double kAbsoluteGatePower = 1e-7;  // -70 LUFS
    static constexpr float kEmptyPower = 1e-12f;

    DialogueMeter();
    ~DialogueMeter();
    DialogueMeter(const DialogueMeter&) = delete;
    DialogueMeter& operator=(const DialogueMeter&) = delete;

    // Set-up at every sample-rate change, full reset and window restart: restarts the
    // detector, the averages and the clock; decisions go back to -1. Allocates only when
    // the rate differs from the last one (the converter tables and averaging rings). A
    // rate outside (0, 768000] is refused and changes nothing.
    SampleRateResult SetSampleRate(double rateHz);

    // Audio thread: no allocation, locks or I/O (but the histories' page allocation once
    // per 8192 positions). Takes feed.frameCount frames of any length; the engine's
    // 100 Hz ticks see the group decisions exactly as a frame-by-frame feed would when
    // each call ends on the engine's tick frame.
    void Process(const DialogueFeed& feed, DialogueHistoryStartFn historyStart, void* context);

    // The host transport's restart request: the 100 ms clock restarts with the engine's
    // phase counters, the warm-up counts from here and the windows refill.
    void ClearTickCount();

    // Front-channel positions of the layout (-1: the layout has none), for the averages
    // and the detector.
    void SetChannels(int left, int right, int centre);
    // True when the power groups of channelCount measured channels are those channels
    // themselves (mono L; stereo L and R, gated alike): their summed power is then the
    // engine's frame sum, which the feed may give instead of per-channel powers.
    bool TakesFrameSums(int channelCount) const
    {
        return (channelCount == 1 && channels_[0] == 0) ||
               (channelCount == 2 && ((channels_[0] == 0 && channels_[1] == 1) || (channels_[0] == 1 && channels_[1] == 0)));
    }
    // Param::MinDialogPercent (threshold, a speech percentage) and Param::DialGateMode (1 = fallback on).
    void SetFallback(double thresholdPercent, bool enabled);
    // The programme's integrated loudness (selection-aware), copied in by the sample feed.
    void SetFallbackValue(double integratedDb) { fallbackDb_.store(integratedDb, std::memory_order_relaxed); }
    void AttachSelection(const DialogueSelectionSource& source) { selection_ = source; }

    // Empties the six 10 Hz series and the gated sets and clears the readouts (the
    // engine's full reset; SetSampleRate follows it).
    void Reset();
    // Companions of the engine's own history operations (same meaning, 10 Hz series).
    void ResizeHistories(int64_t length10Hz);
    void ClearHistoriesFromStart();
    void SetHistoryStart(int64_t first10Hz);
    // After a state load filled the series: rebuilds the gated sets and the readouts
    // from them (positions from the start; the range set from 30 positions after it, of
    // measured positions only).
    void RebuildFromHistories();

    // Decisions of groups 1..3 (index 0..2): -1 none yet, 0 not speech, 1 speech.
    int Decision(int group) const { return decisions_[group]; }
    int LastChannelCount() const { return lastChannelCount_; }

    // Live values (LUFS, LU).
    double LiveIntegratedDb() const { return integratedDb_.load(std::memory_order_relaxed); }
    double LiveLoudnessRangeLu() const { return loudnessRangeLu_.load(std::memory_order_relaxed); }
    double LiveLowPercentileDb() const { return lowPercentileDb_.load(std::memory_order_relaxed); }
    double LiveHighPercentileDb() const { return highPercentileDb_.load(std::memory_order_relaxed); }
    double LiveSpeechPercent() const { return speechPercent_.load(std::memory_order_relaxed); }
    // Gated powers of the last tick (1e-12 when nothing was gated).
    double GatedMomentaryPower() const { return gatedMomentary_; }
    double GatedShortTermPower() const { return gatedShortTerm_; }

    // Readout rules: the fallback first (when on and the live speech percentage is below
    // its threshold), then the selection while one is active, else the live value.
    double GetIntegrated() const;
    double GetLoudnessRange() const;
    double GetSpeechPercent() const;
    // The engine publishes the speech percentage of its speech-flag series here.
    void SetSpeechPercent(double percent) { speechPercent_.store(percent, std::memory_order_relaxed); }
    // Restores the readouts from a state (the gated sets follow RebuildFromHistories).
    void SetLiveValues(double integratedDb, double loudnessRangeLu);

    // The 10 Hz series (readers without the lock go by Length()).
    FloatHistory& MomentaryPowerHistory() { return momentaryPower_; }
    FloatHistory& ShortTermPowerHistory() { return shortTermPower_; }
    FloatHistory& IntegratedHistory() { return integratedDbHistory_; }
    FloatHistory& LoudnessRangeHistory() { return loudnessRangeHistory_; }
    ByteHistory& States() { return states_; }
    const FloatHistory& MomentaryPowerHistory() const { return momentaryPower_; }
    const FloatHistory& ShortTermPowerHistory() const { return shortTermPower_; }
    const FloatHistory& IntegratedHistory() const { return integratedDbHistory_; }
    const FloatHistory& LoudnessRangeHistory() const { return loudnessRangeHistory_; }
    const ByteHistory& States() const { return states_; }
    // Every series and the membership bytes: what the audio path writes.
    template <typename F> void ForEachHistory(F&& f) {
        f(momentaryPower_);
        f(shortTermPower_);
        f(integratedDbHistory_);
        f(loudnessRangeHistory_);
        f(states_);
        f(inRangeSet_);
    }
    template <typename F> void ForEachGatedSet(F&& f) {
        f(momentarySet_);
        f(rangeSet_);
    }
    // The loudness-range powers, ascending (the state chunk's sorted list).
    void CopySortedShortTermPowers(std::vector<float>& out) const;
    // The common length of the six series.
    int64_t HistoryLength() const;

    const SpeechDetector& Detector() const { return detector_; }
    // The engine's reference path: the converters interpolate between table rows instead
    // of using their per-fraction rows.
    void UseInterpolatedConversion(bool interpolated) { detector_.UsePhaseTables(!interpolated); }
    int DetectorDelayFrames() const { return delayFrames_; }

    // The groups' power sums over one stretch: totals[r] is the sum of runs[r][0 .. count),
    // for runCount of 1 to 3 runs, each in its level's order whether summed alone or beside
    // others (chosen once from the processor; a level it lacks gives the portable sums).
    using RunSumsFunction = void (*)(const double* const* runs, int runCount, int count, double* totals);
    static RunSumsFunction RunSumsKernel(SimdLevel level);

private:
    // The 400 ms and 3 s windows of a group end D frames in the past at every tick, and
    // both window lengths and the tick period are whole numbers of segments, so a window
    // is a sum of stored segment sums: one add per frame, a few dozen per tick.
    struct GroupSegments {
        std::vector<double> sums;  // by segment index & segmentMask_
        double open = 0;           // the segment being filled
    };

    void PushPowers(const DialogueFeed& feed, int offset, int count);
    void OnDetectorBlock(int channelCount);
    void Tick(const DialogueFeed& feed, int64_t tickPosition, DialogueHistoryStartFn historyStart, void* context);
    double GatedMean(const bool gates[3], bool shortTerm);
    double WindowSum(int group, int windowFrames) const;
    void ResetAverages();
    void WriteMomentary(int64_t index, float value);
    void WriteShortTerm(int64_t index, float value, bool rangeMember);
    void UpdateReadouts();
    void ClearSetsAndReadouts();

    int decisions_[3] = {-1, -1, -1};
    alignas(32) SpeechAnalyzer analysers_[3];
    GroupSegments segments_[3];
    int64_t segmentMask_ = 0;
    int segmentFrames_ = 1;          // gcd of the period and both windows
    int64_t framesSinceSetup_ = 0;
    int64_t openSegment_ = 0;        // index of the segment being filled
    int64_t openSegmentEnd_ = 0;     // frame count at which it is complete
    int momentaryWindow_ = 0;  // frames
    int shortTermWindow_ = 0;  // frames

    DialogueSelectionSource selection_;
    int delayFrames_ = 0;  // D: the detector's analysis span
    int period_ = 4410;    // frames of the 100 ms clock
    int64_t sampleCounter_ = 0;
    double fallbackThreshold_ = 15.0;
    bool fallbackEnabled_ = false;

    // Read by the GUI and the recalculation without the lock: whole values, relaxed.
    std::atomic<double> fallbackDb_{kNoValueDb};
    std::atomic<double> integratedDb_{kNoValueDb};
    std::atomic<double> loudnessRangeLu_{0.0};
    std::atomic<double> lowPercentileDb_{kNoValueDb};
    std::atomic<double> highPercentileDb_{kNoValueDb};
    std::atomic<double> speechPercent_{0.0};
    double gatedMomentary_ = 1e-12;
    double gatedShortTerm_ = 1e-12;

    int64_t currentIndex_ = 0;
    int64_t previousIndex_ = 0;
    int channels_[3] = {0, 1, 2};
    int lastChannelCount_ = 2;

    FloatHistory momentaryPower_{kEmptyPower};
    FloatHistory shortTermPower_{kEmptyPower};
    FloatHistory integratedDbHistory_{kNoValueDbFloat};
    FloatHistory loudnessRangeHistory_{0.0f};
    ByteHistory states_{kNeverMeasured};
    // The gated sets mirror the stored powers: every momentary power above the absolute
    // gate, and the short-term powers admitted to the loudness range (after its 3 s of
    // full windows), whose positions the membership bytes mark.
    GatedPowerSet momentarySet_;
    GatedPowerSet rangeSet_;
    ByteHistory inRangeSet_{0};

    SpeechDetector detector_;
    RunSumsFunction runSums_ = RunSumsKernel(BestSimdLevel());
};
