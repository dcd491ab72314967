/*
 * Derives file paths from the plug-in's maker and effect names and opens the two stores on them.
 * Each call makes a new store object, which the caller owns.
 */
#include "meter/core/SettingsStores.h"

#include "platform/posix/AppDataFolder.h"
#include "WDL/IPlug/IPlugBase.h"

std::string GetSettingsFilePath(const IPlugBase& plugin, const std::string& fileName)
{
  return BuildSettingsFilePath(plugin.GetMfrName(), plugin.GetEffectName(), fileName, true);
}

std::string GetNewsFilePath(const IPlugBase& plugin, const std::string& fileName)
{
  return BuildSettingsFilePath(plugin.GetMfrName(), plugin.GetEffectName(), fileName, false);
}

std::unique_ptr<SettingsStore> MakeSettingsStore(const IPlugBase& plugin)
{
  auto store = std::make_unique<SettingsStore>();
  // This path call creates missing folders before the store is opened.
  store->Open(GetSettingsFilePath(plugin, "Settings"), true, kSettingsScrambleKey);
  return store;
}

std::unique_ptr<SettingsStore> MakeNewsStore(const IPlugBase& plugin)
{
  auto store = std::make_unique<SettingsStore>();
  // Uses the path variant that leaves missing folders uncreated.
  store->Open(GetNewsFilePath(plugin, "News"), false, "");
  return store;
}
