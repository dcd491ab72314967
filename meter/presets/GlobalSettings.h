#pragma once
// The settings that follow the user across instances, projects, presets and programs:
// "Settings-Global" in the settings folder, a settings file named "Default" whose body is
// a list of records {parameter index, value, flag}. Every parameter an editor control
// changes is saved here unless it is one of the excluded ones; every meter applies the
// file at construction. The object is short-lived: each operation reads the file, acts and
// writes it back under the file's lock (FileLock, "Settings-Global.lock"), so instances in
// any process never lose each other's records; after the lock's bounded wait the
// operation fails. A file that fails its checksum or body check is renamed to
// "Settings-Global.damaged" (replacing an older one) before a rewrite replaces it.
// GUI thread (or the constructing thread).

#include "platform/posix/FileLock.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IPlugBase;
class SettingsStore;
struct LegacySettingKey;

// One record of the file. Flags: 0 empty (never applied), 1 stored, 2 stored and changed
// since the last push into all presets.
struct GlobalRecord
{
  int32_t paramIdx = 0;
  double value = 0.0;
  int32_t flag = 0;

  bool operator==(const GlobalRecord&) const = default;
};

class GlobalSettings
{
public:
  static constexpr int32_t kFlagEmpty = 0;
  static constexpr int32_t kFlagStored = 1;
  static constexpr int32_t kFlagPending = 2;
  // Settings stored by this version or older may still hold the legacy keys.
  static constexpr int kLastLegacySettingsVersion = 20506;
  static constexpr const char* kFileName = "Settings-Global";
  static constexpr const char* kFileDisplayName = "Default";
  static constexpr const char* kMigratedKey = "Default Settings Migrated";
  static constexpr const char* kDamagedSuffix = ".damaged";

  // Creates the maker and product folders of the settings folder when missing.
  GlobalSettings(IPlugBase& plug, std::span<const int> excludedParams);

  // Applies every stored record (flag 1 or 2, a global parameter that exists) in file
  // order, so the last record of a parameter wins; through the editor with source 2.
  void Load();
  // Moves the parameter's record to the end of the list with its current value and flag 2,
  // then sets Param::GlobalSettingsChanged. False, with 215 not set, for an excluded
  // parameter, when the lock was not taken in time, when a damaged file could not be kept
  // aside or when the file could not be written.
  bool SaveParameter(int paramIdx);
  // A valid file with no records; false when it could not be written.
  bool WriteEmpty();
  // Writes every value flagged 2 into every custom preset file; presets that fail to read
  // are left as they are. The global file itself is not changed. False when the lock was
  // not taken in time or a preset that reads could not be written.
  bool PushPendingToAllPresets();
  // Every flag 2 becomes 1 (the file is rewritten only when one did). False when the lock
  // was not taken in time or the write failed.
  bool ClearPendingFlags();
  // The press of "UPDATE IN ALL PRESETS": the push, then the marks cleared only when the
  // push succeeded, so a failed push is offered again at the next change.
  bool PushPendingAndClear();
  // The one-time move of the legacy keys of section "Settings" into the file: only for
  // settings of version 20506 or older, without the key "Default Settings Migrated" and
  // without a global file. Afterwards that key holds storedVersion; it is set only once the
  // file is written (false otherwise, and the next start tries again). Uses the meter's
  // table of legacy keys (defined beside the meter, see QuorvanGlobalSettings.cpp).
  bool MigrateLegacyKeys(SettingsStore& store, int storedVersion);
  // The same with the table of legacy keys given.
  bool MigrateLegacyKeys(SettingsStore& store, int storedVersion,
                         std::span<const LegacySettingKey> legacyKeys);

  const std::string& GetPath() const { return mPath; }
  // Where a damaged file is kept aside: GetPath() + ".damaged".
  std::string GetDamagedBackupPath() const;
  // How long an operation waits for another holder of the lock (FileLock's default).
  void SetLockWaitMs(int waitMs) { mLockWaitMs = waitMs; }
  bool IsExcluded(int paramIdx) const;

  // The records of the file in file order; empty for a missing, unreadable, damaged or
  // invalid file.
  std::vector<GlobalRecord> ReadRecords() const;
  // The same; false when the file is missing, does not verify or its body is invalid.
  bool ReadRecordsChecked(std::vector<GlobalRecord>& records) const;
  // Writes the records (start slot 0) as the file; false when it could not be written.
  bool WriteRecords(const std::vector<GlobalRecord>& records) const;

  // The body of the file: int32 start slot (written 0), int32 count N, N records of 24
  // bytes {int32 index, 4 reserved, float64 value, int32 flag, 4 reserved}, little-endian.
  static std::string EncodeBody(const std::vector<GlobalRecord>& records);
  // False for an invalid body: shorter than 8 bytes, a negative start slot or count, or
  // fewer than 8 + 24 x N bytes. The count is checked against the body before anything is
  // reserved. The empty slots before the start slot carry nothing and are not listed.
  static bool DecodeBody(std::string_view body, std::vector<GlobalRecord>& records);

private:
  // The records to rewrite, under the lock: empty for a missing file, and a damaged one is
  // renamed to the backup first. False when a damaged file could not be kept aside.
  bool ReadForRewrite(std::vector<GlobalRecord>& records) const;

  IPlugBase& mPlug;
  std::string mPath;
  std::vector<int> mExcluded;
  int mLockWaitMs = FileLock::kDefaultWaitMs;
};

// The readers of one legacy key of section "Settings": when the key is there, append
// {paramIdx, its value as float64, flag 1}; a missing key appends nothing.
// The integer value as a boolean (0.0 or 1.0).
void MigrateLegacyBoolSetting(const char* key, int paramIdx, const SettingsStore& store,
                              std::vector<GlobalRecord>& records);
// The 32-bit integer value.
void MigrateLegacyIntSetting(const char* key, int paramIdx, const SettingsStore& store,
                             std::vector<GlobalRecord>& records);
// The real value (an entry written as a whole number reads as that number).
void MigrateLegacyRealSetting(const char* key, int paramIdx, const SettingsStore& store,
                              std::vector<GlobalRecord>& records);

// Builds the plug-in's global settings with these excluded parameters and loads the file.
void LoadGlobalSettings(IPlugBase& plug, std::span<const int> excludedParams);
