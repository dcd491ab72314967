#include "meter/Quorvan_Meter.h"

#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/SettingsStores.h"
#include "meter/presets/menu/StandardDropDownMenu.h"

static_assert(Param::kCount == kPlugParamCount, "the parameter table covers every parameter of the base");

namespace
{
constexpr const char* kDefaultPresetIndexKey = "Default Preset Index";
constexpr const char* kMeterVersionKey = "Meter Version";
} // namespace

// Construction order matters. The wrapper base creates all 221 parameters empty and the
// members (measurement first) are built next. Then, in the body: the parameters get their
// table values before anything reads them (the engine is connected to its recalculator
// after this); the stores are opened before anything reads stored values; the parameters
// whose defaults depend on stored settings follow them, the default preset selection
// last; the current preset index is cleared only after that preset was applied. Audio
// setup that needs the final parameter values (channel count, sample rate, history
// capacity) comes at the very end.
Quorvan_Meter::Quorvan_Meter(const QuorvanInstanceInfo& info)
    : QuorvanWrapper(info),
      // The engine, then the recalculator whose worker starts here.
      mEngine(LoudnessMeterOwner{this, &LockForEngine, &UnlockForEngine, &AfterEngineReset}, &mProcessingFlag),
      mRecalculation(true)
{
  InitParameters();
  // The engine reads the selection and its histories are re-measured.
  mRecalculation.Attach(mEngine);
  CreateEditorWindow();

  mSettingsStore = MakeSettingsStore(*this);
  mNewsStore = MakeNewsStore(*this);

  ApplyVersionBookkeeping();
  InitTooltipParameter();

  // The editor: its frame, then (once the controls exist) the attach that pushes every
  // parameter value into them, then the animations that need an attached editor.
  BuildEditorFrame();
  // The A/B memories are sized by an empty measurement state, with room to spare.
  ReserveGraphMemories(MeasureEmptyState() + 128);
  // The histogram mode's host defaults apply against the running version.
  mHostDefaults.SetSettingsVersion(GetDecimalVersion());
  AttachEditorAndAnimations();
  RefreshPluginAndControls();

  // The user's global settings, after the legacy keys of older versions were moved into
  // them; the default preset's targets are applied over them.
  MigrateLegacySettings(*mSettingsStore, mStoredMeterVersion);
  LoadGlobalSettings();

  InitPresetIndexParameter(
      mSettingsStore->GetInt(kSettingsSection, kDefaultPresetIndexKey,
                             static_cast<int>(ParameterTable()[Param::PresetIndex].defaultValue)));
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
  mEngine.SetSampleRate(GetSampleRate());
  mGameSound.ResetVoices(GetSampleRate());
  ApplyHistoryCapacity();
  // The audio path takes new history pages from their pools.
  mEngine.TopUpHistoryPages();
}

// The version that ran last decides which release notes are new; then this version
// becomes the last one.
void Quorvan_Meter::ApplyVersionBookkeeping()
{
  mStoredMeterVersion = mSettingsStore->GetInt(kSettingsSection, kMeterVersionKey, 0);
  mReleaseNotes.SetLastSeenVersion(mStoredMeterVersion);
  mSettingsStore->SetInt(kSettingsSection, kMeterVersionKey, GetDecimalVersion());
}

void Quorvan_Meter::ApplyHistoryCapacity()
{
  mEngine.ApplyHistoryCapacity(GetParam(Param::RamUsageSettings)->Value());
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
  CloseEditor();
  // The last chance to keep what this instance changed: save past any back-off.
  mSettingsStore->Save(true);
  mNewsStore->Save(true);
}

void Quorvan_Meter::InitParameters()
{
  for (const ParameterSpec& spec : ParameterTable())
  {
    if (spec.index == Param::EnableTooltips)
      continue;
    double defaultValue = spec.defaultValue;
    if (kQuorvanCommandLineBuild && spec.index == Param::ChannelConfiguration)
      defaultValue = kCommandLineChannelConfigurationDefault;
    InitParameterFromSpec(*GetParam(spec.index), spec, defaultValue);
  }
}

void Quorvan_Meter::InitTooltipParameter()
{
  InitParameterFromSpec(*GetParam(Param::EnableTooltips), ParameterTable()[Param::EnableTooltips]);
}

// A stored index outside the parameter's range is clamped into it.
void Quorvan_Meter::InitPresetIndexParameter(int storedDefaultPresetIndex)
{
  InitParameterFromSpec(*GetParam(Param::PresetIndex), ParameterTable()[Param::PresetIndex],
                        storedDefaultPresetIndex);
}
