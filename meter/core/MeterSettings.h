#pragma once
// The meter's stored settings of one instance: the "Settings" store (the user's
// preferences), the "News" store, and the bookkeeping of the version that ran last
// ("Meter Version"), which decides which release notes are new.

#include "meter/core/ReleaseNotes.h"

#include <memory>
#include <string>

class IPlugBase;
class SettingsStore;

// The key of section "Settings" that holds the version that ran last.
inline constexpr const char* kMeterVersionKey = "Meter Version";
// Puts storedVersion back as the version that ran last, so that the next start still treats
// the settings as that version's (a one-time migration that failed is tried again).
void KeepStoredMeterVersion(SettingsStore& store, int storedVersion);

class MeterSettings
{
public:
  // Opens both stores in the plug-in's settings folder; a missing or unreadable file
  // leaves its store empty.
  explicit MeterSettings(const IPlugBase& plugin);
  ~MeterSettings();
  MeterSettings(const MeterSettings&) = delete;
  MeterSettings& operator=(const MeterSettings&) = delete;

  SettingsStore& Settings() { return *mSettingsStore; }
  SettingsStore& News() { return *mNewsStore; }

  // Reads "Meter Version", builds the release-note texts against it, then stores the
  // running version as the last one.
  void ApplyVersionBookkeeping();
  // "Meter Version" as stored before ApplyVersionBookkeeping wrote the running one.
  int StoredMeterVersion() const { return mStoredMeterVersion; }
  const ReleaseNotes& GetReleaseNotes() const { return mReleaseNotes; }
  // The what's-new hash: the dotted running version ("2.5.14") and the character count of
  // the release notes newer than the stored "Meter Version".
  std::string WhatsNewHash() const;
  // "Default Preset Index" of the "Settings" store, or the given index when it has none.
  int StoredDefaultPresetIndex(int defaultIndex) const;

  // Saves both stores past any back-off: the last chance to keep what this instance changed.
  void SaveNow();

private:
  const IPlugBase& mPlugin;
  std::unique_ptr<SettingsStore> mSettingsStore;
  std::unique_ptr<SettingsStore> mNewsStore;
  int mStoredMeterVersion = 0;
  ReleaseNotes mReleaseNotes;
};
