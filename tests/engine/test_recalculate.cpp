/*
 * Checks recalculated loudness over a selected part of stored histories against reference values
 * worked out here from the same data. StoredHistories is filled block by block with a seeded
 * programme and handed over as sources; a selection in 100 Hz positions is then measured, and the
 * published atomics are compared with plain loops over the 10 Hz blocks. The first tests mostly
 * use the synchronous call, whose results also serve as the reference for the queued form. The
 * later ones use a history long enough to be caught mid-run, to pin down abort, queueing and
 * replacement. Results keep their starting values, such as -120, until a run completes, so these
 * values show that nothing was published.
 */
#include "engine/QuorvanRecalculate.h"
#include "engine/DialogueMeter.h"
#include "tests/engine/support_loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Plain decibel-to-power conversion with no loudness offset, so the gates can be written as
// powers: -70 LUFS becomes 1e-7 and -120 becomes 1e-12, the value used here for no signal.
double LufsToPower(double lufs)
{
  return std::pow(10.0, lufs / 10.0);
}

// Histories as the engine stores them, filled directly: 10 Hz powers and their 100 Hz
// companions (ten positions per 10 Hz block).
struct StoredHistories
{
  // These four run at 100 Hz, as do the speech flags; the other histories advance once per 10 Hz
  // block. Position i therefore belongs to block i / 10.
  FloatHistory shortTermDb{-120.0f}, momentaryDb{-120.0f}, truePeakDb{-120.0f}, dynamicsDb{-120.0f};
  FloatHistory momentaryPower{1e-12f}, shortTermPower{1e-12f};
  ByteHistory integratedMembership{0}, rangeMembership{0};
  ByteHistory speechFlags{0};
  FloatHistory dialogueMomentaryPower{1e-12f}, dialogueShortTermPower{1e-12f};
  FloatHistory dialogueIntegratedDb{-120.0f}, dialogueLoudnessRangeDb{0.0f};
  ByteHistory dialogueStates{2};

  // The accessors MakeRecalculationSources reads, as the engine and its dialogue sub-meter
  // name them.
  const ByteHistory& IntegratedMembership() const { return integratedMembership; }
  const ByteHistory& RangeMembership() const { return rangeMembership; }
  // Despite the general name, this returns the speech-only powers and not momentaryPower; the same
  // goes for the short-term accessor below.
  const FloatHistory& MomentaryPowerHistory() const { return dialogueMomentaryPower; }
  const FloatHistory& ShortTermPowerHistory() const { return dialogueShortTermPower; }
  const FloatHistory& IntegratedHistory() const { return dialogueIntegratedDb; }
  const FloatHistory& LoudnessRangeHistory() const { return dialogueLoudnessRangeDb; }
  const ByteHistory& States() const { return dialogueStates; }

  // One object serves as both the engine and the dialogue sub-meter. The sources refer to these
  // histories and do not copy them, so a change made after attaching is seen by the next run, and
  // this object has to outlive its user.
  RecalculationSources Sources(bool withMembership = true) const
  {
    RecalculationSources s = MakeRecalculationSources(*this, *this);
    // Null membership makes a run count blocks by their power alone.
    if (!withMembership)
      s.integratedMembership = s.rangeMembership = nullptr;
    return s;
  }

  // One 10 Hz block (and its ten 100 Hz positions). Blocks before the 4th are warm-up
  // blocks (incomplete momentary window), the first 30 are outside the range list.
  void Append(double momentaryLufs, double shortTermLufs, double peakDb, bool speech)
  {
    // The current length is the index of the new block, so calls append without gaps; block 7, for
    // example, fills positions 70 to 79.
    const int64_t j = momentaryPower.Length();
    const float p = static_cast<float>(LufsToPower(momentaryLufs));
    const float q = static_cast<float>(LufsToPower(shortTermLufs));
    momentaryPower.Put(j, p);
    shortTermPower.Put(j, q);
    // Membership already includes the absolute gate: 1e-7 is -70 LUFS. A block at -80 LUFS has
    // power 1e-8 and is stored as 0.
    integratedMembership.Put(j, j >= 3 && p >= 1e-7f ? 1 : 0);
    rangeMembership.Put(j, j >= 30 && q >= 1e-7f ? 1 : 0);
    // A block without speech gets -120 dB as power, far below the gate, so it drops out of the
    // dialogue averages without a membership list.
    dialogueMomentaryPower.Put(j, speech ? p : 1e-12f);
    dialogueShortTermPower.Put(j, speech ? q : 1e-12f);
    dialogueIntegratedDb.Put(j, -120.0f);
    dialogueLoudnessRangeDb.Put(j, 0.0f);
    dialogueStates.Put(j, 1);
    for (int k = 0; k < 10; ++k)
    {
      const int64_t i = 10 * j + k;
      // The ten positions differ on purpose: momentary rises to its highest at k = 9, short-term
      // falls from k = 0 and the peak stands out at k = 5. A range end that is off by a position
      // can then change a maximum or an end value.
      momentaryDb.Put(i, static_cast<float>(momentaryLufs + 0.01 * k));
      shortTermDb.Put(i, static_cast<float>(shortTermLufs - 0.01 * k));
      truePeakDb.Put(i, static_cast<float>(peakDb + (k == 5 ? 0.5 : 0.0)));
      dynamicsDb.Put(i, static_cast<float>(peakDb - momentaryLufs));
      speechFlags.Put(i, speech && k < 5 ? 1 : 0);
    }
  }
};

// A programme of 120 s with loud, quiet and silent stretches and a seeded wobble.
void FillProgramme(StoredHistories& h, int blocks = 1200)
{
  // The fixed seed makes each run of the tests see the same programme, which the fixed margins in
  // the comparisons rely on.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> wobble(-3.0, 3.0);
  for (int j = 0; j < blocks; ++j)
  {
    // The pattern repeats every 400 blocks (40 s): 0 to 249 loud, 250 to 349 quiet, 350 to 399
    // silent. The selections below are chosen from these borders.
    double level = -20.0;
    if (j % 400 >= 250)
      level = -33.0;
    if (j % 400 >= 350)
      level = -80.0; // below the absolute gate
    // Silent blocks take no wobble and stay exactly at -80. Elsewhere momentary varies by up to 3
    // dB and short-term by half of that, so the two histories cannot be mistaken for each other.
    const double m = level <= -80.0 ? level : level + wobble(random);
    const double s = level <= -80.0 ? level : level + 0.5 * wobble(random);
    h.Append(m, s, m + 12.0, j % 3 != 0);
  }
}

// BS.1770 over the counted 10 Hz blocks of [lo10, hi10]: absolute gate -70 LUFS, relative
// gate -10 LU below the absolute-gated mean.
double Bs1770Integrated(const StoredHistories& h, int64_t lo10, int64_t hi10)
{
  std::vector<double> blocks;
  for (int64_t j = lo10; j <= hi10; ++j)
    if (h.integratedMembership.Get(j) && h.momentaryPower.Get(j) >= 1e-7f)
      blocks.push_back(h.momentaryPower.Get(j));
  return enginetest::RelativeGatedLufs(blocks);
}

// Loudness range: short-term powers of the range above -70 LUFS and -20 LU below their
// mean; nearest-rank 10 % and 95 % points.
double LoudnessRange(const StoredHistories& h, int64_t lo10, int64_t hi10)
{
  // No absolute gate is applied in this loop because rangeMembership already holds it, together
  // with the exclusion of the first 30 blocks.
  std::vector<double> powers;
  for (int64_t j = lo10; j <= hi10; ++j)
    if (h.rangeMembership.Get(j))
      powers.push_back(h.shortTermPower.Get(j));
  if (powers.empty())
    return 0.0;
  double sum = 0.0;
  for (double p : powers)
    sum += p;
  // A factor of 0.01 on the mean power is -20 LU. The loudest block is never below the mean, so at
  // least one power is kept and the percentile lookup has an element to read.
  const double gate = sum / static_cast<double>(powers.size()) * 0.01;
  std::vector<double> kept;
  for (double p : powers)
    if (p >= gate)
      kept.push_back(p);
  std::sort(kept.begin(), kept.end());
  // Nearest rank over indexes 0 to n - 1: with 100 kept powers, 0.10 gives 9.9 and so index 10,
  // and 0.95 gives 94.05 and so index 94.
  const auto at = [&kept](double fraction)
  { return kept[static_cast<size_t>(std::lround(fraction * static_cast<double>(kept.size() - 1)))]; };
  return 10.0 * std::log10(at(0.95)) - 10.0 * std::log10(at(0.10));
}

// Polls for 20000 sleeps of 1 ms, so at least 20 s, before it fails. The assertion leaves only
// this helper; the calling test goes on to its next line.
void WaitForRuns(const QuorvanRecalculate& recalculation)
{
  // Polled: WaitUntilIdle would abort the run it waits for.
  for (int k = 0; k < 20000 && recalculation.IsBusy(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(recalculation.IsBusy());
}

class Recalculation : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FillProgramme(histories);
    recalculation.AttachSources(histories.Sources());
  }
  // Declared before the recalculation, so it is destroyed after it and the attached sources stay
  // valid for as long as a run could read them.
  StoredHistories histories;
  QuorvanRecalculate recalculation;
};

// A block counts as a whole as soon as one of its positions is selected, so the bounds are first /
// 10 and last / 10 rounded down. For 2000 to 6000, block 600 counts in full although only position
// 6000 lies inside.
struct RangeCase
{
  const char* name;
  int32_t first, last; // 100 Hz
  int64_t lo10, hi10;  // the blocks that range covers
};

// The programme holds 1200 blocks, so 11999 is the last position. A last of -1 means the stored
// end, and a larger value such as 50000 is cut back to it.
const RangeCase kRanges[] = {
    {"whole", 0, 11999, 0, 1199},
    {"to_the_end_when_last_is_minus_one", 2500, -1, 250, 1199},
    {"loud_part", 400, 2490, 40, 249},
    {"loud_and_quiet", 1000, 3600, 100, 360},
    {"with_silence", 2000, 6000, 200, 600},
    {"beyond_the_stored_end", 9000, 50000, 900, 1199},
    {"inside_the_warm_up_blocks", 5, 2000, 0, 200},
};

TEST_F(Recalculation, SubRangesEqualBs1770OverTheStoredBlocks)
{
  for (const RangeCase& row : kRanges)
  {
    SCOPED_TRACE(row.name);
    recalculation.ClearSelection();
    recalculation.MeasureSelectionNow(row.first, row.last, 0.1);
    // The integrated value and the range come out of sums and logarithms and get a tolerance. The
    // maxima and end values further down are stored floats widened to double, so they must match
    // exactly.
    EXPECT_NEAR(recalculation.results.integratedLufs.load(), Bs1770Integrated(histories, row.lo10, row.hi10),
                1e-4);
    EXPECT_NEAR(recalculation.results.loudnessRangeLu.load(), LoudnessRange(histories, row.lo10, row.hi10),
                1e-4);
    EXPECT_NEAR(recalculation.results.loudnessRangeHighLufs.load() -
                    recalculation.results.loudnessRangeLowLufs.load(),
                recalculation.results.loudnessRangeLu.load(), 1e-12);

    // The 100 Hz maxima and end values of the same positions.
    const int64_t lo = row.first;
    const int64_t hi = row.last < 0 ? 11999 : std::min<int64_t>(row.last, 11999);
    double maxMomentary = -120.0, maxShortTerm = -120.0, maxPeak = -120.0;
    for (int64_t i = lo; i <= hi; ++i)
    {
      maxMomentary = std::max(maxMomentary, static_cast<double>(histories.momentaryDb.Get(i)));
      maxShortTerm = std::max(maxShortTerm, static_cast<double>(histories.shortTermDb.Get(i)));
      maxPeak = std::max(maxPeak, static_cast<double>(histories.truePeakDb.Get(i)));
    }
    EXPECT_EQ(recalculation.results.maxMomentaryLufs.load(), maxMomentary);
    EXPECT_EQ(recalculation.results.maxShortTermLufs.load(), maxShortTerm);
    EXPECT_EQ(recalculation.results.maxTruePeakDbtp.load(), maxPeak);
    // These three are the values at the last selected position, not maxima over the range.
    EXPECT_EQ(recalculation.results.momentaryLufs.load(), static_cast<double>(histories.momentaryDb.Get(hi)));
    EXPECT_EQ(recalculation.results.shortTermLufs.load(), static_cast<double>(histories.shortTermDb.Get(hi)));
    EXPECT_EQ(recalculation.results.dynamicsLu.load(), static_cast<double>(histories.dynamicsDb.Get(hi)));
    EXPECT_NEAR(recalculation.results.plrLu.load(), maxPeak - recalculation.results.integratedLufs.load(),
                1e-9);
    EXPECT_EQ(recalculation.WholeRange(), row.first == 0 && hi == 11999);
  }
}

TEST_F(Recalculation, AsynchronousRunPublishesWhatTheSynchronousOneDoes)
{
  recalculation.MeasureSelectionNow(1000, 3600, 0.1);
  const double integrated = recalculation.results.integratedLufs.load();
  const double range = recalculation.results.loudnessRangeLu.load();
  const double dialogue = recalculation.dialogueResults.integratedDb.load();
  recalculation.ClearSelection();
  // Values that no run over this programme can give: its loudness lies well below 0 LUFS and a
  // range is never negative. Finding the earlier numbers again proves that the queued run wrote
  // them.
  recalculation.results.integratedLufs.store(0.0);
  recalculation.results.loudnessRangeLu.store(-1.0);
  recalculation.dialogueResults.integratedDb.store(0.0);

  recalculation.UpdateSelection(1000, 3600, 0.1);
  EXPECT_TRUE(recalculation.SelectionActive());
  WaitForRuns(recalculation);
  EXPECT_EQ(recalculation.results.integratedLufs.load(), integrated);
  EXPECT_EQ(recalculation.results.loudnessRangeLu.load(), range);
  EXPECT_EQ(recalculation.dialogueResults.integratedDb.load(), dialogue);

  // The same pair again starts nothing.
  recalculation.results.integratedLufs.store(0.0);
  recalculation.UpdateSelection(1000, 3600, 0.1);
  WaitForRuns(recalculation);
  EXPECT_EQ(recalculation.results.integratedLufs.load(), 0.0);
}

TEST_F(Recalculation, RelativeGateFactorIsTheCallers)
{
  // With 0.1 the gate lies near -32 LUFS, which cuts most of the quiet blocks, as they spread from
  // -36 to -30. With 0.001 it lies near -52, below all of them, and the average drops by more than
  // 0.5 LU.
  recalculation.MeasureSelectionNow(1000, 3600, 0.1);
  const double tenLu = recalculation.results.integratedLufs.load();
  recalculation.ClearSelection();
  recalculation.MeasureSelectionNow(1000, 3600, 0.001); // -30 LU keeps the quiet part
  EXPECT_LT(recalculation.results.integratedLufs.load(), tenLu - 0.5);
}

TEST_F(Recalculation, OnePositionSelectionIsStoredButNotMeasured)
{
  // A selection needs two different ends to be measured. The pair is still stored and counts as
  // active, so an active selection does not imply that results exist.
  recalculation.MeasureSelectionNow(500, 500, 0.1);
  EXPECT_EQ(recalculation.SelectionFirst(), 500);
  EXPECT_EQ(recalculation.SelectionLast(), 500);
  EXPECT_TRUE(recalculation.SelectionActive());
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
  EXPECT_EQ(recalculation.results.maxTruePeakDbtp.load(), -120.0);
  recalculation.ClearSelection();
  EXPECT_FALSE(recalculation.SelectionActive());
}

TEST_F(Recalculation, SilenceAndTheFirstThreeSecondsGiveNoRange)
{
  // Blocks 350..399 are silence.
  recalculation.MeasureSelectionNow(3500, 3990, 0.1);
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
  EXPECT_EQ(recalculation.results.loudnessRangeLu.load(), 0.0);
  EXPECT_EQ(recalculation.results.loudnessRangeLowLufs.load(), 0.0);
  EXPECT_EQ(recalculation.results.loudnessRangeHighLufs.load(), 0.0);
  // The peak of this stretch is about -67.5 dB, so subtracting -120 would give a meaningless 52.5;
  // without an integrated value the ratio is 0.
  EXPECT_EQ(recalculation.results.plrLu.load(), 0.0);
  recalculation.ClearSelection();

  // Covers blocks 0 to 29. Blocks 3 to 29 are counted for the integrated value, but the range list
  // starts at block 30 and is therefore empty.
  recalculation.MeasureSelectionNow(0, 290, 0.1);
  EXPECT_GT(recalculation.results.integratedLufs.load(), -30.0);
  EXPECT_EQ(recalculation.results.loudnessRangeLu.load(), 0.0);
  EXPECT_EQ(recalculation.results.loudnessRangeLowLufs.load(), 0.0);
}

TEST_F(Recalculation, StartBeforeTheFirstValidIndexIsMeasuredFromIt)
{
  // Both calls mark the same moment, 10 s, once in 100 Hz positions and once in 10 Hz blocks.
  histories.shortTermDb.SetFirstValid(1000);
  histories.momentaryPower.SetFirstValid(100);
  recalculation.MeasureSelectionNow(0, 3600, 0.1);
  EXPECT_NEAR(recalculation.results.integratedLufs.load(), Bs1770Integrated(histories, 100, 360), 1e-4);
  EXPECT_FALSE(recalculation.WholeRange());
}

TEST_F(Recalculation, WithoutMembershipEveryAudibleStoredBlockCounts)
{
  recalculation.AttachSources(histories.Sources(false));
  // Blocks 0 to 2 are loud but marked as warm-up. Without membership the run includes them, so the
  // reference has to as well.
  for (int64_t j = 0; j < 3; ++j)
    histories.integratedMembership.Set(j, 1); // the reference counts them too
  recalculation.MeasureSelectionNow(0, 2000, 0.1);
  EXPECT_NEAR(recalculation.results.integratedLufs.load(), Bs1770Integrated(histories, 0, 200), 1e-4);
}

TEST_F(Recalculation, DialogueValuesAreAbsoluteGatedOnly)
{
  recalculation.MeasureSelectionNow(1000, 3600, 0.1);
  double sum = 0.0;
  int count = 0;
  std::vector<double> list;
  for (int64_t j = 100; j <= 360; ++j)
  {
    const float p = histories.dialogueMomentaryPower.Get(j);
    // This one comparison removes both silence and blocks without speech, the latter being stored
    // as 1e-12.
    if (p > 1e-7f)
    {
      sum += p;
      ++count;
    }
    const float q = histories.dialogueShortTermPower.Get(j);
    if (q >= 1e-7f && j >= 30)
      list.push_back(q);
  }
  // The quiet part, 13 LU down, stays in: no relative gate.
  EXPECT_NEAR(recalculation.dialogueResults.integratedDb.load(), 10.0 * std::log10(sum / count), 1e-4);
  EXPECT_LT(recalculation.dialogueResults.integratedDb.load(),
            recalculation.results.integratedLufs.load() - 0.5);
  // The percentiles are taken from the whole list, without the -20 LU gate that LoudnessRange
  // applies to the programme.
  std::sort(list.begin(), list.end());
  const auto at = [&list](double f)
  {
    return 10.0 *
           std::log10(list[static_cast<size_t>(std::lround(f * static_cast<double>(list.size() - 1)))]);
  };
  EXPECT_NEAR(recalculation.dialogueResults.lowPercentileDb.load(), at(0.1), 1e-4);
  EXPECT_NEAR(recalculation.dialogueResults.highPercentileDb.load(), at(0.95), 1e-4);
  EXPECT_NEAR(recalculation.dialogueResults.loudnessRangeLu.load(), at(0.95) - at(0.1), 1e-4);

  // Speech flags: blocks j % 3 != 0 carry speech on 5 of their 10 positions.
  int64_t flagged = 0;
  for (int64_t i = 1000; i <= 3600; ++i)
    flagged += histories.speechFlags.Get(i) != 0;
  // The share is taken over all 2601 selected positions (3600 - 1000 + 1), silence included. Here
  // 174 speech blocks with 5 flags each give 870, or about 33.4 %.
  EXPECT_NEAR(recalculation.dialogueResults.speechPercent.load(), 100.0 * flagged / 2601.0, 1e-9);
}

TEST_F(Recalculation, DialogueSourceExposesThePairAndTheDialogueValues)
{
  // Taken before the measurement on purpose: the source points at the live atomics, so later
  // results show through it without fetching it again.
  const DialogueSelectionSource source = recalculation.DialogueSource();
  recalculation.MeasureSelectionNow(1000, 3600, 0.1);
  EXPECT_EQ(source.first->load(), 1000);
  EXPECT_EQ(source.last->load(), 3600);
  EXPECT_EQ(source.integratedDb->load(), recalculation.dialogueResults.integratedDb.load());
  EXPECT_EQ(source.speechPercent->load(), recalculation.dialogueResults.speechPercent.load());
}

// A long history: a run over it takes long enough to be caught while it runs.
class LongRecalculation : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FillProgramme(histories, 200000); // 5.5 hours
    recalculation.AttachSources(histories.Sources());
  }
  StoredHistories histories;
  QuorvanRecalculate recalculation;
};

TEST_F(LongRecalculation, AbortAndClearStopsRunningAndQueuedRunsWithoutWaiting)
{
  // Start only adds a run to the queue and leaves earlier ones alone, unlike UpdateSelection, so
  // several are pending when the abort comes.
  recalculation.Start(0, -1, 0.1);
  recalculation.Start(100, -1, 0.1);
  recalculation.Start(200, -1, 0.1);
  EXPECT_TRUE(recalculation.IsBusy());
  recalculation.AbortAndClearSelection(); // the engine's reset: returns at once
  EXPECT_FALSE(recalculation.SelectionActive());
  WaitForRuns(recalculation);
  // Nothing was published.
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
  EXPECT_EQ(recalculation.results.maxTruePeakDbtp.load(), -120.0);
  EXPECT_EQ(recalculation.dialogueResults.speechPercent.load(), 0.0);

  // The instance keeps working afterwards.
  recalculation.UpdateSelection(1000, 3600, 0.1);
  WaitForRuns(recalculation);
  EXPECT_NEAR(recalculation.results.integratedLufs.load(), Bs1770Integrated(histories, 100, 360), 1e-4);
}

TEST_F(LongRecalculation, WaitUntilIdleAlsoWaitsForQueuedRuns)
{
  recalculation.Start(0, -1, 0.1);
  recalculation.Start(0, -1, 0.1);
  // The wait aborts the runs first, so the object is idle afterwards but the results still hold
  // their starting value.
  recalculation.WaitUntilIdle();
  EXPECT_FALSE(recalculation.IsBusy());
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
}

TEST_F(LongRecalculation, AbortFromAnotherThreadStopsASynchronousRun)
{
  // The synchronous form, run on a second thread, also counts as busy and obeys Abort.
  std::thread exporter([this] { recalculation.MeasureSelectionNow(0, -1, 0.1); });
  // The second condition ends the loop if the run finishes before it is ever seen as busy;
  // otherwise the test would spin forever.
  while (!recalculation.IsBusy() && recalculation.results.integratedLufs.load() == -120.0)
    std::this_thread::yield();
  recalculation.Abort();
  // Joined before the checks, so the call has returned, and because destroying a thread that is
  // still joinable ends the program.
  exporter.join();
  EXPECT_FALSE(recalculation.IsBusy());
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
}

TEST_F(LongRecalculation, NewSelectionReplacesTheRunningOne)
{
  recalculation.UpdateSelection(0, -1, 0.1);
  recalculation.UpdateSelection(1000, 3600, 0.1); // aborts and waits, then queues
  WaitForRuns(recalculation);
  EXPECT_NEAR(recalculation.results.integratedLufs.load(), Bs1770Integrated(histories, 100, 360), 1e-4);
  EXPECT_FALSE(recalculation.WholeRange());
}

TEST(RecalculationWithoutWorker, FailedPushKeepsItsMessageAndStopsQueueing)
{
  StoredHistories histories;
  FillProgramme(histories, 100);
  // False creates the object without a worker thread, so queueing a run fails while the measuring
  // code itself remains usable.
  QuorvanRecalculate recalculation(false);
  recalculation.AttachSources(histories.Sources());
  EXPECT_EQ(recalculation.PushError(), "");
  recalculation.UpdateSelection(0, 500, 0.1);
  recalculation.UpdateSelection(0, 600, 0.1);
  EXPECT_TRUE(recalculation.PushFailed());
  EXPECT_EQ(recalculation.PushError(), "QuorvanThreadPool: No threads available");
  // A failed push must not leave a run counted as pending, or the wait below would never return.
  EXPECT_FALSE(recalculation.IsBusy());
  recalculation.WaitUntilIdle();
  // The synchronous form still measures.
  recalculation.MeasureSelectionNow(0, 700, 0.1);
  EXPECT_GT(recalculation.results.integratedLufs.load(), -30.0);
}

TEST(RecalculationWithoutSources, RunsPublishNothing)
{
  // No sources are attached, so the run has nothing to read: it returns, leaves the starting
  // values and does not stay busy.
  QuorvanRecalculate recalculation;
  recalculation.MeasureSelectionNow(0, 100, 0.1);
  EXPECT_EQ(recalculation.results.integratedLufs.load(), -120.0);
  EXPECT_TRUE(recalculation.WholeRange());
  EXPECT_FALSE(recalculation.IsBusy());
}

} // namespace
