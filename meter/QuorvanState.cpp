// The meter state chunk: the measurement state, the A/B block and the parameter block.
// Chunks come from host projects, presets and files the user hands us, so every number
// read is checked before use: a broken structure refuses the chunk (the measurement is
// reset), one bad scalar only takes its field's reset value.
#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/HostId.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Saves the meter into one untagged byte sequence and restores it. The version comes first and
// tells the reader which fields follow, so WriteMeasurementState and ReadMeasurementState must
// keep the same field order. A load hands a position from step to step; a step that returns -1
// makes RunReadStep reset the measurement, and the load ends with -1. Scalars wait in ReadFields
// and reach the engine only after the whole measurement record was read, while histories go into
// the engine as they are read. Both directions work under the recursive spin lock, which nested
// calls take again.
constexpr int32_t kOldestStateVersion = 20000;
constexpr int32_t kFirstAbBlockVersion = 20200;
// Also sets the position limit below: at ten history entries a second one entry spans 768000 / 10
// = 76800 samples.
constexpr double kMaxStateSampleRateHz = 768000.0;
constexpr double kFallbackSampleRateHz = 44100.0;
// A finite PLR of this size or beyond is read but not restored, in either sign.
constexpr double kPlrLimit = 1000000.0;
// Seven values of 8 bytes: three doubles at offsets 0, 8 and 16, then four int64 at 24, 32, 40 and
// 48.
constexpr int kSpeechRecordBytes = 56;
constexpr double kNoLevelDb = -120.0;
// The last history index at the slowest history rate of the fastest sample rate: no
// writer can have measured further.
constexpr int64_t kMaxStatePosition = kHistoryIndexLimit * static_cast<int64_t>(kMaxStateSampleRateHz / 10.0);
constexpr int kMeasuringSlackBytes = 256;

// Replaces NaN and both infinities; a finite value passes however large it is, so ranges need
// their own check.
double FiniteOr(double value, double resetValue)
{
  return std::isfinite(value) ? value : resetValue;
}

int LineCount(const std::string& text)
{
  // A closing line end does not open another line: "a\nb\n" counts 1 + 2 and then drops one, which
  // gives 2.
  if (text.empty())
    return 0;
  int lines = 1;
  for (char c : text)
    lines += c == '\n' ? 1 : 0;
  if (text.back() == '\n')
    --lines;
  return lines;
}

// Sequential checked reads; the first failure sticks (position -1).
class StateReader
{
public:
  // Keeps a reference, so the chunk must outlive the reader. A copied reader has its own position,
  // which the speech record read makes use of.
  StateReader(const StateChunk& chunk, int position) : mChunk(chunk), mPosition(position) {}

  int Position() const { return mPosition; }
  bool Ok() const { return mPosition >= 0; }
  // Zero after a failure. A start position beyond the end gives a negative number, against which
  // even a length of 0 is refused.
  int64_t Remaining() const { return Ok() ? int64_t(mChunk.Size()) - mPosition : 0; }

  template <class T> bool Get(T& out)
  {
    // Once the reader has failed, out is left alone, so a run of reads needs only one Ok() check
    // at its end.
    if (Ok())
      mPosition = mChunk.Get(&out, mPosition);
    return Ok();
  }
  bool Skip(int64_t bytes)
  {
    if (!Ok() || bytes < 0 || bytes > Remaining())
      return Fail();
    mPosition += static_cast<int>(bytes);
    return true;
  }
  // int32 length n, then n bytes.
  bool GetText(std::string& out)
  {
    int32_t length = 0;
    // The length is compared with the bytes left after the length field itself and before anything
    // is copied: with 3 bytes left a length of 4 fails the reader.
    if (!Get(length) || length < 0 || length > Remaining())
      return Fail();
    out.assign(reinterpret_cast<const char*>(mChunk.GetData()) + mPosition, static_cast<size_t>(length));
    mPosition += length;
    return true;
  }
  // Sized container of e-byte elements into a vector of T (e = sizeof(T)); the
  // header check bounds offset + count by the bytes the chunk holds.
  template <class T> bool GetContainer(std::vector<T>& out)
  {
    int32_t offset = 0, count = 0;
    if (!Ok())
      return false;
    const int at = mChunk.GetSizedContainerHeader(mPosition, static_cast<int>(sizeof(T)), mChunk.Size(), offset, count);
    if (at < 0)
      return Fail();
    // Added as size_t because the sum of two int32 values could overflow. Offset 2 with count 3
    // needs 5 elements: a shorter vector grows to 5, elements 2 to 4 are overwritten, and the
    // others keep what they held. T must be trivially copyable, as the bytes are copied in raw.
    const size_t needed = static_cast<size_t>(offset) + static_cast<size_t>(count);
    if (count > 0 && out.size() < needed)
      out.resize(needed);
    if (count > 0)
      std::memcpy(out.data() + offset, mChunk.GetData() + at, static_cast<size_t>(count) * sizeof(T));
    mPosition = at + count * static_cast<int>(sizeof(T));
    return true;
  }
  bool GetContainerText(std::string& out)
  {
    // The present text is the buffer the container is laid over, so a container with a count of 0
    // leaves the text as it was.
    std::vector<char> bytes(out.begin(), out.end());
    if (!GetContainer(bytes))
      return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
  }
  bool Fail()
  {
    mPosition = -1;
    return false;
  }

private:
  const StateChunk& mChunk;
  int mPosition;
};

// What a measurement state carries besides the histories, read completely before any of
// it is applied.
struct ReadFields
{
  // The initial values are the ones that get applied when a version does not store the field.
  double maxMomentaryDb = kNoLevelDb, maxShortTermDb = kNoLevelDb, maxTruePeakDb = kNoLevelDb;
  double integratedDb = kNoLevelDb, loudnessRangeLu = 0.0;
  double integratedSum = 0.0, integratedCount = 0.0, rangeSum = 0.0, rangeCount = 0.0;
  int64_t position = 0;
  int32_t startTimeOfDay = 0;
  int32_t graphLength = 0;
  double sampleRateHz = kFallbackSampleRateHz;
  uint8_t always1 = 1, quantised = 0, compressed = 0, histories = 0;
  double plrDb = 0.0;
  bool plrValid = false;
  std::vector<double> channelMaxima;
  double dialogueIntegratedDb = kNoLevelDb, dialogueRangeLu = 0.0;
  // The has flags separate a field the version does not store from one that holds its reset value;
  // without the flag the apply step leaves the engine as the reset and the histories made it.
  bool hasDialogue = false;
  bool hasSpeechRecord = false;
  double speechPercent = 0.0, speechFlagged = 0.0, speechCounted = 0.0;
  int64_t speechLastFirst = -1, speechLastLast = -1, speechFirst = 0, speechLast = 0;
  int32_t first100Hz = 0, first10Hz = 0;
  bool hasHistoryStart = false;
  std::vector<int32_t> truePeakBins;
  bool hasTruePeakBins = false;
  uint8_t startKnown = 0;
  bool hasStartKnown = false;
};

// Fields 2 to 18 (the values before the histories block).
int ReadLeadingFields(StateReader& in, int32_t version, ReadFields& f)
{
  double results[9] = {};
  for (double& v : results)
    in.Get(v);
  if (!in.Ok())
    return -1;
  // Matched by index with the assignments below: four levels fall back to -120 dB, the loudness
  // range and the four tally values to 0. A new entry must keep both lists in step.
  const double resetValues[9] = {kNoLevelDb, kNoLevelDb, kNoLevelDb, kNoLevelDb, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 9; ++i)
    results[i] = FiniteOr(results[i], resetValues[i]);
  f.maxMomentaryDb = results[0];
  f.maxShortTermDb = results[1];
  f.maxTruePeakDb = results[2];
  f.integratedDb = results[3];
  f.loudnessRangeLu = results[4];
  f.integratedSum = results[5];
  f.integratedCount = results[6];
  f.rangeSum = results[7];
  f.rangeCount = results[8];

  // Up to 20203 the position takes 4 bytes, later 8. Reading the wrong width would shift every
  // field after it.
  if (version <= 20203)
  {
    int32_t position32 = 0;
    in.Get(position32);
    f.position = position32;
  }
  else
    in.Get(f.position);
  in.Get(f.startTimeOfDay);
  in.Get(f.graphLength);
  in.Get(f.sampleRateHz);
  in.Get(f.always1);
  in.Get(f.quantised);
  in.Get(f.compressed);
  in.Get(f.histories);
  if (!in.Ok())
    return -1;
  if (f.position < 0)
    f.position = 0;
  // Unlike a negative position, which becomes 0, one beyond the limit refuses the whole chunk.
  if (f.position > kMaxStatePosition)
    return -1;
  // The condition is negated so that NaN, which fails both comparisons, takes the fallback too.
  // The rate must end above 0 because ReadMeasurementState divides by it.
  if (!(f.sampleRateHz > 0.0 && f.sampleRateHz <= kMaxStateSampleRateHz))
    f.sampleRateHz = kFallbackSampleRateHz;
  f.startTimeOfDay = std::clamp<int32_t>(f.startTimeOfDay, 0, 86399);
  // A graph extent is a display value: held to the histories' index range.
  f.graphLength = static_cast<int32_t>(std::clamp<int64_t>(f.graphLength, 0, kHistoryIndexLimit));
  return in.Position();
}

// Fields 20 to 41.
int ReadTrailingFields(StateReader& in, int32_t version, ReadFields& f, MeasurementStateExtras& extras)
{
  // Works on a copy that is assigned back only after the last check, so a read that breaks off
  // half way leaves no mix of old and new texts. Fields an old version lacks keep their current
  // value.
  MeasurementStateExtras read = extras;
  in.GetContainerText(read.exportFileName);
  in.Get(f.plrDb);
  if (!in.Ok())
    return -1;
  // A broken number takes the reset value; a finite one out of range keeps the PLR.
  f.plrValid = f.plrDb > -kPlrLimit && f.plrDb < kPlrLimit;
  if (!std::isfinite(f.plrDb))
  {
    f.plrDb = 0.0;
    f.plrValid = true;
  }
  if (version >= 20200)
  {
    in.Get(read.graphEndIndex);
    read.graphEndIndex = static_cast<int32_t>(std::clamp<int64_t>(read.graphEndIndex, 0, kHistoryIndexLimit));
  }
  if (version >= 20201)
  {
    in.GetText(read.dropFileLine);
    in.GetText(read.dropCaptionLine);
  }
  if (version >= 20300)
  {
    in.GetContainer(f.channelMaxima);
    for (double& v : f.channelMaxima)
      v = FiniteOr(v, kNoLevelDb);
  }
  if (version >= 20301)
  {
    // Menu group states: read and discarded.
    std::vector<int16_t> groupStates;
    in.GetContainer(groupStates);
    groupStates.clear();
    in.GetContainer(groupStates);
  }
  if (version >= 20400)
  {
    in.GetContainerText(read.exportFolder);
    // These three are read only to move past their 24 bytes; the percent that gets applied comes
    // from the speech record further down.
    double speechPercent = 0.0, unused1 = 0.0, unused2 = 0.0;
    in.Get(speechPercent);
    in.Get(unused1);
    in.Get(unused2);
    in.Get(f.dialogueIntegratedDb);
    in.Get(f.dialogueRangeLu);
    f.dialogueIntegratedDb = FiniteOr(f.dialogueIntegratedDb, kNoLevelDb);
    f.dialogueRangeLu = FiniteOr(f.dialogueRangeLu, 0.0);
    f.hasDialogue = true;
  }
  if (version >= 20503)
  {
    in.GetContainerText(read.dropFilePath);
    in.GetContainerText(read.dropChannelList);
    in.GetContainerText(read.dropChannelConfiguration);
    int32_t recordLength = 0;
    if (!in.Get(recordLength) || recordLength < 1 || recordLength > in.Remaining())
      return -1;
    uint8_t record[kSpeechRecordBytes];
    const double doubleDefaults[3] = {0.0, 0.0, 0.0};
    const int64_t indexDefaults[4] = {-1, -1, 0, 0};
    // Filled with defaults first because a stored record may be shorter than 56 bytes: with a
    // length of 24 only the three doubles are replaced and the indices stay -1, -1, 0 and 0.
    std::memcpy(record, doubleDefaults, sizeof doubleDefaults);
    std::memcpy(record + 24, indexDefaults, sizeof indexDefaults);
    // Longer records of later writers: what follows the known part is skipped.
    const int copied = std::min(recordLength, kSpeechRecordBytes);
    // The copy reads the known bytes while the main reader jumps over the whole record. With a
    // length of 64 the copy takes 56 bytes and the main reader still moves on by 64, to the next
    // field.
    StateReader recordReader = in;
    in.Skip(recordLength);
    if (!in.Ok())
      return -1;
    for (int i = 0; i < copied; ++i)
      recordReader.Get(record[i]);
    std::memcpy(&f.speechPercent, record, 8);
    std::memcpy(&f.speechFlagged, record + 8, 8);
    std::memcpy(&f.speechCounted, record + 16, 8);
    std::memcpy(&f.speechLastFirst, record + 24, 8);
    std::memcpy(&f.speechLastLast, record + 32, 8);
    std::memcpy(&f.speechFirst, record + 40, 8);
    std::memcpy(&f.speechLast, record + 48, 8);
    f.speechPercent = FiniteOr(f.speechPercent, 0.0);
    f.speechFlagged = FiniteOr(f.speechFlagged, 0.0);
    f.speechCounted = FiniteOr(f.speechCounted, 0.0);
    // Counts and indices outside the histories cannot be real: the record starts over.
    const auto index = [](int64_t v) { return v >= -1 && v < kHistoryIndexLimit; };
    const auto count = [](double v) { return v >= 0.0 && v <= static_cast<double>(kHistoryIndexLimit); };
    // A record that fails here does not refuse the chunk: it is not applied, and the ratio stays
    // as the position updates leave it.
    f.hasSpeechRecord = index(f.speechLastFirst) && index(f.speechLastLast) && index(f.speechFirst) &&
                        index(f.speechLast) && count(f.speechFlagged) && count(f.speechCounted) &&
                        f.speechFlagged <= f.speechCounted;
    in.Get(f.first100Hz);
    in.Get(f.first10Hz);
    if (!in.Ok())
      return -1;
    // Too large refuses the chunk, negative becomes 0. Both start indices are later handed to
    // SetHistoryStart without a further check.
    if (f.first100Hz > kHistoryIndexLimit || f.first10Hz > kHistoryIndexLimit)
      return -1;
    f.first100Hz = std::max(f.first100Hz, 0);
    f.first10Hz = std::max(f.first10Hz, 0);
    f.hasHistoryStart = true;
    in.GetContainer(f.truePeakBins);
    f.hasTruePeakBins = true;
  }
  if (version >= 20506)
  {
    in.Get(f.startKnown);
    f.hasStartKnown = true;
  }
  if (!in.Ok())
    return -1;
  extras = read;
  return in.Position();
}

} // namespace

template <class Step> int Quorvan_Meter::RunReadStep(int position, Step&& step)
{
  // A position of -1 skips the step but still runs the reset, so callers pass -1 to refuse a
  // chunk. The reset is needed because a failing step may already have put part of the histories
  // into the engine.
  const int next = position < 0 ? -1 : step(position);
  if (next < 0)
  {
    ResetMeasurement();
    mStateExtras.ResetMeasured();
    mDistributions.truePeak.Clear();
    return -1;
  }
  return next;
}

bool Quorvan_Meter::SaveState(StateChunk& chunk)
{
  const int hostId = GetHostId();
  // In these two hosts the save writes nothing and still reports success, unless a state export is
  // running.
  if ((hostId == kHostAudacity || hostId == kHostFinalCut) && !mStateExportRunning.load(std::memory_order_acquire))
    return true;

  RecursiveSpinLock& lock = GetSpinLock();
  lock.Lock();
  bool measured = false;
  // The flag ends the recursion: the SaveState call below finds it set and goes straight to the
  // writing. The second Lock works because the lock is recursive, and it has its own Unlock.
  if (measuringSave.exchange(1, std::memory_order_acq_rel) == 0)
  {
    measured = true;
    // Measure the complete chunk once so that the real pass grows the storage once.
    lock.Lock();
    int64_t totalBytes = 0;
    {
      StateChunk measuring(StateChunk::kDefaultGranularity);
      measuring.SetReadOnly(true);
      SaveState(measuring);
      totalBytes = measuring.Size();
    }
    lock.Unlock();
    if (!chunk.IsReadOnly())
    {
      // Summed in 64 bits. A chunk of 100 bytes and a measured 5000 ask for 5356; the length then
      // goes back to 100 so that the writes follow the existing content. At INT32_MAX or more the
      // reservation is skipped and the save goes on.
      const int64_t wanted = int64_t(chunk.Size()) + totalBytes + kMeasuringSlackBytes;
      const int length = chunk.Size();
      if (wanted < int64_t(INT32_MAX) && chunk.Resize(static_cast<int>(wanted)))
        chunk.Resize(length);
    }
    measuringSave.store(0, std::memory_order_release);
  }

  // Must come first: it sets mMeasurementStateVersion, which the next condition tests.
  WriteMeasurementState(chunk, false);
  if (mMeasurementStateVersion >= kFirstAbBlockVersion)
  {
    const int32_t bActive = static_cast<int32_t>(GetParam(Param::StateAB)->Value());
    // Only the side not in use is stored here, so B active means that memory A is written.
    // LoadState must pick by the same rule.
    const StateChunk& inactive = bActive != 0 ? graphMemoryA : graphMemoryB;
    chunk.Put(bActive);
    chunk.Put(static_cast<int32_t>(inactive.Size()));
    chunk.PutBytes(inactive.GetData(), inactive.Size());
  }
  const bool written = SerializeParams(chunk);
  // The silent ranges found for this save are of no use to the next one.
  if (measured)
    mHistoryCoder.Splitter().ClearSilentRanges();
  lock.Unlock();
  return written;
}

int Quorvan_Meter::LoadState(const StateChunk& chunk, int position)
{
  const int hostId = GetHostId();
  // This refusal comes before any reset, so the current measurement survives it, unlike the -1
  // results further down.
  if ((hostId == kHostAudacity || hostId == kHostFinalCut) && !mImportRunning.load(std::memory_order_acquire) &&
      mStateFileLoading.load(std::memory_order_acquire))
    return -1;

  // The reader marks the chunk's container kind; that flag is the only thing it changes.
  StateChunk& readable = const_cast<StateChunk&>(chunk);
  int p = ReadMeasurementState(readable, position);
  // The loaded histories took pages from their pools: they are filled again before the
  // audio path needs new ones.
  mEngine.TopUpHistoryPages();
  if (p < 0)
    return -1;

  RecursiveSpinLock& lock = GetSpinLock();
  lock.Lock();
  if (mMeasurementStateVersion >= kFirstAbBlockVersion)
  {
    p = RunReadStep(p, [&](int at) {
      StateReader in(chunk, at);
      int32_t bActive = 0, length = 0;
      if (!in.Get(bActive) || !in.Get(length) || length < 0 || length > in.Remaining())
        return -1;
      // A stored length of 0 empties this memory, since Resize runs before the length is tested
      // for the copy.
      StateChunk& target = bActive != 0 ? graphMemoryA : graphMemoryB;
      if (!target.Resize(length))
        return -1;
      if (length > 0)
        std::memcpy(target.GetData(), chunk.GetData() + in.Position(), static_cast<size_t>(length));
      return in.Position() + length;
    });
  }
  // A failure in the parameters also clears the measurement that was applied just before, so that
  // no measurement stays beside a refused parameter block.
  p = RunReadStep(p, [&](int at) { return UnserializeParams(chunk, at); });
  lock.Unlock();
  return p;
}

void Quorvan_Meter::WriteMeasurementState(StateChunk& chunk, bool force)
{
  RecursiveSpinLock& lock = GetSpinLock();
  lock.Lock();
  const LoudnessMeter& engine = mEngine;
  mHistoryCoder.SetOutputChunk(chunk);
  mMeasurementStateVersion = GetDecimalVersion();
  chunk.Put(mMeasurementStateVersion);
  mHistoryCoder.SetVersion(mMeasurementStateVersion);

  // Live values always: a selection's values would come back as the live results.
  chunk.Put(engine.LiveReadout(kReadoutMaxMomentary));
  chunk.Put(engine.LiveReadout(kReadoutMaxShortTerm));
  chunk.Put(engine.LiveReadout(kReadoutMaxTruePeak));
  chunk.Put(engine.LiveReadout(kReadoutIntegrated));
  chunk.Put(engine.LiveReadout(kReadoutLoudnessRange));
  const GatedPowerSet::Tally integrated = engine.IntegratedTally();
  const GatedPowerSet::Tally range = engine.RangeTally();
  // Without histories the engine's sets stay empty after a load: the stored tallies stand.
  const bool tallied = integrated.count > 0 || range.count > 0;
  chunk.Put(tallied ? integrated.sum : mStateExtras.integratedSum);
  chunk.Put(tallied ? static_cast<double>(integrated.count) : mStateExtras.integratedCount);
  chunk.Put(tallied ? range.sum : mStateExtras.rangeSum);
  chunk.Put(tallied ? static_cast<double>(range.count) : mStateExtras.rangeCount);
  chunk.Put(static_cast<int64_t>(engine.Position()));
  // A start time taken from a loaded state wins over the transport's; a negative value means there
  // is none.
  chunk.Put(mStateExtras.loadedStartTimeOfDay >= 0 ? mStateExtras.loadedStartTimeOfDay : mTransport.StartTimeOfDay());
  chunk.Put(mStateExtras.graphLength);
  chunk.Put(GetSampleRate());
  const uint8_t compressed = GetParam(Param::CompressGraphs)->Value() >= 0.5 ? 1 : 0;
  const int saveGraphs = static_cast<int>(GetParam(Param::SaveGraphs)->Value());
  const bool timeCode = static_cast<int>(GetParam(Param::MeasurementMode)->Value()) == 1;
  // A SaveGraphs value of 1 stores the histories, 2 stores them only while MeasurementMode is 1,
  // and other values leave them out unless force is set.
  const bool wanted = force || saveGraphs == 1 || (saveGraphs == 2 && timeCode);
  const uint8_t histories = wanted ? 1 : 0;
  // These four bytes are read back as always1, quantised, compressed and histories. This writer
  // stores 0 for quantised, though the reader still accepts quantised histories.
  chunk.Put(uint8_t(1));
  chunk.Put(uint8_t(0));
  chunk.Put(compressed);
  chunk.Put(histories);
  if (histories)
  {
    if (compressed)
      mHistoryCoder.BeginCompressedWrite();
    std::vector<float> loudnessBins, plrBins;
    mDistributions.loudness.CopyTo(loudnessBins);
    mDistributions.plr.CopyTo(plrBins);
    mHistoryCoder.WriteHistories(mEngine, loudnessBins, plrBins, mMeasurementStateVersion);
    if (compressed)
      mHistoryCoder.CompressScratch();
  }

  chunk.PutSizedContainer(mStateExtras.exportFileName.data(), static_cast<int>(mStateExtras.exportFileName.size()), 1);
  chunk.Put(engine.LiveReadout(kReadoutPlr));
  chunk.Put(mStateExtras.graphEndIndex);
  chunk.PutString(mStateExtras.dropFileLine.c_str());
  chunk.PutString(mStateExtras.dropCaptionLine.c_str());
  double channelMaxima[LoudnessMeter::kMaxChannels];
  for (int i = 0; i < LoudnessMeter::kMaxChannels; ++i)
    channelMaxima[i] = engine.ChannelMaxTruePeakDb(i);
  chunk.PutSizedContainer(channelMaxima, LoudnessMeter::kMaxChannels, 8);
  // Group states of the preset and channel-layout menus: readers discard them.
  chunk.PutSizedContainer(nullptr, 0, 2);
  chunk.PutSizedContainer(nullptr, 0, 2);
  chunk.PutSizedContainer(mStateExtras.exportFolder.data(), static_cast<int>(mStateExtras.exportFolder.size()), 1);
  const DialogueMeter& dialogue = engine.Dialogue();
  chunk.Put(dialogue.LiveSpeechPercent());
  // Two zeros hold the places the reader skips as unused; without them the dialogue values would
  // be read from the wrong offset.
  chunk.Put(0.0);
  chunk.Put(0.0);
  // The measured value, never the fallback that only stands in for it on screen.
  chunk.Put(dialogue.LiveIntegratedDb());
  chunk.Put(dialogue.LiveLoudnessRangeLu());
  chunk.PutSizedContainer(mStateExtras.dropFilePath.data(), static_cast<int>(mStateExtras.dropFilePath.size()), 1);
  chunk.PutSizedContainer(mStateExtras.dropChannelList.data(), static_cast<int>(mStateExtras.dropChannelList.size()), 1);
  chunk.PutSizedContainer(mStateExtras.dropChannelConfiguration.data(),
                          static_cast<int>(mStateExtras.dropChannelConfiguration.size()), 1);
  const SpeechRatio& ratio = engine.SpeechRatioRecord();
  // The length goes first so that a reader can step over the record as a whole. It must equal the
  // size of the seven values that follow.
  chunk.Put(int32_t(kSpeechRecordBytes));
  chunk.Put(ratio.percent);
  chunk.Put(static_cast<double>(ratio.speechCount));
  chunk.Put(static_cast<double>(ratio.entries));
  chunk.Put(ratio.previousFirst);
  chunk.Put(ratio.previousLast);
  chunk.Put(ratio.first);
  chunk.Put(ratio.last);
  // Clamped before the cast because the engine's index is wider than the stored int32.
  chunk.Put(static_cast<int32_t>(std::clamp<int64_t>(engine.FirstValid100Hz(), 0, INT32_MAX)));
  chunk.Put(static_cast<int32_t>(std::clamp<int64_t>(engine.FirstValid10Hz(), 0, INT32_MAX)));
  std::vector<float> bins;
  mDistributions.truePeak.CopyTo(bins);
  std::vector<int32_t> binCounts(bins.size());
  // The cap of 2.0e9 lies below the int32 maximum of 2147483647, so the cast cannot overflow.
  // Fractions are cut off: 3.7 is stored as 3.
  for (size_t i = 0; i < bins.size(); ++i)
    binCounts[i] = static_cast<int32_t>(std::clamp(bins[i], 0.0f, 2.0e9f));
  chunk.PutSizedContainer(binCounts.data(), static_cast<int>(binCounts.size()), 4);
  chunk.Put(uint8_t(engine.StartKnown() ? 1 : 0));
  lock.Unlock();
}

int Quorvan_Meter::ReadMeasurementState(StateChunk& chunk, int position)
{
  RecursiveSpinLock& lock = GetSpinLock();
  lock.Lock();
  // The body is a lambda so that each of its early returns still reaches the one Unlock below.
  const int result = [&]() -> int {
    if (chunk.Size() == 0)
      return RunReadStep(-1, [](int) { return -1; });
    int32_t version = 0;
    int p = RunReadStep(position, [&](int at) { return chunk.Get(&version, at); });
    if (p < 0)
      return -1;
    // Newer than this program, or older than any reader knows: refused.
    if (version > GetDecimalVersion() || version < kOldestStateVersion)
      return RunReadStep(-1, [](int) { return -1; });
    // LoadState reads this afterwards to decide whether an A/B block follows.
    mMeasurementStateVersion = version;
    mHistoryCoder.SetOutputChunk(chunk);
    mHistoryCoder.SetVersion(version);
    mHistoryCoder.SetOldStates(version <= HistoryCoder::kLastInt32StatesVersion);
    SetHistogramMenuVersion(version);
    // Has to be set before the first sized container is read, be it in the histories or the export
    // file name.
    chunk.legacyContainers = version <= 20502 ? 1 : 0;
    // The state replaces the whole measurement: nothing of the current one may mix in.
    ResetMeasurement();
    mStateExtras.ResetMeasured();
    mDistributions.truePeak.Clear();

    ReadFields f;
    p = RunReadStep(p, [&](int at) {
      StateReader in(chunk, at);
      return ReadLeadingFields(in, version, f);
    });
    if (p < 0)
      return -1;
    if (f.histories != 0)
    {
      p = RunReadStep(p, [&](int at) {
        int start = at;
        if (f.compressed != 0)
        {
          // Compressed histories are read from the position InflateBlock returns.
          // EndCompressedBlock then turns the result into a position in the chunk, and it is
          // called after a failed read as well.
          start = mHistoryCoder.InflateBlock(at);
          if (start < 0)
            return -1;
        }
        std::vector<float> loudnessBins, plrBins;
        int next = f.quantised != 0
                       ? mHistoryCoder.ReadQuantisedHistories(start, mEngine, loudnessBins, plrBins, version)
                       : mHistoryCoder.ReadHistories(start, mEngine, loudnessBins, plrBins, version);
        if (f.compressed != 0)
          next = mHistoryCoder.EndCompressedBlock(next);
        if (next >= 0)
        {
          // The bins reach the histograms only when the block was read to its end.
          mDistributions.loudness.Assign(loudnessBins);
          mDistributions.plr.Assign(plrBins);
        }
        return next;
      });
      if (p < 0)
        return -1;
    }
    p = RunReadStep(p, [&](int at) {
      StateReader in(chunk, at);
      return ReadTrailingFields(in, version, f, mStateExtras);
    });
    if (p < 0)
      return -1;

    // Everything read: apply.
    LoudnessMeter& engine = mEngine;
    engine.SetPosition(f.position);
    mTransport.SetSampleCounter(f.position);
    mStateExtras.loadedStartTimeOfDay = f.startTimeOfDay;
    mStateExtras.graphLength = f.graphLength;
    mStateExtras.integratedSum = f.integratedSum;
    mStateExtras.integratedCount = f.integratedCount;
    mStateExtras.rangeSum = f.rangeSum;
    mStateExtras.rangeCount = f.rangeCount;
    // Channels the state has no maximum for, or all of them before version 20300, get -120 dB.
    for (int i = 0; i < LoudnessMeter::kMaxChannels; ++i)
      engine.RestoreChannelMaxTruePeakDb(
          i, static_cast<size_t>(i) < f.channelMaxima.size() ? f.channelMaxima[static_cast<size_t>(i)] : kNoLevelDb);
    if (version >= 20503)
    {
      // The line count is not stored, so it is derived from the text again.
      mStateExtras.dropChannelLineCount = LineCount(mStateExtras.dropChannelList);
      mStateExtras.dropLayoutChanged = true;
    }
    if (f.hasHistoryStart)
    {
      // Follows SetPosition and comes before the two updates, which bring the engine up to the
      // restored position and start.
      engine.SetHistoryStart(f.first100Hz, f.first10Hz);
      mStateExtras.graphStartIndex = f.first100Hz;
      engine.UpdatePosition100Hz();
      engine.UpdatePosition10Hz();
    }
    // After the position updates, which would count the record again from the flags.
    if (f.hasSpeechRecord)
    {
      SpeechRatio& ratio = engine.SpeechRatioRecord();
      ratio.percent = f.speechPercent;
      ratio.speechCount = static_cast<int64_t>(f.speechFlagged);
      ratio.entries = static_cast<int64_t>(f.speechCounted);
      ratio.previousFirst = f.speechLastFirst;
      ratio.previousLast = f.speechLastLast;
      ratio.first = f.speechFirst;
      ratio.last = f.speechLast;
    }
    if (f.hasTruePeakBins)
    {
      // Sized by the present histogram, not by the file: surplus stored bins are dropped, missing
      // and negative ones become 0. With 4 bins, stored counts 5 and -2 give 5, 0, 0, 0.
      std::vector<float> bins(static_cast<size_t>(mDistributions.truePeak.BinCount()), 0.0f);
      for (size_t i = 0; i < bins.size() && i < f.truePeakBins.size(); ++i)
        bins[i] = static_cast<float>(std::max(f.truePeakBins[i], 0));
      mDistributions.truePeak.Assign(bins);
    }
    if (f.hasStartKnown)
      engine.RestoreStartKnown(f.startKnown != 0);
    // After the gated sets were rebuilt from the histories: the stored readouts stand.
    engine.RestoreReadouts(f.maxMomentaryDb, f.maxShortTermDb, f.maxTruePeakDb, f.integratedDb, f.loudnessRangeLu);
    if (f.plrValid)
      engine.RestorePlr(f.plrDb);
    if (f.hasDialogue)
      engine.Dialogue().SetLiveValues(f.dialogueIntegratedDb, f.dialogueRangeLu);

    const double rateHz = GetSampleRate();
    if (f.sampleRateHz != rateHz && rateHz > 0.0)
    {
      // Keeps the time and not the sample count: 441000 samples at 44100 Hz are 10 s, which is
      // 480000 at 48000 Hz. Only the transport counter is scaled; the engine keeps the stored
      // position. The clamp keeps the cast within int64.
      const double scaled = std::trunc(static_cast<double>(f.position) * rateHz / f.sampleRateHz);
      mTransport.SetSampleCounter(static_cast<int64_t>(std::clamp(scaled, 0.0, 9.0e18)));
    }
    return p;
  }();
  lock.Unlock();
  return result;
}

int Quorvan_Meter::MeasureEmptyState()
{
  // Calling this discards the current measurement. The size covers the measurement record alone,
  // without the A/B block and the parameters.
  ResetMeasurement();
  mStateExtras.ResetMeasured();
  StateChunk measuring(StateChunk::kDefaultGranularity);
  measuring.SetReadOnly(true);
  WriteMeasurementState(measuring, false);
  return measuring.Size();
}

void Quorvan_Meter::ReserveGraphMemories(int bytes)
{
  for (StateChunk* memory : {&graphMemoryA, &graphMemoryB})
  {
    // Grows the memory and sets the length back, so content and Size() stay the same. A memory
    // already that long is left alone.
    const int length = memory->Size();
    if (bytes > length && memory->Resize(bytes))
      memory->Resize(length);
  }
}
