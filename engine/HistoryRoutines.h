// Small routines over the measurement histories: the sorted list of short-term powers,
// the gated mean over a range, the speech ratio of the speech-flag series, the growth of
// a state series and the collection of long empty runs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/MeasurementHistory.h"

// An ascending list of powers with bisection insert and remove (the state chunk stores
// it; the live loudness range uses a GatedPowerSet instead, which gives the same order).
class SortedPowerList {
public:
    // Appends when empty or not below the last element, else inserts before the first
    // element not below the value.
    void Insert(float value);
    // Removes the first element equal to the value; false when there is none.
    bool Remove(float value);
    void Clear() { values_.clear(); }
    void Reserve(size_t count) { values_.reserve(count); }
    size_t Size() const { return values_.size(); }
    float operator[](size_t index) const { return values_[index]; }
    const std::vector<float>& Values() const { return values_; }
    std::vector<float>& MutableValues() { return values_; }

private:
    std::vector<float> values_;
};

// `MeasurementState::Grow`: a state series grows to the first valid index when shorter,
// then to index + 1 when the index is not inside; new entries are kNeverMeasured.
void GrowStatesBeyond(ByteHistory& states, int64_t index);
inline void GrowStates(ByteHistory& states, int64_t index) {
    // Every tick but the first few writes inside the length or one past it.
    const int64_t length = states.Length();
    if (index <= length && length >= states.FirstValid()) {
        if (index == length) states.Resize(length + 1);
        return;
    }
    GrowStatesBeyond(states, index);
}

// Mean of the 10 Hz powers above 1e-7 and above the threshold over the 100 Hz range
// [first, last] (last < 0: to the end), not before firstAllowed10Hz. Returns 0 when no
// entry passes or when the abort flag is found set (tested before every element).
float GatedMeanPower(int64_t firstAllowed10Hz, const FloatHistory& series, float threshold, int64_t first,
                     int64_t last, const std::atomic<uint8_t>* abort);

// The speech percentage over a range of the 100 Hz speech-flag series, kept up to date
// incrementally while the range only grows or shrinks at its end.
struct SpeechRatio {
    const ByteHistory* flags = nullptr;
    double percent = 0.0;
    int64_t speechCount = 0;
    int64_t entries = 0;
    int64_t previousFirst = -1;
    int64_t previousLast = -1;
    int64_t first = -1;
    int64_t last = -1;
    bool dirty = false;

    void SetRange(int64_t newFirst, int64_t newLast);
    void Update() {
        if (!dirty || !flags) return;
        // Every tick's case: the range grew by the one position just written.
        if (first == previousFirst && previousLast >= 0 && last == previousLast + 1) {
            speechCount = std::max<int64_t>(speechCount + (flags->Get(last) != 0 ? 1 : 0), 0);
            entries = std::max<int64_t>(entries + 1, 0);
            percent = PercentOf(speechCount, entries);
            previousLast = last;
            dirty = false;
            return;
        }
        Recount();
    }
    void Clear();
    // count / entries x 100, 0 without entries. No speech (the rule while the dialogue
    // meter is off) gives the same 0 without the division.
    static double PercentOf(int64_t count, int64_t entries) {
        if (count == 0 || entries <= 0) return 0.0;
        return static_cast<double>(count) / static_cast<double>(entries) * 100.0;
    }

private:
    // Update for any other change of the range.
    void Recount();
};

// A run of equal values found by the state writer's run coder.
struct ValueRun {
    int kind = 0;
    int64_t first = 0;
    int64_t length = 0;
    float value = 0.0f;
};
// A long silent stretch as 100 Hz and 10 Hz index ranges.
struct EmptyRange {
    int64_t first100Hz;
    int64_t end100Hz;
    int64_t first10Hz;
    int64_t end10Hz;
};
// Records a run of kind 1 and value exactly kNoValueDb that stays longer than 10 positions once
// the margin is taken off both ends.
void CollectLongEmptyRuns(const ValueRun& run, int64_t margin, std::vector<EmptyRange>& ranges);
