#include "QuorvanDropDownMenuControlBase.h"

void QuorvanDropDownMenuControlBase::AddItem(int id, const std::string& listText, const std::string& buttonText)
{
  mItems.push_back(Item{id, listText, buttonText});
  mDirty = true;
}

bool QuorvanDropDownMenuControlBase::SetItemText(int id, const std::string& text)
{
  for (Item& item : mItems)
    if (item.id == id)
    {
      item.listText = text;
      item.buttonText = text;
      mDirty = true;
      return true;
    }
  return false;
}

const QuorvanDropDownMenuControlBase::Item* QuorvanDropDownMenuControlBase::FindItem(int id) const
{
  for (const Item& item : mItems)
    if (item.id == id)
      return &item;
  return nullptr;
}
