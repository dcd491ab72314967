#pragma once
// Run encoding of one history series in a state chunk: int64 start, int64 length n,
// then 32-byte run records (constant runs, or raw runs followed by their values) until
// the runs cover the series up to n. Long stretches of one value cost one record.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/HistoryRoutines.h"
#include "engine/MeasurementHistory.h"

class StateChunk;

// Stands in for a series whose values the reader checks but does not keep (the sorted
// loudness-range lists: the engine rebuilds them from the powers).
template <typename T>
class DiscardedSeries {
public:
  explicit DiscardedSeries(T emptyValue) : empty_(emptyValue) {}
  T EmptyValue() const { return empty_; }
  int64_t Length() const { return length_; }
  int64_t FirstValid() const { return first_; }
  void SetFirstValid(int64_t first) { first_ = first; }
  void Clear() { length_ = first_ = 0; }
  void Resize(int64_t length) { length_ = length; }
  void Fill(int64_t, int64_t to, T) { length_ = std::max(length_, to); }
  void Set(int64_t index, T) { length_ = std::max(length_, index + 1); }

private:
  T empty_;
  int64_t length_ = 0, first_ = 0;
};

class ContainerSplitter {
public:
  enum RunKind : uint8_t { kInvalidRun = 0, kConstantRun = 1, kRawRun = 2 };
  static constexpr int kRecordBytes = 32;
  // Raw runs and containers of a list (not a time line) hold at most this many values.
  static constexpr int64_t kMaxSeriesLength = kHistoryIndexLimit;

  // Which ends of the silent ranges the next series uses.
  enum Mode : int32_t { kNoSilentRanges = 0, kSilent100Hz = 1, kSilent10Hz = 2 };

  ContainerSplitter(int64_t blockLength, bool equalValueFlag, int32_t mode, size_t silentRangeCapacity);

  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t GetMode() const { return mode_; }
  int64_t BlockLength() const { return blockLength_; }
  bool EqualValueFlag() const { return equalValueFlag_ != 0; }

  // True when [first, first + count) lies inside one silent range at the mode's rate.
  bool InSilentRange(int64_t first, int64_t count) const;
  const std::vector<EmptyRange>& SilentRanges() const { return silentRanges_; }
  void ClearSilentRanges() { silentRanges_.clear(); }
  // Collects the long kNoValueDb stretches of the true-peak series (the measuring pass of
  // an uncompressed save), replacing the list.
  void FindSilentRanges(const FloatHistory& truePeakDb);

  // Append the run encoding; the new chunk length, or -1 when the chunk cannot grow.
  int WriteFloatSeries(const FloatHistory& series, StateChunk& chunk) const;
  int WriteByteSeries(const ByteHistory& series, StateChunk& chunk) const;
  // A list: start 0, every value stored (a list has no silent stretches).
  int WriteFloatList(const std::vector<float>& values, StateChunk& chunk) const;

  // Read a run-encoded series at `position`: the series is cleared once, then filled run
  // by run; a non-finite value becomes the series' empty value. The next position, or -1
  // on any structural fault (the series is then left partly filled: the caller resets).
  static int ReadFloatSeries(FloatHistory& series, const StateChunk& chunk, int position);
  static int ReadByteSeries(ByteHistory& series, const StateChunk& chunk, int position);
  static int ReadFloatSeries(DiscardedSeries<float>& series, const StateChunk& chunk, int position);

private:
  int64_t blockLength_;
  uint8_t equalValueFlag_;
  int32_t mode_;
  std::vector<EmptyRange> silentRanges_;
};
