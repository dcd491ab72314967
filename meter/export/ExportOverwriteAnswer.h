#pragma once
// The question the export asks when its target file exists, and the answer that acts on it.
// GUI thread.

#include <functional>

#include "WDL/IPlug/graphics/IControl.h"
#include "common/WDL_String.h"

class IGraphics;

inline constexpr const char* kExportExistsMessage =
    "This file already exists. Do you want to replace the existing file?";
inline constexpr const char* kExportInUseMessage =
    "The file is in use. Please close all applications that have opened this file!";
inline constexpr const char* kExportNoFreeNameMessage = "A new file could not be created. Please try again.";

// The answer to the question. Yes: a file in use gets the in-use message and is left alone,
// any other is overwritten by writeExportFile. No: the export path becomes the first free
// "name (N).ext" and writeExportFile writes there; without a free name the path stays and the
// no-free-name message shows. Cancel or closing the box: nothing. exportPath and the function
// must live as long as the box may answer (the export control owns both). Messages need an
// editor; with none they are skipped.
MessageBoxCallback MakeExportOverwriteAnswer(IGraphics* editor, WDL_String& exportPath,
                                             std::function<bool()> writeExportFile);

// Asks whether to replace the file at exportPath ("Warning", yes / no / cancel) with that
// answer. Returns at once when the editor shows its own box; the answer comes later. Without an
// editor nothing is asked and nothing written.
void AskExportOverwrite(IGraphics* editor, WDL_String& exportPath, std::function<bool()> writeExportFile);
