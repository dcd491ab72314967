/*
 * Turns the reply to the file-exists question into an overwrite, a write under a free name, or
 * nothing. AskExportOverwrite shows the box and passes it the callback built by
 * MakeExportOverwriteAnswer.
 */
#include "meter/export/ExportOverwriteAnswer.h"

#include <string>
#include <utility>

#include "platform/posix/FileUtils.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/UniqueFilePath.h"

namespace
{
void ShowError(IGraphics* editor, const char* message)
{
  if (editor != nullptr)
    editor->ShowMessageBox(message, "Error", kBoxOk, nullptr);
}
} // namespace

MessageBoxCallback MakeExportOverwriteAnswer(IGraphics* editor, WDL_String& exportPath,
                                             std::function<bool()> writeExportFile)
{
  // The callback runs after this function has returned, so it keeps the address of the caller's
  // string and sees the path as it is when the answer comes.
  WDL_String* path = &exportPath;
  return [editor, path, write = std::move(writeExportFile)](int answer) {
    if (answer == kAnswerYes)
    {
      // Tested at answer time, since the file may have been opened or closed while the box was up.
      if (IsFileLocked(path->Get()))
        ShowError(editor, kExportInUseMessage);
      else if (write)
        write();
    }
    else if (answer == kAnswerNo)
    {
      std::string unique = path->Get();
      if (!MakeUniqueFilePath(unique))
      {
        ShowError(editor, kExportNoFreeNameMessage);
        return;
      }
      // Must precede write, which takes no path argument.
      path->Set(unique.c_str());
      if (write)
        write();
    }
  };
}

void AskExportOverwrite(IGraphics* editor, WDL_String& exportPath, std::function<bool()> writeExportFile)
{
  if (editor == nullptr)
    return;
  editor->ShowMessageBox(kExportExistsMessage, "Warning", kBoxYesNoCancel,
                         MakeExportOverwriteAnswer(editor, exportPath, std::move(writeExportFile)));
}
