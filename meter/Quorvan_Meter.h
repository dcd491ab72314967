#pragma once

#include "meter/core/AudioPathRequests.h"
#include "meter/core/EditorTaskQueue.h"
#include "meter/game/GameSoundPlayer.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanParamChange.h"
#include "meter/core/QuorvanProcessing.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/QuorvanWrapper.h"
#include "WDL/IPlug/StateChunk.h"
#include "meter/core/state/MeterStateCoder.h"
#include "meter/core/HistogramModeHostDefaults.h"
#include "meter/core/MeterProcessor.h"
#include "meter/core/TransportTracker.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/MeterSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class ColorAdjustStack;
class ExportCreatePDF;
class ControlAnimation;
class GraphSelection;
class IGraphics;
class IGraphicsWin;
class MainPageLayout;
class MeterEditorHost;
class ParamChangeEditorBinder;
class SettingsStore;
struct FallbackFontRegistry;
struct FontSetup;
struct MeterEditorLinks;
struct PlatformServices;
struct TextStyle;

// The meter's plug-in object, the same in every program: only its wrapper base
// differs (see QuorvanWrapper.h). It owns everything one meter instance needs.
// Parameters are addressed by their Param::Index names.
class Quorvan_Meter : public QuorvanWrapper
{
public:
  // The argument goes unchanged to the wrapper. An exception thrown while a member is
  // built (for example out of memory) destroys what was built and reaches the caller.
  explicit Quorvan_Meter(const QuorvanInstanceInfo& info = QuorvanInstanceInfo());
  // The editor window runs over the given platform (the headless one, the window system);
  // without one it has no window.
  Quorvan_Meter(const QuorvanInstanceInfo& info, const PlatformServices& editorPlatform);
  ~Quorvan_Meter() override;
  // A replaced editor takes its controls and containers along: the links to them go too.
  void OnEditorReplaced() override;
  Quorvan_Meter(const Quorvan_Meter&) = delete;
  Quorvan_Meter& operator=(const Quorvan_Meter&) = delete;

  // The "Settings" store (the user's preferences) and the "News" store; both exist for
  // the whole life of the object and are saved when it is destroyed.
  SettingsStore& GetSettingsStore() { return mSettings.Settings(); }
  SettingsStore& GetNewsStore() { return mSettings.News(); }

  // The measurement engine and the range re-measurement of this instance.
  LoudnessMeter& GetEngine() { return mEngine; }
  QuorvanRecalculate& GetRecalculation() { return mRecalculation; }
  // The range selected on the time graphs, shared by all of them.
  GraphSelection& GetGraphSelection() { return *mGraphSelection; }
  // Creates the editor window object of this plug-in (every program has one, the
  // command-line analyser too, which never opens it), records it as the plug-in's editor
  // and returns it.
  IGraphicsWin* CreateEditorWindow();
  // The editor window object; null only while it is being created.
  IGraphics* GetEditorWindow() const;
  // The editor builder (meter/editor/builder/): creates, places and wires every control of the
  // editor once, from the constructor, between the editor's frame and its attach.
  void CreateControls(IGraphics* graphics);
  // ---- Editor layout (meter/editor/builder/EditorLayout.cpp) ----
  // The root tree's edges follow the window and the bars' slide; the tooltip-bar tree and the
  // message box take the strip below and the area above the available height. The stretch mode
  // (the editor opening) is remembered once given: from then on the graph panel takes the width.
  void OnLayoutChange(float width, float height, uint8_t mode) override;
  // Places and shows the main page's panels and sets the window's size limits; applyNow applies
  // the size at once (the standalone window after its own resize), else at the next tick.
  void LayoutPanels(bool applyNow);
  // The standalone window maximised or restored: no resize handles and a fixed size while it is.
  void SetWindowMaximized(bool maximized);
  bool IsWindowMaximized() const;
  // Slides the top and bottom bars; registered with the editor at construction.
  ControlAnimation& GetBarsAnimation();
  const FontSetup& GetFontSetup() const;

  // ---- Global settings (QuorvanGlobalSettings.cpp) ----
  // Applies "Settings-Global" to the global parameters (through the editor, source 2).
  void LoadGlobalSettings();
  // The one-time move of the legacy keys of the store's section "Settings" into
  // "Settings-Global", for settings stored by version 20506 or older.
  void MigrateLegacySettings(SettingsStore& store, int storedVersion);
  // "RESET ALL SETTINGS": every parameter but 109 to its default through the editor
  // (source 2), an empty "Settings-Global", and the store emptied on disk too. False when
  // either file could not be written (the parameters are reset all the same).
  bool RestoreDefaultSettings(SettingsStore& store);

  // Sizes the histories for the hours of Param::RamUsageSettings (at construction and whenever that
  // parameter changes). Only records capacities: allocates nothing, never clears.
  void ApplyHistoryCapacity();
  // The 100 Hz entries of that capacity, for the display copies (they reserve on the GUI thread).
  const std::atomic<int64_t>& GetDisplayHistoryCapacity() const { return mDisplayHistoryCapacity; }
  // The system fonts that back the editor's embedded fonts.
  FallbackFontRegistry& GetFallbackFonts();

  // ---- Parameter changes (QuorvanParamChange.cpp) ----
  // Any thread but the audio thread (host, editor, file job); takes the spin lock. The core
  // effects (ParamChangeCore) are immediate; the editor effects (ParamChangeEditorBinder) are
  // posted to the GUI thread as commands, which allocates nothing.
  void HandleParamChange(int paramIdx, int source) override;
  // GUI thread (its tick): the editor effects of parameter changes made on other threads.
  void RunEditorTasks();
  // Posts to the editor task queue (which runs it at once on the GUI thread).
  void RunOnEditorThread(std::function<void()> work) override { mEditorTasks.Post(std::move(work)); }
  EditorTaskQueue& GetEditorTasks() { return mEditorTasks; }
  // Filled by the editor builder.
  MeterEditorLinks& GetEditorLinks() { return mEditorLinks; }
  const ParamChangeState& GetParamChangeState() const { return mParamState; }
  // The hidden game's sound, mixed into the first two outputs while it is on.
  GameSoundPlayer& GetGameSound() { return mGameSound; }

  // ---- Block processing (meter/core/MeterProcessor.h; QuorvanProcessing.cpp forwards) ----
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
  // GUI thread (its tick): the preset and channel-layout menus' folded groups into the
  // measurement state, which carries them.
  void PublishMenuGroupStates();
  // GUI thread (its tick): after a state read, or for a new editor, the export fields take
  // the state's file name and folder; then the current ones go into the measurement state.
  void FollowExportFields();

  TransportTracker& GetTransport() { return mProcessor.Transport(); }
  MeterProcessingState& GetProcessingState() { return mProcessor.State(); }
  DistributionHistograms& GetDistributions() { return mProcessor.Distributions(); }
  EditorEffectQueue& GetEditorEffects() { return mProcessor.EditorEffects(); }
  AudioPathRequests& GetAudioPathRequests() { return mProcessor.Requests(); }
  HistogramModeHostDefaults& GetHistogramModeHostDefaults() { return mProcessor.HostDefaults(); }
  // What the paused-measurement notice reads of incoming audio.
  IncomingAudioDetector& GetIncomingAudio() { return mProcessor.IncomingAudio(); }
  // Set while a block is processed; the file job waits for it to clear.
  const std::atomic<uint8_t>& GetProcessingFlag() const { return mProcessingFlag; }
  std::atomic<uint8_t>& GetOfflineJobFlag() { return mProcessor.State().offlineJobFlag; }
  const ReleaseNotes& GetReleaseNotes() const { return mSettings.GetReleaseNotes(); }
  // "Meter Version" as stored before this instance wrote its own.
  int GetStoredMeterVersion() const { return mSettings.StoredMeterVersion(); }
  // The what's-new hash: "2.5.14" and the character count of the release notes newer than
  // the stored "Meter Version". The version text itself ("V2.5.14") is IPlugBase::GetVersionString.
  std::string GetWhatsNewHash() const { return mSettings.WhatsNewHash(); }
  // The version the histogram mode's host defaults apply to.
  int GetHistogramMenuVersion() const { return mProcessor.HostDefaults().SettingsVersion(); }
  void SetHistogramMenuVersion(int version) { mProcessor.HostDefaults().SetSettingsVersion(version); }
  StateChunk& GetGraphMemoryA() { return mStateCoder.GraphMemoryA(); }
  StateChunk& GetGraphMemoryB() { return mStateCoder.GraphMemoryB(); }
  ColorAdjustStack& GetColorAdjustStack();
  const TextStyle& GetDefaultTextStyle() const;

  // ---- Measurement state chunk (meter/core/state/MeterStateCoder.h) ----
  // The whole chunk: measurement state, A/B block, parameter block.
  bool SaveState(StateChunk& chunk) override { return mStateCoder.SaveState(chunk); }
  int LoadState(const StateChunk& chunk, int position) override { return mStateCoder.LoadState(chunk, position); }
  // One measurement state; force includes the histories whatever Param::SaveGraphs says.
  void WriteMeasurementState(StateChunk& chunk, bool force) { mStateCoder.WriteMeasurementState(chunk, force); }
  // Returns the position after the state, or -1 with the measurement reset.
  int ReadMeasurementState(StateChunk& chunk, int position) { return mStateCoder.ReadMeasurementState(chunk, position); }
  // One read step: a failing step (-1) resets the measurement.
  template <class Step> int RunReadStep(int position, Step&& step)
  {
    return mStateCoder.RunReadStep(position, std::forward<Step>(step));
  }
  // Resets the measurement and returns the size of its empty measurement state.
  int MeasureEmptyState() { return mStateCoder.MeasureEmptyState(); }
  // Grows both A/B memories' storage to at least the given bytes (their content stays).
  void ReserveGraphMemories(int bytes) { mStateCoder.ReserveGraphMemories(bytes); }
  // "IMPORT" of a state file: true when the file's measurement and A/B memories were
  // taken; on failure the current measurement stays and errorText says why.
  bool ImportStateFile(const char* path, std::string& errorText) { return mStateCoder.ImportStateFile(path, errorText); }
  // Largest state file the import reads.
  static constexpr int64_t kMaxStateFileBytes = MeterStateCoder::kMaxStateFileBytes;
  MeasurementStateExtras& GetStateExtras() { return mStateCoder.Extras(); }
  int32_t GetMeasurementStateVersion() const { return mStateCoder.MeasurementStateVersion(); }
  // Set by the state export for its run (the host workaround then does not apply).
  void SetStateExportRunning(bool running) { mStateCoder.SetStateExportRunning(running); }
  bool IsStateExportRunning() const { return mStateCoder.IsStateExportRunning(); }
  // Set by the drop zone while it loads a state file.
  void SetStateFileLoading(bool loading) { mStateCoder.SetStateFileLoading(loading); }
  bool IsStateFileLoading() const { return mStateCoder.IsStateFileLoading(); }

private:
  // Every parameter of the table except those initialised later in construction.
  void InitParameters();
  // EnableTooltips waits for the stored-version bookkeeping that follows the stores.
  void InitTooltipParameter();
  void InitPresetIndexParameter(int storedDefaultPresetIndex);
  // The processor's owner callbacks: the hidden game's sound (QuorvanProcessing.cpp).
  static void MixGameSound(void* plugin, double** outputs, int channels, int frames);
  static void ResetGameVoices(void* plugin, double rateHz);

  // The engine's full reset takes the plug-in lock and sets Param::MeasuredSampleRate, BwfTimeReference, SelectionStart and SelectionEnd.
  static void LockForEngine(void* plugin);
  static void UnlockForEngine(void* plugin);
  static void AfterEngineReset(void* plugin, double sampleRate);

  // Members are built in declaration order, after the wrapper base; the measurement
  // members come first, the stores after them.
  // Set while a block is processed (the engine keeps a pointer to it from construction).
  std::atomic<uint8_t> mProcessingFlag{0};
  LoudnessMeter mEngine;
  // Block processing with the transport, the distributions and the audio path's queues.
  MeterProcessor mProcessor;
  // Destroyed before the engine: its worker is stopped and joined first.
  QuorvanRecalculate mRecalculation;
  std::unique_ptr<GraphSelection> mGraphSelection;
  // The export control whose fields took the state's export name and folder; GUI thread.
  const ExportCreatePDF* mExportFieldsShownBy = nullptr;
  // The state chunk and the A/B memories; a refused state resets the measurement through
  // ResetMeasurement.
  MeterStateCoder mStateCoder;
  // The 100 Hz entries the display copies reserve for (Param::RamUsageSettings), published for
  // the GUI thread.
  std::atomic<int64_t> mDisplayHistoryCapacity{0};
  // The editor's window frame, fonts, text style, colour adjustments, bars animation and
  // links (meter/editor/MeterEditorHost.h).
  std::unique_ptr<MeterEditorHost> mEditorHost;
  // The main page's panel placement, from the build on.
  std::unique_ptr<MainPageLayout> mPanelLayout;
  bool mStretchLayout = false;
  // The bars' slide value the editor was last laid out for.
  double mLaidOutBarsValue = 0.0;
  // Lays the editor out again while the bars slide (the editor's tick).
  void FollowBarsAnimation();
  // Parameter changes: their bookkeeping, the editor objects they act on (the editor host's
  // links), the editor side that runs their posted work.
  ParamChangeState mParamState;
  MeterEditorLinks& mEditorLinks;
  // The editor side that runs the posted work of parameter changes.
  std::unique_ptr<ParamChangeEditorBinder> mEditorBinder;
  EditorTaskQueue mEditorTasks;
  GameSoundPlayer mGameSound;
  // The "Settings" and "News" stores and the "Meter Version" bookkeeping.
  MeterSettings mSettings{*this};
};
