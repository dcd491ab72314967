#pragma once
// The user's presets: numbered settings files (0 to 499, no extension) in the
// "Presets" folder of the settings folder, each holding the whole parameter
// block. Listing, the next free number, saving, loading into the parameters,
// renaming and patching parameter values; the one-time conversion of the older
// "Custom Preset <n>" files and the direct load of such a file; the session
// file of the standalone program. All operations run on the calling thread
// and report failure by their result only.

#include "WDL/IPlug/StateChunk.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class IPlugBase;

// The legacy files are "Custom Preset " + decimal n in the settings folder.
inline constexpr const char* kLegacyPresetPrefix = "Custom Preset ";
// Numbered preset files run from 0 to kMaxCustomPresets - 1.
inline constexpr int kMaxCustomPresets = 500;
// Preset loads and the reset to defaults leave this parameter alone.
inline constexpr int kParamUntouchedByPresets = 109;

struct PresetRecord
{
  int number = 0;       // the file name's leading decimal number, 0 when it has none
  std::string name;     // line 2 of the file, empty when unreadable
  std::string fileName; // as found in the folder
  std::string path;     // presets folder + "/" + fileName
};

// One value to write into a preset file's parameter block.
struct PresetParameterValue
{
  int paramIdx = 0;
  double value = 0.0;
};

class CustomPresets
{
public:
  // With migrate, converts each of the legacy files 0 to 10 that has no copy in
  // the backup folder yet (the copy marks it as converted), under the lock of
  // "Settings-Global" (FileLock): when it is not taken in time nothing is converted.
  CustomPresets(IPlugBase* plug, bool migrate);

  IPlugBase* GetPlug() const { return mPlug; }
  // Settings folder + "/Presets", every missing level created.
  std::string GetPresetsFolderPath() const;
  // The conversion's backup folder, a sibling of "Presets"; a legacy file's
  // copy in it marks that file as converted.
  std::string GetLegacyBackupFolderPath() const;
  // One record per regular file of the presets folder, sorted by display name
  // in byte order (damaged files are listed too: no checksum test).
  void ListPresets(std::vector<PresetRecord>& out) const;
  // The lowest number that no entry of the folder (a sub-folder too) has as its leading
  // number; kMaxCustomPresets when every number is taken.
  int NextFreePresetNumber() const;
  // Creates a new preset file with this text under the lowest free number, never over a
  // file: when another instance took that number meanwhile, the next free one is used.
  // The number, or -1 when the folder is full or the file cannot be written.
  int WriteNewPresetFile(std::string_view text) const;
  // Rewrites the file under a new name, same body; false when it does not read.
  bool RenamePresetFile(const std::string& path, const std::string& newName) const;
  // Replaces one parameter value inside the file and rewrites it under its
  // name; false when the file does not read, the parameter cannot be patched
  // (the file is then left as it was) or the write fails.
  bool PatchPresetParameter(const std::string& path, int paramIdx, double value) const;
  // The same for many values with one read and one write: they are applied in
  // order (the last value of an index wins); one value that cannot be patched
  // leaves the whole file as it was. With no values the file is only read.
  bool PatchPresetParameters(const std::string& path, std::span<const PresetParameterValue> values) const;
  // Converts legacy file n into the lowest free numbered file and copies the
  // legacy file into the backup folder; the legacy file stays. Touches files
  // only, no parameter, so it takes no spin lock; the caller holds the
  // conversion's lock (see the constructor). False, with nothing converted, when the backup
  // copy cannot be made (the conversion could never be marked as done). A preset
  // that already holds the converted name and body (left by a start that ended
  // before the copy) is only marked, not written again.
  bool MigrateLegacyPreset(int n) const;

private:
  IPlugBase* mPlug = nullptr;
};

// The current parameters as a settings file with that name line.
bool SavePresetFile(IPlugBase& plug, const std::string& name, const std::string& path);
// Loads a preset or session file: every parameter but 109 back to its default,
// then the stored block, then every parameter but 109 through the editor with
// `source`, syncing its controls. False, with nothing changed, when the file
// does not read or verify; false with the parameters at their defaults (109
// aside, reported and shown like a load) when the stored block does not read
// completely.
bool LoadPresetFile(IPlugBase& plug, const std::string& path, int source);
// Loads legacy file n straight into the parameters (verified with FNV-1a
// whatever its version line says, and its whole block read before anything is
// set: false, with nothing changed, for a damaged or cut-short file); the parameters are set under the spin lock,
// the file is read before it is taken. A file with fewer than
// 86 stored parameters predates the tooltips, so they are switched off and
// off becomes their default.
bool LoadLegacyPreset(IPlugBase& plug, int n, const std::string& prefix = kLegacyPresetPrefix);
// The verified block of legacy file n (FNV-1a whatever its version line says), read
// without touching any parameter; false for a missing, unreadable or damaged file.
bool ReadLegacyPresetBlock(const IPlugBase& plug, int n, const std::string& prefix, StateChunk& block);
// Settings folder + "/" + fileName; creates no folder.
std::string GetLegacyPresetPath(const IPlugBase& plug, const std::string& fileName);
// The standalone program's "App-Session" file; the maker and product folders
// are created when missing.
std::string GetAppSessionPath(const IPlugBase& plug);
