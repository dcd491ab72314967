#pragma once

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "meter/editor/EditorFonts.h"
#include "meter/core/history/HistoryCoder.h"
#include "meter/core/AudioPathRequests.h"
#include "meter/core/EditorTaskQueue.h"
#include "meter/game/GameSoundPlayer.h"
#include "engine/LoudnessMeter.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanParamChange.h"
#include "meter/core/QuorvanProcessing.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/QuorvanWrapper.h"
#include "WDL/IPlug/StateChunk.h"
#include "meter/core/MeasurementStateExtras.h"
#include "meter/core/HistogramModeHostDefaults.h"
#include "meter/core/TicksWithoutBlock.h"
#include "qgraphics/TextStyle.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DistributionHistogram.h"
#include "meter/presets/ReleaseNotes.h"
#include "qgraphics/qg_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class IGraphics;
class IGraphicsResize;
class IGraphicsWin;
class SettingsStore;

// The meter's plug-in object, the same in every deliverable: only its wrapper base
// differs (see QuorvanWrapper.h). It owns everything one meter instance needs.
// Parameters are addressed by their Param::Index names.
class Quorvan_Meter : public QuorvanWrapper
{
public:
  // The argument goes unchanged to the wrapper. An exception thrown while a member is
  // built (for example out of memory) destroys what was built and reaches the caller.
  explicit Quorvan_Meter(const QuorvanInstanceInfo& info = QuorvanInstanceInfo());
  ~Quorvan_Meter() override;
  Quorvan_Meter(const Quorvan_Meter&) = delete;
  Quorvan_Meter& operator=(const Quorvan_Meter&) = delete;

  // The "Settings" store (the user's preferences) and the "News" store; both exist for
  // the whole life of the object and are saved when it is destroyed.
  SettingsStore& GetSettingsStore() { return *mSettingsStore; }
  SettingsStore& GetNewsStore() { return *mNewsStore; }

  // The measurement engine and the range re-measurement of this instance.
  LoudnessMeter& GetEngine() { return mEngine; }
  QuorvanRecalculate& GetRecalculation() { return mRecalculation; }
  // Creates the editor window object of this plug-in (every deliverable has one, the
  // command-line analyser too, which never opens it), records it as the plug-in's editor
  // and returns it.
  IGraphicsWin* CreateEditorWindow();
  // The editor window object; null only while it is being created.
  IGraphics* GetEditorWindow() const;
  // Slides the top and bottom bars; registered with the editor at construction.
  ControlAnimation& GetBarsAnimation() { return mBarsAnimation; }
  const FontSetup& GetFontSetup() const { return mFontSetup; }

  // ---- Global settings (QuorvanGlobalSettings.cpp) ----
  // Applies "Settings-Global" to the global parameters (through the editor, source 2).
  void LoadGlobalSettings();
  // The one-time move of the legacy keys of the store's section "Settings" into
  // "Settings-Global", for settings stored by version 20506 or older.
  void MigrateLegacySettings(SettingsStore& store, int storedVersion);
  // "RESET ALL SETTINGS": every parameter but 109 to its default through the editor
  // (source 2), an empty "Settings-Global", and the store emptied on disk too.
  void RestoreDefaultSettings(SettingsStore& store);

  // Sizes the histories for the hours of parameter 185 (at construction and whenever that
  // parameter changes). Only records capacities: allocates nothing, never clears.
  void ApplyHistoryCapacity();

  // ---- Parameter changes (QuorvanParamChange.cpp) ----
  // Any thread but the audio thread (host, editor, file job); takes the spin lock. Engine
  // effects are immediate, editor effects are posted to the GUI thread.
  void HandleParamChange(int paramIdx, int source) override;
  // GUI thread (its tick): the editor effects of parameter changes made on other threads.
  void RunEditorTasks();
  EditorTaskQueue& GetEditorTasks() { return mEditorTasks; }
  // Filled by the editor builder.
  MeterEditorLinks& GetEditorLinks() { return mEditorLinks; }
  const ParamChangeState& GetParamChangeState() const { return mParamState; }
  // The hidden game's sound, mixed into the first two outputs while it is on.
  GameSoundPlayer& GetGameSound() { return mGameSound; }

  // ---- Block processing (QuorvanProcessing.cpp) ----
  // Audio thread (and the file job): pass-through, input gain, measurement.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // Feeds one block to the engine under the histogram mode's and the transport's rules.
  void AnalyseBlock(double** inputs, int nFrames, int channels);
  // Follows the engine's newest 100 Hz position in the histograms.
  void UpdateDistributions();
  // After a sample-rate or block-size change and on deactivation.
  void Reset() override;
  // Clears every measurement; engine state only, the editor follows at its next tick.
  void ResetMeasurement();
  // Every parameter's change handling (source 1), then every control redrawn.
  void RefreshPluginAndControls();
  int GetDefaultChannelLayout(int channels) override;
  // GUI thread (its tick): the editor work that processing and resets asked for.
  void RunEditorEffects();
  // Not the audio thread (the GUI thread's tick, the file job before it feeds): stores the
  // histogram mode's host defaults the audio path decided, runs what it left of a layout
  // change or a saved layout's return, and tops up the history pages' pools.
  void RunAudioPathRequests();
  // The file job's worker, before each batch of blocks it feeds with AnalyseBlock: the host
  // defaults decided and stored before the first frame, the audio path's requests, the pages.
  void PrepareOfflineFeed();
  // The framework's 20 ms timer, on the GUI thread's event loop.
  void OnIdleTick(Timer& timer) override;
  // The editor's redraw check: runs what processing, resets and parameter changes posted.
  void OnEditorTick() override;

  TransportTracker& GetTransport() { return mTransport; }
  MeterProcessingState& GetProcessingState() { return mProcessing; }
  DistributionHistograms& GetDistributions() { return mDistributions; }
  EditorEffectQueue& GetEditorEffects() { return mEditorEffects; }
  AudioPathRequests& GetAudioPathRequests() { return mAudioPathRequests; }
  HistogramModeHostDefaults& GetHistogramModeHostDefaults() { return mHostDefaults; }
  // What the paused-measurement notice reads.
  TicksWithoutBlock& GetTicksWithoutBlock() { return mTicksWithoutBlock; }
  // Set while a block is processed; the file job waits for it to clear.
  const std::atomic<uint8_t>& GetProcessingFlag() const { return mProcessingFlag; }
  std::atomic<uint8_t>& GetOfflineJobFlag() { return mProcessing.offlineJobFlag; }
  const ReleaseNotes& GetReleaseNotes() const { return mReleaseNotes; }
  // "Meter Version" as stored before this instance wrote its own.
  int GetStoredMeterVersion() const { return mStoredMeterVersion; }
  // The what's-new hash: "2.5.14" and the character count of the release notes newer than
  // the stored "Meter Version" (EditorCallbacks.cpp). Hides IPlugBase's "V2.5.14" text.
  std::string GetVersionString() const;
  // The version the histogram mode's host defaults apply to.
  int GetHistogramMenuVersion() const { return mHostDefaults.SettingsVersion(); }
  void SetHistogramMenuVersion(int version) { mHostDefaults.SetSettingsVersion(version); }
  StateChunk& GetGraphMemoryA() { return graphMemoryA; }
  StateChunk& GetGraphMemoryB() { return graphMemoryB; }
  ColorAdjustStack& GetColorAdjustStack() { return mColorAdjustStack; }
  const TextStyle& GetDefaultTextStyle() const { return mDefaultTextStyle; }

  // ---- Measurement state chunk (QuorvanState.cpp, QuorvanStateImport.cpp) ----
  // The whole chunk: measurement state, A/B block, parameter block.
  bool SaveState(StateChunk& chunk) override;
  int LoadState(const StateChunk& chunk, int position) override;
  // One measurement state; force includes the histories whatever parameter 49 says.
  void WriteMeasurementState(StateChunk& chunk, bool force);
  // Returns the position after the state, or -1 with the measurement reset.
  int ReadMeasurementState(StateChunk& chunk, int position);
  // One read step: a failing step (-1) resets the measurement.
  template <class Step> int RunReadStep(int position, Step&& step);
  // Resets the measurement and returns the size of its empty measurement state.
  int MeasureEmptyState();
  // Grows both A/B memories' storage to at least the given bytes (their content stays).
  void ReserveGraphMemories(int bytes);
  // "IMPORT" of a state file: true when the file's measurement and A/B memories were
  // taken; on failure the current measurement stays and errorText says why.
  bool ImportStateFile(const char* path, std::string& errorText);
  // Largest state file the import reads.
  static constexpr int64_t kMaxStateFileBytes = int64_t(1) << 30;
  MeasurementStateExtras& GetStateExtras() { return mStateExtras; }
  int32_t GetMeasurementStateVersion() const { return mMeasurementStateVersion; }
  // Set by the state export for its run (the host workaround then does not apply).
  void SetStateExportRunning(bool running) { mStateExportRunning.store(running ? 1 : 0, std::memory_order_release); }
  // Set by the drop zone while it loads a state file.
  void SetStateFileLoading(bool loading) { mStateFileLoading.store(loading ? 1 : 0, std::memory_order_release); }

private:
  // Every parameter of the table except those initialised later in construction.
  void InitParameters();
  // EnableTooltips waits for the stored-version bookkeeping that follows the stores.
  void InitTooltipParameter();
  void InitPresetIndexParameter(int storedDefaultPresetIndex);
  // The editor's frame before the controls: resize control, fonts, background control 0.
  void BuildEditorFrame();
  // Attaches the editor (resize control, parameter values) and registers the bars animation.
  void AttachEditorAndAnimations();
  // First steps of destruction: the controls learn that the plug-in closes, the window closes.
  void CloseEditor();
  // Reads and rewrites "Meter Version" and builds the release-note texts.
  void ApplyVersionBookkeeping();
  // Block processing helpers (QuorvanProcessing.cpp).
  void ApplyPendingLayout();
  // GUI or main thread: the layout saved before a file analysis comes back.
  void RestoreSavedLayout();
  // Parameter 20 resolved: automatic gives the default of the host's channel count, else stereo.
  int ActiveChannelLayout();
  // The engine part of a layout change (any thread, under the spin lock; allocates nothing):
  // false when the layout is the one applied.
  bool ApplyLayoutToEngine(int layout);
  void FeedFrames(double** inputs, int firstFrame, int frames, int channels);
  void MeasureFrames(double** inputs, int firstFrame, int frames, int channels);
  void CountWrittenPosition();

  friend class ParamChangeHandler;

  // The engine's full reset takes the plug-in lock and sets parameters 145, 146, 149, 150.
  static void LockForEngine(void* plugin);
  static void UnlockForEngine(void* plugin);
  static void AfterEngineReset(void* plugin, double sampleRate);

  // Members are built in declaration order, after the wrapper base; the measurement
  // members come first, the stores after them.
  // Set while a block is processed (the engine keeps a pointer to it from construction).
  std::atomic<uint8_t> mProcessingFlag{0};
  LoudnessMeter mEngine;
  TransportTracker mTransport{*this};
  // Destroyed before the engine: its worker is stopped and joined first.
  QuorvanRecalculate mRecalculation;
  // Writes and reads the histories block of the measurement state (scratch chunk of
  // granularity 4096, version 20000, runs of 1024 values, room for 128 silent ranges).
  HistoryCoder mHistoryCoder;
  // Block processing and construction bookkeeping.
  MeterProcessingState mProcessing;
  DistributionHistograms mDistributions;
  EditorEffectQueue mEditorEffects;
  AudioPathRequests mAudioPathRequests;
  HistogramModeHostDefaults mHostDefaults;
  TicksWithoutBlock mTicksWithoutBlock;
  // Version word of the last accepted measurement state.
  int32_t mMeasurementStateVersion = 20000;
  int mStoredMeterVersion = 0;
  // The A/B measurement memories.
  StateChunk graphMemoryA{4096};
  StateChunk graphMemoryB{4096};
  ColorAdjustStack mColorAdjustStack;
  // Parameter changes: their bookkeeping, the editor objects they act on, their posted work.
  ParamChangeState mParamState;
  MeterEditorLinks mEditorLinks;
  EditorTaskQueue mEditorTasks{GetSpinLock()};
  GameSoundPlayer mGameSound;
  std::unique_ptr<SettingsStore> mSettingsStore;
  std::unique_ptr<SettingsStore> mNewsStore;
  FontSetup mFontSetup;
  // Not owned: the editor owns it once it is attached.
  IGraphicsResize* mResize = nullptr;
  ControlAnimation mBarsAnimation;
  ReleaseNotes mReleaseNotes;
  TextStyle mDefaultTextStyle;
  // Measurement state chunk: the measuring pass's guard, the kept control values and the
  // flags of the state export, the import and the drop zone's state-file load.
  std::atomic<uint8_t> measuringSave{0};
  MeasurementStateExtras mStateExtras;
  std::atomic<uint8_t> mStateExportRunning{0};
  std::atomic<uint8_t> mImportRunning{0};
  std::atomic<uint8_t> mStateFileLoading{0};
};
