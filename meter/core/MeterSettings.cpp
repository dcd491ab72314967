#include "meter/core/MeterSettings.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"

namespace
{
constexpr const char* kDefaultPresetIndexKey = "Default Preset Index";
} // namespace

MeterSettings::MeterSettings(const IPlugBase& plugin)
    : mPlugin(plugin), mSettingsStore(MakeSettingsStore(plugin)), mNewsStore(MakeNewsStore(plugin))
{
}

MeterSettings::~MeterSettings() = default;

void KeepStoredMeterVersion(SettingsStore& store, int storedVersion)
{
  store.SetInt(kSettingsSection, kMeterVersionKey, storedVersion);
}

// The version that ran last decides which release notes are new; then this version
// becomes the last one.
void MeterSettings::ApplyVersionBookkeeping()
{
  mStoredMeterVersion = mSettingsStore->GetInt(kSettingsSection, kMeterVersionKey, 0);
  mReleaseNotes.SetLastSeenVersion(mStoredMeterVersion);
  mSettingsStore->SetInt(kSettingsSection, kMeterVersionKey, mPlugin.GetDecimalVersion());
}

std::string MeterSettings::WhatsNewHash() const
{
  // The dotted version ("2.5.14") is IPlugBase's text without its leading "V".
  std::string hash = mPlugin.GetVersionString().substr(1);
  return hash + std::to_string(mReleaseNotes.GetWhatsNewText().size());
}

int MeterSettings::StoredDefaultPresetIndex(int defaultIndex) const
{
  return mSettingsStore->GetInt(kSettingsSection, kDefaultPresetIndexKey, defaultIndex);
}

void MeterSettings::SaveNow()
{
  mSettingsStore->Save(true);
  mNewsStore->Save(true);
}
