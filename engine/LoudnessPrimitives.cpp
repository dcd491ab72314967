#include "engine/LoudnessPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void DecibelScale::SetAmplitudeFloor(double floorDb) {
    amplitudeFloorDb = floorDb;
    amplitudeFloorLinear = std::pow(10.0, floorDb / 20.0);
}

void DecibelScale::SetPowerFloor(double floorDb) {
    powerFloorDb = floorDb;
    powerFloorLinear = std::pow(10.0, floorDb / 10.0);
}

double DecibelScale::ToPower(double db) const {
    return db > powerFloorDb ? std::pow(10.0, db / 10.0) : 0.0;
}

BiquadCoefficients BiquadCoefficients::ForSampleRate(const BiquadCoefficients& reference, double targetRate) {
    if (targetRate == reference.sampleRate) {
        BiquadCoefficients same = reference;
        same.sampleRate = targetRate;
        return same;
    }
    const double a1 = reference.a1, a2 = reference.a2;
    const double b0 = reference.b0, b1 = reference.b1, b2 = reference.b2;
    const double g = (a2 + 1.0) * (a1 - 2.0) - (a2 - 1.0) * a1;
    const double kSquared = ((a2 + 1.0) * (-a1 - 2.0) - (1.0 - a2) * a1) / g;
    const double kOverQ = ((1.0 - a2) * (a1 - 2.0) - (a2 - 1.0) * (-a1 - 2.0)) / g;
    const double a0 = 1.0 + kOverQ + kSquared;
    const double k = std::sqrt(kSquared);
    const double q = k / kOverQ;
    const double vh = (b0 - b1 + b2) * a0 / 4.0;
    const double vb = (b0 - b2) * a0 / 2.0 / kOverQ;
    const double vl = (b0 + b1 + b2) * a0 / 4.0 / kSquared;
    const double kt = std::tan(std::atan(k) * reference.sampleRate / targetRate);
    const double d = 1.0 + kt / q + kt * kt;
    BiquadCoefficients result;
    result.sampleRate = targetRate;
    result.a1 = 2.0 * (kt * kt - 1.0) / d;
    result.a2 = (1.0 - kt / q + kt * kt) / d;
    result.b0 = (vh + vb * kt / q + vl * kt * kt) / d;
    result.b1 = 2.0 * (vl * kt * kt - vh) / d;
    result.b2 = (vh - vb * kt / q + vl * kt * kt) / d;
    return result;
}

BiquadCoefficients KWeightingShelfReference() {
    BiquadCoefficients c;
    c.sampleRate = 48000.0;
    c.a1 = -1.69065929318241;
    c.a2 = 0.73248077421585;
    c.b0 = 1.53512485958697;
    c.b1 = -2.69169618940638;
    c.b2 = 1.19839281085285;
    return c;
}

BiquadCoefficients KWeightingHighPassReference() {
    BiquadCoefficients c;
    c.sampleRate = 48000.0;
    c.a1 = -1.99004745483398;
    c.a2 = 0.99007225036621;
    c.b0 = 1.0;
    c.b1 = -2.0;
    c.b2 = 1.0;
    return c;
}

void SlidingPowerWindow::Configure(int32_t windowEntries, int32_t segmentFramesToReserve) {
    windowLength = windowEntries < 0 ? 0 : windowEntries;
    ringLength = windowLength + 1;
    ring.assign(static_cast<size_t>(ringLength), 0.0);
    segmentFrames = 0;
    entrySource = nullptr;
    if (segmentFramesToReserve > 0 && windowLength > 0 && windowLength % segmentFramesToReserve == 0)
        segments.assign(static_cast<size_t>(windowLength / segmentFramesToReserve), 0.0);
    else
        segments.clear();
    Clear();
}

void SlidingPowerWindow::Clear() {
    std::fill(ring.begin(), ring.end(), 0.0);
    writePosition = 0;
    fillCount = 0;
    runningSum = 0.0;
    lastMean = 0.0;
    std::fill(segments.begin(), segments.end(), 0.0);
    segmentWrite = 0;
    openSegment = 0.0;
    segmentTotal = 0.0;
    // An empty ring of its own is complete.
    entrySource = nullptr;
}

namespace {

// The ring slot `back` places before the newest entry (0 = newest).
int32_t SlotBack(const SlidingPowerWindow& window, int32_t back) {
    const int32_t at = window.writePosition - 1 - back;
    return at < 0 ? at + window.ringLength : at;
}

}  // namespace

double SlidingPowerWindow::SumBack(int32_t from, int32_t to) const {
    to = std::min(to, fillCount);
    const SlidingPowerWindow& holder = entrySource ? *entrySource : *this;
    double sum = 0.0;
    for (int32_t back = from; back < to; ++back) sum += holder.ring[static_cast<size_t>(SlotBack(holder, back))];
    return sum;
}

void SlidingPowerWindow::KeepOwnEntries() {
    if (!entrySource) return;
    const SlidingPowerWindow& holder = *entrySource;
    const int32_t count = std::min(fillCount, ringLength);
    for (int32_t back = 0; back < count; ++back)
        ring[static_cast<size_t>(SlotBack(*this, back))] = holder.ring[static_cast<size_t>(SlotBack(holder, back))];
    entrySource = nullptr;
}

double* SlidingPowerWindow::RunSlot(int count) {
    if (segmentFrames <= 0 || entrySource || count <= 0 || count > ringLength - writePosition) return nullptr;
    return ring.data() + writePosition;
}

void SlidingPowerWindow::UseSegments(int32_t frames, int32_t openFrames, const SlidingPowerWindow* longer) {
    const bool whole = frames > 0 && windowLength > 0 && windowLength % frames == 0 && openFrames >= 0 &&
                       openFrames < frames;
    if (!whole) {
        KeepOwnEntries();
        segmentFrames = 0;
        runningSum = SumBack(0, windowLength);
        return;
    }
    // The longer window holds every entry of this one when it has at least as many: both
    // take the same runs, and it keeps more of them.
    const bool shared = longer && longer != this && longer->entrySource == nullptr &&
                        longer->ringLength >= ringLength && longer->fillCount >= std::min(fillCount, ringLength);
    if (entrySource != (shared ? longer : nullptr)) KeepOwnEntries();
    if (shared) entrySource = longer;
    const auto count = static_cast<size_t>(windowLength / frames);
    // Sized at set-up for the rate's grid; a restart on the audio thread keeps the size.
    if (segments.size() != count) segments.assign(count, 0.0);
    segmentFrames = frames;
    openSegment = SumBack(0, openFrames);
    // Slot count - 1 the newest closed segment, slot 0 the oldest.
    for (size_t k = 0; k < count; ++k) {
        const int32_t newer = openFrames + static_cast<int32_t>(count - 1 - k) * frames;
        segments[k] = SumBack(newer, newer + frames);
    }
    segmentWrite = 0;
    segmentTotal = 0.0;
    for (double segment : segments) segmentTotal += segment;
}

namespace {

// Sixteen partial sums (the value at i goes to sum i mod 16), eight pairs of lanes, so that
// eight adds are under way at once instead of each waiting on the one before; then the
// pairs are added pairwise and the lanes last, and the values after the last sixteen in
// turn. The order is fixed, so every build and processor gives the same bits.
using LanePair = double __attribute__((vector_size(16)));

LanePair PairAt(const double* values) {
    LanePair pair;
    std::memcpy(&pair, values, sizeof pair);
    return pair;
}

double SumOf(const double* values, int count) {
    LanePair s0 = {}, s1 = {}, s2 = {}, s3 = {}, s4 = {}, s5 = {}, s6 = {}, s7 = {};
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        s0 += PairAt(values + i);
        s1 += PairAt(values + i + 2);
        s2 += PairAt(values + i + 4);
        s3 += PairAt(values + i + 6);
        s4 += PairAt(values + i + 8);
        s5 += PairAt(values + i + 10);
        s6 += PairAt(values + i + 12);
        s7 += PairAt(values + i + 14);
    }
    const LanePair all = ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7));
    double tail = 0.0;
    for (; i < count; ++i) tail += values[i];
    return (all[0] + all[1]) + tail;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same sums four lanes at a time: each vector holds two of the pairs (0 and 1, 2 and
// 3, 4 and 5, 6 and 7): the same additions in half as many instructions.
using LaneQuad = double __attribute__((vector_size(32)));

__attribute__((target("avx2"))) double SumOfAvx2(const double* values, int count) {
    LaneQuad s01 = {}, s23 = {}, s45 = {}, s67 = {};
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        LaneQuad v01, v23, v45, v67;
        std::memcpy(&v01, values + i, sizeof v01);
        std::memcpy(&v23, values + i + 4, sizeof v23);
        std::memcpy(&v45, values + i + 8, sizeof v45);
        std::memcpy(&v67, values + i + 12, sizeof v67);
        s01 += v01;
        s23 += v23;
        s45 += v45;
        s67 += v67;
    }
    // Lanes 0 and 1: (s0 + s4) + (s2 + s6); lanes 2 and 3: (s1 + s5) + (s3 + s7).
    const LaneQuad halves = (s01 + s45) + (s23 + s67);
    const LanePair all = LanePair{halves[0], halves[1]} + LanePair{halves[2], halves[3]};
    double tail = 0.0;
    for (; i < count; ++i) tail += values[i];
    return (all[0] + all[1]) + tail;
}
#endif

}  // namespace

double SlidingPowerWindow::SumOfRun(const double* values, int count) { return SumOf(values, count); }

SlidingPowerWindow::RunSumFunction SlidingPowerWindow::RunSumKernel(SimdLevel level) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Sixteen values fill four AVX2 vectors; AVX-512 would hold them in two, whose two
    // chains of adds would wait on each other, so it runs the AVX2 sum.
    if (level == SimdLevel::Avx2 || level == SimdLevel::Avx512) return SumOfAvx2;
#else
    (void)level;
#endif
    return SumOf;
}

void SlidingPowerWindow::PushRun(const double* values, int count, double valuesSum) {
    if (segmentFrames > 0) {
        // The entries only go to the ring, for a later rebuild of the segments (unless
        // they are there already, or another window's ring holds them).
        if (entrySource || values == ring.data() + writePosition) {
            // A run is shorter than the ring but for tiny windows: no division for the others.
            const int64_t advanced = int64_t(writePosition) + count;
            writePosition = static_cast<int32_t>(advanced < ringLength       ? advanced
                                                 : advanced < 2 * ringLength ? advanced - ringLength
                                                                             : advanced % ringLength);
        } else {
            int done = 0;
            while (done < count) {
                const int stretch = std::min(count - done, ringLength - writePosition);
                std::copy_n(values + done, stretch, ring.begin() + writePosition);
                done += stretch;
                writePosition = writePosition + stretch == ringLength ? 0 : writePosition + stretch;
            }
        }
        fillCount = static_cast<int32_t>(std::min<int64_t>(int64_t(fillCount) + count, ringLength));
        openSegment += valuesSum;
        return;
    }
    if (fillCount < ringLength || count >= ringLength) {
        for (int i = 0; i < count; ++i) Push(values[i]);
        return;
    }
    // Full ring: value i goes to writePosition + i and the entry after it leaves (still
    // the old one, as count < ringLength). One pass reads each leaving entry just before
    // the slot is written, so every ring line is fetched once.
    double leaving0 = 0.0, leaving1 = 0.0;
    int i = 0;
    while (i < count) {
        const int write = writePosition;
        const int read = write + 1 == ringLength ? 0 : write + 1;
        // A stretch where neither index wraps (at least one entry).
        const int segment = std::min(count - i, ringLength - std::max(write, read));
        double* out = ring.data() + write;
        const double* leaving = ring.data() + read;
        int k = 0;
        for (; k + 2 <= segment; k += 2) {
            leaving0 += leaving[k];
            out[k] = values[i + k];
            leaving1 += leaving[k + 1];
            out[k + 1] = values[i + k + 1];
        }
        for (; k < segment; ++k) {
            leaving0 += leaving[k];
            out[k] = values[i + k];
        }
        i += segment;
        writePosition = write + segment == ringLength ? 0 : write + segment;
    }
    runningSum += valuesSum - (leaving0 + leaving1);
}

double SlidingPowerWindow::Mean() {
    if (segmentFrames > 0) {
        double sum = segmentTotal + openSegment;
        if (!std::isnormal(sum)) sum = 0.0;
        lastMean = sum / static_cast<double>(windowLength);
        return lastMean;
    }
    if (!std::isnormal(runningSum)) runningSum = 0.0;
    lastMean = windowLength > 0 ? runningSum / static_cast<double>(windowLength) : 0.0;
    return lastMean;
}

void PeakEnvelope::SetTimes(PeakEnvelope& envelope, double rateHz, double attackMs, double releaseMs,
                            int32_t mode) {
    envelope.mode = mode;
    envelope.value = 0.0;
    envelope.attackCoefficient = attackMs < 1e-7 ? 0.0 : std::exp(-1.0 / (rateHz * attackMs * 0.001));
    envelope.releaseCoefficient = releaseMs < 1e-7 ? 0.0 : std::exp(-1.0 / (rateHz * releaseMs * 0.001));
}
