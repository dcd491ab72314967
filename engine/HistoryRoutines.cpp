/*
 * Edits and summarises measurement histories, partly as the slow paths behind inline ones in the
 * header. GrowStates hands over to GrowStatesBeyond when a write is not inside or just past the
 * series, and Update calls Recount when the range did not simply grow by one. SetRange stores a
 * changed range and marks it dirty, so the percentage stays old until Update runs.
 */
#include "engine/HistoryRoutines.h"

#include <algorithm>

#include "engine/NoValue.h"

void SortedPowerList::Insert(float value) {
    if (values_.empty() || !(value < values_.back())) {
        values_.push_back(value);
        return;
    }
    values_.insert(std::lower_bound(values_.begin(), values_.end(), value), value);
}

bool SortedPowerList::Remove(float value) {
    const auto at = std::lower_bound(values_.begin(), values_.end(), value);
    // The search stops at the first element not below the value, which may be a larger one, hence
    // the exact comparison.
    if (at == values_.end() || *at != value) return false;
    values_.erase(at);
    return true;
}

void GrowStatesBeyond(ByteHistory& states, int64_t index) {
    const int64_t first = states.FirstValid();
    if (states.Length() < first) states.Resize(first);
    if (index >= states.Length()) states.Resize(index + 1);
}

float GatedMeanPower(int64_t firstAllowed10Hz, const FloatHistory& series, float threshold, int64_t first,
                     int64_t last, const std::atomic<uint8_t>* abort) {
    const int64_t length = series.Length();
    const int64_t n = length - 1;
    int64_t last10 = std::max<int64_t>(last / 10, -1);
    int64_t first10 = first / 10;
    // Both ends are inclusive 10 Hz entries: 95 to 204 reads entries 9 to 20. An empty series
    // gives n = -1 and the loop never runs.
    if (last < 0 || last10 > n) last10 = n;
    first10 = std::max(first10, firstAllowed10Hz);
    first10 = std::min(first10, n);
    first10 = std::max<int64_t>(first10, 0);
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t i = first10; i <= last10 && i < length; ++i) {
        if (abort && abort->load(std::memory_order_relaxed)) return 0.0f;
        const float v = series.Get(i);
        if (v > 1e-7f && v > threshold) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
}

void SpeechRatio::SetRange(int64_t newFirst, int64_t newLast) {
    if (newFirst != first || newLast != last) {
        first = newFirst;
        last = newLast;
        dirty = true;
    }
}

void SpeechRatio::Recount() {
    const auto flagAt = [this](int64_t i) { return flags->Get(i) != 0 ? 1 : 0; };
    // Going from 0..99 to 0..149 reads just flags 100 to 149.
    if (first == previousFirst && previousLast >= 0 && last > previousLast) {
        for (int64_t i = previousLast + 1; i <= last; ++i) {
            speechCount += flagAt(i);
            ++entries;
        }
    } else if (first == previousFirst && previousLast >= 0 && last < previousLast && last >= first) {
        // Subtracting relies on the dropped flags still holding the values they were counted with.
        for (int64_t i = last + 1; i <= previousLast; ++i) {
            speechCount -= flagAt(i);
            --entries;
        }
    } else {
        speechCount = 0;
        entries = 0;
        for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) {
            speechCount += flagAt(i);
            ++entries;
        }
    }
    speechCount = std::max<int64_t>(speechCount, 0);
    entries = std::max<int64_t>(entries, 0);
    percent = PercentOf(speechCount, entries);
    previousFirst = first;
    previousLast = last;
    dirty = false;
}

void SpeechRatio::Clear() {
    percent = 0.0;
    speechCount = entries = 0;
    // The flags pointer stays set, so a later SetRange is enough to start again.
    previousFirst = previousLast = first = last = -1;
    dirty = false;
}

void CollectLongEmptyRuns(const ValueRun& run, int64_t margin, std::vector<EmptyRange>& ranges) {
    if (run.kind != 1 || run.value != kNoValueDbFloat) return;
    const int64_t start = run.first + margin;
    const int64_t end = run.first + run.length - margin;
    // The end is exclusive: first 100, length 50 and margin 15 give 115 to 135, stored with 11 and
    // 13.
    if (end - start > 10) ranges.push_back({start, end, start / 10, end / 10});
}
