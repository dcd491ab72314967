#pragma once

#include "QuorvanDropDownMenuControlBase.h"

#include <string>

class IPlugBase;

// The preset menu (parameter 21): the part the meter core uses, the modified mark and the
// selected preset's name. The mark's parameter (22) is the plug-in's; the label is the menu's.
// GUI thread.
class StandardDropDownMenu : public QuorvanDropDownMenu
{
public:
  // The DEFAULT entry and the entry of no preset carry no mark.
  static constexpr int kDefaultPresetId = 29;
  static constexpr int kNoPresetId = 499;

  explicit StandardDropDownMenu(IPlugBase* plug) : mPlug(plug) {}

  // Parameter 22 := 1 (value only), the mark on the selected preset's label, menu dirty.
  void SetPresetModified();
  // Parameter 22 := 0, no title override, menu dirty.
  void ClearPresetModified();
  // The label of the preset with that id, with the "*" mark or without; nothing for the
  // default and no-preset entries or an id without an item.
  void UpdateModifiedMark(bool modified, int presetId);
  // The list text of the item whose id is parameter 21's value ("DEFAULT" for the default
  // entry, without its leading blanks); empty for an id without an item.
  std::string GetSelectedPresetName() const;
  // The label shown instead of the selected item's button text ("" for none).
  const std::string& GetTitleOverride() const { return mTitleOverride; }

private:
  IPlugBase* mPlug = nullptr;
  std::string mTitleOverride;
};
