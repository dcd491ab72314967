/*
 * Writes the modified flag to parameter 22, derives the menu's label override from the item that
 * parameter 21 selects, and looks up that item's name.
 */
#include "StandardDropDownMenu.h"

#include "IPlugBase.h"

namespace
{
constexpr int kPresetIndexParam = 21;
constexpr int kPresetModifiedParam = 22;
} // namespace

void StandardDropDownMenu::SetPresetModified()
{
  if (mPlug == nullptr)
    return;
  mPlug->GetParam(kPresetModifiedParam)->Set(1.0);
  // For ids 29 and 499, or an id without an item, parameter 22 is 1 but the label stays as it was.
  UpdateModifiedMark(true, mPlug->GetParam(kPresetIndexParam)->Int());
  SetDirty();
}

void StandardDropDownMenu::ClearPresetModified()
{
  if (mPlug != nullptr)
    mPlug->GetParam(kPresetModifiedParam)->Set(0.0);
  mTitleOverride.clear();
  SetDirty();
}

void StandardDropDownMenu::UpdateModifiedMark(bool modified, int presetId)
{
  if (presetId == kDefaultPresetId || presetId == kNoPresetId)
    return;
  const Item* item = FindItem(presetId);
  if (item == nullptr)
    return;
  // Without the mark the override holds the plain button text, not an empty string.
  mTitleOverride = modified ? "*" + item->buttonText : item->buttonText;
}

std::string StandardDropDownMenu::GetSelectedPresetName() const
{
  if (mPlug == nullptr)
    return std::string();
  const Item* item = FindItem(mPlug->GetParam(kPresetIndexParam)->Int());
  if (item == nullptr)
    return std::string();
  if (item->listText == "    DEFAULT")
    return "DEFAULT";
  return item->listText;
}
