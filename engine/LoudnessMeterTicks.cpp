// The engine's 100 Hz and 10 Hz ticks and its time line (histories, gated sets).
#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"

namespace {

// Turns the window means and channel peaks of each tick into published decibel readouts, and
// records them on a time line indexed by position. A 100 Hz tick writes decibel values, pause and
// speech flags; a 10 Hz tick writes powers and keeps two gated sets in step with them, from which
// integrated loudness and loudness range are recomputed. The rest maintains that time line: its
// start, its length, spare pages allocated ahead of the writer, and bulk restores. Anything that
// changes stored powers outside the ticks must end in RebuildGatedSets, because the sets are
// derived from those powers.
void StoreRelaxed(std::atomic<double>& target, double value) { target.store(value, std::memory_order_relaxed); }
double LoadRelaxed(const std::atomic<double>& source) { return source.load(std::memory_order_relaxed); }
// Load and store are two separate steps, so the maximum holds only while a single thread raises
// the target. A NaN fails the comparison and leaves the old maximum in place.
void RaiseRelaxed(std::atomic<double>& target, double value) {
    if (value > LoadRelaxed(target)) StoreRelaxed(target, value);
}

}  // namespace

// Audio thread: no allocation (but history pages), locks or I/O.
void LoudnessMeter::Tick100Hz(double momentaryMean, double shortTermMean, int64_t position) {
    // The readouts are stored one by one with relaxed order, so a reader on another thread gets
    // whole values but may see some from this tick and some from the one before.
    MeterReadouts& r = readouts_;
    const double momentary = lastDb_.momentary.Power(scale_, momentaryMean);
    const double shortTerm = lastDb_.shortTerm.Power(scale_, shortTermMean);
    StoreRelaxed(r.momentaryLufs, momentary);
    StoreRelaxed(r.shortTermLufs, shortTerm);
    RaiseRelaxed(r.maxMomentaryLufs, momentary);
    RaiseRelaxed(r.maxShortTermLufs, shortTerm);

    // The overall peak is one channel's, so its decibels are that channel's too. Only the
    // slots measured since the last tick, or left with a value of their own by it, can
    // change: the others hold the floor already (peak 0).
    double overall = 0.0;
    // Starts at the decibel value of silence, so a tick in which every peak is zero publishes the
    // floor and not the previous peak.
    double truePeak = scale_.AmplitudeToDb(0.0);
    // Taking the larger count gives a channel that had a peak last tick one more pass to fall
    // back. With peakSlots_ 0 and slotsWithPeak_ 2, channels 0 and 1 are visited with peak 0 and
    // drop to the floor.
    const int slots = std::max(peakSlots_, slotsWithPeak_);
    for (int c = 0; c < slots; ++c) {
        const double db = lastDb_.channel[c].Amplitude(scale_, runningPeak_[c]);
        channelPeakDb_[static_cast<size_t>(c)].store(db, std::memory_order_relaxed);
        RaiseRelaxed(channelMaxPeakDb_[static_cast<size_t>(c)], db);
        if (runningPeak_[c] > overall) {
            overall = runningPeak_[c];
            truePeak = db;
        }
    }
    StoreRelaxed(r.truePeakDbtp, truePeak);
    RaiseRelaxed(r.maxTruePeakDbtp, truePeak);

    // Largest peak of the last 150 ticks (1.5 s), then its 150-tick average.
    peakAverageWindow_.Push(peakHold_.Push(overall));
    const double average = peakAverageWindow_.Mean();
    const double peakDb = lastDb_.peakAverage.Amplitude(scale_, average);
    // Both levels must lie above -70 dB, otherwise the difference would compare against silence
    // and come out huge. A peak average of -6 and a short-term value of -20 give 14; a negative
    // difference is cut to 0.
    const double dynamics = (peakDb > -70.0 && shortTerm > -70.0) ? std::max(0.0, peakDb - shortTerm) : 0.0;
    StoreRelaxed(r.dynamicsLu, dynamics);
    // The peaks are cleared only after they have been read, and over the same slots as the loop.
    // The count then moves to slotsWithPeak_, so the next tick still visits these channels.
    std::fill(runningPeak_, runningPeak_ + slots, 0.0);
    slotsWithPeak_ = peakSlots_;
    peakSlots_ = 0;

    previous100_.store(current100_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const int64_t index = IndexOf(position, period100_);
    current100_.store(static_cast<int32_t>(index), std::memory_order_relaxed);
    // Past the limit the live readouts and the position go on updating, but no history entry or
    // state is written.
    const bool storable = index < kHistoryIndexLimit;
    if (storable) GrowStates(states100_, index);

    const uint8_t speech = static_cast<uint8_t>(SpeechFlagOfTick());
    const auto writeAll = [&] {
        momentaryDb_.Put(index, static_cast<float>(momentary), kNoValueDbFloat);
        shortTermDb_.Put(index, static_cast<float>(shortTerm), kNoValueDbFloat);
        truePeakDb_.Put(index, static_cast<float>(truePeak), kNoValueDbFloat);
        dynamicsDb_.Put(index, static_cast<float>(dynamics), 0.0f);
        pauseFlags_.Put(index, paused_ ? 1 : 0, 1);
        WriteSpeechFlag(index, speech);
    };
    if (mode_ == MeasurementMode::Elapsed || mode_ == MeasurementMode::TimeCode) {
        // The state is fetched before anything is written, because it describes the earlier pass
        // over this position and decides both what is read back and whether it may be overwritten.
        const uint8_t state = storable ? states100_.Get(index) : static_cast<uint8_t>(kNeverMeasured);
        // Entries marked as warming up do not count as measured: they were written before the tick
        // counter had passed its threshold.
        const bool measured = index >= first100Hz_ && state == kMeasuredFull;
        // The read-back has to come before writeAll, which may replace these entries with the
        // values of this tick.
        readBack_.shortTermDbValid = measured && index < shortTermDb_.Length();
        readBack_.shortTermDb = readBack_.shortTermDbValid ? shortTermDb_.Get(index) : kNoValueDbFloat;
        readBack_.dynamicsValid = measured && index < dynamicsDb_.Length();
        readBack_.dynamicsDb = readBack_.dynamicsValid ? dynamicsDb_.Get(index) : 0.0f;
        readBack_.truePeakValid = measured && index < truePeakDb_.Length();
        readBack_.truePeakDb = readBack_.truePeakValid ? truePeakDb_.Get(index) : kNoValueDbFloat;
        if (storable) {
            // A complete earlier result is not replaced by values from windows that are still
            // filling. After a jump back to an entry in state kMeasuredFull, ticks100_ at 10
            // leaves it alone unless unmeasuredAhead_ is set; from 300 ticks on, which is 3 s, the
            // entry is overwritten.
            if (ticks100_ > 299 || state != kMeasuredFull || unmeasuredAhead_) writeAll();
            if (ticks100_ > 299)
                states100_.Set(index, kMeasuredFull);
            else if (state != kMeasuredFull || unmeasuredAhead_)
                states100_.Set(index, kMeasuredWarmingUp);
        }
    } else {
        // In the other modes the new value wins at once, without a warm-up state, and nothing is
        // offered for read-back.
        if (storable) {
            writeAll();
            states100_.Set(index, kMeasuredFull);
        }
        readBack_.shortTermDb = kNoValueDbFloat;
        readBack_.dynamicsDb = 0.0f;
        readBack_.truePeakDb = kNoValueDbFloat;
        readBack_.shortTermDbValid = readBack_.dynamicsValid = readBack_.truePeakValid = false;
    }

    // The range ends at the last stored flag, so this has to follow writeAll for the flag of this
    // tick to be included.
    speechRatio_.SetRange(std::max<int64_t>(0, first100Hz_), speechFlags_.Length() - 1);
    speechRatio_.Update();
    dialogue_.SetSpeechPercent(speechRatio_.percent);
    // Integrated loudness changes only at 10 Hz, but the maximum true peak may have risen in this
    // tick, so the ratio is refreshed here too.
    UpdatePlr();
}

// Audio thread: no allocation (but history pages), locks or I/O.
void LoudnessMeter::Tick10Hz(double momentaryMean, double shortTermMean, bool momentaryFull, int64_t position) {
    previous10_.store(current10_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const int64_t index = IndexOf(position, period10_);
    current10_.store(static_cast<int32_t>(index), std::memory_order_relaxed);
    // Beyond the limit the whole tick ends here, so the gated sets and the values derived from
    // them stay as they were.
    if (index >= kHistoryIndexLimit) return;
    GrowStates(states10_, index);
    const float u = StoredPower(momentaryMean);
    const float t = StoredPower(shortTermMean);
    // The loudness-range warm-up: 30 ticks admit only complete 3 s windows.
    const bool rangeWarm = ticks10_ >= 30;

    if (mode_ == MeasurementMode::Elapsed || mode_ == MeasurementMode::TimeCode) {
        const uint8_t state = states10_.Get(index);
        const bool measured = index >= first10Hz_ && state == kMeasuredFull;
        readBack_.momentaryPowerValid = measured && index < momentaryPower_.Length();
        readBack_.momentaryPower = readBack_.momentaryPowerValid ? momentaryPower_.Get(index) : kEmptyPower;
        readBack_.shortTermPowerValid = measured && index < shortTermPower_.Length();
        readBack_.shortTermPower = readBack_.shortTermPowerValid ? shortTermPower_.Get(index) : kEmptyPower;
        // True for the first 3 s of the time line, for example below position 144000 at a
        // sampleRate_ of 48000. Entries there are written and marked full without waiting for 30
        // ticks, since no complete 3 s window can exist that early.
        const bool atStart = static_cast<double>(position) < 3.0 * sampleRate_;
        // A pause overwrites the entry with the empty power even where a full result stood, which
        // also takes that result out of the gated sets.
        if (paused_) {
            WriteMomentaryPower(index, kEmptyPower, false);
            WriteShortTermPower(index, kEmptyPower, false);
        } else if (atStart || ticks10_ > 29 || state != kMeasuredFull || unmeasuredAhead_) {
            WriteMomentaryPower(index, u, momentaryFull);
            WriteShortTermPower(index, t, rangeWarm);
        }
        if (atStart || ticks10_ > 29)
            states10_.Set(index, kMeasuredFull);
        else if (state != kMeasuredFull || unmeasuredAhead_)
            states10_.Set(index, kMeasuredWarmingUp);
    } else {
        // While paused the state is left untouched in these modes, so the entry is not marked as
        // measured by this tick.
        if (paused_) {
            WriteMomentaryPower(index, kEmptyPower, false);
            WriteShortTermPower(index, kEmptyPower, false);
        } else {
            WriteMomentaryPower(index, u, momentaryFull);
            WriteShortTermPower(index, t, rangeWarm);
            states10_.Set(index, kMeasuredFull);
        }
        readBack_.momentaryPower = readBack_.shortTermPower = kEmptyPower;
        readBack_.momentaryPowerValid = readBack_.shortTermPowerValid = false;
    }

    // These two entries take the readouts as the previous recompute left them; the block written
    // above enters the results only in the calls below.
    integratedDb_.Put(index, static_cast<float>(LoadRelaxed(readouts_.integratedLufs)), kNoValueDbFloat);
    loudnessRangeDb_.Put(index, static_cast<float>(LoadRelaxed(readouts_.loudnessRangeLu)), 0.0f);

    RecomputeIntegrated();
    RecomputeLoudnessRange();
    UpdatePlr();
}

// Reduces the decisions to one flag. With one or two channels only the first decision counts. With
// three or more, a -1 in any of the three gives 0, otherwise a single 1 is enough: 0, 1, 0 yields
// mask 4 and so flag 1. Other channel counts give 0.
int LoudnessMeter::SpeechFlagOfTick() const {
    const int d1 = dialogue_.Decision(0), d2 = dialogue_.Decision(1), d3 = dialogue_.Decision(2);
    const int channels = dialogue_.LastChannelCount();
    int mask = 0;
    if (channels == 1 || channels == 2)
        mask = d1 == 1 ? 7 : 0;
    else if (channels >= 3 && d1 != -1 && d2 != -1 && d3 != -1)
        mask = (d1 == 1 ? 2 : 0) + (d2 == 1 ? 4 : 0) + (d3 == 1 ? 1 : 0);
    return mask != 0 ? 1 : 0;
}

// Keeps integratedSet_ equal to the stored powers flagged in inIntegratedSet_. The old power has
// to leave the set before Put replaces it, because Remove needs the value that was inserted. A
// power that misses the gate, lies before the start or comes from a partial window is still
// stored, just not counted.
void LoudnessMeter::WriteMomentaryPower(int64_t index, float value, bool fullWindow) {
    if (inIntegratedSet_.Get(index)) integratedSet_.Remove(momentaryPower_.Get(index));
    if (!momentaryPower_.Put(index, value, kEmptyPower)) return;
    const bool member = fullWindow && static_cast<double>(value) >= kAbsoluteGatePower && index >= first10Hz_;
    inIntegratedSet_.Put(index, member ? 1 : 0, 0);
    if (member) integratedSet_.Insert(value);
}

// Works like WriteMomentaryPower for the loudness-range set; here fullWindow is the 30-tick
// warm-up, so early powers reach the history but not the range.
void LoudnessMeter::WriteShortTermPower(int64_t index, float value, bool fullWindow) {
    if (inRangeSet_.Get(index)) rangeSet_.Remove(shortTermPower_.Get(index));
    if (!shortTermPower_.Put(index, value, kEmptyPower)) return;
    const bool member = fullWindow && static_cast<double>(value) >= kAbsoluteGatePower && index >= first10Hz_;
    inRangeSet_.Put(index, member ? 1 : 0, 0);
    if (member) rangeSet_.Insert(value);
}

void LoudnessMeter::WriteSpeechFlag(int64_t index, uint8_t flag) {
    // An overwrite inside the counted range moves the count with it.
    if (index < speechFlags_.Length() && index >= speechRatio_.previousFirst && index <= speechRatio_.previousLast &&
        speechRatio_.previousFirst >= 0) {
        // The old flag is read before Put replaces it. Changing 0 to 1 adds one to the count and 1
        // to 0 takes one away, while the number of entries stays the same. Flags past the counted
        // range are left to the next Update.
        const int change = (flag != 0 ? 1 : 0) - (speechFlags_.Get(index) != 0 ? 1 : 0);
        if (change != 0) {
            speechRatio_.speechCount = std::max<int64_t>(0, speechRatio_.speechCount + change);
            speechRatio_.percent = SpeechRatio::PercentOf(speechRatio_.speechCount, speechRatio_.entries);
        }
    }
    speechFlags_.Put(index, flag, 0);
}

// The published loudness uses the relative gate, while the count and sum are taken over the whole
// set, including blocks that the relative gate leaves out.
void LoudnessMeter::RecomputeIntegrated() {
    const double mean = integratedSet_.RelativeGatedMean(relativeGateFactor_);
    StoreRelaxed(readouts_.integratedLufs, lastDb_.integrated.Power(scale_, mean));
    const GatedPowerSet::Tally tally = integratedSet_.All();
    readouts_.integratedGatedCount.store(tally.count, std::memory_order_relaxed);
    StoreRelaxed(readouts_.integratedGatedSum, tally.sum);
}

void LoudnessMeter::RecomputeLoudnessRange() {
    const GatedPowerSet::RangePowers range = rangeSet_.NearestRankRange(0.01);
    // With no valid range all three readouts go to 0, so a stale range cannot linger after the set
    // has been emptied.
    if (!range.valid) {
        StoreRelaxed(readouts_.lraLowLufs, 0.0);
        StoreRelaxed(readouts_.lraHighLufs, 0.0);
        StoreRelaxed(readouts_.loudnessRangeLu, 0.0);
        return;
    }
    const double low = lastDb_.rangeLow.Power(scale_, range.low);
    const double high = lastDb_.rangeHigh.Power(scale_, range.high);
    StoreRelaxed(readouts_.lraLowLufs, low);
    StoreRelaxed(readouts_.lraHighLufs, high);
    // A difference of two decibel values: -30 and -18 give a range of 12 LU.
    StoreRelaxed(readouts_.loudnessRangeLu, high - low);
}

void LoudnessMeter::UpdatePlr() {
    // Without a gated block there is no programme loudness to compare the peak with.
    const double integrated = LoadRelaxed(readouts_.integratedLufs);
    // A maximum peak of -1 and an integrated loudness of -23 give 22; a peak below the loudness
    // gives 0.
    const double plr = integrated > kNoValueDb ? std::max(0.0, LoadRelaxed(readouts_.maxTruePeakDbtp) - integrated) : 0.0;
    StoreRelaxed(readouts_.plrLu, plr);
}

// ---------------------------------------------------------------- time line

void LoudnessMeter::UpdateMeasurementStart() {
    if (mode_ == MeasurementMode::TimeCode) {
        const int64_t b = IndexOf(position_, period100_);
        const int64_t a = IndexOf(position_, period10_);
        if (!startKnown_) {
            first100Hz_ = b;
            first10Hz_ = a;
            startKnown_ = true;
        } else if (b < first100Hz_) {
            first100Hz_ = b;
        } else if (a < first10Hz_) {
            first10Hz_ = a;
        }
    } else {
        first100Hz_ = first10Hz_ = 0;
        startKnown_ = true;
    }
    PushFirstValid();
}

void LoudnessMeter::PushFirstValid() {
    const int64_t first100 = std::max<int64_t>(first100Hz_, 0);
    const int64_t first10 = std::max<int64_t>(first10Hz_, 0);
    // Every tick pushes the start, which rarely moves: the series still hold the last one
    // pushed unless something outside the ticks set theirs since (ForgetPushedStart).
    if (first100 == pushedFirst100_ && first10 == pushedFirst10_) return;
    pushedFirst100_ = first100;
    pushedFirst10_ = first10;
    ForEachSeries([&](auto& series, bool is100Hz) { series.SetFirstValid(is100Hz ? first100 : first10); });
    // The spare series is not reached by ForEachSeries, so it needs its own call, and it follows
    // the 100 Hz start.
    spareSeries_.SetFirstValid(first100);
    dialogue_.SetHistoryStart(first10);
}

// Shifts the current index into the previous one as a tick does, but takes position_ and writes no
// history.
void LoudnessMeter::UpdatePosition100Hz() {
    previous100_.store(current100_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    current100_.store(static_cast<int32_t>(IndexOf(position_, period100_)), std::memory_order_relaxed);
}

void LoudnessMeter::UpdatePosition10Hz() {
    previous10_.store(current10_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    current10_.store(static_cast<int32_t>(IndexOf(position_, period10_)), std::memory_order_relaxed);
}

// The shortest series decides, so an index below the result lies inside each of them even if a Put
// into one of them has failed.
int64_t LoudnessMeter::History100HzLength() const {
    return std::min({dynamicsDb_.Length(), speechFlags_.Length(), states100_.Length(), pauseFlags_.Length(),
                     truePeakDb_.Length(), momentaryDb_.Length(), shortTermDb_.Length()});
}

int64_t LoudnessMeter::History10HzLength() const {
    return std::min({states10_.Length(), momentaryPower_.Length(), shortTermPower_.Length(), loudnessRangeDb_.Length(),
                     integratedDb_.Length()});
}

// Allocates outside the lock and holds the lock only to hand the pages over, which keeps the wait
// for the writer short. The first failed allocation turns the remaining visits into no-ops and
// returns false; pages already handed over stay.
bool LoudnessMeter::TopUpHistoryPages() {
    bool complete = true;
    ForEachWrittenHistory([this, &complete](auto& history) {
        // Counted before the lock: the writer only takes pages meanwhile, so a batch may
        // come out one page short; the next top-up makes that good.
        const int64_t missing = kSparePages - history.SpareCount();
        if (missing <= 0 || !complete) return;
        try {
            typename std::remove_reference_t<decltype(history)>::SpareBatch batch(missing);
            if (owner_.lock) owner_.lock(owner_.context);
            history.AddSpares(batch);
            if (owner_.unlock) owner_.unlock(owner_.context);
        } catch (const std::bad_alloc&) {
            complete = false;
        }
    });
    ForEachGatedSet([this, &complete](GatedPowerSet& set) {
        // A new page while a quarter of one is left: at most one node per 10 Hz tick is taken.
        if (set.UnusedNodes() >= GatedPowerSet::kPageSize / 4 || !complete) return;
        try {
            GatedPowerSet::SparePage page;
            if (owner_.lock) owner_.lock(owner_.context);
            set.AddSparePage(std::move(page));
            if (owner_.unlock) owner_.unlock(owner_.context);
        } catch (const std::bad_alloc&) {
            complete = false;
        }
    });
    return complete;
}

// Adds up the counters of the same histories and sets that TopUpHistoryPages supplies.
int64_t LoudnessMeter::HistoryDryAllocations() {
    int64_t pages = 0;
    ForEachWrittenHistory([&pages](const auto& history) { pages += history.DryAllocations(); });
    ForEachGatedSet([&pages](const GatedPowerSet& set) { pages += set.DryAllocations(); });
    return pages;
}

// Lengths of zero or less for both rates empty everything and publish the empty results. Otherwise
// the series are resized and the sets rebuilt, since a shortened history may have lost powers that
// are still counted. In time-code mode the old content is cleared first, so only the length
// carries over.
void LoudnessMeter::ResizeHistories(int64_t length10Hz, int64_t length100Hz) {
    ForgetPushedStart();
    // A re-measurement reading the old content would publish a mix: abort it (the pages
    // stay, so what it still reads is valid memory).
    if (recalculation_) recalculation_->Abort();
    if (mode_ == MeasurementMode::TimeCode) ClearHistoriesFromStart();
    dialogue_.ResizeHistories(std::max<int64_t>(length10Hz, 0));
    if (length10Hz <= 0 && length100Hz <= 0) {
        ForEachSeries([](auto& series, bool) { series.Clear(); });
        integratedSet_.Clear();
        rangeSet_.Clear();
        speechRatio_.Clear();
        RecomputeIntegrated();
        RecomputeLoudnessRange();
        UpdatePlr();
        return;
    }
    ForEachSeries([&](auto& series, bool is100Hz) { series.Resize(is100Hz ? length100Hz : length10Hz); });
    RebuildGatedSets();
}

// Overwrites entries from the first valid one to the end with each series' empty value, keeping
// the lengths. The sets are emptied, but the readouts keep their old values until the next
// recompute.
void LoudnessMeter::ClearHistoriesFromStart() {
    ForgetPushedStart();
    if (recalculation_) recalculation_->Abort();
    ForEachSeries([](auto& series, bool) { series.Fill(series.FirstValid(), series.Length(), series.EmptyValue()); });
    dialogue_.ClearHistoriesFromStart();
    integratedSet_.Clear();
    rangeSet_.Clear();
}

// Only raises the recorded capacities; no page is allocated here, and a smaller request changes
// nothing.
void LoudnessMeter::ReserveHistories(int64_t entries10Hz, int64_t entries100Hz) {
    capacity10Hz_ = std::max(capacity10Hz_, entries10Hz);
    capacity100Hz_ = std::max(capacity100Hz_, entries100Hz);
}

int64_t LoudnessMeter::ApplyHistoryCapacity(double hoursParameter) {
    // The fraction is dropped before the clamp: 2.7 becomes 2 hours, or 72000 entries at 10 Hz and
    // 720000 at 100 Hz, while 0.5 becomes 0 and is raised to 1. The result is the length asked
    // for, even if the capacity is already larger.
    const int64_t hours = std::clamp<int64_t>(static_cast<int64_t>(hoursParameter), 1, 24);
    const int64_t wanted10 = hours * 36000;
    const int64_t wanted100 = hours * 360000;
    if (capacity10Hz_ < wanted10 || capacity100Hz_ < wanted100) ReserveHistories(wanted10, wanted100);
    return wanted100;
}

void LoudnessMeter::SetHistoryStart(int64_t first100Hz, int64_t first10Hz) {
    ForgetPushedStart();
    first100Hz_ = std::max<int64_t>(first100Hz, 0);
    first10Hz_ = std::max<int64_t>(first10Hz, 0);
    PushFirstValid();
    // Membership in the sets depends on first10Hz_, so moving the start means deciding it again
    // for the stored powers.
    RebuildGatedSets();
}

// Derives both sets and their membership flags afresh from the stored powers, then republishes the
// results. The history does not record whether a window was full, so that is judged from the
// distance to the start.
void LoudnessMeter::RebuildGatedSets() {
    integratedSet_.Clear();
    rangeSet_.Clear();
    const int64_t first = std::max<int64_t>(first10Hz_, 0);
    // Stored positions count as full windows but for those a fresh start leaves partial:
    // the momentary window fills after its length, the range warm-up lasts 30 ticks.
    const int64_t partialTicks =
        period10_ >= 1 ? std::max<int64_t>(0, (momentaryWindow_.windowLength + period10_ - 1) / period10_ - 1) : 0;
    const int64_t length = momentaryPower_.Length();
    // The flags go along with the sets; a leftover flag would make a later write remove a power
    // that was never inserted.
    inIntegratedSet_.Resize(0);
    inRangeSet_.Resize(0);
    for (int64_t i = first; i < length; ++i) {
        const float m = momentaryPower_.Get(i);
        // With a windowLength of 19200 and a period10_ of 4800, the rounded-up quotient is 4 and
        // partialTicks is 3, so the fourth entry from the start is the first that can count.
        const bool momentaryMember = i >= first + partialTicks && static_cast<double>(m) >= kAbsoluteGatePower;
        inIntegratedSet_.Put(i, momentaryMember ? 1 : 0, 0);
        if (momentaryMember) integratedSet_.Insert(m);
        // The short-term series may be the shorter one; missing entries read as empty power.
        const float s = i < shortTermPower_.Length() ? shortTermPower_.Get(i) : kEmptyPower;
        const bool rangeMember = i >= first + 30 && static_cast<double>(s) >= kAbsoluteGatePower;
        inRangeSet_.Put(i, rangeMember ? 1 : 0, 0);
        if (rangeMember) rangeSet_.Insert(s);
    }
    RecomputeIntegrated();
    RecomputeLoudnessRange();
    UpdatePlr();
}

// Opens the series for direct writing, which bypasses the Write methods and leaves the sets stale
// until the destructor runs. The object holds references into the meter, so the meter must outlive
// it.
LoudnessMeter::HistoryRestore::HistoryRestore(LoudnessMeter& owner)
    : meter(owner), dialogue(owner.dialogue_), speechFlags(owner.speechFlags_), pauseFlags(owner.pauseFlags_),
      states100(owner.states100_), states10(owner.states10_), momentaryPower(owner.momentaryPower_),
      shortTermPower(owner.shortTermPower_), shortTermDb(owner.shortTermDb_), momentaryDb(owner.momentaryDb_),
      truePeakDb(owner.truePeakDb_), spareSeries(owner.spareSeries_), dynamicsDb(owner.dynamicsDb_),
      integratedDb(owner.integratedDb_), loudnessRangeDb(owner.loudnessRangeDb_) {
    // A re-measurement reading the series while they change would publish a mix.
    if (owner.recalculation_) owner.recalculation_->Abort();
    owner.ForgetPushedStart();
}

// The pushed start is forgotten again because the series may have been given another one
// meanwhile. The derived sets and the dialogue state are then rebuilt from what was written.
LoudnessMeter::HistoryRestore::~HistoryRestore() {
    meter.ForgetPushedStart();
    meter.RebuildGatedSets();
    dialogue.RebuildFromHistories();
}

// Returns the powers in rank order from the gated set, so entries below the gate or from the
// warm-up are missing. Any previous content of the vector is discarded.
void LoudnessMeter::CopySortedShortTermPowers(std::vector<float>& out) const {
    out.clear();
    const int64_t count = rangeSet_.Count();
    out.reserve(static_cast<size_t>(count));
    for (int64_t rank = 0; rank < count; ++rank) out.push_back(rangeSet_.ElementAt(rank));
}

void LoudnessMeter::UpdateSpeechPercent() {
    const int64_t last = speechFlags_.Length() - 1;
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp requires.
    // With no flags stored, last is -1 and first is 0, an empty range.
    const int64_t first = std::clamp<int64_t>(first100Hz_, 0, std::max<int64_t>(last, 0));
    speechRatio_.SetRange(first, last);
    speechRatio_.Update();
    dialogue_.SetSpeechPercent(speechRatio_.percent);
}
