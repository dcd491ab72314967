#pragma once

#include "common/SettingsStore.h"

#include <memory>
#include <string>

class IPlugBase;

// The per-instance key/value stores. Both live in the plug-in's settings folder
// (application-data folder / maker / product); every program opens the same files.

// path of a file in the settings folder; the maker and product folders are created when
// missing.
std::string GetSettingsFilePath(const IPlugBase& plugin, const std::string& fileName);
// The same path without creating any folder.
std::string GetNewsFilePath(const IPlugBase& plugin, const std::string& fileName);

// The "Settings" store: the user's preferences, scrambled on disk. A missing or unreadable
// file leaves it empty, so every read returns its default.
std::unique_ptr<SettingsStore> MakeSettingsStore(const IPlugBase& plugin);
// The "News" store, plain text, written by the news and update check.
std::unique_ptr<SettingsStore> MakeNewsStore(const IPlugBase& plugin);

// Section of the "Settings" store that holds the preferences.
inline constexpr const char* kSettingsSection = "Settings";
