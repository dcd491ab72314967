// The meter-side actions of editor controls: the message of a failed "IMPORT" (the import
// itself is the state coder's, meter/core/state/MeterStateImport.cpp) and the answers of
// the settings buttons.
#include "meter/QuorvanStateImport.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/Quorvan_Meter.h"

#include <utility>

namespace
{
constexpr int kMessageBoxYes = 6;
constexpr int kMessageBoxYesNo = 4;
} // namespace

void ShowEditorMessage(IGraphics* editor, const char* message, const char* title, int kind,
                       MessageBoxCallback callback)
{
  // With no editor the message is dropped and the callback never runs, so a question stays
  // unanswered. The callback is passed here without a move because the fallback below still needs
  // it.
  if (editor == nullptr || editor->RouteToCustomMessageBox(message, title, kind, callback))
    return;
  editor->ShowMessageBox(message, title, kind, std::move(callback));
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
  // Holds the plug-in by reference, so it must outlive the callback; the editor is looked up only
  // when an answer arrives.
  return [&plugin](int answer) {
    // The && runs the restore only for answer 6; any other answer skips both the restore and the
    // message.
    if (answer == kMessageBoxYes && !plugin.RestoreDefaultSettings(plugin.GetSettingsStore()))
      ShowEditorMessage(plugin.GetEditorWindow(), kRestoreDefaultsFailedMessage, "Error", kMessageBoxOk,
                        nullptr);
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
    // Plain 1 becomes a position in the parameter's own range: on a linear 0 to 4 range, 0.25.
    const double normalized = param->ToNormalized(1.0);
    if (IGraphics* editor = plugin.GetEditorWindow())
    {
      editor->SetParamAndSyncControls(paramIdx, normalized, kParamSourceEditor);
      return;
    }
    // Without an editor the value is stored first, since HandleParamChange receives only the index
    // and source, not the value.
    param->SetNormalized(normalized);
    plugin.HandleParamChange(paramIdx, kParamSourceEditor);
  };
}
