// The meter's side of the global settings: the table of excluded parameters and of legacy
// keys belongs to the meter's parameter table.
#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/MeterSettings.h"
#include "meter/core/ParameterTable.h"
#include "common/SettingsStore.h"
#include "meter/presets/GlobalSettings.h"

bool GlobalSettings::MigrateLegacyKeys(SettingsStore& store, int storedVersion)
{
  return MigrateLegacyKeys(store, storedVersion, LegacySettingKeys());
}

void Quorvan_Meter::LoadGlobalSettings()
{
  GlobalSettings(*this, GlobalSettingsExcludedParams()).Load();
}

void Quorvan_Meter::MigrateLegacySettings(SettingsStore& store, int storedVersion)
{
  // A failed move is tried again at the next start, which must still see the old version
  // even when this instance saves the store.
  if (!GlobalSettings(*this, GlobalSettingsExcludedParams()).MigrateLegacyKeys(store, storedVersion))
    KeepStoredMeterVersion(store, storedVersion);
}

bool Quorvan_Meter::RestoreDefaultSettings(SettingsStore& store)
{
  // The store goes first: the parameters it owns (news, dark theme, app session, GPU
  // drawing) are put back to their keys on every change, so an old key would survive.
  const bool storeWritten = store.ClearAndWriteEmpty();
  IGraphics* editor = GetEditorWindow();
  for (int paramIdx = 0; paramIdx < NParams(); ++paramIdx)
  {
    // A change of 109 clears the measurement: resetting the settings keeps it.
    if (paramIdx == Param::ClearMeasurements)
      continue;
    IParam* param = GetParam(paramIdx);
    param->Set(param->GetDefault());
    if (editor != nullptr)
      editor->SetParamAndSyncControls(paramIdx, param->GetNormalized(), kParamSourceEditor);
    else
      HandleParamChange(paramIdx, kParamSourceEditor);
  }
  const bool globalWritten = GlobalSettings(*this, GlobalSettingsExcludedParams()).WriteEmpty();
  return storeWritten && globalWritten;
}
