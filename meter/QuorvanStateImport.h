#pragma once
// Meter-side actions of editor controls: the "IMPORT" of a state file and the answer
// callbacks of the settings buttons.

#include "WDL/IPlug/graphics/IControl.h"

#include <functional>
#include <string>

class IGraphics;
class Quorvan_Meter;

inline constexpr int kMessageBoxOk = 0;
// The in-editor box when the editor has one, else the window's own box (which routes the
// same way where the platform window exists).
void ShowEditorMessage(IGraphics* editor, const char* message, const char* title, int kind,
                       MessageBoxCallback callback);

// Imports a "qvms" file into the running meter (measurement and A/B memories; the meter
// keeps its own parameters). A file that cannot be read keeps the current measurement and
// shows "The file cannot be loaded." through the editor's message boxes.
bool ImportStateFileWithMessage(Quorvan_Meter& plugin, const std::string& path);

// "RESET ALL SETTINGS": asks first; only a yes (6) restores every setting to its default
// (Quorvan_Meter::RestoreDefaultSettings with the "Settings" store). When a settings file
// could not be written, the error below is shown (title "Error", OK only).
inline constexpr const char* kRestoreDefaultsFailedMessage =
    "The settings could not be reset completely: a settings file could not be written. "
    "Check that the settings folder is writable, then try again.";
std::function<void()> MakeRestoreDefaultsCallback(Quorvan_Meter& plugin);
// The answer callback of that question on its own (6 restores, others do nothing).
MessageBoxCallback MakeRestoreDefaultsAnswer(Quorvan_Meter& plugin);
// "CHANGELOG" and buttons like it: sets the parameter to the plain value 1 from the editor
// side (source 2) and brings every control bound to it to the new value.
std::function<void()> MakeParamSetCallback(Quorvan_Meter& plugin, int paramIdx);
