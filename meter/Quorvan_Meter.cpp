#include "meter/Quorvan_Meter.h"
#include "meter/editor/ParamChangeEditorBinder.h"

#include "meter/editor/MeterEditorHost.h"
#include "platform/PlatformServices.h"
#include "meter/editor/builder/MainPageLayout.h"
#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "meter/export/ExportPathSelection.h"
#include "meter/displays/GraphSelection.h"

static_assert(Param::kCount == kPlugParamCount, "the parameter table covers every parameter of the base");

// Construction order matters. The wrapper base creates all 221 parameters empty and the
// members (measurement first, the settings stores, opened as they are built, after it) are
// built next. Then, in the body: the parameters get their table values before anything
// reads them (the engine is connected to its recalculator after this); the stored version
// is taken before anything reads stored values; the parameters
// whose defaults depend on stored settings follow them, the default preset selection
// last; the current preset index is cleared only after that preset was applied. Audio
// setup that needs the final parameter values (channel count, sample rate, history
// capacity) comes at the very end.
Quorvan_Meter::Quorvan_Meter(const QuorvanInstanceInfo& info) : Quorvan_Meter(info, PlatformServices()) {}

Quorvan_Meter::Quorvan_Meter(const QuorvanInstanceInfo& info, const PlatformServices& editorPlatform)
    : QuorvanWrapper(info),
      // The engine, its block processing, then the recalculator whose worker starts here.
      mEngine(LoudnessMeterOwner{this, &LockForEngine, &UnlockForEngine, &AfterEngineReset}, &mProcessingFlag),
      mProcessor(*this, mEngine, mProcessingFlag, MeterProcessorOwner{this, &MixGameSound, &ResetGameVoices}),
      mRecalculation(true),
      mGraphSelection(std::make_unique<GraphSelection>()),
      mStateCoder(*this, mEngine, mProcessor.Transport(), mProcessor.Distributions(),
                  MeterStateOwner{[this] { ResetMeasurement(); },
                                  [this](int32_t version) { SetHistogramMenuVersion(version); }}),
      mEditorHost(std::make_unique<MeterEditorHost>(*this, editorPlatform)),
      mPanelLayout(std::make_unique<MainPageLayout>()),
      mEditorLinks(mEditorHost->Links()),
      mEditorBinder(std::make_unique<ParamChangeEditorBinder>(*this)),
      mEditorTasks(GetSpinLock(), mEditorBinder.get())
{
  mProcessor.SetDropTexts(&mStateCoder.Extras());
  InitParameters();
  // The meter's output never ends by itself.
  SetTailSize(-1);
  // The engine reads the selection and its histories are re-measured.
  mRecalculation.Attach(mEngine);
  mGraphSelection->SetEngine(&mEngine);
  mGraphSelection->SetPlug(this);
  CreateEditorWindow();

  mSettings.ApplyVersionBookkeeping();
  InitTooltipParameter();

  // The editor: its frame, then (once the controls exist) the attach that pushes every
  // parameter value into them, then the animations that need an attached editor.
  mEditorHost->BuildFrame();
  CreateControls(GetEditorWindow());
  // The A/B memories are sized by an empty measurement state, with room to spare.
  ReserveGraphMemories(MeasureEmptyState() + 128);
  // The histogram mode's host defaults apply against the running version.
  mProcessor.HostDefaults().SetSettingsVersion(GetDecimalVersion());
  mEditorHost->AttachAndAnimate();
  RefreshPluginAndControls();

  // The user's global settings, after the legacy keys of older versions were moved into
  // them; the default preset's targets are applied over them.
  MigrateLegacySettings(mSettings.Settings(), mSettings.StoredMeterVersion());
  LoadGlobalSettings();

  InitPresetIndexParameter(
      mSettings.StoredDefaultPresetIndex(static_cast<int>(ParameterTable()[Param::PresetIndex].defaultValue)));
  // The default preset's targets; global settings applied at start are no edit of it.
  if (StandardDropDownMenu* menu = mEditorLinks.presetMenu)
    ApplyStartupPreset(*menu, GetParam(Param::PresetIndex)->Int());
  else
    GetParam(Param::PresetModified)->Set(0.0);
  // No preset chosen yet.
  SetCurrentPresetIdx(-1);
  MakeDefaultPreset();

  // The engine's channel count and sample rate, then the history capacity.
  mEngine.SetInputChannelCount(NInChannels());
  ApplyEngineSampleRate(mEngine, mProcessor.State(), GetSampleRate());
  mGameSound.ResetVoices(mEngine.SampleRate());
  ApplyHistoryCapacity();
  // The audio path takes new history pages from their pools.
  mEngine.TopUpHistoryPages();
}

void Quorvan_Meter::OnEditorReplaced()
{
  mEditorLinks = MeterEditorLinks();
  mPanelLayout = std::make_unique<MainPageLayout>();
}

IGraphicsWin* Quorvan_Meter::CreateEditorWindow()
{
  return mEditorHost->CreateEditorWindow();
}

IGraphics* Quorvan_Meter::GetEditorWindow() const
{
  return mEditorHost->EditorWindow();
}

ControlAnimation& Quorvan_Meter::GetBarsAnimation()
{
  return mEditorHost->BarsAnimation();
}

const FontSetup& Quorvan_Meter::GetFontSetup() const
{
  return mEditorHost->Fonts();
}

FallbackFontRegistry& Quorvan_Meter::GetFallbackFonts()
{
  return mEditorHost->FallbackFonts();
}

ColorAdjustStack& Quorvan_Meter::GetColorAdjustStack()
{
  return mEditorHost->ColorAdjust();
}

const TextStyle& Quorvan_Meter::GetDefaultTextStyle() const
{
  return mEditorHost->DefaultTextStyle();
}

void Quorvan_Meter::ApplyHistoryCapacity()
{
  mDisplayHistoryCapacity.store(mEngine.ApplyHistoryCapacity(GetParam(Param::RamUsageSettings)->Value()),
                                std::memory_order_relaxed);
}

void Quorvan_Meter::LockForEngine(void* plugin)
{
  static_cast<Quorvan_Meter*>(plugin)->GetSpinLock().Lock();
}

void Quorvan_Meter::UnlockForEngine(void* plugin)
{
  static_cast<Quorvan_Meter*>(plugin)->GetSpinLock().Unlock();
}

// Stored constrained, without notifications.
void Quorvan_Meter::AfterEngineReset(void* plugin, double sampleRate)
{
  auto* self = static_cast<Quorvan_Meter*>(plugin);
  self->GetParam(Param::BwfTimeReference)->Set(0.0);
  (void)sampleRate;
  self->GetParam(Param::MeasuredSampleRate)->Set(self->GetSampleRate());
  self->GetParam(Param::SelectionStart)->Set(-1.0);
  self->GetParam(Param::SelectionEnd)->Set(-1.0);
}

Quorvan_Meter::~Quorvan_Meter()
{
  mEditorHost->Close();
  // The last chance to keep what this instance changed: save past any back-off.
  mSettings.SaveNow();
}

void Quorvan_Meter::InitParameters()
{
  for (const ParameterDefinition& definition : ParameterTable())
  {
    if (definition.index == Param::EnableTooltips)
      continue;
    double defaultValue = definition.defaultValue;
    if (kQuorvanCommandLineBuild && definition.index == Param::ChannelConfiguration)
      defaultValue = kCommandLineChannelConfigurationDefault;
    InitParameterFromDefinition(*GetParam(definition.index), definition, defaultValue);
  }
}

void Quorvan_Meter::InitTooltipParameter()
{
  InitParameterFromDefinition(*GetParam(Param::EnableTooltips), ParameterTable()[Param::EnableTooltips]);
}

// A stored index outside the parameter's range is clamped into it.
void Quorvan_Meter::InitPresetIndexParameter(int storedDefaultPresetIndex)
{
  InitParameterFromDefinition(*GetParam(Param::PresetIndex), ParameterTable()[Param::PresetIndex],
                        storedDefaultPresetIndex);
}

void Quorvan_Meter::FollowExportFields()
{
  MeterEditorLinks& links = GetEditorLinks();
  const ExportCreatePDF* exportControl = links.exportControl;
  if (exportControl == nullptr)
  {
    // Without an editor the state carries what it read, unchanged.
    mExportFieldsShownBy = nullptr;
    return;
  }
  MeasurementStateExtras& extras = GetStateExtras();
  bool take = false;
  std::string name;
  std::string folder;
  {
    SpinLockGuard guard(GetSpinLock());
    take = extras.exportFieldsLoaded || exportControl != mExportFieldsShownBy;
    extras.exportFieldsLoaded = false;
    if (take)
    {
      name = extras.exportFileName;
      folder = extras.exportFolder;
    }
  }
  if (take)
  {
    mExportFieldsShownBy = exportControl;
    if (links.exportFileNameSelector != nullptr)
      links.exportFileNameSelector->SetFileName(name);
    if (auto* menu = dynamic_cast<ExportPathSelection*>(links.exportFolderMenu))
      menu->RestoreFolder(folder);
  }
  SpinLockGuard guard(GetSpinLock());
  if (extras.exportFileName != exportControl->GetFileName())
    extras.exportFileName = exportControl->GetFileName();
  if (extras.exportFolder != exportControl->GetExportFolder())
    extras.exportFolder = exportControl->GetExportFolder();
}

void Quorvan_Meter::PublishMenuGroupStates()
{
  const MeterEditorLinks& links = GetEditorLinks();
  std::vector<int16_t> preset = links.presetMenu != nullptr ? links.presetMenu->GetGroupStates() : std::vector<int16_t>();
  std::vector<int16_t> channel =
      links.channelMenu != nullptr ? links.channelMenu->GetGroupStates() : std::vector<int16_t>();
  MeasurementStateExtras& extras = GetStateExtras();
  if (preset == extras.presetGroupStates && channel == extras.channelGroupStates)
    return;
  SpinLockGuard guard(GetSpinLock());
  extras.presetGroupStates = std::move(preset);
  extras.channelGroupStates = std::move(channel);
}
