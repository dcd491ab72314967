// Building blocks of the loudness engine: decibel conversions with floors, biquad
// coefficients re-derived for a sample rate, the sliding mean-power window and the peak
// envelope record of the peak meters.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/CpuFeatures.h"

// Block powers are stored and gated as floats. A power beyond the float range (samples of
// about 1e19 and more) is kept at the largest float: as infinity it would make the
// relative gate infinite and read the loudest programme as silence.
inline float StoredPower(double power) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    return power < static_cast<double>(kLargest) ? static_cast<float>(power) : kLargest;
}

// Conversions to dB with a floor for amplitudes and one for powers.
struct DecibelScale {
    double amplitudeFloorDb = -200.0;
    double powerFloorDb = -100.0;
    double amplitudeFloorLinear = 1e-10;
    double powerFloorLinear = 1e-10;

    void SetAmplitudeFloor(double floorDb);
    void SetPowerFloor(double floorDb);
    // 20 log10(x) above the linear amplitude floor, else the dB floor.
    double AmplitudeToDb(double amplitude) const {
        return amplitude > amplitudeFloorLinear ? 20.0 * std::log10(amplitude) : amplitudeFloorDb;
    }
    // 10 log10(p) above the linear power floor, else the dB floor.
    double PowerToDb(double power) const { return power > powerFloorLinear ? 10.0 * std::log10(power) : powerFloorDb; }
    // 10^(dB / 10) above the dB power floor, else 0.
    double ToPower(double db) const;
};

// One readout's last conversion to dB: a value equal to the last one (a steady tone, a
// percentile that did not move) is given the same decibels without another logarithm.
struct LastDecibels {
    double value = std::numeric_limits<double>::quiet_NaN();
    double db = 0.0;
    double Power(const DecibelScale& scale, double power) {
        if (!(power == value)) value = power, db = scale.PowerToDb(power);
        return db;
    }
    double Amplitude(const DecibelScale& scale, double amplitude) {
        if (!(amplitude == value)) value = amplitude, db = scale.AmplitudeToDb(amplitude);
        return db;
    }
};

// One biquad section (a0 = 1).
struct BiquadCoefficients {
    double sampleRate = 48000.0;
    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;

    // The same analog prototype (gain, Q and corner recovered from the reference) mapped
    // to the target rate by the bilinear transform with the corner pre-warped.
    static BiquadCoefficients ForSampleRate(const BiquadCoefficients& reference, double targetRate);
};

// The two BS.1770 K-weighting stages at 48 kHz.
BiquadCoefficients KWeightingShelfReference();
BiquadCoefficients KWeightingHighPassReference();

// Mean power over the last `window` entries: a ring of window + 1 entries and a running
// sum. Audio thread: Push never allocates (Configure does).
//
// Segment mode (UseSegments): when the window is a whole number of segments and the mean
// is read only where a segment ends (the engine's 100 Hz ticks), the window keeps one sum
// per segment instead: a run adds its sum to the open segment, CloseSegment stores it,
// and the mean adds up the stored segments, so no entry is read back. The entries still
// go to the ring, so the segments can be rebuilt on another grid.
struct SlidingPowerWindow {
    std::vector<double> ring;
    int32_t ringLength = 1;
    int32_t writePosition = 0;
    int32_t fillCount = 0;
    int32_t extraLength = 0;
    int32_t windowLength = 0;
    double scale = 1.0;  // kept for the record layout; the mean does not use it
    double runningSum = 0.0;
    double lastMean = 0.0;
    // Segment mode: 0 = off (the running sum), else the frames per segment.
    int32_t segmentFrames = 0;
    std::vector<double> segments;  // windowLength / segmentFrames sums, a ring
    int32_t segmentWrite = 0;
    double openSegment = 0.0;
    double segmentTotal = 0.0;  // of the stored segments
    // Segment mode: a longer window fed the same runs whose ring holds this one's entries
    // too, so each entry is stored once; null while the window keeps its own.
    const SlidingPowerWindow* entrySource = nullptr;

    // Set-up: an empty ring (and room for the segments of that many frames, when given).
    void Configure(int32_t windowEntries, int32_t segmentFramesToReserve = 0);
    void Clear();
    void Push(double value) {
        if (segmentFrames > 0) {
            PushRun(&value, 1, value);
            return;
        }
        ring[static_cast<size_t>(writePosition)] = value;
        if (++writePosition == ringLength) writePosition = 0;
        double leaving = 0.0;
        if (fillCount < ringLength) ++fillCount;
        if (fillCount == ringLength) leaving = ring[static_cast<size_t>(writePosition)];
        runningSum += value - leaving;
    }
    // Audio thread. The same as Push for each value in turn; once the ring is full the
    // entering and leaving values are summed per run, which rounds no worse.
    // valuesSum is SumOfRun(values, count), shared by windows fed the same run.
    void PushRun(const double* values, int count, double valuesSum);
    // Sixteen partial sums in a fixed order (see the definition): not the order of single
    // pushes, but the same bits on every processor.
    static double SumOfRun(const double* values, int count);
    // SumOfRun by the widest vectors of a kernel level, the same bits at every level; the
    // engine takes its processor's once, from the CPU probe.
    using RunSumFunction = double (*)(const double* values, int count);
    static RunSumFunction RunSumKernel(SimdLevel level);
    // Where the next `count` entries go when they lie in one stretch of this window's own
    // ring (segment mode), else null. A run written there in place is pushed without a copy.
    double* RunSlot(int count);
    // Segments of `frames` entries (0: the running sum), the last `openFrames` entries
    // forming the open segment; the segments or the running sum are rebuilt from the ring.
    // Falls back to the running sum when the window is not a whole number of segments.
    // In segment mode the entries are read from `longer` from here on when it is at least
    // as long and holds all of them (it must then be fed the same runs, and the window
    // must KeepOwnEntries before `longer` is configured anew).
    // Audio thread (a restart moves the grid): no allocation once configured.
    void UseSegments(int32_t frames, int32_t openFrames, const SlidingPowerWindow* longer = nullptr);
    // Audio thread: copies the entries back from the window that held them, if one did.
    void KeepOwnEntries();
    // Audio thread: the open segment ends here (segment mode only). The segments' total
    // follows each close and is summed afresh once per turn of the ring, so its rounding
    // never builds up over more than one window.
    void CloseSegment() {
        if (segmentFrames <= 0) return;
        double& slot = segments[static_cast<size_t>(segmentWrite)];
        segmentTotal += openSegment - slot;
        slot = openSegment;
        openSegment = 0.0;
        if (++segmentWrite == static_cast<int32_t>(segments.size())) {
            segmentWrite = 0;
            segmentTotal = 0.0;
            for (double segment : segments) segmentTotal += segment;
        }
    }
    // The window holds `windowLength` real entries.
    bool Full() const { return fillCount >= windowLength; }
    // Running sum (or the segments' sum) flushed to 0 when zero or subnormal, divided by
    // the window length. In segment mode only where a segment has just closed.
    double Mean();

private:
    // The sum of the entries `from` .. `to` - 1 places back from the newest (0 = newest),
    // of those the ring still holds.
    double SumBack(int32_t from, int32_t to) const;
};

// The largest of the last `length` values pushed (at most kMaxLength), the values before
// the first push reading as 0. The values must not be negative or NaN. A queue holds the
// values that can still become the largest, each larger than every later one, so a push
// costs O(1) on average however the values move (a falling level made the plain scan of
// the whole window run at every push).
class SlidingMaximum {
public:
    static constexpr int kMaxLength = 255;
    explicit SlidingMaximum(int length) : length_(length < 1 ? 1 : (length > kMaxLength ? kMaxLength : length)) {
        Clear();
    }
    void Clear() {
        pushes_ = 0;
        head_ = 0;
        tail_ = 1;
        queue_[0] = {-1, 0.0};
    }
    // Adds a value and returns the largest of the window that ends with it.
    double Push(double value) {
        const int64_t now = pushes_++;
        while (tail_ != head_ && queue_[(tail_ - 1) & kMask].value <= value) --tail_;
        queue_[tail_++ & kMask] = {now, value};
        while (queue_[head_ & kMask].push <= now - length_) ++head_;
        return queue_[head_ & kMask].value;
    }

private:
    static constexpr int64_t kMask = 255;
    struct Entry {
        int64_t push;
        double value;
    };
    int length_;
    int64_t pushes_ = 0;
    int64_t head_ = 0, tail_ = 0;  // queue_[head_ .. tail_ - 1], modulo 256
    Entry queue_[kMask + 1];
};

// Envelope record of the peak meters.
struct PeakEnvelope {
    double value = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    int32_t mode = 0;

    // Sets the mode, value 0 and the coefficients exp(-1 / (rate x time x 0.001)), each 0
    // when its time is below 1e-7 ms.
    static void SetTimes(PeakEnvelope& envelope, double rateHz, double attackMs, double releaseMs, int32_t mode);
};
