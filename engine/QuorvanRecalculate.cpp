/*
 * Measures a selected stretch of the stored histories again and publishes loudness, peak, range
 * and dialogue figures as atomics. UpdateSelectionThen notices a changed selection, aborts and
 * waits out the run in progress, then measures on the pool or on the calling thread; both ways
 * meet in RunWithToken. A run carries the abort generation read before it was counted, and its
 * loops leave once an abort has moved that on. The programme and the dialogue half each store
 * their figures at their end, so an aborted half leaves its earlier ones in place.
 */
#include "engine/QuorvanRecalculate.h"

#include "engine/DialogueMeter.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{

constexpr double kAbsoluteGatePower = 1e-7; // -70 LUFS
constexpr float kAbsoluteGatePowerFloat = 1e-7f;
// The first 3 s (30 positions at 10 Hz) after the start of the history hold incomplete
// short-term windows.
constexpr int64_t kRangeWarmUpPositions = 30;

// A power of 0.001 gives -30 dB. Anything at or below the gate, zero included, gives kNoValueDb,
// so the logarithm never sees zero.
double PowerToDb(double power)
{
  return power > kAbsoluteGatePower ? 10.0 * std::log10(power) : kNoValueDb;
}

// The clamped 10 Hz range of a 100 Hz selection; false when empty.
bool Range10Hz(int32_t first, int32_t last, int64_t firstValid, int64_t lastStored, int64_t& lo, int64_t& hi)
{
  // Ten 100 Hz positions share one 10 Hz position: a selection of 105 to 250 becomes 10 to 25. A
  // negative last means up to the end. With nothing stored lastStored is -1, which makes hi -1 and
  // the result false.
  lo = std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(first / 10, firstValid), lastStored));
  hi = last >= 0 ? std::min<int64_t>(last / 10, lastStored) : lastStored;
  return hi >= 0 && lo <= hi;
}

struct RangePercentiles
{
  double lowDb = 0.0;
  double highDb = 0.0;
  double rangeLu = 0.0;
};

// Nearest rank over the sorted powers not below the gate: the 10 % and 95 % points.
RangePercentiles NearestRankRange(const std::vector<float>& sorted, double gate)
{
  // An empty list leaves all three figures at 0.0, not at kNoValueDb.
  RangePercentiles result;
  const int64_t n = static_cast<int64_t>(sorted.size());
  if (n == 0)
    return result;
  const float threshold = std::max(static_cast<float>(gate), kAbsoluteGatePowerFloat);
  // The list must be sorted in ascending order; a is the index of the first power that passes the
  // gate.
  int64_t a = std::lower_bound(sorted.begin(), sorted.end(), threshold) - sorted.begin();
  // When the gate lies above every power, the last entry alone stands for the range, which keeps
  // the indices inside the list.
  if (a >= n)
    a = n - 1;
  const auto rank = [n](double x) { return std::min<int64_t>(static_cast<int64_t>(std::round(x)), n - 1); };
  // This is a plus 10 % of the way from a to the last entry. With n = 101 and a = 20 it gives 10 +
  // 18 = 28, and the 95 % point below gives 95 + 1 = 96.
  const int64_t lowIndex = rank(static_cast<double>(n - 1) * 0.1 + static_cast<double>(a) * 0.9);
  const int64_t highIndex =
      rank(static_cast<double>(n - 1) * 0.95 + static_cast<double>(a) * 0.050000000000000044);
  result.lowDb = PowerToDb(sorted[static_cast<size_t>(lowIndex)]);
  result.highDb = PowerToDb(sorted[static_cast<size_t>(highIndex)]);
  result.rangeLu = result.highDb - result.lowDb;
  return result;
}

} // namespace

// ---------------------------------------------------------------- dialogue

void DialogueSelectionResults::MeasureRange(const RecalculationSources& s, int32_t first, int32_t last,
                                            const RecalculationRunToken& token)
{
  // The dialogue series are optional as a set: if one is absent, the run leaves the dialogue
  // figures as they were.
  if (!s.dialogueMomentaryPower || !s.dialogueShortTermPower || !s.dialogueIntegratedDb ||
      !s.dialogueLoudnessRangeDb || !s.dialogueStates)
    return;
  // The last position that all five series hold, so the pass below stays inside each of them; -1
  // when one is empty.
  const int64_t e = std::min({s.dialogueMomentaryPower->Length(), s.dialogueShortTermPower->Length(),
                              s.dialogueIntegratedDb->Length(), s.dialogueLoudnessRangeDb->Length(),
                              s.dialogueStates->Length()}) -
                    1;
  const int64_t s0 = s.dialogueMomentaryPower->FirstValid();
  int64_t lo = 0, hi = 0;
  if (!Range10Hz(first, last, s0, e, lo, hi))
    return;

  // One pass: the absolute-gated mean of the momentary powers and the short-term powers
  // of the range list (sorted afterwards: no quadratic inserts).
  workingList_.clear();
  double momentarySum = 0.0;
  int64_t momentaryCount = 0;
  const int64_t shortTermEnd = s.dialogueShortTermPower->Length();
  for (int64_t i = lo; i <= hi; ++i)
  {
    if (token.Aborted())
      return;
    const float m = s.dialogueMomentaryPower->Get(i);
    if (m > kAbsoluteGatePowerFloat)
    {
      momentarySum += m;
      ++momentaryCount;
    }
    if (i < shortTermEnd)
    {
      const float q = s.dialogueShortTermPower->Get(i);
      // Warm-up counts from the first valid position, not from the start of the selection, so a
      // selection that begins later loses nothing to it.
      if (static_cast<double>(q) >= kAbsoluteGatePower && i >= s0 + kRangeWarmUpPositions)
      {
        workingList_.push_back(q);
      }
    }
  }
  std::sort(workingList_.begin(), workingList_.end());
  const float meanPower =
      momentaryCount > 0 ? static_cast<float>(momentarySum / static_cast<double>(momentaryCount)) : 0.0f;
  const double dialogueIntegrated = PowerToDb(meanPower);
  // Only the absolute gate applies here; the programme measurement also derives a relative one
  // from the mean.
  const RangePercentiles range = NearestRankRange(workingList_, kAbsoluteGatePower);

  double percent = 0.0;
  if (s.speechFlags)
  {
    const int64_t length = s.speechFlags->Length();
    // The speech flags are indexed by the selection's own 100 Hz positions, so first and last are
    // not divided by ten. With no flags stored, to becomes -1, the loop does not run and the
    // percentage is 0.
    const int64_t from = std::max<int64_t>(
        0, std::min<int64_t>(std::max<int64_t>(first, s.speechFlags->FirstValid()), length - 1));
    const int64_t to = last >= 0 ? std::min<int64_t>(last, length - 1) : length - 1;
    int64_t counted = 0, flagged = 0;
    for (int64_t i = from; i <= to && i < length; ++i)
    {
      if (token.Aborted())
        return;
      ++counted;
      if (s.speechFlags->Get(i) != 0)
        ++flagged;
    }
    percent = counted > 0 ? static_cast<double>(flagged) / static_cast<double>(counted) * 100.0 : 0.0;
  }

  // Last chance to leave before publishing. The stores that follow are separate and relaxed, so a
  // reader may briefly see figures from two runs side by side.
  if (token.Aborted())
    return;
  speechPercent.store(percent, std::memory_order_relaxed);
  integratedDb.store(dialogueIntegrated, std::memory_order_relaxed);
  lowPercentileDb.store(range.lowDb, std::memory_order_relaxed);
  highPercentileDb.store(range.highDb, std::memory_order_relaxed);
  loudnessRangeLu.store(range.rangeLu, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- recalculator

QuorvanRecalculate::QuorvanRecalculate(bool startWorker) : pool_(startWorker)
{
}

QuorvanRecalculate::~QuorvanRecalculate()
{
  // Aborting first lets a run in progress leave at its next check instead of working through its
  // whole range while the pool is being stopped.
  Abort();
  pool_.Stop();
}

// The pointers lead to this object's own members: a holder sees later selections and results
// without asking again, but must not outlive the recalculator.
DialogueSelectionSource QuorvanRecalculate::DialogueSource() const
{
  DialogueSelectionSource source;
  source.first = &selectionFirst_;
  source.last = &selectionLast_;
  source.speechPercent = &dialogueResults.speechPercent;
  source.integratedDb = &dialogueResults.integratedDb;
  source.loudnessRangeLu = &dialogueResults.loudnessRangeLu;
  return source;
}

void QuorvanRecalculate::UpdateSelection(int32_t first, int32_t last, double gate)
{
  UpdateSelectionThen(first, last, gate, false);
}

// Measures on the calling thread, so a run that is not aborted has stored its figures on return.
// An unchanged selection with no request pending measures nothing.
void QuorvanRecalculate::MeasureSelectionNow(int32_t first, int32_t last, double gate)
{
  UpdateSelectionThen(first, last, gate, true);
}

void QuorvanRecalculate::UpdateSelectionThen(int32_t first, int32_t last, double gate, bool synchronous)
{
  if (first != selectionFirst_.load(std::memory_order_relaxed) ||
      last != selectionLast_.load(std::memory_order_relaxed))
  {
    selectionFirst_.exchange(first);
    selectionLast_.exchange(last);
    // An empty selection such as 300 to 300 is remembered but asks for no run.
    if (first != last)
      recalculationRequested_.store(1);
  }
  // Taking the request resets it, so repeating the same selection does not measure again. A new
  // gate alone raises no request either.
  if (recalculationRequested_.exchange(0) == 0)
    return;
  WaitUntilIdle();
  if (synchronous)
    Run(first, last, gate);
  else
    Start(first, last, gate);
}

// Waits for the aborted run to finish before the selection goes to -1, unlike
// AbortAndClearSelection, which returns at once.
void QuorvanRecalculate::ClearSelection()
{
  WaitUntilIdle();
  selectionFirst_.exchange(-1);
  selectionLast_.exchange(-1);
}

void QuorvanRecalculate::Abort()
{
  // Runs that took an earlier generation count as aborted from here on, while later ones start
  // unaffected. Nothing is waited for, and no flag has to be reset.
  abortGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void QuorvanRecalculate::AbortAndClearSelection()
{
  Abort();
  // Drops a request not yet taken. As the stored selection becomes -1, choosing the former range
  // again counts as a change and raises a new one.
  recalculationRequested_.store(0);
  selectionFirst_.exchange(-1);
  selectionLast_.exchange(-1);
}

// Must not be called from inside a run: that run's own count would keep the wait from ending.
void QuorvanRecalculate::WaitUntilIdle()
{
  if (activeRuns_.load(std::memory_order_acquire) == 0)
    return;
  Abort();
  std::unique_lock<std::mutex> lock(idleMutex_);
  idle_.wait(lock, [this] { return activeRuns_.load(std::memory_order_acquire) == 0; });
}

void QuorvanRecalculate::FinishRun()
{
  {
    // The count drops under the mutex so that a waiter which has just found it nonzero is already
    // asleep when the notification comes; otherwise the wake-up could be lost.
    std::lock_guard<std::mutex> lock(idleMutex_);
    activeRuns_.fetch_sub(1, std::memory_order_acq_rel);
  }
  idle_.notify_all();
}

void QuorvanRecalculate::Start(int32_t first, int32_t last, double gate)
{
  // After one failed push no more background runs are tried; Run does not look at this flag.
  if (pushFailed_.load(std::memory_order_relaxed))
    return;
  // The generation is taken before the run counts as busy: an abort by anyone who saw
  // it busy reaches it.
  const uint64_t generation = abortGeneration_.load(std::memory_order_acquire);
  {
    // Counted before the push, so a task still waiting in the queue already keeps WaitUntilIdle
    // waiting.
    std::lock_guard<std::mutex> lock(idleMutex_);
    activeRuns_.fetch_add(1, std::memory_order_acq_rel);
  }
  try
  {
    pool_.PushTask([this, first, last, gate, generation] { RunWithToken(first, last, gate, generation); });
  }
  catch (const std::exception& error)
  {
    {
      std::lock_guard<std::mutex> lock(idleMutex_);
      pushError_ = error.what();
    }
    pushFailed_.store(true, std::memory_order_release);
    // The task will not run and so cannot take back its count; without this call WaitUntilIdle
    // would block for good.
    FinishRun();
  }
}

std::string QuorvanRecalculate::PushError() const
{
  // The flag is set after the text is stored, so seeing it set means the message is there.
  if (!pushFailed_.load(std::memory_order_acquire))
    return {};
  std::lock_guard<std::mutex> lock(idleMutex_);
  return pushError_;
}

void QuorvanRecalculate::Run(int32_t first, int32_t last, double gate)
{
  const uint64_t generation = abortGeneration_.load(std::memory_order_acquire);
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    activeRuns_.fetch_add(1, std::memory_order_acq_rel);
  }
  RunWithToken(first, last, gate, generation);
}

void QuorvanRecalculate::RunWithToken(int32_t first, int32_t last, double gate, uint64_t generation)
{
  // Takes back the count on every way out, early returns and exceptions included. It is declared
  // before the lock, so it is destroyed after it: the run mutex is already free when the object
  // reports idle.
  struct Finish
  {
    QuorvanRecalculate* self;
    ~Finish() { self->FinishRun(); }
  } finish{this};
  const RecalculationRunToken token{&abortGeneration_, generation};
  if (token.Aborted())
    return;
  // One run at a time, because the working lists are members shared by all runs. A run aborted
  // while queued has already left above without waiting here.
  std::lock_guard<std::mutex> lock(runMutex_);
  MeasureRange(first, last, gate, token);
  dialogueResults.MeasureRange(sources_, first, last, token);
}

void QuorvanRecalculate::MeasureRange(int32_t first, int32_t last, double gate,
                                      const RecalculationRunToken& token)
{
  const RecalculationSources& s = sources_;
  if (!s.shortTermDb || !s.momentaryDb || !s.truePeakDb || !s.dynamicsDb || !s.momentaryPower ||
      !s.shortTermPower)
    return;

  // 100 Hz part: maxima over the range and the values at its end.
  const int64_t m = std::min({s.shortTermDb->Length(), s.momentaryDb->Length(), s.truePeakDb->Length(),
                              s.dynamicsDb->Length()}) -
                    1;
  const int64_t lo =
      std::max<int64_t>(0, std::min<int64_t>(std::max<int64_t>(first, s.shortTermDb->FirstValid()), m));
  const int64_t hi = last >= 0 ? std::min<int64_t>(last, m) : m;
  // True only when the range reaches from position 0 to the last position common to the four
  // series.
  const bool whole = lo == 0 && hi == m;
  double momentary = kNoValueDb, shortTerm = kNoValueDb, dynamics = 0.0;
  double maxMomentary = kNoValueDb, maxShortTerm = kNoValueDb, maxTruePeak = kNoValueDb;
  if (hi >= 0 && lo <= hi)
  {
    for (int64_t i = lo; i <= hi; ++i)
    {
      if (token.Aborted())
        return;
      maxMomentary = std::max(maxMomentary, static_cast<double>(s.momentaryDb->Get(i)));
      maxShortTerm = std::max(maxShortTerm, static_cast<double>(s.shortTermDb->Get(i)));
      maxTruePeak = std::max(maxTruePeak, static_cast<double>(s.truePeakDb->Get(i)));
    }
    // These three are the readings at the end of the range, not maxima over it.
    momentary = s.momentaryDb->Get(hi);
    shortTerm = s.shortTermDb->Get(hi);
    dynamics = s.dynamicsDb->Get(hi);
  }

  // 10 Hz part: BS.1770 gating over the complete blocks of the range, in two linear
  // passes, and the loudness-range list sorted once.
  const int64_t t = std::min(s.momentaryPower->Length(), s.shortTermPower->Length()) - 1;
  const int64_t s0 = s.momentaryPower->FirstValid();
  int64_t lo10 = 0, hi10 = 0;
  // Leaves before anything is stored, so the 100 Hz figures found above are not published without
  // their 10 Hz counterparts.
  if (!Range10Hz(first, last, s0, t, lo10, hi10))
    return;
  integratedBlocks_.clear();
  workingList_.clear();
  double momentarySum = 0.0, shortTermSum = 0.0;
  for (int64_t j = lo10; j <= hi10; ++j)
  {
    if (token.Aborted())
      return;
    const float p = s.momentaryPower->Get(j);
    // When a membership series is present its flags decide alone; the threshold test is the
    // substitute for when there is none. The range list below follows the same pattern.
    const bool blockCounts = s.integratedMembership ? s.integratedMembership->Get(j) != 0
                                                    : static_cast<double>(p) >= kAbsoluteGatePower;
    if (blockCounts)
    {
      integratedBlocks_.push_back(p);
      momentarySum += p;
    }
    const float q = s.shortTermPower->Get(j);
    const bool rangeCounts =
        s.rangeMembership ? s.rangeMembership->Get(j) != 0
                          : static_cast<double>(q) >= kAbsoluteGatePower && j >= s0 + kRangeWarmUpPositions;
    if (rangeCounts)
    {
      workingList_.push_back(q);
      shortTermSum += q;
    }
  }

  double integrated = kNoValueDb;
  if (!integratedBlocks_.empty())
  {
    // The gate is a linear factor on the mean power, so 0.1 means 10 dB below it. Blocks of 0.01,
    // 0.01 and 0.0001 average 0.0067, the threshold becomes 0.00067, the quiet block drops out and
    // the result is -20 dB. The mean has to be known first, hence the second pass.
    const float relative =
        static_cast<float>(momentarySum / static_cast<double>(integratedBlocks_.size()) * gate);
    const float threshold = std::max(relative, kAbsoluteGatePowerFloat);
    double gatedSum = 0.0;
    int64_t gatedCount = 0;
    for (float p : integratedBlocks_)
    {
      if (token.Aborted())
        return;
      if (p > threshold)
      {
        gatedSum += p;
        ++gatedCount;
      }
    }
    if (gatedCount > 0)
      integrated = PowerToDb(static_cast<float>(gatedSum / static_cast<double>(gatedCount)));
  }

  std::sort(workingList_.begin(), workingList_.end());
  // A factor of 0.01 puts the range gate 20 dB below the mean of the listed short-term powers: a
  // mean of 0.001 gives 0.00001.
  const double rangeGate = workingList_.empty()
                               ? kAbsoluteGatePower
                               : shortTermSum / static_cast<double>(workingList_.size()) * 0.01;
  const RangePercentiles range = NearestRankRange(workingList_, rangeGate);
  // Without a gated block there is no programme loudness to compare the peak with.
  const double plr = integrated > kNoValueDb ? std::max(0.0, maxTruePeak - integrated) : 0.0;

  // An abort seen here still keeps all the figures of the earlier run; past this point the whole
  // set is stored.
  if (token.Aborted())
    return;
  wholeRange_.store(whole ? 1 : 0, std::memory_order_relaxed);
  results.momentaryLufs.store(momentary, std::memory_order_relaxed);
  results.shortTermLufs.store(shortTerm, std::memory_order_relaxed);
  results.integratedLufs.store(integrated, std::memory_order_relaxed);
  results.loudnessRangeLu.store(range.rangeLu, std::memory_order_relaxed);
  results.loudnessRangeHighLufs.store(range.highDb, std::memory_order_relaxed);
  results.loudnessRangeLowLufs.store(range.lowDb, std::memory_order_relaxed);
  results.maxTruePeakDbtp.store(maxTruePeak, std::memory_order_relaxed);
  results.dynamicsLu.store(dynamics, std::memory_order_relaxed);
  results.plrLu.store(plr, std::memory_order_relaxed);
  results.maxMomentaryLufs.store(maxMomentary, std::memory_order_relaxed);
  results.maxShortTermLufs.store(maxShortTerm, std::memory_order_relaxed);
}
