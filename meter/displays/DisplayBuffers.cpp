/*
 * Keeps reduced display copies of seven engine histories, at mRatio display points per history
 * entry. Sync drives a pass: it settles the ratio, carries out a requested A/B swap, empties the
 * copies if asked, reads the published positions and then calls Update. For each series PlanUpdate
 * picks the display points to recompute and the source entries behind them; those entries go
 * through a scratch vector and are resampled into the copy. SetPointBudget and the swap only raise
 * mClearRequest, so the copies are emptied and rebuilt in the next Sync.
 */
#include "meter/displays/DisplayBuffers.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/StateChunk.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/MeasurementStateExtras.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/quorvan_array_smooth.h"

#include <algorithm>
#include <cmath>

namespace
{
// Every covered entry, read directly.
constexpr SamplerSettings kEveryEntry{-1, true};

// Puts entry start of the history at index 0 of the scratch vector, so the resamplers work with
// positions relative to the source start.
template <typename T>
void CopyRange(const MeasurementHistory<T>& history, int start, int count, std::vector<T>& into)
{
  into.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    into[static_cast<size_t>(i)] = history.Get(start + i);
}

int Clamp(int64_t v, int64_t low, int64_t high)
{
  // std::clamp needs low <= high; raising high to low makes an empty range, such as 0 to -1, yield
  // low.
  return static_cast<int>(std::clamp(v, low, std::max(low, high)));
}
} // namespace

DisplayBuffers::DisplayBuffers()
{
  // The set points at the vectors themselves, not at their data, so the copies may be resized or
  // reallocated without updating it.
  mSeriesSet.momentary = &mFloat[kMomentary];
  mSeriesSet.shortTerm = &mFloat[kShortTerm];
  mSeriesSet.truePeak = &mFloat[kTruePeak];
  mSeriesSet.dynamics = &mFloat[kDynamics];
  mSeriesSet.pauseFlags = &mBytes[kPauseFlags];
  mSeriesSet.states = &mBytes[kStates];
  mSeriesSet.speechFlags = &mBytes[kSpeechFlags];
  mSeriesSet.ratio = mRatio;
}

void DisplayBuffers::SetPointBudget(double budget, double windowPoints)
{
  mPointBudget = budget;
  mWindowPoints = windowPoints;
  ApplyRatio();
}

void DisplayBuffers::ApplyRatio()
{
  // A budget of 1001 points for a window of 4001 entries gives 1000 / 4000 = 0.25, one point per
  // four entries. A window within the budget gives 1. The lower bounds of 1 keep the ratio above
  // zero, which PlanUpdate needs because it divides by it.
  const double ratio = std::min(1.0, std::max(mPointBudget - 1.0, 1.0) / std::max(mWindowPoints - 1.0, 1.0));
  if (ratio == mRatio)
    return;
  mRatio = ratio;
  mSeriesSet.ratio = ratio;
  // Points made at the old ratio stand for other source positions, so they cannot be kept beside
  // new ones.
  mClearRequest = true;
}

bool DisplayBuffers::TakeSwapped()
{
  // Reading clears the flag, so several swaps between two calls are reported once.
  const bool swapped = mSwapped;
  mSwapped = false;
  return swapped;
}

// Chooses the display points to recompute (r.start, r.count) and the source entries they cover,
// and returns whether there is anything to write. Here n is the source length, a the current
// position, b the previous one and c the history start. destinationSize is updated even when the
// result is false.
bool DisplayBuffers::PlanUpdate(int64_t n, size_t& destinationSize, int a, int b, int c, SourceRange& r) const
{
  const int64_t m = static_cast<int64_t>(static_cast<double>(n) * mRatio);
  const int64_t o = static_cast<int64_t>(destinationSize);
  if (m < o)
  {
    destinationSize = static_cast<size_t>(m);
    return false;
  }
  if (m > o)
  {
    destinationSize = static_cast<size_t>(m);
    // The last old point is redone, as it may have been made from a partly filled group. With n
    // 1000, ratio 0.25 and 240 old points, start is 239 and count 11, read from 44 entries at 956.
    r.start = static_cast<int>(std::max<int64_t>(o - 1, 0));
    r.count = static_cast<int>(m - r.start);
  }
  else
  {
    if (o <= 0)
      return false;
    // A rewind recomputes from the lower of the new position and the run start.
    const int64_t h = b > a ? std::min(a, c) : std::max(b, c);
    // The length is unchanged, so only the stretch between the positions is redone, with a margin
    // for truncation. With a 500, b 480, c 0, ratio 0.25 and 250 points, start is 120 - 1 = 119
    // and count 125 - 119 + 2 = 8, covering points 119 to 126.
    r.start = Clamp(static_cast<int64_t>(Clamp(h, 0, n - 1) * mRatio) - 1, 0, o - 1);
    r.count = Clamp(static_cast<int64_t>(Clamp(a, 0, n - 1) * mRatio) - r.start + 2, 0, o - r.start);
  }
  const double u = r.start / mRatio;
  const double v = r.count / mRatio;
  r.sourceStart = Clamp(static_cast<int64_t>(u), 0, n - 1);
  r.sourceCount = static_cast<int>(std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(v), n - r.sourceStart), 0));
  if (r.sourceCount == 0 || r.count == 0 || n < static_cast<int64_t>(r.sourceStart) + r.sourceCount)
    return false;
  return static_cast<int64_t>(destinationSize) >= static_cast<int64_t>(r.start) + r.count;
}

// Brings the copy to its new size and fills the record, also when nothing is to be written. An
// empty source clears the copy and passes the position on unchanged; otherwise limited is held to
// 0 to n - 1.
template <typename T>
bool DisplayBuffers::Prepare(int64_t n, std::vector<T>& destination, int a, int b, int c, SeriesRecord& record,
                             SourceRange& r, int& limited) const
{
  record = {std::max<int64_t>(n, 0), c};
  if (n <= 0)
  {
    destination.clear();
    limited = a;
    return false;
  }
  size_t size = destination.size();
  const bool write = PlanUpdate(n, size, a, b, c, r);
  destination.resize(size, T{});
  limited = Clamp(a, 0, n - 1);
  return write;
}

int DisplayBuffers::UpdateFloatSeries(const FloatHistory& source, int64_t n, std::vector<float>& destination, int a,
                                      int b, int c, SeriesRecord& record, bool silenceRules)
{
  SourceRange r;
  int limited = a;
  if (!Prepare(n, destination, a, b, c, record, r, limited))
    return limited;
  // Sampling types 0, 1 and 2 give min/max, maximum and average under the silence rules, and
  // maximum for all three without them. A type outside 0 to 3 leaves mode at -1: the copy has its
  // new size but no values are resampled.
  int mode = -1;
  if (mSamplingType == 3)
    mode = kAggregateNone;
  else if (silenceRules && mSamplingType == 0)
    mode = kAggregateMinMax;
  else if (silenceRules && mSamplingType == 2)
    mode = kAggregateAverage;
  else if (mSamplingType == 1 || (!silenceRules && mSamplingType >= 0 && mSamplingType <= 2))
    mode = kAggregateMax;
  if (mode < 0)
    return limited;
  CopyRange(source, r.sourceStart, r.sourceCount, mFloatScratch);
  quorvan_array_smooth::ResampleAt(kEveryEntry, mFloatScratch, destination, 0, r.start, r.sourceCount, r.count, mode,
                                   kSilenceLevel);
  return limited;
}

int DisplayBuffers::UpdateByteSeries(const ByteHistory& source, int64_t n, std::vector<uint8_t>& destination, int a,
                                     int b, int c, SeriesRecord& record)
{
  SourceRange r;
  int limited = a;
  if (!Prepare(n, destination, a, b, c, record, r, limited))
    return limited;
  CopyRange(source, r.sourceStart, r.sourceCount, mByteScratch);
  const int mode = mSamplingType == 3 ? kAggregateNone : kAggregateMax;
  // PlanUpdate returns false for a zero count, so the division is defined.
  const double step = static_cast<double>(r.sourceCount) / r.count;
  ByteRangeSample sample;
  for (int i = 0; i < r.count; ++i)
  {
    quorvan_array_smooth::SampleByteRange(kEveryEntry, sample, mByteScratch, 0, i * step, step, r.sourceCount - 1,
                                          mode);
    // A step of 4 makes one point from four entries, and their maximum keeps a flag set in just
    // one of them visible. At a step of 1 or less there is nothing to combine, so the sampled
    // value is used.
    destination[static_cast<size_t>(r.start + i)] = mode == kAggregateNone || step <= 1.0 ? sample.value : sample.maximum;
  }
  return limited;
}

void DisplayBuffers::Update(int current, int previous)
{
  LoudnessMeter* engine = mLinks.engine;
  if (engine == nullptr)
    return;
  // All series use the same length, so equal indices in the copies stand for the same time. The
  // mRecords order here differs from the mSeriesStart order in Sync: dynamics is 5 here and 3
  // there.
  const int64_t n = mPublishedLength;
  const int c = mHistoryStart;
  UpdateFloatSeries(engine->momentaryDb, n, mFloat[kMomentary], current, previous, c, mRecords[0], true);
  UpdateFloatSeries(engine->shortTermDb, n, mFloat[kShortTerm], current, previous, c, mRecords[1], true);
  UpdateFloatSeries(engine->truePeakDb, n, mFloat[kTruePeak], current, previous, c, mRecords[2], true);
  UpdateByteSeries(engine->pauseFlags, n, mBytes[kPauseFlags], current, previous, c, mRecords[3]);
  UpdateByteSeries(engine->states100, n, mBytes[kStates], current, previous, c, mRecords[4]);
  UpdateFloatSeries(engine->dynamicsDb, n, mFloat[kDynamics], current, previous, c, mRecords[5], false);
  UpdateByteSeries(engine->speechFlags, n, mBytes[kSpeechFlags], current, previous, c, mRecords[6]);
}

void DisplayBuffers::RebuildFromHistoryStart()
{
  if (mLinks.engine == nullptr)
    return;
  ReadPublishedPositions();
  // Passing the history start as the previous position makes PlanUpdate cover everything from
  // there to the last entry, even when the copy's size does not change.
  Update(std::max(mPublishedLength - 1, 0), mHistoryStart);
}

// Emptied copies send the next PlanUpdate into its growing branch with start 0, which rebuilds
// them whole; clearing keeps the reserved storage.
void DisplayBuffers::ClearCopies()
{
  for (auto& s : mFloat)
    s.clear();
  for (auto& s : mBytes)
    s.clear();
  mRecords.fill({});
}

void DisplayBuffers::ReserveForCapacity()
{
  // Parameter 185 may change on any thread; the copies follow here, on the GUI thread.
  const int64_t capacity = mLinks.historyCapacity ? mLinks.historyCapacity->load(std::memory_order_relaxed) : 0;
  if (capacity <= mReservedFor)
    return;
  mReservedFor = capacity;
  // A capacity of 360000 entries at ratio 0.25 reserves 90001 points, so copies growing up to that
  // size need no reallocation.
  const size_t entries = static_cast<size_t>(static_cast<double>(capacity) * mRatio) + 1;
  for (auto& s : mFloat)
    s.reserve(entries);
  for (auto& s : mBytes)
    s.reserve(entries);
}

void DisplayBuffers::SwapGraphMemories()
{
  // All links are checked before anything is touched, since a reset without the write before it
  // would lose the live measurement.
  if (!mLinks.plug || !mLinks.memoryA || !mLinks.memoryB || !mLinks.writeState || !mLinks.resetMeasurement ||
      !mLinks.readState)
    return;
  // The parameter already holds the new side, so the live measurement belongs to the opposite
  // memory.
  const bool toB = mLinks.plug->GetParam(Param::StateAB)->Value() != 0.0;
  StateChunk& leaving = toB ? *mLinks.memoryA : *mLinks.memoryB;
  StateChunk& entering = toB ? *mLinks.memoryB : *mLinks.memoryA;
  // One hold: no block is measured between the write, the reset and the read. The reset aborts a
  // running re-measurement without waiting for it.
  SpinLockGuard guard(mLinks.plug->GetSpinLock());
  leaving.Clear();
  mLinks.writeState(leaving, true);
  mLinks.resetMeasurement();
  mLinks.readState(entering, 0);
}

void DisplayBuffers::ReadPublishedPositions()
{
  LoudnessMeter& e = *mLinks.engine;
  const auto read = [&] {
    const int64_t lengths[] = {e.momentaryDb.Length(), e.shortTermDb.Length(), e.truePeakDb.Length(),
                               e.dynamicsDb.Length(),  e.pauseFlags.Length(),  e.states100.Length(),
                               e.speechFlags.Length()};
    // The shortest series sets the length, so an index below it exists in all seven; the limit
    // keeps the value within int.
    mPublishedLength = static_cast<int>(std::min<int64_t>(*std::min_element(std::begin(lengths), std::end(lengths)),
                                                          kHistoryIndexLimit));
    mPreviousPosition = mCurrentPosition;
    mCurrentPosition = e.Current100HzIndex();
    mHistoryStart = static_cast<int>(std::min<int64_t>(e.FirstValid100Hz(), kHistoryIndexLimit));
    if (MeasurementStateExtras* x = mLinks.extras)
    {
      const ViewExtent stored{x->graphLength, x->graphEndIndex};
      // Extras that differ from what was last published were changed elsewhere, so they are taken
      // as a loaded view and not overwritten in this pass. If they still match on the next call,
      // mView is written over them, so a loaded view has to reach mView before then.
      mViewLoaded = !(stored == mPublishedView);
      if (mViewLoaded)
        mLoadedView = stored;
      else
      {
        x->graphLength = mView.offset;
        x->graphEndIndex = mView.end;
      }
      mPublishedView = mViewLoaded ? stored : mView;
    }
  };
  if (mLinks.plug)
  {
    // The swap replaces the histories under this same lock, so lengths, positions and view are
    // read from one state.
    SpinLockGuard guard(mLinks.plug->GetSpinLock());
    read();
  }
  else
    read();
}

bool DisplayBuffers::Sync()
{
  LoudnessMeter* engine = mLinks.engine;
  if (engine == nullptr)
    return false;
  if (mLinks.plug)
    mSamplingType = static_cast<int>(mLinks.plug->GetParam(Param::GraphSamplingType)->Value());
  const FloatHistory* floats[] = {&engine->momentaryDb, &engine->shortTermDb, &engine->truePeakDb, &engine->dynamicsDb};
  const ByteHistory* bytes[] = {&engine->pauseFlags, &engine->states100, &engine->speechFlags};
  for (int i = 0; i < 4; ++i)
    mSeriesStart[static_cast<size_t>(i)] = floats[i]->FirstValid();
  for (int i = 0; i < 3; ++i)
    mSeriesStart[static_cast<size_t>(4 + i)] = bytes[i]->FirstValid();
  ApplyRatio();
  ReserveForCapacity();
  // The swap comes before the clear and the position read, so this pass already works with the
  // entering memory's lengths and positions.
  if (mSwapRequest)
  {
    mSwapRequest = false;
    mSwapped = true;
    SwapGraphMemories();
    // Histories replaced: the copies are rebuilt whole in this sync.
    mClearRequest = true;
  }
  if (mClearRequest)
  {
    mClearRequest = false;
    ClearCopies();
  }
  ReadPublishedPositions();
  // The engine's position can lie beyond the shortest series. With no entries both positions
  // become -1, and Prepare then clears the copies without using them as an index.
  mCurrentPosition = std::min(mCurrentPosition, mPublishedLength - 1);
  mPreviousPosition = std::min(mPreviousPosition, mPublishedLength - 1);
  Update(mCurrentPosition, mPreviousPosition);
  return true;
}
