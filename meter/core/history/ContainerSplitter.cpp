/*
 * Cuts a history series into blocks, joins neighbouring blocks of the same sort into runs, and
 * stores or restores these runs in a state chunk. Writing goes from WriteSeries through SplitRuns,
 * which hands finished runs to PutRecord; reading goes through ReadRuns, which appends runs until
 * the series has its stored length. FindSilentRanges sends the true-peak series through the same
 * splitting to fill silentRanges_. With the equal-value flag set, that list and the mode decide
 * where constant runs may appear, so both must be in place before a series is written.
 */
#include "meter/core/history/ContainerSplitter.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "WDL/IPlug/StateChunk.h"
#include "meter/core/history/SanitisedValue.h"

namespace {

// Margin kept measured at both ends of a silent stretch: 50 s at 100 Hz.
constexpr int64_t kSilentMargin = 5000;
// Values gathered before one append to the chunk.
constexpr int64_t kWriteBatch = 4096;

// These overloads give the templates below one way to read a history or a plain list, and
// ElementOf takes the element type from them.
float ValueAt(const FloatHistory& series, int64_t index) { return series.Get(index); }
uint8_t ValueAt(const ByteHistory& series, int64_t index) { return series.Get(index); }
float ValueAt(const std::vector<float>& values, int64_t index) { return values[static_cast<size_t>(index)]; }

// Bit-exact equality, so -0 and 0 stay apart; a NaN equals nothing.
bool SameValue(float a, float b) { return !std::isnan(a) && std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameValue(uint8_t a, uint8_t b) { return a == b; }

// In a constant run the value stands for the whole run; in a raw run it is just the first value,
// and the reader takes the values that follow the record instead.
template <typename T>
struct Run {
  uint8_t kind = ContainerSplitter::kInvalidRun;
  int64_t first = 0;
  int64_t count = 0;
  T value{};
};

template <typename Series>
using ElementOf = decltype(ValueAt(std::declval<const Series&>(), 0));

// A NaN does not even equal itself, so a block that starts with one fails at its first value and
// is stored raw.
template <typename Series>
bool BlockIsConstant(const Series& series, int64_t first, int64_t count, ElementOf<Series> value)
{
  for (int64_t i = first; i < first + count; ++i)
    if (!SameValue(ValueAt(series, i), value)) return false;
  return true;
}

// Blocks of `blockLength` from `start`; a block is a constant run only when all of this
// series' own values in it are equal (inside a silent range, or everywhere when the
// equal-value flag is clear), so nothing measured is ever replaced by a neighbour's value.
template <typename Series, typename Emit>
void SplitRuns(const ContainerSplitter& splitter, const Series& series, int64_t start, int64_t n,
               int64_t blockLength, bool equalValueFlag, Emit&& emit)
{
  using T = ElementOf<Series>;
  // A length of zero would leave k standing still and the loop below without an end.
  blockLength = std::max<int64_t>(blockLength, 1);
  bool pending = false;
  Run<T> run;
  for (int64_t k = start; k < n;) {
    const int64_t g = std::min(n - k, blockLength);
    const T m = ValueAt(series, k);
    const bool mayBeConstant = !equalValueFlag || splitter.InSilentRange(k, g);
    const uint8_t kind = mayBeConstant && BlockIsConstant(series, k, g, m) ? ContainerSplitter::kConstantRun
                                                                          : ContainerSplitter::kRawRun;
    // Raw blocks join whatever their values, constant blocks only when the value matches too. With
    // blocks of 100 and 250 values, the first 200 equal and the rest varying, this gives a
    // constant run of 200 from index 0 and a raw run of 50 from index 200.
    if (pending && (run.kind != kind || (kind == ContainerSplitter::kConstantRun && !SameValue(run.value, m)))) {
      emit(run);
      run = {kind, k, g, m};
    } else if (pending) {
      run.count += g;
    } else {
      run = {kind, k, g, m};
      pending = true;
    }
    k += g;
  }
  // A run is handed over when a different one begins, so the last one is still waiting here.
  if (pending) emit(run);
}

void StoreValue(uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }
void StoreValue(uint8_t* at, uint8_t value) { *at = value; }

template <typename Series>
int PutRecord(const Series& series, const Run<ElementOf<Series>>& run, StateChunk& chunk)
{
  using T = ElementOf<Series>;
  // The kind is at byte 0, the first index at 8, the count at 16 and the value at 24. Bytes that
  // no field covers stay zero, so equal runs give equal records.
  uint8_t record[ContainerSplitter::kRecordBytes] = {};
  record[0] = run.kind;
  std::memcpy(record + 8, &run.first, 8);
  std::memcpy(record + 16, &run.count, 8);
  StoreValue(record + 24, run.value);
  int length = chunk.PutBytes(record, sizeof record);
  if (length < 0 || run.kind != ContainerSplitter::kRawRun) return length;
  // The values of a raw run: int32 first index, int32 count, the values.
  if (chunk.Put(static_cast<int32_t>(run.first)) < 0 || chunk.Put(static_cast<int32_t>(run.count)) < 0) return -1;
  T batch[kWriteBatch];
  for (int64_t done = 0; done < run.count;) {
    // A run of 10000 values goes out in batches of 4096, 4096 and 1808.
    const int64_t take = std::min(kWriteBatch, run.count - done);
    for (int64_t i = 0; i < take; ++i) batch[i] = ValueAt(series, run.first + done + i);
    length = chunk.PutBytes(batch, static_cast<int>(take * static_cast<int64_t>(sizeof(T))));
    if (length < 0) return -1;
    done += take;
  }
  return length;
}

template <typename Series>
int WriteSeries(const ContainerSplitter& splitter, const Series& series, int64_t start, int64_t n, StateChunk& chunk)
{
  int length = chunk.Put(start);
  if (length < 0 || (length = chunk.Put(n)) < 0) return -1;
  // A series without valid values is just its 16-byte header; ReadRuns restores its length from n
  // and expects no record.
  if (start >= n) return length;
  bool failed = false;
  SplitRuns(splitter, series, start, n, splitter.BlockLength(), splitter.EqualValueFlag(),
            [&](const Run<ElementOf<Series>>& run) {
              // SplitRuns cannot be stopped from here, so after a failure the remaining runs are
              // passed over and nothing more is appended.
              if (failed) return;
              length = PutRecord(series, run, chunk);
              failed = length < 0;
            });
  return failed ? -1 : length;
}

// The unnamed second parameter only selects the overload. The bytes are copied because a value in
// the chunk may sit at an unaligned address.
float LoadValue(const uint8_t* at, float) { float v; std::memcpy(&v, at, sizeof v); return v; }
uint8_t LoadValue(const uint8_t* at, uint8_t) { return *at; }

// The values of a raw run: a sized container whose offset is the run's first index. They
// must stay inside the stored length n.
template <typename Series, typename T>
int ReadRawValues(Series& series, const StateChunk& chunk, int position, int64_t n)
{
  int32_t offset = 0, count = 0;
  const int pos = chunk.GetSizedContainerHeader(position, sizeof(T), n, offset, count);
  if (pos < 0) return -1;
  if (count == 0) return pos;
  const uint8_t* data = chunk.GetData() + pos;
  // A run that begins past the current end leaves a gap, which gets the empty value: with length
  // 200 and offset 300, indices 200 to 299 are filled.
  if (offset > series.Length()) series.Fill(series.Length(), offset, series.EmptyValue());
  for (int32_t i = 0; i < count; ++i)
    series.Set(int64_t(offset) + i, Sanitised(LoadValue(data + int64_t(i) * sizeof(T), T{}), series.EmptyValue()));
  return pos + static_cast<int>(int64_t(count) * sizeof(T));
}

template <typename Series, typename T>
int ReadRuns(Series& series, const StateChunk& chunk, int position)
{
  if (position < 0 || chunk.IsReadOnly() || int64_t(chunk.Size()) - position < 16) return -1;
  int64_t start = 0, n = 0;
  int pos = chunk.Get(&start, position);
  pos = chunk.Get(&n, pos);
  start = std::max<int64_t>(start, 0);
  if (n < 0 || n > ContainerSplitter::kMaxSeriesLength || start > ContainerSplitter::kMaxSeriesLength) return -1;
  series.Clear();
  // The part before the first valid index has no records, so it is sized here: start 100 and n
  // 1000 leave 900 values for the runs to supply.
  series.Resize(std::min(start, n));
  series.SetFirstValid(start);
  // The length ends this loop, as no record count is stored. Each pass moves pos by at least one
  // record, so runs that add nothing still lead to the end of the chunk.
  while (series.Length() < n) {
    if (int64_t(chunk.Size()) - pos < ContainerSplitter::kRecordBytes) return -1;
    const uint8_t* record = chunk.GetData() + pos;
    pos += ContainerSplitter::kRecordBytes;
    switch (record[0]) {
    case ContainerSplitter::kRawRun:
      pos = ReadRawValues<Series, T>(series, chunk, pos, n);
      if (pos < 0) return -1;
      break;
    case ContainerSplitter::kConstantRun: {
      int64_t count = 0;
      std::memcpy(&count, record + 16, 8);
      const int64_t length = series.Length();
      // Comparing with n - length avoids the sum length + count, which a huge stored count could
      // overflow.
      if (count < 0 || count > n - length) return -1;
      series.Fill(length, length + count, Sanitised(LoadValue(record + 24, T{}), series.EmptyValue()));
      break;
    }
    case ContainerSplitter::kInvalidRun:
      return -1;
    default:
      break;  // a kind this program does not know: its 32 bytes are skipped
    }
  }
  return pos;
}

}  // namespace

ContainerSplitter::ContainerSplitter(int64_t blockLength, bool equalValueFlag, int32_t mode,
                                     size_t silentRangeCapacity)
    : blockLength_(std::max<int64_t>(blockLength, 1)), equalValueFlag_(equalValueFlag ? 1 : 0), mode_(mode)
{
  // Up to this many ranges can then be collected without a new allocation, since clear() keeps the
  // capacity.
  silentRanges_.reserve(silentRangeCapacity);
}

bool ContainerSplitter::InSilentRange(int64_t first, int64_t count) const
{
  if (mode_ != kSilent100Hz && mode_ != kSilent10Hz) return false;
  for (const EmptyRange& range : silentRanges_) {
    const int64_t a = mode_ == kSilent100Hz ? range.first100Hz : range.first10Hz;
    const int64_t c = mode_ == kSilent100Hz ? range.end100Hz : range.end10Hz;
    // The end is exclusive and one range must hold the whole block: for 100 to 300, a block of 100
    // from 200 fits, one from 250 does not.
    if (a <= first && first + count <= c) return true;
  }
  return false;
}

void ContainerSplitter::FindSilentRanges(const FloatHistory& truePeakDb)
{
  silentRanges_.clear();
  const int64_t start = truePeakDb.FirstValid();
  const int64_t n = truePeakDb.Length();
  if (start >= n) return;
  // The flag is passed as false because true would ask InSilentRange about the very list being
  // built here, and no constant run would be found.
  SplitRuns(*this, truePeakDb, start, n, blockLength_, false, [&](const Run<float>& run) {
    CollectLongEmptyRuns(ValueRun{run.kind, run.first, run.count, run.value}, kSilentMargin, silentRanges_);
  });
}

int ContainerSplitter::WriteFloatSeries(const FloatHistory& series, StateChunk& chunk) const
{
  return WriteSeries(*this, series, series.FirstValid(), series.Length(), chunk);
}

int ContainerSplitter::WriteByteSeries(const ByteHistory& series, StateChunk& chunk) const
{
  return WriteSeries(*this, series, series.FirstValid(), series.Length(), chunk);
}

// List indices are not times, so the caller has to set kNoSilentRanges first, or they would be
// compared with the silent ranges.
int ContainerSplitter::WriteFloatList(const std::vector<float>& values, StateChunk& chunk) const
{
  return WriteSeries(*this, values, 0, static_cast<int64_t>(values.size()), chunk);
}

// Reading needs no splitter object: the records carry their kind and count, so block length, mode
// and silent ranges matter to the writer alone.
int ContainerSplitter::ReadFloatSeries(FloatHistory& series, const StateChunk& chunk, int position)
{
  return ReadRuns<FloatHistory, float>(series, chunk, position);
}

int ContainerSplitter::ReadByteSeries(ByteHistory& series, const StateChunk& chunk, int position)
{
  return ReadRuns<ByteHistory, uint8_t>(series, chunk, position);
}

int ContainerSplitter::ReadFloatSeries(DiscardedSeries<float>& series, const StateChunk& chunk, int position)
{
  return ReadRuns<DiscardedSeries<float>, float>(series, chunk, position);
}
