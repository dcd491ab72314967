#include "meter/controls/QuorvanDropDownMenuControlBase.h"

#include <utility>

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

void QuorvanDropDownMenuControlBase::ClearItems()
{
  if (mItems.empty())
    return;
  mItems.clear();
  mDirty = true;
}

void QuorvanDropDownMenuControlBase::MarkOnlyItem(int id)
{
  for (Item& item : mItems)
    item.defaultMark = item.id == id && !item.groupHeader;
  mDirty = true;
}

void QuorvanDropDownMenuControlBase::AddGroupHeader(int id, const std::string& text, bool open)
{
  Item header{id, text, text};
  header.groupHeader = true;
  header.groupOpen = open;
  mItems.push_back(std::move(header));
  mDirty = true;
}

bool QuorvanDropDownMenuControlBase::SetGroupOpen(int id, bool open)
{
  for (Item& item : mItems)
    if (item.id == id && item.groupHeader)
    {
      item.groupOpen = open;
      mDirty = true;
      return true;
    }
  return false;
}

void QuorvanDropDownMenuControlBase::SetGroupStatesInOrder(const std::vector<int16_t>& states)
{
  std::size_t k = 0;
  for (Item& item : mItems)
    if (item.groupHeader && k < states.size())
      item.groupOpen = states[k++] != 0;
  mDirty = true;
}

std::function<void(int)> QuorvanDropDownMenuControlBase::AnswerWhileAlive(std::function<void(int)> handler) const
{
  return [alive = mLifetime.Watch(), handler = std::move(handler)](int answer) {
    if (!alive.expired() && handler)
      handler(answer);
  };
}

std::vector<int16_t> QuorvanDropDownMenu::GetGroupStates() const
{
  std::vector<int16_t> states;
  for (const Item& item : Items())
    if (item.groupHeader)
      states.push_back(item.groupOpen ? 1 : 0);
  return states;
}

void QuorvanDropDownMenu::SetGroupStates(const std::vector<int16_t>& states)
{
  SetGroupStatesInOrder(states);
}
