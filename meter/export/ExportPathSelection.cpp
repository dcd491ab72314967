/*
 * Keeps the export folder in step with the folder parameter and passes it on to the export
 * control. A menu pick is handled at once by OnSelect; UpdateStyle compares the parameter with
 * mFollowedChoice to catch changes made elsewhere, and turns an empty folder into DESKTOP.
 * mCurrentFolder is written only by SetCurrentFolder, so the export control, when there is one, is
 * told of each change.
 */
#include "meter/export/ExportPathSelection.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "common/WDL_String.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ExportCreatePDF.h"

namespace
{
constexpr OptionMenuEntry kFolders[] = {{0, "DESKTOP"}, {1, "DOCUMENTS"}, {2, "CUSTOM"}};

// A state may come from another machine or an older session: its folder must still be there
// and take files.
bool IsWritableFolder(const std::string& folder)
{
  // With an error code, a path that cannot be examined gives false instead of an exception.
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}
} // namespace

ExportPathSelection::ExportPathSelection(IPlugBase* plug, SettingsStore* settings, IGraphics* graphics,
                                         const RectF& rect, ExportCreatePDF* exportControl)
    : OptionDropDownMenu(plug, rect, {Param::ExportFolderChoice, "EXPORT FILE PATH", kFolders, "FILE PATH",
                                      OptionSelect::kAccept}),
      mSettings(settings), mEditor(graphics), mExportControl(exportControl)
{
  // Read first, because the custom folder falls back on it.
  mDesktopFolder = DesktopFolder();
  mCustomFolder = mSettings != nullptr ? mSettings->GetString(kSection, kCustomPathKey, mDesktopFolder)
                                       : mDesktopFolder;
  // Noted as followed, so the first UpdateStyle does not take the loaded value for a change.
  mFollowedChoice = ChosenValue();
  SetCurrentFolder(FolderOf(mFollowedChoice));
  ShowCustomFolder(mFollowedChoice == kCustom);
}

IGraphics* ExportPathSelection::Graphics() const
{
  if (mGraphics != nullptr)
    return mGraphics;
  // The constructor already asks for the desktop folder, so the editor passed to it serves while
  // mGraphics is null.
  return mEditor != nullptr ? mEditor : IGraphics::FromPlug(mPlug);
}

int ExportPathSelection::ChosenValue() const
{
  const IParam* param = mPlug != nullptr ? mPlug->GetParam(Param::ExportFolderChoice) : nullptr;
  return param != nullptr ? static_cast<int>(param->Value()) : kDesktop;
}

std::string ExportPathSelection::DesktopFolder() const
{
  // Stays empty without an editor, and an empty current folder sends UpdateStyle to DESKTOP.
  WDL_String folder;
  if (IGraphics* editor = Graphics())
    editor->GetDesktopFolder(folder);
  return folder.Get();
}

std::string ExportPathSelection::DocumentsFolder() const
{
  WDL_String folder;
  if (IGraphics* editor = Graphics())
    editor->GetDocumentsFolder(folder);
  return folder.Get();
}

std::string ExportPathSelection::FolderOf(int choice) const
{
  switch (choice)
  {
  case kDocuments:
    return DocumentsFolder();
  case kCustom:
    return mCustomFolder;
  // A value outside the menu counts as DESKTOP, using the folder remembered at construction.
  default:
    return mDesktopFolder;
  }
}

void ExportPathSelection::SetCurrentFolder(const std::string& folder)
{
  mCurrentFolder = folder;
  if (mExportControl != nullptr)
    mExportControl->SetExportFolder(mCurrentFolder);
}

void ExportPathSelection::ShowCustomFolder(bool show)
{
  // Copies mCustomFolder as it is now, so callers update that first. The fixed label and the side
  // label exclude each other.
  Style().fixedLabel = show ? mCustomFolder : std::string();
  Style().showSideLabel = !show;
}

bool ExportPathSelection::OnSelect(int id)
{
  // The pick is dealt with here, so UpdateStyle need not follow it again once the parameter holds
  // the same value.
  mFollowedChoice = id;
  switch (id)
  {
  case kDocuments:
    SetCurrentFolder(DocumentsFolder());
    ShowCustomFolder(false);
    break;
  case kCustom:
  {
    WDL_String chosen;
    if (IGraphics* editor = Graphics())
      editor->PromptForFolder(chosen, nullptr);
    if (chosen.GetLength() == 0)
    {
      // Cancelled: the empty current folder turns the choice back to DESKTOP at the next
      // redraw check, and the folder picked earlier stays remembered.
      SetCurrentFolder("");
      ShowCustomFolder(true);
      break;
    }
    mCustomFolder = chosen.Get();
    SetCurrentFolder(mCustomFolder);
    ShowCustomFolder(true);
    if (mSettings != nullptr)
      mSettings->SetString(kSection, kCustomPathKey, mCustomFolder);
    break;
  }
  default:
    SetCurrentFolder(DesktopFolder());
    ShowCustomFolder(false);
    break;
  }
  SetDirty();
  return true;
}

void ExportPathSelection::UpdateStyle()
{
  const int choice = ChosenValue();
  // If a preset moves the parameter from 0 to 1, mFollowedChoice is still 0 here and the documents
  // folder becomes current.
  if (choice != mFollowedChoice)
  {
    mFollowedChoice = choice;
    SetCurrentFolder(FolderOf(choice));
  }
  if (mCurrentFolder.empty())
  {
    WriteParamFromGUI(Param::ExportFolderChoice, kDesktop);
    // Set together with the parameter, so the next call does not see this fallback as another
    // change.
    mFollowedChoice = kDesktop;
    SetCurrentFolder(mDesktopFolder);
    ShowCustomFolder(false);
  }
  // Read again because the fallback above may just have changed the parameter.
  if (ChosenValue() == kCustom)
  {
    // An empty custom folder would trigger the DESKTOP fallback on the next call, so the desktop
    // folder stands in for it.
    if (mCustomFolder.empty())
      mCustomFolder = mDesktopFolder;
    SetCurrentFolder(mCustomFolder);
    ShowCustomFolder(true);
  }
  else
    ShowCustomFolder(false);
  ApplyThemeColours();
}

void ExportPathSelection::RestoreFolder(const std::string& folder)
{
  // Without this the next UpdateStyle could take the parameter for changed and replace the
  // restored folder.
  mFollowedChoice = ChosenValue();
  if (!IsWritableFolder(folder))
  {
    SetCurrentFolder(FolderOf(mFollowedChoice));
    return;
  }
  // Under CUSTOM, UpdateStyle makes mCustomFolder current each time it runs, so the restored
  // folder has to be stored there to last.
  if (mFollowedChoice == kCustom)
    mCustomFolder = folder;
  SetCurrentFolder(folder);
  SetDirty();
}
