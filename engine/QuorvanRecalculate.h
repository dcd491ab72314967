// Re-measurement of a selected time range from the measurement histories, on a worker of
// its own (the readouts of a selection) or on the calling thread (the export range).
//
// Threads: the audio thread keeps appending to the histories while a run reads them
// without any lock; history pages never move or get freed, so a run always reads valid
// memory. Results are published value by value as whole atomic doubles.
//
// Aborting: every run carries the abort generation current when it was started; Abort()
// advances it, so a running run stops at its next element and a queued run does nothing
// when the worker reaches it. An aborted run publishes nothing.
//
// What the engine's full reset uses (it may run on the audio thread under the plug-in
// lock, so it must never wait): AbortAndClearSelection(), lock-free and wait-free. A run
// still on its way out may read history pages the reset is rewriting; it is aborted, so
// what it read is never published. Code off the audio thread that is about to change or
// reload the histories wholesale (state load) calls WaitUntilIdle(), which also waits for
// queued runs to pass.
#pragma once

#include "engine/MeasurementHistory.h"
#include "engine/NoValue.h"
#include "common/QuorvanThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class LoudnessMeter;
struct DialogueSelectionSource;

// The series a run reads. The membership series are the engine's marks of the 10 Hz
// positions its live integrated loudness and loudness range count (complete blocks
// only); without them a run counts every stored power above the absolute gate for the
// integrated loudness and the powers from 3 s after the start for the range.
struct RecalculationSources
{
  const FloatHistory* shortTermDb = nullptr;         // 100 Hz
  const FloatHistory* momentaryDb = nullptr;         // 100 Hz
  const FloatHistory* truePeakDb = nullptr;          // 100 Hz
  const FloatHistory* dynamicsDb = nullptr;          // 100 Hz
  const FloatHistory* momentaryPower = nullptr;      // 10 Hz
  const FloatHistory* shortTermPower = nullptr;      // 10 Hz
  const ByteHistory* integratedMembership = nullptr; // 10 Hz, non-zero = counted
  const ByteHistory* rangeMembership = nullptr;      // 10 Hz, non-zero = counted
  const ByteHistory* speechFlags = nullptr;          // 100 Hz
  // The dialogue sub-meter's 10 Hz series.
  const FloatHistory* dialogueMomentaryPower = nullptr;
  const FloatHistory* dialogueShortTermPower = nullptr;
  const FloatHistory* dialogueIntegratedDb = nullptr;
  const FloatHistory* dialogueLoudnessRangeDb = nullptr;
  const ByteHistory* dialogueStates = nullptr;
};

// The sources of a run over one set of histories, wired in this one place. `loudness` holds
// the engine's series under the engine's names (its members shortTermDb, momentaryDb,
// truePeakDb, dynamicsDb, momentaryPower, shortTermPower and speechFlags, and its
// IntegratedMembership() and RangeMembership()): the engine itself, or histories a test or
// a benchmark fills directly. Without `dialogue` the dialogue series stay null.
template <class LoudnessHistories>
RecalculationSources MakeRecalculationSources(const LoudnessHistories& loudness)
{
  RecalculationSources s;
  s.shortTermDb = &loudness.shortTermDb;
  s.momentaryDb = &loudness.momentaryDb;
  s.truePeakDb = &loudness.truePeakDb;
  s.dynamicsDb = &loudness.dynamicsDb;
  s.momentaryPower = &loudness.momentaryPower;
  s.shortTermPower = &loudness.shortTermPower;
  s.integratedMembership = &loudness.IntegratedMembership();
  s.rangeMembership = &loudness.RangeMembership();
  s.speechFlags = &loudness.speechFlags;
  return s;
}

// The same with the dialogue series from `dialogue`, which has the dialogue sub-meter's
// history accessors (MomentaryPowerHistory() ... States()).
template <class LoudnessHistories, class DialogueHistories>
RecalculationSources MakeRecalculationSources(const LoudnessHistories& loudness, const DialogueHistories& dialogue)
{
  RecalculationSources s = MakeRecalculationSources(loudness);
  s.dialogueMomentaryPower = &dialogue.MomentaryPowerHistory();
  s.dialogueShortTermPower = &dialogue.ShortTermPowerHistory();
  s.dialogueIntegratedDb = &dialogue.IntegratedHistory();
  s.dialogueLoudnessRangeDb = &dialogue.LoudnessRangeHistory();
  s.dialogueStates = &dialogue.States();
  return s;
}

// A run's abort test: aborted once the generation moved past the run's own.
struct RecalculationRunToken
{
  const std::atomic<uint64_t>* generation = nullptr;
  uint64_t value = 0;
  bool Aborted() const { return generation->load(std::memory_order_relaxed) != value; }
};

// The readouts of the selected range (LUFS, LU, dBTP), read by any thread.
struct SelectionResults
{
  std::atomic<double> momentaryLufs{kNoValueDb};
  std::atomic<double> shortTermLufs{kNoValueDb};
  std::atomic<double> integratedLufs{kNoValueDb};
  std::atomic<double> loudnessRangeLu{0.0};
  std::atomic<double> loudnessRangeHighLufs{0.0};
  std::atomic<double> loudnessRangeLowLufs{0.0};
  std::atomic<double> maxTruePeakDbtp{kNoValueDb};
  std::atomic<double> dynamicsLu{0.0};
  std::atomic<double> plrLu{0.0};
  std::atomic<double> maxMomentaryLufs{kNoValueDb};
  std::atomic<double> maxShortTermLufs{kNoValueDb};
};

// The dialogue values of the selected range: absolute-gated only (no relative gate).
class DialogueSelectionResults
{
public:
  std::atomic<double> speechPercent{0.0};
  std::atomic<double> integratedDb{kNoValueDb};
  std::atomic<double> loudnessRangeLu{0.0};
  std::atomic<double> lowPercentileDb{0.0};
  std::atomic<double> highPercentileDb{0.0};

  // Worker (or the synchronous caller) under the recalculation mutex. Publishes nothing
  // when aborted or when the 10 Hz part of the range is empty.
  void MeasureRange(const RecalculationSources& sources, int32_t first, int32_t last,
                    const RecalculationRunToken& token);

private:
  std::vector<float> workingList_;
};

class QuorvanRecalculate
{
public:
  // Starts the worker at once (startWorker false: a pool without a worker, every
  // asynchronous run then fails to queue; for tests).
  explicit QuorvanRecalculate(bool startWorker = true);
  // Aborts what is queued or running and joins the worker.
  ~QuorvanRecalculate();
  QuorvanRecalculate(const QuorvanRecalculate&) = delete;
  QuorvanRecalculate& operator=(const QuorvanRecalculate&) = delete;

  // Construction: reads the engine's histories and its dialogue sub-meter's, and lets
  // both engine and sub-meter read the selection (LoudnessMeter::AttachRecalculation,
  // DialogueMeter::AttachSelection).
  void Attach(LoudnessMeter& engine);
  void AttachSources(const RecalculationSources& sources) { sources_ = sources; }
  // What DialogueMeter::AttachSelection needs: the stored pair and the dialogue values.
  DialogueSelectionSource DialogueSource() const;

  // Selection update, asynchronous: the selection indicator's GUI tick, with the 100 Hz
  // indices from Param::SelectionStart and Param::SelectionEnd and the engine's relative-gate factor (a power
  // ratio, 0.1 by default). A new pair with first != last aborts and waits for the
  // current run, then queues one. Not the audio thread.
  void UpdateSelection(int32_t first, int32_t last, double gate);
  // The same, measured on the calling thread before it returns (the export range).
  void MeasureSelectionNow(int32_t first, int32_t last, double gate);
  // Waits until idle, then stores (-1, -1). Not the audio thread (Param::SelectionStart and Param::SelectionEnd
  // are the caller's).
  void ClearSelection();

  // Any thread, audio thread included: no locks, no waiting, no allocation. Aborts the
  // running run and every queued one.
  void Abort();
  // Any thread, audio thread included: Abort() and the stored pair set to (-1, -1). The
  // engine's full reset calls this instead of waiting.
  void AbortAndClearSelection();
  // Not the audio thread: returns when no run is queued or running. A busy instance is
  // aborted first, so this waits at most for one element of the running run and for the
  // queued ones to pass by. Must not be called from a run.
  void WaitUntilIdle();

  // Queues a run with the current abort generation. After a failed push no further run
  // is queued; PushError() then holds the pool's message (the caller reports it).
  void Start(int32_t first, int32_t last, double gate);
  // A run on the calling thread under the recalculation mutex.
  void Run(int32_t first, int32_t last, double gate);

  // Readers (any thread).
  bool SelectionActive() const
  {
    return selectionFirst_.load(std::memory_order_relaxed) != -1 ||
           selectionLast_.load(std::memory_order_relaxed) != -1;
  }
  int32_t SelectionFirst() const { return selectionFirst_.load(std::memory_order_relaxed); }
  int32_t SelectionLast() const { return selectionLast_.load(std::memory_order_relaxed); }
  // Queued or running runs exist.
  bool IsBusy() const { return activeRuns_.load(std::memory_order_acquire) > 0; }
  // The last published result covered the whole stored history.
  bool WholeRange() const { return wholeRange_.load(std::memory_order_relaxed) != 0; }
  bool PushFailed() const { return pushFailed_.load(std::memory_order_acquire); }
  // The message of the failed push; empty while none failed.
  std::string PushError() const;

  SelectionResults results;
  DialogueSelectionResults dialogueResults;

private:
  void UpdateSelectionThen(int32_t first, int32_t last, double gate, bool synchronous);
  void RunWithToken(int32_t first, int32_t last, double gate, uint64_t generation);
  void MeasureRange(int32_t first, int32_t last, double gate, const RecalculationRunToken& token);
  void FinishRun();

  RecalculationSources sources_;
  std::atomic<uint8_t> wholeRange_{1};
  std::vector<float> workingList_;      // under runMutex_
  std::vector<float> integratedBlocks_; // under runMutex_
  std::atomic<uint8_t> recalculationRequested_{0};
  // Queued plus running runs; changed under idleMutex_ so WaitUntilIdle never misses the
  // last one.
  std::atomic<int32_t> activeRuns_{0};
  std::atomic<uint64_t> abortGeneration_{0};
  std::atomic<int32_t> selectionFirst_{-1};
  std::atomic<int32_t> selectionLast_{-1};
  std::mutex runMutex_; // held for the whole of a run
  mutable std::mutex idleMutex_;
  std::condition_variable idle_;
  std::atomic<bool> pushFailed_{false};
  std::string pushError_; // under idleMutex_, written once
  // Last: destroyed (joined) before anything its runs use.
  QuorvanThreadPool pool_;
};
