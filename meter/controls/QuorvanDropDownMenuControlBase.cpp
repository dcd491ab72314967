/*
 * Turns each building call into one Item handed to AppendItem, and changes the texts of existing
 * entries in place after looking them up by id.
 */
#include "meter/controls/QuorvanDropDownMenuControlBase.h"

int QuorvanDropDownMenuControlBase::AddHeader(const std::string& text)
{
  // Headers added this way all share the id -1, so the returned index is what tells them apart.
  AppendItem(Item(-1, text, text, kDropDownHeaderOpen));
  return NItems() - 1;
}

void QuorvanDropDownMenuControlBase::AddGroupHeader(int id, const std::string& text, bool open)
{
  AppendItem(Item(id, text, text, open ? kDropDownHeaderOpen : kDropDownHeaderFolded));
}

void QuorvanDropDownMenuControlBase::AddItem(int id, const std::string& text)
{
  AppendItem(Item(id, text, text));
}

void QuorvanDropDownMenuControlBase::AddItem(int id, const std::string& listText, const std::string& buttonText)
{
  AppendItem(Item(id, listText, buttonText));
}

void QuorvanDropDownMenuControlBase::AddItemWithButtonText(int id, const std::string& listText,
                                                           const std::string& buttonText)
{
  AppendItem(Item(id, listText, buttonText));
}

bool QuorvanDropDownMenuControlBase::SetItemText(int id, const std::string& text)
{
  return SetItemTexts(id, text, text);
}

bool QuorvanDropDownMenuControlBase::SetItemTexts(int id, const std::string& listText, const std::string& buttonText)
{
  Item* item = FindMutableItem(id);
  if (item == nullptr)
    return false;
  item->listText = listText;
  item->buttonText = buttonText;
  // The button may be showing one of these texts, so it has to be redrawn; an unknown id returns
  // earlier and leaves the flag alone.
  mDirty = true;
  return true;
}
