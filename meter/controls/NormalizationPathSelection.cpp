/*
 * Turns a menu choice into an export folder or a marker for one, stores it in the settings and
 * passes the change on. OnSelect does this for a new choice, while UpdateStyle rebuilds the button
 * from the parameter and the remembered folder. Both follow the same rule: only the custom entry
 * replaces the label and hides the side label.
 */
#include "meter/controls/NormalizationPathSelection.h"

#include <memory>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "common/WDL_String.h"
#include "meter/core/ParameterIndex.h"

namespace
{
constexpr OptionMenuEntry kFolders[] = {
    {0, "INPUT FILE DIR"}, {1, "INPUT FILE SUBDIR"}, {2, "DESKTOP"}, {3, "DOCUMENTS"}, {4, "CUSTOM"}};
constexpr int kCustomId = 4;

// Adds a slash only where none ends the path: "/a" becomes "/a/", and "/a/" stays.
std::string WithSlash(std::string folder)
{
  if (folder.empty() || folder.back() != '/')
    folder.push_back('/');
  return folder;
}
} // namespace

NormalizationPathSelection::NormalizationPathSelection(IPlugBase* plug, SettingsStore* settings, IGraphics* graphics,
                                                       const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::NormalizationExportPathIndex, "EXPORT DIRECTORY", kFolders, "EXPORT DIR",
                                      OptionSelect::kAccept}),
      mSettings(settings), mEditor(graphics)
{
  // This menu keeps the default placeholder.
  Style().placeholder = DropDownMenuStyle().placeholder;
  if (mSettings != nullptr)
    mCustomPath = mSettings->GetString(kSection, kPathKey, "");
  mPath = mCustomPath;
}

// The control's own graphics come first, then the pointer from the constructor, then a lookup
// through the plug-in.
IGraphics* NormalizationPathSelection::Graphics() const
{
  if (mGraphics != nullptr)
    return mGraphics;
  return mEditor != nullptr ? mEditor : IGraphics::FromPlug(mPlug);
}

bool NormalizationPathSelection::OnSelect(int id)
{
  IGraphics* editor = Graphics();
  WDL_String folder;
  switch (id)
  {
  // This and the next entry depend on the input file, so a marker is kept in place of a real path.
  case 0:
    mPath = kCurrentMarker;
    break;
  case 1:
    mPath = kSubdirMarker;
    break;
  case 2:
  case 3:
    if (editor != nullptr)
      id == 2 ? editor->GetDesktopFolder(folder) : editor->GetDocumentsFolder(folder);
    mPath = WithSlash(folder.Get());
    break;
  case kCustomId:
    if (editor != nullptr)
      editor->PromptForFolder(folder, nullptr);
    // A cancel would send the files to the process's current folder while the button says
    // CUSTOM: the choice is refused and the stored folder stays.
    if (folder.GetLength() == 0)
      return false;
    mPath = folder.Get();
    break;
  default:
    break;
  }
  Style().fixedLabel = id == kCustomId ? mPath : std::string();
  Style().showSideLabel = id != kCustomId;
  // The setting and mCustomPath are both updated before the handler is called, so a handler that
  // asks for the folder gets the new one.
  if (mSettings != nullptr)
    mSettings->SetString(kSection, kPathKey, mPath);
  mCustomPath = mPath;
  if (mPlug != nullptr)
    mPlug->HandleParamChange(Param::NormalizationExportPathIndex, kParamSourceEditor);
  mDirty = true;
  return true;
}

void NormalizationPathSelection::UpdateStyle()
{
  const IParam* param = mPlug != nullptr ? mPlug->GetParam(Param::NormalizationExportPathIndex) : nullptr;
  // mCustomPath may also hold a marker or a standard folder, so it is shown only when the
  // parameter says custom.
  const bool custom = param != nullptr && static_cast<int>(param->Value()) == kCustomId;
  Style().fixedLabel = custom ? mCustomPath : std::string();
  Style().showSideLabel = !custom;
  ApplyThemeColours();
}

std::function<std::string()> NormalizationPathSelection::CustomPathSource() const
{
  // The change handler may ask after the editor's menus are gone: then the folder is empty.
  auto result = std::make_shared<std::string>();
  // The result is shared by both lambdas and cleared before each fetch; a fetch that no longer
  // reaches the menu gives an empty string, not the previous answer.
  std::function<void(int)> fetch = AnswerWhileAlive([this, result](int) { *result = mCustomPath; });
  return [fetch, result]() {
    result->clear();
    fetch(0);
    return *result;
  };
}
