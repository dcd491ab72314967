/*
 * Saves the plug-in's state to a file with graph saving switched on just for that save. The state
 * is gathered under the plug-in lock and written to disk after the lock is released. A failure
 * returns false with a message in errorText, which stays empty on success.
 */
#include "meter/export/GraphMemoryExport.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/StateChunk.h"
#include "meter/core/ParameterIndex.h"
#include "platform/posix/FileUtils.h"

#include <cmath>

namespace
{
constexpr int kGraphSavingEnable = 1;

// Stores the value, tells the host and runs the parameter change as the editor's (source 2).
void SetGraphSaving(IPlugBase& plugin, double value)
{
  IParam* param = plugin.GetParam(Param::SaveGraphs);
  // Set first, so that GetNormalized below gives the host the new value.
  param->Set(value);
  plugin.HostSetParamValue(Param::SaveGraphs, param->GetNormalized());
  plugin.HandleParamChange(Param::SaveGraphs, 2);
}
} // namespace

bool WriteGraphMemory(const GraphMemorySource& source, std::string& errorText)
{
  errorText.clear();
  if (source.exportPath.empty())
  {
    errorText = "The file cannot be saved.";
    return false;
  }
  StateChunk chunk(4096);
  bool ok = false;
  {
    SpinLockGuard guard(source.plugin);
    // Raised before the first parameter change and lowered after the second, so it spans both as
    // well as the save.
    source.setStateExportRunning(true);
    const double remembered = source.plugin.GetParam(Param::SaveGraphs)->Value();
    SetGraphSaving(source.plugin, kGraphSavingEnable);
    ok = source.plugin.SaveState(chunk);
    // Runs whether or not the save worked, so the user's setting also comes back after a failure.
    SetGraphSaving(source.plugin, std::trunc(remembered));
    source.setStateExportRunning(false);
  }
  if (!ok)
  {
    errorText = "An error occurred while saving the state.";
    return false;
  }
  // The size is passed explicitly because binary state may contain zero bytes.
  const std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  if (!SaveTextFileSafely(FileRetryTiming{}, source.exportPath, bytes, false))
  {
    errorText = "The file cannot be saved.";
    return false;
  }
  return true;
}
