/*
 * Gives option menus their common look and fills them from a table. The constructor applies the
 * recipe before it adds the entries, which puts the title header above them; a later choice runs
 * the selection body the table named.
 */
#include "meter/controls/OptionMenuRecipe.h"

void ApplyOptionMenuRecipe(QuorvanDropDownMenuControlBase& menu, const char* title, const char* sideLabel)
{
  menu.AddHeader(title);
  DropDownMenuStyle& style = menu.Style();
  style.font = "OpenSans-SemiBold";
  style.headerFont = "OpenSans-ExtraBold";
  style.placeholder = "ERROR";
  style.buttonTextSize = 15.f;
  style.listTextSize = 13.f;
  style.widthMode = 0;
  style.extraWidth = 0.f;
  style.placement = 2;
  style.buttonFill = ColorARGB(38, 250, 250, 250);
  // Without a side label its style fields keep their earlier values.
  if (sideLabel != nullptr)
  {
    style.sideLabel = sideLabel;
    style.sideLabelSize = 12.f;
    style.showSideLabel = true;
  }
}

OptionDropDownMenu::OptionDropDownMenu(IPlugBase* plug, const RectF& rect, const OptionMenuTable& table)
    : QuorvanDropDownMenuControlBase(rect, table.paramIdx), mOnSelect(table.onSelect)
{
  mPlug = plug;
  ApplyOptionMenuRecipe(*this, table.title, table.sideLabel);
  for (const OptionMenuEntry& entry : table.entries)
    AddItemWithButtonText(entry.id, entry.listText, entry.buttonText != nullptr ? entry.buttonText : entry.listText);
}

// The result decides whether the choice stands; kAccept takes the default branch and lets each id
// through.
bool OptionDropDownMenu::OnSelect(int id)
{
  switch (mOnSelect)
  {
  case OptionSelect::kRedrawAll:
    return RedrawAllControls(id);
  case OptionSelect::kMarkDirty:
    return MarkDirtyOnSelect(id);
  default:
    return true;
  }
}
