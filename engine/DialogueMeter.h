// Dialogue-gated sub-meter: the loudness of the front channels counted only while the
// speech detector says speech, with its own integrated loudness, loudness range and
// 10 Hz histories.
#pragma once

#include <atomic>
#include <cstdint>

// One call's worth of sample frames handed over by the loudness engine, in the engine's
// own frame order (the engine runs its K-weighting first, then feeds this).
struct DialogueFeed {
    const double* const* samples = nullptr;  // input channel pointers of the engine's block
    int firstFrame = 0;                      // index into samples[c] of the first frame
    // K-weighted samples times the layout's channel weight, squared: powers[c][k] is the
    // power of channel c at the k-th frame of this call (not offset by firstFrame).
    const double* const* powers = nullptr;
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

class DialogueMeter {
public:
    DialogueMeter();
    ~DialogueMeter();
    DialogueMeter(const DialogueMeter&) = delete;
    DialogueMeter& operator=(const DialogueMeter&) = delete;

    // Set-up at every sample-rate change, full reset and window restart: restarts the
    // detector, the averages and the clock; decisions go back to -1. Allocates only when
    // the rate differs from the last one (the converter tables and averaging rings).
    void SetSampleRate(double rateHz);

    // Audio thread: no allocation, locks or I/O. Takes feed.frameCount frames. Any
    // length is accepted; the engine's 100 Hz ticks see the group decisions exactly as a
    // frame-by-frame feed would when each call ends on the engine's tick frame.
    void Process(const DialogueFeed& feed, DialogueHistoryStartFn historyStart, void* context);

    // The 100 ms clock restarts (the host transport's restart request).
    void RestartClock();

    // Front-channel positions of the layout (-1: the layout has none).
    void SetChannels(int left, int right, int centre);
    // Parameters 97 (threshold, a speech percentage) and 98 (1 = fallback on).
    void SetFallback(double thresholdPercent, bool enabled);
    // The programme's integrated loudness (selection-aware), copied in by the sample feed.
    void SetFallbackValue(double integratedDb) { fallbackDb_.store(integratedDb, std::memory_order_relaxed); }

    // Empties the six 10 Hz series and the sorted list and clears the readouts (the
    // engine's full reset; call SetSampleRate after it).
    void Reset();
    // Companions of the engine's own history operations (same meaning, 10 Hz series).
    void ResizeHistories(int64_t length10Hz);
    void ClearHistoriesFromStart();
    void SetHistoryStart(int64_t first10Hz);

    // Decisions of groups 1..3 (index 0..2): -1 none yet, 0 not speech, 1 speech.
    int Decision(int group) const { return decisions_[group]; }
    int LastChannelCount() const { return lastChannelCount_; }

    // Live values (LUFS, LU).
    double LiveIntegratedDb() const { return integratedDb_.load(std::memory_order_relaxed); }
    double LiveLoudnessRangeLu() const { return loudnessRangeLu_.load(std::memory_order_relaxed); }
    double LiveLowPercentileDb() const { return lowPercentileDb_.load(std::memory_order_relaxed); }
    double LiveHighPercentileDb() const { return highPercentileDb_.load(std::memory_order_relaxed); }

    // Readout rules: fallback first, then the selection while one is active, else live.
    double GetIntegrated() const;
    double GetLoudnessRange() const;
    double GetSpeechPercent() const;
    // The engine publishes the speech percentage of its speech-flag series here.
    void SetSpeechPercent(double percent) { speechPercent_.store(percent, std::memory_order_relaxed); }

private:
    int decisions_[3] = {-1, -1, -1};
    int lastChannelCount_ = 2;
    // Read by the GUI and the recalculation without the lock: whole values, relaxed.
    std::atomic<double> fallbackDb_{-120.0};
    std::atomic<double> integratedDb_{-120.0};
    std::atomic<double> loudnessRangeLu_{0.0};
    std::atomic<double> lowPercentileDb_{-120.0};
    std::atomic<double> highPercentileDb_{-120.0};
    std::atomic<double> speechPercent_{0.0};
};
