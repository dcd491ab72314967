/*
 * Stores the measurement histories and two bin lists in a fixed order and restores them in the
 * same order, with the encoding chosen by the version number. Data goes through current_, which
 * points either at the caller's chunk or at scratch_. A compressed save runs SetOutputChunk,
 * BeginCompressedWrite, WriteHistories and CompressScratch; a compressed load runs InflateBlock,
 * ReadHistories and EndCompressedBlock. Failure travels as a negative length or position through
 * the remaining steps, and a failed load ends with empty histories. The splitter, its mode and the
 * scratch lists are shared by the steps, so one coder handles one job at a time.
 */
#include "meter/core/history/HistoryCoder.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/LoudnessMeter.h"
#include "meter/core/history/SanitisedValue.h"

namespace {

using Mode = ContainerSplitter::Mode;

// A sized container of stored elements S read into a series of elements T at the
// container's offset (values below it stay; a gap up to it is filled with the empty
// value). Offset + count is bounded by the longest series the engine can hold.
template <typename S, typename Series>
int ReadContainerInto(Series& series, const StateChunk& chunk, int position)
{
  using T = decltype(series.EmptyValue());
  int32_t offset = 0, count = 0;
  const int pos = chunk.GetSizedContainerHeader(position, sizeof(S), ContainerSplitter::kMaxSeriesLength, offset, count);
  if (pos < 0) return -1;
  if (count == 0) return pos;
  const uint8_t* data = chunk.GetData() + pos;
  if (offset > series.Length()) series.Fill(series.Length(), offset, series.EmptyValue());
  for (int32_t i = 0; i < count; ++i) {
    S stored;
    // The stored type may be wider than the series' own, as with int32 states in a byte series, so
    // the value is copied out whole and narrowed afterwards.
    std::memcpy(&stored, data + int64_t(i) * sizeof(S), sizeof(S));
    series.Set(int64_t(offset) + i, Sanitised(static_cast<T>(stored), series.EmptyValue()));
  }
  return pos + static_cast<int>(int64_t(count) * sizeof(S));
}

// The encodings before the run encoding: 20503..20506 an int32 start then a container
// with offset; older ones a container from index 0 without a start.
template <typename S, typename Series>
int ReadLegacySeries(Series& series, const StateChunk& chunk, int position, int32_t version)
{
  // The container writes from its offset onwards and leaves lower indices alone, so old values
  // would survive there without this.
  series.Clear();
  if (version < HistoryCoder::kSeriesStartVersion) return ReadContainerInto<S>(series, chunk, position);
  int32_t start = 0;
  const int pos = chunk.Get(&start, position);
  if (pos < 0) return -1;
  // A negative start or the largest int32 is read as 0, the same value the writer stores for a
  // first index that does not fit.
  if (start < 0 || start == std::numeric_limits<int32_t>::max()) start = 0;
  if (start > ContainerSplitter::kMaxSeriesLength) return -1;
  const int next = ReadContainerInto<S>(series, chunk, pos);
  // For a series of 1000 values valid from 100, the chunk holds start 100, offset 100 and count
  // 900: the container read fills 0 to 99 with the empty value, and the start is set once the
  // values are in.
  if (next >= 0) series.SetFirstValid(start);
  return next;
}

// Writes the values from `start` as a container (with its offset field when the version
// has one); the int32 start precedes it from 20503.
template <typename S, typename Series>
int WriteLegacySeries(const Series& series, int64_t length, int64_t first, StateChunk& chunk, int32_t version)
{
  // Histories are read through Get and plain vectors through the index operator; the choice is
  // made at compile time, so one writer serves both.
  auto valueAt = [&](int64_t i) {
    if constexpr (requires { series.Get(i); })
      return series.Get(i);
    else
      return series[static_cast<size_t>(i)];
  };
  int64_t from = 0;
  if (version >= HistoryCoder::kSeriesStartVersion) {
    const int32_t start = first <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(first) : 0;
    if (chunk.Put(start) < 0) return -1;
    // The start is stored as it is, but the offset is held inside the series: with a first index
    // of 500 and a length of 300 the offset is 300 and the count 0.
    from = std::clamp<int64_t>(start, 0, length);
    if (chunk.Put(static_cast<int32_t>(from)) < 0) return -1;
  }
  // Before the version with a start field, from is still 0 here, so the values ahead of the first
  // valid index are written as well.
  int result = chunk.Put(static_cast<int32_t>(length - from));
  for (int64_t i = from; i < length && result >= 0; ++i) result = chunk.Put(static_cast<S>(valueAt(i)));
  return result;
}

}  // namespace

HistoryCoder::HistoryCoder() = default;

void HistoryCoder::SetOutputChunk(StateChunk& chunk)
{
  output_ = &chunk;
  current_ = &chunk;
}

// ---- writing ----

int HistoryCoder::PutFloatHistory(const FloatHistory& series, int32_t mode)
{
  // The splitter is shared by all series, so the mode is set anew before a write; one left from
  // the previous series would compare indices with ranges at the wrong rate.
  if (version_ >= kRunEncodingVersion) {
    splitter_.SetMode(mode);
    return splitter_.WriteFloatSeries(series, *current_);
  }
  return WriteLegacySeries<float>(series, series.Length(), series.FirstValid(), *current_, version_);
}

int HistoryCoder::PutByteHistory(const ByteHistory& series, int32_t mode)
{
  if (version_ >= kRunEncodingVersion) {
    splitter_.SetMode(mode);
    return splitter_.WriteByteSeries(series, *current_);
  }
  return WriteLegacySeries<uint8_t>(series, series.Length(), series.FirstValid(), *current_, version_);
}

int HistoryCoder::PutStates(const ByteHistory& series, int32_t mode)
{
  // Up to this version a state takes four bytes instead of one. GetStates makes the same choice
  // through oldStates_, and the two must agree or the positions after the series drift apart.
  if (version_ <= kLastInt32StatesVersion)
    return WriteLegacySeries<int32_t>(series, series.Length(), series.FirstValid(), *current_, version_);
  return PutByteHistory(series, mode);
}

int HistoryCoder::PutFloatList(const std::vector<float>& values)
{
  if (version_ >= kRunEncodingVersion) {
    splitter_.SetMode(ContainerSplitter::kNoSilentRanges);
    return splitter_.WriteFloatList(values, *current_);
  }
  return WriteLegacySeries<float>(values, static_cast<int64_t>(values.size()), 0, *current_, version_);
}

int HistoryCoder::PutBins(const std::vector<float>& bins)
{
  // The reader passes the same limit to its header check, so a longer list is refused here rather
  // than saved in a form that cannot be loaded.
  if (bins.size() > static_cast<size_t>(kMaxBinCount)) return -1;
  if (version_ >= kSeriesStartVersion)
    return current_->PutSizedContainer(bins.data(), static_cast<int>(bins.size()), sizeof(float));
  // Older containers have no offset field.
  if (current_->Put(static_cast<int32_t>(bins.size())) < 0) return -1;
  return current_->PutBytes(bins.data(), static_cast<int>(bins.size() * sizeof(float)));
}

int HistoryCoder::WriteHistories(const LoudnessMeter& engine, const std::vector<float>& loudnessBins,
                                 const std::vector<float>& plrBins, int32_t version)
{
  if (!current_) return -1;
  version_ = version;
  // The silent ranges are collected in the measuring pass and stay in splitter_ for the writing
  // pass, so that both cut the same runs and reach the same length. Ranges left from another pass
  // cannot change stored values, because SplitRuns still compares the values of a block before it
  // makes a constant run.
  if (current_->IsReadOnly()) splitter_.FindSilentRanges(engine.truePeakDb);
  const DialogueMeter& dialogue = engine.Dialogue();
  int length = 0;
  // Each step runs only while the ones before it succeeded.
  auto then = [&](auto&& put) {
    if (length >= 0) length = put();
  };
  // The order of these steps is the format: no series carries a name or number, so ReadSeriesBlock
  // must follow the same order under the same version tests.
  then([&] { return PutBins(loudnessBins); });
  then([&] { return PutBins(plrBins); });
  then([&] { return PutFloatHistory(engine.momentaryDb, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutFloatHistory(engine.shortTermDb, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutFloatHistory(engine.truePeakDb, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutStates(engine.pauseFlags, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutStates(engine.states100, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutFloatHistory(engine.momentaryPower, ContainerSplitter::kSilent10Hz); });
  then([&] { return PutFloatHistory(engine.shortTermPower, ContainerSplitter::kSilent10Hz); });
  then([&] {
    // listScratch_ serves both sorted lists, so the copy and its write belong in one step; the
    // dialogue list overwrites it later.
    engine.CopySortedShortTermPowers(listScratch_);
    return PutFloatList(listScratch_);
  });
  then([&] { return PutStates(engine.states10, ContainerSplitter::kSilent10Hz); });
  then([&] { return PutFloatHistory(engine.dynamicsDb, ContainerSplitter::kSilent100Hz); });
  then([&] { return PutFloatHistory(engine.spareSeries, ContainerSplitter::kSilent100Hz); });
  if (version_ >= kDialogueSeriesVersion) {
    then([&] { return PutFloatHistory(dialogue.MomentaryPowerHistory(), ContainerSplitter::kSilent10Hz); });
    then([&] { return PutFloatHistory(dialogue.ShortTermPowerHistory(), ContainerSplitter::kSilent10Hz); });
    then([&] {
      dialogue.CopySortedShortTermPowers(listScratch_);
      return PutFloatList(listScratch_);
    });
    // The dialogue states and speech flags go through PutByteHistory, not PutStates, so they take
    // one byte each even where the older state series take four.
    then([&] { return PutByteHistory(dialogue.States(), ContainerSplitter::kSilent10Hz); });
    then([&] { return PutByteHistory(engine.speechFlags, ContainerSplitter::kSilent100Hz); });
  }
  if (version_ >= kSeriesStartVersion) {
    then([&] { return PutFloatHistory(engine.integratedDb, ContainerSplitter::kSilent10Hz); });
    then([&] { return PutFloatHistory(engine.loudnessRangeDb, ContainerSplitter::kSilent10Hz); });
    then([&] { return PutFloatHistory(dialogue.IntegratedHistory(), ContainerSplitter::kSilent10Hz); });
    then([&] { return PutFloatHistory(dialogue.LoudnessRangeHistory(), ContainerSplitter::kSilent10Hz); });
  }
  // Leaves the splitter in the neutral mode, so a later use does not inherit the 10 Hz or 100 Hz
  // ranges.
  splitter_.SetMode(ContainerSplitter::kNoSilentRanges);
  return length;
}

// ---- reading ----

int HistoryCoder::GetFloatHistory(FloatHistory& series, int position)
{
  // A failed position passes straight through, which lets ReadSeriesBlock chain its calls without
  // a check after each one.
  if (position < 0) return -1;
  if (version_ >= kRunEncodingVersion) return ContainerSplitter::ReadFloatSeries(series, *current_, position);
  return ReadLegacySeries<float>(series, *current_, position, version_);
}

int HistoryCoder::GetByteHistory(ByteHistory& series, int position)
{
  if (position < 0) return -1;
  if (version_ >= kRunEncodingVersion) return ContainerSplitter::ReadByteSeries(series, *current_, position);
  return ReadLegacySeries<uint8_t>(series, *current_, position, version_);
}

int HistoryCoder::GetStates(ByteHistory& series, int position)
{
  if (position < 0) return -1;
  // States of the oldest versions are int32 each, narrowed to their byte.
  if (oldStates_) return ReadLegacySeries<int32_t>(series, *current_, position, version_);
  return GetByteHistory(series, position);
}

int HistoryCoder::GetFloatList(int position)
{
  if (position < 0) return -1;
  // The sorted lists are checked, not kept: the engine rebuilds them from the powers.
  DiscardedSeries<float> list(0.0f);
  if (version_ >= kRunEncodingVersion) return ContainerSplitter::ReadFloatSeries(list, *current_, position);
  return ReadLegacySeries<float>(list, *current_, position, version_);
}

int HistoryCoder::GetBins(std::vector<float>& bins, int position)
{
  if (position < 0) return -1;
  int32_t offset = 0, count = 0;
  const int pos = current_->GetSizedContainerHeader(position, sizeof(float), kMaxBinCount, offset, count);
  if (pos < 0) return -1;
  if (count == 0) return pos;
  // The list grows when needed but does not shrink, and entries outside the container keep their
  // values: 12 bins with offset 10 and count 5 become 15, of which the first 10 are untouched.
  if (bins.size() < size_t(offset) + size_t(count)) bins.resize(size_t(offset) + size_t(count), 0.0f);
  const uint8_t* data = current_->GetData() + pos;
  for (int32_t i = 0; i < count; ++i) {
    float value;
    std::memcpy(&value, data + int64_t(i) * 4, 4);
    bins[size_t(offset) + size_t(i)] = Sanitised(value, 0.0f);
  }
  return pos + count * 4;
}

void HistoryCoder::ResetHistories(LoudnessMeter& engine, std::vector<float>& loudnessBins, std::vector<float>& plrBins)
{
  // The spare series and the dialogue histories are cleared separately below, so the result does
  // not depend on how far the resize reaches.
  engine.ResizeHistories(0, 0);
  LoudnessMeter::HistoryRestore restore(engine);
  restore.spareSeries.Clear();
  DialogueMeter& dialogue = restore.dialogue;
  dialogue.MomentaryPowerHistory().Clear();
  dialogue.ShortTermPowerHistory().Clear();
  dialogue.IntegratedHistory().Clear();
  dialogue.LoudnessRangeHistory().Clear();
  dialogue.States().Clear();
  // The bins are zeroed in place and keep their count, unlike the histories, which end up with
  // length 0.
  std::fill(loudnessBins.begin(), loudnessBins.end(), 0.0f);
  std::fill(plrBins.begin(), plrBins.end(), 0.0f);
}

void HistoryCoder::RebuildMissingSeries(LoudnessMeter::HistoryRestore& restore) const
{
  DialogueMeter& dialogue = restore.dialogue;
  // The lengths come from series that were just read, so this must run after them. A minute of
  // measurement has 600 values at 10 Hz and 6000 at 100 Hz, which is why the speech flags below
  // take their length from shortTermDb instead.
  const int64_t length10 = restore.momentaryPower.Length();
  if (version_ < kDialogueSeriesVersion) {
    // Cleared first, so nothing of an earlier measurement survives; every value is
    // then the series' empty value (1e-12 powers, never-measured states, no speech).
    FloatHistory* powers[] = {&dialogue.MomentaryPowerHistory(), &dialogue.ShortTermPowerHistory()};
    for (FloatHistory* series : powers) {
      series->Clear();
      series->Resize(length10);
    }
    dialogue.States().Clear();
    dialogue.States().Resize(length10);
    restore.speechFlags.Clear();
    restore.speechFlags.Resize(restore.shortTermDb.Length());
  }
  // Tested apart from the dialogue version, since a chunk may have the dialogue series and still
  // lack these four.
  if (version_ < kSeriesStartVersion) {
    // kNoValueDb integrated, 0 loudness range: the empty values of these series.
    FloatHistory* tail[] = {&restore.integratedDb, &restore.loudnessRangeDb, &dialogue.IntegratedHistory(),
                            &dialogue.LoudnessRangeHistory()};
    for (FloatHistory* series : tail) {
      series->Clear();
      series->Resize(length10);
    }
  }
}

int HistoryCoder::ReadSeriesBlock(int p, LoudnessMeter::HistoryRestore& restore, std::vector<float>& loudnessBins,
                                  std::vector<float>& plrBins)
{
  DialogueMeter& dialogue = restore.dialogue;
  // p is the position after the last series read. Once it turns negative the later getters return
  // at once, so the first fault decides the result, and series read before it stay filled until
  // ReadHistories resets them.
  p = GetBins(loudnessBins, p);
  p = GetBins(plrBins, p);
  p = GetFloatHistory(restore.momentaryDb, p);
  p = GetFloatHistory(restore.shortTermDb, p);
  p = GetFloatHistory(restore.truePeakDb, p);
  p = GetStates(restore.pauseFlags, p);
  p = GetStates(restore.states100, p);
  p = GetFloatHistory(restore.momentaryPower, p);
  p = GetFloatHistory(restore.shortTermPower, p);
  p = GetFloatList(p);
  p = GetStates(restore.states10, p);
  p = GetFloatHistory(restore.dynamicsDb, p);
  p = GetFloatHistory(restore.spareSeries, p);
  if (version_ >= kDialogueSeriesVersion) {
    p = GetFloatHistory(dialogue.MomentaryPowerHistory(), p);
    p = GetFloatHistory(dialogue.ShortTermPowerHistory(), p);
    p = GetFloatList(p);
    p = GetByteHistory(dialogue.States(), p);
    p = GetByteHistory(restore.speechFlags, p);
  }
  if (version_ >= kSeriesStartVersion) {
    p = GetFloatHistory(restore.integratedDb, p);
    p = GetFloatHistory(restore.loudnessRangeDb, p);
    p = GetFloatHistory(dialogue.IntegratedHistory(), p);
    p = GetFloatHistory(dialogue.LoudnessRangeHistory(), p);
  }
  // After a fault the lengths read so far may not belong together, so missing series are sized
  // only after a full read.
  if (p >= 0) RebuildMissingSeries(restore);
  return p;
}

int HistoryCoder::ReadHistories(int position, LoudnessMeter& engine, std::vector<float>& loudnessBins,
                                std::vector<float>& plrBins, int32_t version)
{
  // Without a chunk or a valid position the old measurement is dropped too, so a failed load gives
  // the same empty state wherever it failed.
  if (!current_ || position < 0) {
    ResetHistories(engine, loudnessBins, plrBins);
    return -1;
  }
  version_ = version;
  oldStates_ = version <= kLastInt32StatesVersion ? 1 : 0;
  // The container header is read by the chunk, so the chunk has to know whether an offset field is
  // present. This is set on current_, which is scratch_ after InflateBlock.
  current_->legacyContainers = version < kSeriesStartVersion ? 1 : 0;
  int next = -1;
  {
    // The inner scope ends this access to the engine before ResetHistories resizes the histories
    // and opens its own HistoryRestore.
    LoudnessMeter::HistoryRestore restore(engine);
    next = ReadSeriesBlock(position, restore, loudnessBins, plrBins);
  }
  if (next < 0) ResetHistories(engine, loudnessBins, plrBins);
  return next;
}

// ---- compressed block ----

void HistoryCoder::BeginCompressedWrite()
{
  // A read-only scratch chunk would not serve as a buffer for the bytes to be packed, so the mode
  // is set before writing starts.
  scratch_.SetReadOnly(false);
  scratch_.Clear();
  current_ = &scratch_;
}

int HistoryCoder::CompressScratch()
{
  // Switched back before the first return, so a failed compression does not leave later writes
  // going into the scratch chunk.
  current_ = output_;
  if (!output_) return -1;
  const uLong rawSize = static_cast<uLong>(scratch_.Size());
  uLongf packedSize = compressBound(rawSize);
  // compressBound gives the worst case, so the packed data fits even when it comes out larger than
  // the input. compress2 then sets packedSize to the real size, and just that many bytes are
  // stored.
  packScratch_.resize(packedSize);
  if (compress2(packScratch_.data(), &packedSize, scratch_.GetData(), rawSize, 1) != Z_OK) return -1;
  if (packedSize > static_cast<uLongf>(std::numeric_limits<int32_t>::max())) return -1;
  // The block is the raw size, the packed size and the packed bytes; InflateBlock needs the raw
  // size to prepare its buffer, because the zlib data does not state it.
  if (output_->Put(static_cast<int32_t>(rawSize)) < 0 || output_->Put(static_cast<int32_t>(packedSize)) < 0)
    return -1;
  return output_->PutBytes(packScratch_.data(), static_cast<int>(packedSize));
}

int HistoryCoder::InflateBlock(int position)
{
  current_ = output_;
  if (!output_ || output_->IsReadOnly() || position < 0) return -1;
  int32_t rawSize = 0, packedSize = 0;
  int pos = output_->Get(&rawSize, position);
  pos = pos < 0 ? -1 : output_->Get(&packedSize, pos);
  if (pos < 0 || rawSize <= 0 || packedSize < 0) return -1;
  // Summed in 64 bits, since a position and a packed size that both fit in int32 can add up to
  // more than it holds.
  const int64_t end = int64_t(pos) + packedSize;
  if (end > output_->Size()) return -1;
  // Ties the buffer to the bytes really present before it is allocated, so a tiny block cannot
  // claim a huge raw size. The added 64 leaves room for very short blocks.
  if (int64_t(rawSize) > int64_t(packedSize) * kMaxInflateRatio + 64) return -1;
  scratch_.SetReadOnly(false);
  if (!scratch_.Resize(rawSize)) return -1;
  uLongf inflated = static_cast<uLongf>(rawSize);
  const int status = uncompress(scratch_.GetData(), &inflated, output_->GetData() + pos, static_cast<uLong>(packedSize));
  // Fewer bytes than announced count as a failure as well, as the rest of the buffer would hold no
  // stored data.
  if (status != Z_OK || inflated != static_cast<uLongf>(rawSize)) {
    scratch_.Clear();
    return -1;
  }
  scratch_.legacyContainers = output_->legacyContainers;
  // The end of the block in the outer chunk is kept because the reader will now count positions
  // inside scratch_, from the 0 returned below.
  savedPosition_ = static_cast<int32_t>(end);
  current_ = &scratch_;
  return 0;
}

int HistoryCoder::EndCompressedBlock(int result)
{
  // Only the sign of the result matters, since as a position it refers to scratch_. For a block at
  // 100 with 500 packed bytes, the two sizes end at 108 and the returned position is 608.
  current_ = output_;
  return result < 0 ? -1 : savedPosition_;
}
