// "IMPORT" of a state file. The file is untrusted: the current measurement is kept in a
// backup until the file's state has been read completely, and comes back when it fails.
#include "meter/QuorvanStateImport.h"

#include "platform/posix/FileUtils.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/Quorvan_Meter.h"

#include <cstring>
#include <utility>

namespace
{
constexpr const char* kCannotLoadText = "The file cannot be loaded.";
constexpr int kMessageBoxYes = 6;
constexpr int kMessageBoxOk = 0;
constexpr int kMessageBoxYesNo = 4;

bool ReadStateFile(const std::string& path, StateChunk& chunk)
{
  utf8::ifstream file(path, std::ios::binary);
  if (!file.is_open())
    return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0 || size > Quorvan_Meter::kMaxStateFileBytes)
    return false;
  file.seekg(0, std::ios::beg);
  if (!chunk.Resize(static_cast<int>(size)))
    return false;
  file.read(reinterpret_cast<char*>(chunk.GetData()), static_cast<std::streamsize>(size));
  return static_cast<std::streamoff>(file.gcount()) == size && !file.bad();
}

// The in-editor box when the editor has one, else the window's own box (which routes the
// same way where the platform window exists).
void ShowEditorMessage(IGraphics* editor, const char* message, const char* title, int kind,
                       MessageBoxCallback callback)
{
  if (editor == nullptr || editor->RouteToCustomMessageBox(message, title, kind, callback))
    return;
  editor->ShowMessageBox(message, title, kind, std::move(callback));
}

void CopyChunk(const StateChunk& from, StateChunk& to)
{
  to.Clear();
  to.PutBytes(from.GetData(), from.Size());
}
} // namespace

bool Quorvan_Meter::ImportStateFile(const char* path, std::string& errorText)
{
  StateChunk file(StateChunk::kDefaultGranularity);
  if (!path || !ReadStateFile(path, file))
  {
    errorText = kCannotLoadText;
    return false;
  }

  RecursiveSpinLock& lock = GetSpinLock();
  lock.Lock();
  // What a failed import puts back: the measurement with its histories, both memories and
  // the parameters (the meter keeps its own settings in every case).
  StateChunk savedMeasurement(StateChunk::kDefaultGranularity);
  StateChunk savedMemoryA(StateChunk::kDefaultGranularity), savedMemoryB(StateChunk::kDefaultGranularity);
  StateChunk savedParams(StateChunk::kDefaultGranularity);
  WriteMeasurementState(savedMeasurement, true);
  CopyChunk(graphMemoryA, savedMemoryA);
  CopyChunk(graphMemoryB, savedMemoryB);
  SerializeParams(savedParams);
  const int currentAb = static_cast<int>(GetParam(Param::StateAB)->Value());

  mImportRunning.store(1, std::memory_order_release);
  const int loaded = LoadState(file, 0);
  mImportRunning.store(0, std::memory_order_release);
  // The file's A/B flag: the parameter block sets Param::StateAB to it.
  const int fileAb = static_cast<int>(GetParam(Param::StateAB)->Value());
  UnserializeParams(savedParams, 0);

  bool imported = loaded >= 0;
  if (imported && fileAb != currentAb)
  {
    // The live measurement is the file's active state; the meter keeps its own active
    // side, so the live state goes into its memory and the other one comes back live.
    StateChunk& fileInactive = fileAb != 0 ? graphMemoryA : graphMemoryB;
    StateChunk& fileActive = fileAb != 0 ? graphMemoryB : graphMemoryA;
    StateChunk other(StateChunk::kDefaultGranularity);
    CopyChunk(fileInactive, other);
    fileActive.Clear();
    WriteMeasurementState(fileActive, true);
    if (other.Size() > 0)
      imported = ReadMeasurementState(other, 0) >= 0;
    else
      ResetMeasurement();
  }
  if (!imported)
  {
    ReadMeasurementState(savedMeasurement, 0);
    CopyChunk(savedMemoryA, graphMemoryA);
    CopyChunk(savedMemoryB, graphMemoryB);
    errorText = kCannotLoadText;
  }
  lock.Unlock();
  return imported;
}

bool ImportStateFileWithMessage(Quorvan_Meter& plugin, const std::string& path)
{
  std::string errorText;
  if (plugin.ImportStateFile(path.c_str(), errorText))
    return true;
  ShowEditorMessage(plugin.GetEditorWindow(), errorText.c_str(), "Error", kMessageBoxOk, nullptr);
  return false;
}

MessageBoxCallback MakeRestoreDefaultsAnswer(Quorvan_Meter& plugin)
{
  return [&plugin](int answer) {
    if (answer == kMessageBoxYes)
      plugin.RestoreDefaultSettings(plugin.GetSettingsStore());
  };
}

std::function<void()> MakeRestoreDefaultsCallback(Quorvan_Meter& plugin)
{
  return [&plugin]() {
    ShowEditorMessage(plugin.GetEditorWindow(), "Would you like to restore all settings to their default values?",
                      "Warning", kMessageBoxYesNo, MakeRestoreDefaultsAnswer(plugin));
  };
}

std::function<void()> MakeParamSetCallback(Quorvan_Meter& plugin, int paramIdx)
{
  return [&plugin, paramIdx]() {
    IParam* param = plugin.GetParam(paramIdx);
    if (param == nullptr)
      return;
    const double normalized = param->ToNormalized(1.0);
    if (IGraphics* editor = plugin.GetEditorWindow())
    {
      editor->SetParamAndSyncControls(paramIdx, normalized, kParamSourceEditor);
      return;
    }
    param->SetNormalized(normalized);
    plugin.HandleParamChange(paramIdx, kParamSourceEditor);
  };
}
