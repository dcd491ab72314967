#pragma once

#include <string>
#include <vector>

// The items of a drop-down menu: an id, the text of its list row and the text its button
// shows while it is selected. The part the meter core uses. GUI thread.
class QuorvanDropDownMenuControlBase
{
public:
  struct Item
  {
    int id = 0;
    std::string listText;
    std::string buttonText;
  };

  virtual ~QuorvanDropDownMenuControlBase() = default;

  void AddItem(int id, const std::string& listText, const std::string& buttonText);
  // Replaces both texts of the item with that id; false (nothing changed) when there is none.
  bool SetItemText(int id, const std::string& text);
  // Null for an id without an item.
  const Item* FindItem(int id) const;
  int NItems() const { return static_cast<int>(mItems.size()); }

  bool IsDirty() const { return mDirty; }
  void SetDirty() { mDirty = true; }
  void SetClean() { mDirty = false; }

private:
  std::vector<Item> mItems;
  bool mDirty = true;
};
