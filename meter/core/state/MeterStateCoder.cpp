/*
 * Saves and loads the plug-in's state as three consecutive parts: the measurement, the memory of
 * the inactive A/B side, and the parameters. Each read step starts at the position the step before
 * returned, so writer and reader must keep the same field order. Both directions record the
 * measurement's version in mMeasurementStateVersion, which then decides whether an A/B block
 * follows; the measurement part therefore has to come first. The plug-in's recursive lock is held
 * while a part is written or read, and the nested calls take it again.
 */
#include "meter/core/state/MeterStateCoder.h"
#include "engine/NoValue.h"

#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IPlugBase.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/core/state/MeasurementStateFields.h"
#include "meter/core/state/StateReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kOldestStateVersion = 20000;
constexpr int32_t kFirstAbBlockVersion = 20200;
constexpr int kSpeechRecordBytes = MeasurementStateFields::kSpeechRecordBytes;
constexpr int kMeasuringSlackBytes = 256;

// A final line break ends the last line and does not open a new one: "a\nb" and "a\nb\n" both give
// 2, and an empty text gives 0.
int LineCount(const std::string& text)
{
  if (text.empty())
    return 0;
  int lines = 1;
  for (char c : text)
    lines += c == '\n' ? 1 : 0;
  if (text.back() == '\n')
    --lines;
  return lines;
}
} // namespace

MeterStateCoder::MeterStateCoder(IPlugBase& plug, LoudnessMeter& engine, TransportTracker& transport,
                                 DistributionHistograms& distributions, MeterStateOwner owner)
    : mPlug(plug), mEngine(engine), mTransport(transport), mDistributions(distributions), mOwner(std::move(owner))
{
}

// States older than 20503 carry no true-peak bins, so nothing later in such a read would replace
// the old ones; they are cleared here.
void MeterStateCoder::DiscardMeasurement()
{
  mOwner.resetMeasurement();
  mExtras.ResetMeasured();
  mDistributions.truePeak.Clear();
}

bool MeterStateCoder::SaveState(StateChunk& chunk)
{
  // In these two hosts a save outside a state export writes nothing and still reports success.
  const int hostId = mPlug.GetHostId();
  if ((hostId == kHostAudacity || hostId == kHostFinalCut) && !mStateExportRunning.load(std::memory_order_acquire))
    return true;

  RecursiveSpinLock& lock = mPlug.GetSpinLock();
  lock.Lock();
  bool measured = false;
  // The exchange tells the outer call from the measuring call it makes below. The nested SaveState
  // finds the flag at 1, skips this block and goes straight to writing, which ends the recursion
  // after one level.
  if (mMeasuringSave.exchange(1, std::memory_order_acq_rel) == 0)
  {
    measured = true;
    // Measure the complete chunk once so that the real pass grows the storage once.
    lock.Lock();
    int64_t totalBytes = 0;
    {
      // A read-only chunk serves to add up the length of what is put into it. The nested call
      // keeps `measured` false, so the silent ranges it found remain for the real pass.
      StateChunk measuring(StateChunk::kDefaultGranularity);
      measuring.SetReadOnly(true);
      SaveState(measuring);
      totalBytes = measuring.Size();
    }
    lock.Unlock();
    if (!chunk.IsReadOnly())
    {
      // Growing and then going back to the old length asks for room without changing the content:
      // with 100 bytes held and 5000 measured, 5356 are requested. The old length must return
      // because the writes append at the end. If the request fails or would pass the int range,
      // the save goes on without it.
      const int64_t wanted = int64_t(chunk.Size()) + totalBytes + kMeasuringSlackBytes;
      const int length = chunk.Size();
      if (wanted < int64_t(INT32_MAX) && chunk.Resize(static_cast<int>(wanted)))
        chunk.Resize(length);
    }
    // Cleared while the lock is still held, so another thread's save cannot slip in between
    // measuring and writing.
    mMeasuringSave.store(0, std::memory_order_release);
  }

  WriteMeasurementState(chunk, false);
  if (mMeasurementStateVersion >= kFirstAbBlockVersion)
  {
    // Only the inactive side needs its own block, since the active side's values are the live
    // parameters written after it. With B active, memory A is stored; LoadState makes the same
    // choice from the stored flag.
    const int32_t bActive = static_cast<int32_t>(mPlug.GetParam(Param::StateAB)->Value());
    const StateChunk& inactive = bActive != 0 ? mGraphMemoryA : mGraphMemoryB;
    chunk.Put(bActive);
    chunk.Put(static_cast<int32_t>(inactive.Size()));
    chunk.PutBytes(inactive.GetData(), inactive.Size());
  }
  const bool written = mPlug.SerializeParams(chunk);
  // The silent ranges found for this save are of no use to the next one.
  if (measured)
    mHistoryCoder.Splitter().ClearSilentRanges();
  lock.Unlock();
  return written;
}

int MeterStateCoder::LoadState(const StateChunk& chunk, int position)
{
  const int hostId = mPlug.GetHostId();
  if ((hostId == kHostAudacity || hostId == kHostFinalCut) && !mImportRunning.load(std::memory_order_acquire) &&
      mStateFileLoading.load(std::memory_order_acquire))
    return -1;

  // The reader marks the chunk's container kind; that flag is the only thing it changes.
  StateChunk& readable = const_cast<StateChunk&>(chunk);
  // The measurement read takes and releases the lock itself, so the page refill below runs without
  // this function holding it.
  int p = ReadMeasurementState(readable, position);
  // The loaded histories took pages from their pools: they are filled again before the
  // audio path needs new ones.
  mEngine.TopUpHistoryPages();
  if (p < 0)
    return -1;

  RecursiveSpinLock& lock = mPlug.GetSpinLock();
  lock.Lock();
  if (mMeasurementStateVersion >= kFirstAbBlockVersion)
  {
    p = RunReadStep(p, [&](int at) {
      StateReader in(chunk, at);
      int32_t bActive = 0, length = 0;
      // The stated length is checked against the bytes left before the memory is resized, so a
      // damaged count can neither cause a huge allocation nor a copy past the chunk's end.
      if (!in.Get(bActive) || !in.Get(length) || length < 0 || length > in.Remaining())
        return -1;
      StateChunk& target = bActive != 0 ? mGraphMemoryA : mGraphMemoryB;
      if (!target.Resize(length))
        return -1;
      if (length > 0)
        std::memcpy(target.GetData(), chunk.GetData() + in.Position(), static_cast<size_t>(length));
      return in.Position() + length;
    });
  }
  p = RunReadStep(p, [&](int at) { return mPlug.UnserializeParams(chunk, at); });
  lock.Unlock();
  return p;
}

// Appends the measurement in the order ReadLeadingFields and ReadTrailingFields expect, histories
// in between. `force` stores the histories whatever the save setting says. A field added, moved or
// resized here needs the same change in the readers, tied to a new version.
void MeterStateCoder::WriteMeasurementState(StateChunk& chunk, bool force)
{
  RecursiveSpinLock& lock = mPlug.GetSpinLock();
  lock.Lock();
  const LoudnessMeter& engine = mEngine;
  // The history coder appends to its own current chunk, so it must be pointed at this one before
  // any histories are written.
  mHistoryCoder.SetOutputChunk(chunk);
  mMeasurementStateVersion = mPlug.GetDecimalVersion();
  chunk.Put(mMeasurementStateVersion);
  mHistoryCoder.SetVersion(mMeasurementStateVersion);

  // Live values always: a selection's values would come back as the live results.
  chunk.Put(engine.LiveReadout(kReadoutMaxMomentaryLufs));
  chunk.Put(engine.LiveReadout(kReadoutMaxShortTermLufs));
  chunk.Put(engine.LiveReadout(kReadoutMaxTruePeakDbtp));
  chunk.Put(engine.LiveReadout(kReadoutIntegratedLufs));
  chunk.Put(engine.LiveReadout(kReadoutLoudnessRangeLu));
  const GatedPowerSet::Tally integrated = engine.IntegratedTally();
  const GatedPowerSet::Tally range = engine.RangeTally();
  // Without histories the engine's sets stay empty after a load: the stored tallies stand.
  const bool tallied = integrated.count > 0 || range.count > 0;
  // One test picks the source for all four numbers, so live and stored tallies never mix: with a
  // live range count of 3 and an integrated count of 0, the live integrated 0 is written too.
  chunk.Put(tallied ? integrated.sum : mExtras.integratedSum);
  chunk.Put(tallied ? static_cast<double>(integrated.count) : mExtras.integratedCount);
  chunk.Put(tallied ? range.sum : mExtras.rangeSum);
  chunk.Put(tallied ? static_cast<double>(range.count) : mExtras.rangeCount);
  chunk.Put(static_cast<int64_t>(engine.Position()));
  // A start time that came with a loaded state wins over the transport's; a negative value means
  // none was loaded.
  chunk.Put(mExtras.loadedStartTimeOfDay >= 0 ? mExtras.loadedStartTimeOfDay : mTransport.StartTimeOfDay());
  chunk.Put(mExtras.graphLength);
  chunk.Put(mPlug.GetSampleRate());
  const uint8_t compressed = mPlug.GetParam(Param::CompressGraphs)->Value() >= 0.5 ? 1 : 0;
  const int saveGraphs = static_cast<int>(mPlug.GetParam(Param::SaveGraphs)->Value());
  const bool timeCode = static_cast<int>(mPlug.GetParam(Param::MeasurementMode)->Value()) == static_cast<int>(MeasurementMode::TimeCode);
  // Setting 1 stores the graphs in every mode and 2 only in time code mode; with other values they
  // are stored only when forced.
  const bool wanted = force || saveGraphs == 1 || (saveGraphs == 2 && timeCode);
  const uint8_t histories = wanted ? 1 : 0;
  // These four bytes are read back as always1, quantised, compressed and histories. Quantised is
  // written as 0, so states from this writer load through ReadHistories.
  chunk.Put(uint8_t(1));
  chunk.Put(uint8_t(0));
  chunk.Put(compressed);
  chunk.Put(histories);
  if (histories)
  {
    // The scratch chunk has to become current before WriteHistories, and CompressScratch must
    // follow it, as that call appends the packed block and makes `chunk` current again for the
    // next save step.
    if (compressed)
      mHistoryCoder.BeginCompressedWrite();
    std::vector<float> loudnessBins, plrBins;
    mDistributions.loudness.CopyTo(loudnessBins);
    mDistributions.plr.CopyTo(plrBins);
    mHistoryCoder.WriteHistories(mEngine, loudnessBins, plrBins, mMeasurementStateVersion);
    if (compressed)
      mHistoryCoder.CompressScratch();
  }

  chunk.PutSizedContainer(mExtras.exportFileName.data(), static_cast<int>(mExtras.exportFileName.size()), 1);
  chunk.Put(engine.LiveReadout(kReadoutPlrLu));
  chunk.Put(mExtras.graphEndIndex);
  chunk.PutString(mExtras.dropFileLine.c_str());
  chunk.PutString(mExtras.dropCaptionLine.c_str());
  double channelMaxima[LoudnessMeter::kMaxChannels];
  for (int i = 0; i < LoudnessMeter::kMaxChannels; ++i)
    channelMaxima[i] = engine.ChannelMaxTruePeakDb(i);
  chunk.PutSizedContainer(channelMaxima, LoudnessMeter::kMaxChannels, 8);
  // Group states of the preset and channel-layout menus: readers discard them.
  chunk.PutSizedContainer(mExtras.presetGroupStates.data(), static_cast<int>(mExtras.presetGroupStates.size()), 2);
  chunk.PutSizedContainer(mExtras.channelGroupStates.data(), static_cast<int>(mExtras.channelGroupStates.size()), 2);
  chunk.PutSizedContainer(mExtras.exportFolder.data(), static_cast<int>(mExtras.exportFolder.size()), 1);
  const DialogueMeter& dialogue = engine.Dialogue();
  // The reader passes over these three doubles, but they must stay: without them the dialogue
  // values that follow would be read from the wrong place.
  chunk.Put(dialogue.LiveSpeechPercent());
  chunk.Put(0.0);
  chunk.Put(0.0);
  // The measured value, never the fallback that only stands in for it on screen.
  chunk.Put(dialogue.LiveIntegratedDb());
  chunk.Put(dialogue.LiveLoudnessRangeLu());
  chunk.PutSizedContainer(mExtras.dropFilePath.data(), static_cast<int>(mExtras.dropFilePath.size()), 1);
  chunk.PutSizedContainer(mExtras.dropChannelList.data(), static_cast<int>(mExtras.dropChannelList.size()), 1);
  chunk.PutSizedContainer(mExtras.dropChannelConfiguration.data(),
                          static_cast<int>(mExtras.dropChannelConfiguration.size()), 1);
  const SpeechRatio& ratio = engine.SpeechRatioRecord();
  // Three doubles and four 64-bit indices make 7 * 8 = 56 bytes. The reader picks the values out
  // by byte offset, so their order and widths are fixed.
  chunk.Put(int32_t(kSpeechRecordBytes));
  chunk.Put(ratio.percent);
  chunk.Put(static_cast<double>(ratio.speechCount));
  chunk.Put(static_cast<double>(ratio.entries));
  chunk.Put(ratio.previousFirst);
  chunk.Put(ratio.previousLast);
  chunk.Put(ratio.first);
  chunk.Put(ratio.last);
  chunk.Put(static_cast<int32_t>(std::clamp<int64_t>(engine.FirstValid100Hz(), 0, INT32_MAX)));
  chunk.Put(static_cast<int32_t>(std::clamp<int64_t>(engine.FirstValid10Hz(), 0, INT32_MAX)));
  std::vector<float> bins;
  mDistributions.truePeak.CopyTo(bins);
  std::vector<int32_t> binCounts(bins.size());
  // The cap lies below INT32_MAX and is exact as a float, whereas INT32_MAX itself would round up
  // to 2147483648 and overflow the cast.
  for (size_t i = 0; i < bins.size(); ++i)
    binCounts[i] = static_cast<int32_t>(std::clamp(bins[i], 0.0f, 2.0e9f));
  chunk.PutSizedContainer(binCounts.data(), static_cast<int>(binCounts.size()), 4);
  chunk.Put(uint8_t(engine.StartKnown() ? 1 : 0));
  lock.Unlock();
}

int MeterStateCoder::ReadMeasurementState(StateChunk& chunk, int position)
{
  RecursiveSpinLock& lock = mPlug.GetSpinLock();
  lock.Lock();
  // The body is a lambda so that each early return still reaches the single Unlock below.
  const int result = [&]() -> int {
    // Refusals go through RunReadStep with a step that fails, not through a bare return, so they
    // take the same path as a failed read.
    if (chunk.Size() == 0)
      return RunReadStep(-1, [](int) { return -1; });
    int32_t version = 0;
    int p = RunReadStep(position, [&](int at) { return chunk.Get(&version, at); });
    if (p < 0)
      return -1;
    // Newer than this program, or older than any reader knows: refused.
    if (version > mPlug.GetDecimalVersion() || version < kOldestStateVersion)
      return RunReadStep(-1, [](int) { return -1; });
    mMeasurementStateVersion = version;
    mHistoryCoder.SetOutputChunk(chunk);
    mHistoryCoder.SetVersion(version);
    mHistoryCoder.SetOldStates(version <= HistoryCoder::kLastInt32StatesVersion);
    mOwner.stateVersionRead(version);
    // Set before any container is read, because states up to 20502 store their containers in the
    // older form.
    chunk.legacyContainers = version <= 20502 ? 1 : 0;
    // The state replaces the whole measurement: nothing of the current one may mix in.
    DiscardMeasurement();

    // The fields wait in this local until the trailing ones are read too. The histories are the
    // exception: they go straight into the engine, and their bins into the distributions.
    MeasurementStateFields f;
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
          // On success `start` is 0 and counts within the inflated scratch chunk, no longer within
          // `chunk`.
          start = mHistoryCoder.InflateBlock(at);
          if (start < 0)
            return -1;
        }
        std::vector<float> loudnessBins, plrBins;
        int next = f.quantised != 0
                       ? mHistoryCoder.ReadQuantisedHistories(start, mEngine, loudnessBins, plrBins, version)
                       : mHistoryCoder.ReadHistories(start, mEngine, loudnessBins, plrBins, version);
        // Called after a failed read as well, since it also makes the output chunk current again.
        // On success it turns the scratch position into the one after the packed block in `chunk`.
        if (f.compressed != 0)
          next = mHistoryCoder.EndCompressedBlock(next);
        if (next >= 0)
        {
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
      return ReadTrailingFields(in, version, f, mExtras);
    });
    if (p < 0)
      return -1;

    // Everything read: apply.
    LoudnessMeter& engine = mEngine;
    engine.SetPosition(f.position);
    mTransport.SetSampleCounter(f.position);
    mExtras.loadedStartTimeOfDay = f.startTimeOfDay;
    mExtras.exportFieldsLoaded = true;
    mExtras.graphLength = f.graphLength;
    mExtras.integratedSum = f.integratedSum;
    mExtras.integratedCount = f.integratedCount;
    mExtras.rangeSum = f.rangeSum;
    mExtras.rangeCount = f.rangeCount;
    // Channels the state does not list are set to "no value"; for a state older than 20300 that is
    // every channel.
    for (int i = 0; i < LoudnessMeter::kMaxChannels; ++i)
      engine.RestoreChannelMaxTruePeakDb(
          i, static_cast<size_t>(i) < f.channelMaxima.size() ? f.channelMaxima[static_cast<size_t>(i)] : kNoValueDb);
    if (version >= 20503)
    {
      mExtras.dropChannelLineCount = LineCount(mExtras.dropChannelList);
      mExtras.dropLayoutChanged = true;
    }
    if (f.hasHistoryStart)
    {
      // The start indices go in first, so that the two position updates below work with the loaded
      // start.
      engine.SetHistoryStart(f.first100Hz, f.first10Hz);
      mExtras.graphStartIndex = f.first100Hz;
      engine.UpdatePosition100Hz();
      engine.UpdatePosition10Hz();
    }
    // After the position updates, which would count the record again from the flags.
    if (f.hasSpeechRecord)
    {
      // The reader accepted only counts from 0 to kHistoryIndexLimit, so the casts back to
      // integers stay in range.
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
      // Sized to the present distribution: surplus stored bins are dropped, missing ones stay 0
      // and negative counts become 0.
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

    // Only the transport's counter is converted to the current rate; the engine keeps the stored
    // position. A position of 441000 saved at 44100 Hz becomes 480000 at 48000 Hz. The upper clamp
    // stays below the int64 limit so the cast cannot overflow, and a rate of 0 leaves the counter
    // as stored.
    const double rateHz = mPlug.GetSampleRate();
    if (f.sampleRateHz != rateHz && rateHz > 0.0)
    {
      const double scaled = std::trunc(static_cast<double>(f.position) * rateHz / f.sampleRateHz);
      mTransport.SetSampleCounter(static_cast<int64_t>(std::clamp(scaled, 0.0, 9.0e18)));
    }
    return p;
  }();
  lock.Unlock();
  return result;
}

// Returns the length of the measurement part alone, without A/B block or parameters. It resets the
// live measurement to get there, so it must not be called while results are still wanted.
int MeterStateCoder::MeasureEmptyState()
{
  mOwner.resetMeasurement();
  mExtras.ResetMeasured();
  StateChunk measuring(StateChunk::kDefaultGranularity);
  measuring.SetReadOnly(true);
  WriteMeasurementState(measuring, false);
  return measuring.Size();
}

// Makes room in both memories ahead of later writes, by the same grow-and-return step SaveState
// uses. A memory already that long is left alone, and a failed resize is passed over.
void MeterStateCoder::ReserveGraphMemories(int bytes)
{
  for (StateChunk* memory : {&mGraphMemoryA, &mGraphMemoryB})
  {
    const int length = memory->Size();
    if (bytes > length && memory->Resize(bytes))
      memory->Resize(length);
  }
}
