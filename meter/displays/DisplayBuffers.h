#pragma once
// The display copies of the engine's seven 100 Hz histories: each a shorter series with a fixed
// number of display entries per history position (the display ratio), brought up to date at every
// editor tick from the positions the engine wrote since the last one. GUI thread only; the
// histories are read outside the lock below the length published under it (their pages never
// move). The A/B swap of the plug-in's graph memories runs here too, under one hold of the lock.

#include "engine/MeasurementHistory.h"
#include "meter/displays/GraphsDraw.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class IPlugBase;
class LoudnessMeter;
class SettingsStore;
class StateChunk;
class TransportTracker;
class EditorEffectQueue;
struct FallbackFontRegistry;
struct MeasurementStateExtras;

// What the displays reach of the plug-in. Not owned; any link may be null (a display without the
// plug-in only keeps its scroll state).
struct DisplayLinks
{
  LoudnessMeter* engine = nullptr;
  IPlugBase* plug = nullptr; // parameters and the spin lock the audio thread writes under
  const TransportTracker* transport = nullptr;
  SettingsStore* settings = nullptr;
  SettingsStore* news = nullptr;
  FallbackFontRegistry* fallbackFonts = nullptr;
  EditorEffectQueue* effects = nullptr;
  // The graph offset and end a measurement state carries.
  MeasurementStateExtras* extras = nullptr;
  // 100 Hz entries the histories hold for Param::RamUsageSettings (published by the plug-in).
  const std::atomic<int64_t>* historyCapacity = nullptr;
  // The warm-up flag of the graphs the block processing publishes.
  const std::atomic<bool>* graphsWarmingUp = nullptr;
  // The A/B graph memories and the three steps of the swap (each takes the lock itself).
  StateChunk* memoryA = nullptr;
  StateChunk* memoryB = nullptr;
  std::function<void(StateChunk&, bool force)> writeState;
  std::function<void()> resetMeasurement;
  std::function<int(StateChunk&, int position)> readState;
};

class DisplayBuffers
{
public:
  // Progress of one series' update: the source length and run start it last saw.
  struct SeriesRecord
  {
    int64_t sourceLength = 0;
    int64_t runStart = 0;
  };

  DisplayBuffers();
  DisplayBuffers(const DisplayBuffers&) = delete;
  DisplayBuffers& operator=(const DisplayBuffers&) = delete;

  // One editor tick: sampling type, series starts, ratio, clear request, A/B swap, the lengths and
  // positions read under the lock, then Update. Returns false without a linked engine.
  bool Sync();
  // Every copy recomputed from the history start to the newest published position.
  void RebuildFromHistoryStart();
  // Brings the seven copies up to date between the previous and the current position.
  void Update(int currentPosition, int previousPosition);
  // One copy brought up to date (`length`: the published source length). Both return the
  // current position limited to 0 .. length - 1 (unchanged for an empty source).
  int UpdateFloatSeries(const FloatHistory& source, int64_t length, std::vector<float>& destination, int current,
                        int previous, int runStart, SeriesRecord& record, bool silenceRules);
  int UpdateByteSeries(const ByteHistory& source, int64_t length, std::vector<uint8_t>& destination, int current,
                       int previous, int runStart, SeriesRecord& record);

  // Empties every copy at the next sync.
  void RequestClear() { mClearRequest = true; }
  // The plug-in's A/B swap, carried out at the next sync.
  void RequestABSwap() { mSwapRequest = true; }
  bool TakeSwapped();

  double Ratio() const { return mRatio; }
  int SamplingType() const { return mSamplingType; }
  // Parameter 187 as the next updates use it (the sync reads it from the plug-in).
  void SetSamplingType(int type) { mSamplingType = type; }
  int PublishedLength() const { return mPublishedLength; }
  int HistoryStart() const { return mHistoryStart; }
  int CurrentPosition() const { return mCurrentPosition; }
  // The seven copies in the renderer's form.
  const GraphSeriesSet& Series() const { return mSeriesSet; }
  const std::vector<float>& FloatCopy(int index) const { return mFloat[static_cast<size_t>(index)]; }
  const std::vector<uint8_t>& ByteCopy(int index) const { return mBytes[static_cast<size_t>(index)]; }
  // Entries each copy has room for without reallocating.
  size_t ReservedEntries() const { return mFloat[0].capacity(); }

  void SetLinks(const DisplayLinks& links) { mLinks = links; }
  const DisplayLinks& Links() const { return mLinks; }

  // Float copies: momentary, short-term, true peak, dynamics; byte copies: pause flags,
  // measurement states, speech flags.
  enum FloatCopyId : int { kMomentary, kShortTerm, kTruePeak, kDynamics };
  enum ByteCopyId : int { kPauseFlags, kStates, kSpeechFlags };
  // Display points the graphs should need for a window of `windowPoints` positions: the ratio
  // is (budget - 1) / (window points - 1), at most 1 (499 / 999 with the defaults). A new ratio
  // empties the copies at the next sync.
  void SetPointBudget(double budget, double windowPoints);
  // MAX & SILENCE shows a span's minimum below this level.
  static constexpr float kSilenceLevel = -70.f;

protected:
  // The view's scroll offset and end as a measurement state carries them. The sync publishes
  // mView into the state's values under its lock, unless a state load replaced them since the
  // last sync: then it takes the loaded ones into mLoadedView and sets mViewLoaded.
  struct ViewExtent
  {
    int32_t offset = 0;
    int32_t end = 0;
    bool operator==(const ViewExtent&) const = default;
  };
  ViewExtent mView;
  ViewExtent mLoadedView;
  bool mViewLoaded = false;

  DisplayLinks mLinks;

private:
  struct SourceRange
  {
    int start = 0;       // destination
    int count = 0;
    int sourceStart = 0; // source
    int sourceCount = 0;
  };
  // The destination entries to recompute and the source range they map to; false when nothing
  // is written (the copy may have been resized).
  bool PlanUpdate(int64_t length, size_t& destinationSize, int current, int previous, int runStart,
                  SourceRange& range) const;
  // Sizes the copy and records the update; false when nothing is to be written.
  template <typename T>
  bool Prepare(int64_t length, std::vector<T>& destination, int current, int previous, int runStart,
               SeriesRecord& record, SourceRange& range, int& limited) const;
  void SwapGraphMemories();
  // Under the lock: lengths, write index, history start, the view's state values.
  void ReadPublishedPositions();
  void ReserveForCapacity();
  void ApplyRatio();
  void ClearCopies();

  std::array<std::vector<float>, 4> mFloat;
  std::array<std::vector<uint8_t>, 3> mBytes;
  std::array<SeriesRecord, 7> mRecords{};
  std::array<int64_t, 7> mSeriesStart{};
  std::vector<float> mFloatScratch;
  std::vector<uint8_t> mByteScratch;
  GraphSeriesSet mSeriesSet;
  double mPointBudget = 500.0;
  double mWindowPoints = 1000.0;
  double mRatio = 1.0;
  bool mClearRequest = false;
  bool mSwapRequest = false;
  bool mSwapped = false;
  int mSamplingType = 0;
  int mHistoryStart = 0;
  int mCurrentPosition = 0;
  int mPreviousPosition = 0;
  int mPublishedLength = 0;
  int64_t mReservedFor = 0;
  ViewExtent mPublishedView;
};
