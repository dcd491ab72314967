#include "meter/presets/GlobalSettings.h"

#include "meter/core/ParameterTable.h"
#include "meter/presets/CustomPresets.h"
#include "platform/posix/FileUtils.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/presets/SettingsFile.h"
#include "common/SettingsStore.h"
#include "platform/posix/FileLock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr const char* kSettingsSection = "Settings";
constexpr int64_t kHeaderBytes = 8;
constexpr int64_t kRecordBytes = 24;

template <class T> T ReadLittleEndian(const char* bytes)
{
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T> void AppendLittleEndian(std::string& out, T value)
{
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// A parameter of this plug-in that the file may set.
bool IsApplicable(const IPlugBase& plug, const GlobalSettings& settings, const GlobalRecord& record)
{
  return record.flag != GlobalSettings::kFlagEmpty && record.paramIdx >= 0 &&
         record.paramIdx < plug.NParams() && !settings.IsExcluded(record.paramIdx);
}
} // namespace

static_assert(std::endian::native == std::endian::little,
              "the file's records are stored as little-endian images");

GlobalSettings::GlobalSettings(IPlugBase& plug, std::span<const int> excludedParams)
    : mPlug(plug), mPath(GetSettingsFolderPath(true) + "/" + kFileName),
      mExcluded(excludedParams.begin(), excludedParams.end())
{
}

bool GlobalSettings::IsExcluded(int paramIdx) const
{
  return std::find(mExcluded.begin(), mExcluded.end(), paramIdx) != mExcluded.end();
}

std::string GlobalSettings::EncodeBody(const std::vector<GlobalRecord>& records)
{
  std::string body;
  body.reserve(static_cast<size_t>(kHeaderBytes + kRecordBytes * static_cast<int64_t>(records.size())));
  AppendLittleEndian<int32_t>(body, 0);
  AppendLittleEndian<int32_t>(body, static_cast<int32_t>(records.size()));
  for (const GlobalRecord& record : records)
  {
    AppendLittleEndian<int32_t>(body, record.paramIdx);
    AppendLittleEndian<int32_t>(body, 0);
    AppendLittleEndian<double>(body, record.value);
    AppendLittleEndian<int32_t>(body, record.flag);
    AppendLittleEndian<int32_t>(body, 0);
  }
  return body;
}

bool GlobalSettings::DecodeBody(std::string_view body, std::vector<GlobalRecord>& records)
{
  records.clear();
  if (static_cast<int64_t>(body.size()) < kHeaderBytes)
    return false;
  const int32_t startSlot = ReadLittleEndian<int32_t>(body.data());
  const int32_t count = ReadLittleEndian<int32_t>(body.data() + 4);
  if (startSlot < 0 || count < 0)
    return false;
  // A damaged or hostile count must not make us reserve or loop past what the body holds.
  if (kHeaderBytes + kRecordBytes * static_cast<int64_t>(count) > static_cast<int64_t>(body.size()))
    return false;
  records.resize(static_cast<size_t>(count));
  const char* at = body.data() + kHeaderBytes;
  for (GlobalRecord& record : records)
  {
    record.paramIdx = ReadLittleEndian<int32_t>(at);
    record.value = ReadLittleEndian<double>(at + 8);
    record.flag = ReadLittleEndian<int32_t>(at + 16);
    at += kRecordBytes;
  }
  return true;
}

std::vector<GlobalRecord> GlobalSettings::ReadRecords() const
{
  std::vector<GlobalRecord> records;
  ReadRecordsChecked(records);
  return records;
}

bool GlobalSettings::ReadRecordsChecked(std::vector<GlobalRecord>& records) const
{
  records.clear();
  StateChunk chunk;
  if (!ReadSettingsFile(mPath, chunk))
    return false;
  const std::string_view body(reinterpret_cast<const char*>(chunk.GetData()),
                              static_cast<size_t>(chunk.Size()));
  return DecodeBody(body, records);
}

std::string GlobalSettings::GetDamagedBackupPath() const
{
  return mPath + kDamagedSuffix;
}

bool GlobalSettings::ReadForRewrite(std::vector<GlobalRecord>& records) const
{
  if (ReadRecordsChecked(records))
    return true;
  std::error_code error;
  if (!std::filesystem::exists(mPath, error))
    return !error;
  // Every other global setting of the user is in there: keep it aside rather than let the
  // rewrite replace it. A rename replaces an older backup and works for any size or damage.
  std::filesystem::rename(mPath, GetDamagedBackupPath(), error);
  return !error;
}

bool GlobalSettings::WriteRecords(const std::vector<GlobalRecord>& records) const
{
  return WriteSettingsFile(mPlug.GetDecimalVersion(), kFileDisplayName, mPath, EncodeBody(records));
}

void GlobalSettings::Load()
{
  IGraphics* editor = IGraphics::FromPlug(&mPlug);
  for (const GlobalRecord& record : ReadRecords())
  {
    if (!IsApplicable(mPlug, *this, record))
      continue;
    IParam* param = mPlug.GetParam(record.paramIdx);
    param->Set(record.value);
    if (editor != nullptr)
      editor->SetParamAndSyncControls(record.paramIdx, param->GetNormalized(), kParamSourceEditor);
    else
      mPlug.HandleParamChange(record.paramIdx, kParamSourceEditor);
  }
}

bool GlobalSettings::SaveParameter(int paramIdx)
{
  if (IsExcluded(paramIdx))
    return false;
  IParam* param = mPlug.GetParam(paramIdx);
  if (param == nullptr)
    return false;
  const FileLock lock(mPath, mLockWaitMs);
  std::vector<GlobalRecord> records;
  if (!lock.Held() || !ReadForRewrite(records))
    return false;
  const auto previous =
      std::find_if(records.begin(), records.end(),
                   [paramIdx](const GlobalRecord& record) { return record.paramIdx == paramIdx; });
  if (previous != records.end())
    records.erase(previous);
  records.push_back({paramIdx, param->Value(), kFlagPending});
  if (!WriteRecords(records))
    return false;
  // The "UPDATE IN ALL PRESETS" bar watches this mark: only for a change that is in the file.
  if (IParam* changed = mPlug.GetParam(Param::GlobalSettingsChanged))
    changed->Set(1.0);
  return true;
}

bool GlobalSettings::WriteEmpty()
{
  const FileLock lock(mPath, mLockWaitMs);
  std::vector<GlobalRecord> ignored;
  return lock.Held() && ReadForRewrite(ignored) && WriteRecords({});
}

bool GlobalSettings::PushPendingToAllPresets()
{
  std::vector<GlobalRecord> records;
  {
    // A read between another instance's rename steps is still whole; the lock keeps the
    // read in step with the savers all the same.
    const FileLock lock(mPath, mLockWaitMs);
    if (!lock.Held())
      return false;
    ReadRecordsChecked(records);
  }
  // Only what a load would apply: a foreign record for an excluded parameter (a preset's
  // target, say) must not overwrite every preset.
  std::erase_if(records, [this](const GlobalRecord& record)
                { return record.flag != kFlagPending || !IsApplicable(mPlug, *this, record); });
  if (records.empty())
    return true;
  // The store's own listing: a preset being saved by another instance (its temporary file)
  // is not a preset to patch.
  const CustomPresets presets(&mPlug, false);
  std::vector<PresetRecord> files;
  presets.ListPresets(files);
  // One read and one write per preset, the values in file order so a later record of a
  // parameter wins. Every index is in range here, so a value is refused only when the
  // preset's block does not read, which refuses all of them alike.
  std::vector<PresetParameterValue> values;
  values.reserve(records.size());
  for (const GlobalRecord& record : records)
    values.push_back({record.paramIdx, record.value});
  // A preset that does not read stays as it is (nothing can be pushed into it); a preset
  // that reads but cannot be written is a failed push.
  bool written = true;
  for (const PresetRecord& file : files)
    if (!presets.PatchPresetParameters(file.path, values) && presets.PatchPresetParameters(file.path, {}))
      written = false;
  return written;
}

bool GlobalSettings::PushPendingAndClear()
{
  // A failed push leaves the marks pending, so the next change offers it again.
  return PushPendingToAllPresets() && ClearPendingFlags();
}

bool GlobalSettings::ClearPendingFlags()
{
  const FileLock lock(mPath, mLockWaitMs);
  if (!lock.Held())
    return false;
  std::vector<GlobalRecord> records;
  // A damaged file has no marks to clear and is not replaced by an empty one.
  if (!ReadRecordsChecked(records))
    return true;
  bool cleared = false;
  for (GlobalRecord& record : records)
  {
    if (record.flag != kFlagPending)
      continue;
    record.flag = kFlagStored;
    cleared = true;
  }
  return !cleared || WriteRecords(records);
}

bool GlobalSettings::MigrateLegacyKeys(SettingsStore& store, int storedVersion,
                                       std::span<const LegacySettingKey> legacyKeys)
{
  if (storedVersion > kLastLegacySettingsVersion)
    return true;
  if (store.HasKey(kSettingsSection, kMigratedKey))
    return true;
  // Two instances starting together: the second finds the first one's file.
  const FileLock lock(mPath, mLockWaitMs);
  if (!lock.Held())
    return false;
  if (FileExistsUTF8(mPath))
    return true;
  std::vector<GlobalRecord> records;
  for (const LegacySettingKey& row : legacyKeys)
  {
    const std::string key(row.key);
    switch (row.kind)
    {
    case LegacyKeyKind::Bool:
      MigrateLegacyBoolSetting(key.c_str(), row.param, store, records);
      break;
    case LegacyKeyKind::Int:
      MigrateLegacyIntSetting(key.c_str(), row.param, store, records);
      break;
    case LegacyKeyKind::Real:
      MigrateLegacyRealSetting(key.c_str(), row.param, store, records);
      break;
    }
  }
  // The key only after the file is in place, so a failed first start migrates at the next.
  if (!WriteRecords(records))
    return false;
  store.SetInt(kSettingsSection, kMigratedKey, storedVersion);
  return true;
}

void MigrateLegacyBoolSetting(const char* key, int paramIdx, const SettingsStore& store,
                              std::vector<GlobalRecord>& records)
{
  if (store.HasKey(kSettingsSection, key))
    records.push_back(
        {paramIdx, store.GetBool(kSettingsSection, key, false) ? 1.0 : 0.0, GlobalSettings::kFlagStored});
}

void MigrateLegacyIntSetting(const char* key, int paramIdx, const SettingsStore& store,
                             std::vector<GlobalRecord>& records)
{
  if (store.HasKey(kSettingsSection, key))
    records.push_back(
        {paramIdx, static_cast<double>(store.GetInt(kSettingsSection, key, 0)), GlobalSettings::kFlagStored});
}

void MigrateLegacyRealSetting(const char* key, int paramIdx, const SettingsStore& store,
                              std::vector<GlobalRecord>& records)
{
  if (store.HasKey(kSettingsSection, key))
    records.push_back({paramIdx, store.GetReal(kSettingsSection, key, 0.0), GlobalSettings::kFlagStored});
}

void LoadGlobalSettings(IPlugBase& plug, std::span<const int> excludedParams)
{
  GlobalSettings(plug, excludedParams).Load();
}
