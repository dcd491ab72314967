#include "meter/presets/CustomPresets.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string_view>

#include "platform/posix/FileUtils.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "platform/posix/FileLock.h"

namespace
{
constexpr const char* kPresetsFolderName = "Presets";
constexpr const char* kLegacyBackupSuffix = " - Backup Legacy";
constexpr const char* kSessionFileName = "App-Session";
// Every legacy slot that LoadLegacyPreset reads (1 to 10) is converted, and slot 0 as well.
constexpr int kMigratedLegacySlots = 11;
constexpr int kTooltipsParam = 86;
// Files with fewer stored parameters were written before the tooltips existed.
constexpr int kFirstCountWithTooltips = 86;

// The leading decimal number of a file name, read like the version line.
int LeadingNumber(const std::string& fileName)
{
  return ParseSettingsVersionLine(fileName);
}

// A file that a save of another instance is writing right now (or that a
// crash left behind): target + "." + process id + "." + hash + ".tmp". It is
// never a preset of its own.
bool IsSafeSaveTemporaryName(const std::string& fileName)
{
  std::string target;
  int64_t processId = 0;
  return SplitSafeSaveTemporaryName(fileName, target, processId);
}

// The preset folder's own files, without files being written by a save.
std::vector<std::string> PresetFileNames(const std::string& folder)
{
  std::vector<std::string> fileNames;
  ListFolderFilesUTF8(folder, fileNames);
  std::erase_if(fileNames, IsSafeSaveTemporaryName);
  return fileNames;
}

// A settings file's text after its version line.
std::string_view AfterFirstLine(std::string_view text)
{
  const size_t end = text.find('\n');
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

std::string LegacyFileName(const std::string& prefix, int n)
{
  return prefix + std::to_string(n);
}

void ResetToDefaults(IPlugBase& plug, bool includeUntouched)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    if (i == kParamUntouchedByPresets && !includeUntouched)
      continue;
    IParam* param = plug.GetParam(i);
    param->Set(param->GetDefault());
  }
}

bool PutBody(StateChunk& chunk, std::string_view body)
{
  if (body.size() > static_cast<size_t>(INT_MAX))
    return false;
  return chunk.PutBytes(body.data(), static_cast<int>(body.size())) >= 0;
}

int32_t StoredSecondGroupCount(const StateChunk& chunk)
{
  int32_t count = 0;
  if (chunk.Get(&count, 4) < 0)
    return -1;
  return count;
}
} // namespace

CustomPresets::CustomPresets(IPlugBase* plug, bool migrate) : mPlug(plug)
{
  if (!migrate || mPlug == nullptr)
    return;
  // Each legacy file's copy in the backup folder marks that file as converted, so a start
  // that ended during the conversion is finished by the next one, file by file. The marks
  // are checked under the shared settings lock, so two instances starting together convert
  // each file once; without the lock this start converts nothing and the next one does.
  const FileLock lock(GetSettingsFilePath(GlobalSettings::kFileName, true));
  if (!lock.Held())
    return;
  const std::string backupFolder = GetLegacyBackupFolderPath();
  for (int n = 0; n < kMigratedLegacySlots; ++n)
    if (!FileExistsUTF8(backupFolder + "/" + LegacyFileName(kLegacyPresetPrefix, n)))
      MigrateLegacyPreset(n);
}

std::string CustomPresets::GetPresetsFolderPath() const
{
  const std::string folder = GetSettingsFolderPath(true) + "/" + kPresetsFolderName;
  EnsureFolderUTF8(folder);
  return folder;
}

std::string CustomPresets::GetLegacyBackupFolderPath() const
{
  return GetPresetsFolderPath() + kLegacyBackupSuffix;
}

void CustomPresets::ListPresets(std::vector<PresetRecord>& out) const
{
  out.clear();
  const std::string folder = GetPresetsFolderPath();
  const std::vector<std::string> fileNames = PresetFileNames(folder);
  out.reserve(fileNames.size());
  for (const std::string& fileName : fileNames)
  {
    PresetRecord record;
    record.number = LeadingNumber(fileName);
    record.fileName = fileName;
    record.path = folder + "/" + fileName;
    if (!ReadSettingsFileName(record.path, record.name))
      record.name.clear();
    out.push_back(std::move(record));
  }
  // Byte order of the UTF-8 names; equal names keep one order whatever the
  // folder enumeration gives.
  std::sort(out.begin(), out.end(),
            [](const PresetRecord& a, const PresetRecord& b)
            {
              if (a.name != b.name)
                return a.name < b.name;
              if (a.number != b.number)
                return a.number < b.number;
              return a.fileName < b.fileName;
            });
}

int CustomPresets::NextFreePresetNumber() const
{
  // Every entry counts, a sub-folder too: a name that is taken cannot be saved to.
  std::vector<bool> taken(kMaxCustomPresets, false);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GetPresetsFolderPath(), error))
  {
    const std::string fileName = entry.path().filename().string();
    if (IsSafeSaveTemporaryName(fileName))
      continue;
    const int number = LeadingNumber(fileName);
    if (number >= 0 && number < kMaxCustomPresets)
      taken[static_cast<size_t>(number)] = true;
  }
  const auto free = std::find(taken.begin(), taken.end(), false);
  return static_cast<int>(free - taken.begin());
}

int CustomPresets::WriteNewPresetFile(std::string_view text) const
{
  const std::string folder = GetPresetsFolderPath();
  // A number that another instance took since it was found moves the file on to the next.
  for (int attempt = 0; attempt < kMaxCustomPresets; ++attempt)
  {
    const int number = NextFreePresetNumber();
    if (number >= kMaxCustomPresets)
      return -1;
    switch (WriteNewWholeFile(folder + "/" + std::to_string(number), text))
    {
    case NewFileResult::Written:
      return number;
    case NewFileResult::AlreadyExists:
      continue;
    case NewFileResult::Failed:
      return -1;
    }
  }
  return -1;
}

bool CustomPresets::RenamePresetFile(const std::string& path, const std::string& newName) const
{
  StateChunk chunk;
  if (!ReadSettingsFile(path, chunk))
    return false;
  return WriteSettingsChunk(mPlug->GetDecimalVersion(), newName, path, chunk);
}

bool CustomPresets::PatchPresetParameter(const std::string& path, int paramIdx, double value) const
{
  const PresetParameterValue one{paramIdx, value};
  return PatchPresetParameters(path, std::span(&one, 1));
}

bool CustomPresets::PatchPresetParameters(const std::string& path,
                                          std::span<const PresetParameterValue> values) const
{
  StateChunk chunk;
  std::string name;
  if (!ReadSettingsFile(path, chunk, &name))
    return false;
  // Nothing to change: rewriting would only restamp the version line.
  if (values.empty())
    return true;
  // The chunk is patched in memory only, so a refused value leaves the file as it was.
  for (const PresetParameterValue& patch : values)
    if (!mPlug->PatchParamInChunk(chunk, patch.paramIdx, patch.value))
      return false;
  return WriteSettingsChunk(mPlug->GetDecimalVersion(), name, path, chunk);
}

bool CustomPresets::MigrateLegacyPreset(int n) const
{
  const std::string fileName = LegacyFileName(kLegacyPresetPrefix, n);
  const std::string legacyPath = GetLegacyPresetPath(*mPlug, fileName);
  std::string bytes;
  if (!ReadSettingsFileBytes(legacyPath, bytes))
    return false;
  SettingsFileText legacy;
  if (!SplitSettingsFileText(bytes, 4, legacy) || !SettingsFileChecksumMatches(legacy))
    return false;
  const std::string text = BuildSettingsFileText(mPlug->GetDecimalVersion(), legacy.name, legacy.body);

  const std::string folder = GetPresetsFolderPath();
  // A start that ended between the converted file and its mark left this very preset
  // (name and body; the version line may be older): it is only marked now.
  const std::string_view converted = AfterFirstLine(text);
  std::string written;
  for (const std::string& name : PresetFileNames(folder))
  {
    std::string existing;
    if (ReadSettingsFileBytes(folder + "/" + name, existing) && AfterFirstLine(existing) == converted)
      written = folder + "/" + name;
  }
  std::string target;
  for (int t = 0; t < kMaxCustomPresets && target.empty() && written.empty(); ++t)
  {
    const std::string candidate = folder + "/" + std::to_string(t);
    if (!FileExistsUTF8(candidate) && !IsDirectory(candidate))
      target = candidate;
  }
  if (written.empty() && (target.empty() || !WriteWholeFile(target, text)))
    return false;

  // The legacy file's copy in the backup folder marks it as converted. Without it every
  // start would convert the file again, so a conversion that cannot be marked is taken back.
  const std::string backupFolder = GetLegacyBackupFolderPath();
  EnsureFolderUTF8(backupFolder);
  if (!IsDirectory(backupFolder) || !CopyFileCreatingFolders(legacyPath, backupFolder + "/" + fileName))
  {
    if (!target.empty())
      DeleteFileUTF8(target);
    return false;
  }
  return true;
}

bool SavePresetFile(IPlugBase& plug, const std::string& name, const std::string& path)
{
  StateChunk chunk;
  if (!plug.SerializeParams(chunk))
    return false;
  return WriteSettingsChunk(plug.GetDecimalVersion(), name, path, chunk);
}

bool LoadPresetFile(IPlugBase& plug, const std::string& path, int source)
{
  StateChunk chunk;
  if (!ReadSettingsFile(path, chunk))
    return false;
  // Parameters the file does not carry come back at their defaults.
  ResetToDefaults(plug, false);
  // The block carries a value for 109 too, but a preset never changes it.
  IParam* untouched = plug.GetParam(kParamUntouchedByPresets);
  const double untouchedValue = untouched != nullptr ? untouched->Value() : 0.0;
  const int position = plug.UnserializeParams(chunk, 0);
  const bool loaded = position > 0;
  // The reader stores a block cut short as far as it reads: a refused preset must not leave
  // half of itself behind, so everything goes back to the defaults, and the meter and the
  // controls are told as after a load.
  if (!loaded)
    ResetToDefaults(plug, false);
  if (untouched != nullptr)
    untouched->Set(untouchedValue);
  IGraphics* editor = IGraphics::FromPlug(&plug);
  // Without an editor a loaded block is reported already (source 1).
  if (editor == nullptr && loaded)
    return true;
  for (int i = 0; i < plug.NParams(); ++i)
  {
    if (i == kParamUntouchedByPresets)
      continue;
    IParam* param = plug.GetParam(i);
    if (editor != nullptr)
      editor->SetParamAndSyncControls(i, param->ToNormalized(param->Value()), source);
    else
      plug.HandleParamChange(i, source);
  }
  return loaded;
}

bool ReadLegacyPresetBlock(const IPlugBase& plug, int n, const std::string& prefix, StateChunk& block)
{
  std::string bytes;
  if (!ReadSettingsFileBytes(GetLegacyPresetPath(plug, LegacyFileName(prefix, n)), bytes))
    return false;
  SettingsFileText legacy;
  if (!SplitSettingsFileText(bytes, 4, legacy))
    return false;
  // Older writers all used FNV-1a, whatever the version line says.
  if (Fnv1a64Decimal(legacy.body) != legacy.checksum)
    return false;
  return PutBody(block, legacy.body);
}

bool LoadLegacyPreset(IPlugBase& plug, int n, const std::string& prefix)
{
  // The file is read and verified before the spin lock is taken: the audio thread spins on
  // that lock every block and must never wait for a disk. The lock covers the parameters.
  // The whole block is checked first too: a damaged or cut-short file leaves the current
  // settings as they are.
  StateChunk chunk;
  std::vector<double> values;
  if (!ReadLegacyPresetBlock(plug, n, prefix, chunk) || !ParamValuesOfBlock(plug, chunk, values))
    return false;

  SpinLockGuard guard(plug);
  if (StoredSecondGroupCount(chunk) < kFirstCountWithTooltips)
  {
    IParam* tooltips = plug.GetParam(kTooltipsParam);
    tooltips->SetDefault(0.0);
    tooltips->Set(0.0);
  }
  ResetToDefaults(plug, true);
  if (plug.UnserializeParams(chunk, 0) < 1)
    return false;

  // The resize control and its edge handles are found by identity, not as the last three
  // controls, so controls added after them are still set.
  if (IGraphics* editor = IGraphics::FromPlug(&plug))
    editor->SetControlValuesFromParams();
  for (int i = 0; i < plug.NParams(); ++i)
    plug.HandleParamChange(i, kParamSourceEditor);
  return true;
}

std::string GetLegacyPresetPath(const IPlugBase& /*plug*/, const std::string& fileName)
{
  return GetSettingsFilePath(fileName, false);
}

std::string GetAppSessionPath(const IPlugBase& /*plug*/)
{
  return GetSettingsFilePath(kSessionFileName, true);
}
