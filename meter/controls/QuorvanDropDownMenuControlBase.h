#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qgraphics/qg_types.h"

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
    // A group header folds and unfolds the items below it up to the next header.
    bool groupHeader = false;
    bool groupOpen = true;
    // The pop-up draws a small star before a marked row (the preset menu's default entry).
    bool defaultMark = false;
  };

  virtual ~QuorvanDropDownMenuControlBase() = default;

  void AddItem(int id, const std::string& listText, const std::string& buttonText);
  void AddGroupHeader(int id, const std::string& text, bool open);
  // False for an id that is not a group header.
  bool SetGroupOpen(int id, bool open);
  // Replaces both texts of the item with that id; false (nothing changed) when there is none.
  bool SetItemText(int id, const std::string& text);
  // Null for an id without an item.
  const Item* FindItem(int id) const;
  int NItems() const { return static_cast<int>(mItems.size()); }
  // Removes every item (headers included).
  void ClearItems();
  // Clears the default mark of every item, then sets it on the item with that id (none for an
  // id without an item).
  void MarkOnlyItem(int id);
  // The items' own order; headers are listed too.
  const Item& ItemAt(int index) const { return mItems[static_cast<std::size_t>(index)]; }
  // The row rectangle of the item in this menu's open pop-up; all zero while no pop-up shows
  // this menu (the pop-up list overrides it).
  virtual RectF GetItemRectInPopup(int id) const { return RectF(); }

  bool IsDirty() const { return mDirty; }
  void SetDirty() { mDirty = true; }
  void SetClean() { mDirty = false; }

protected:
  // A message-box answer that reaches this menu only while it exists: the editor's own box
  // answers later, possibly after the menu was destroyed.
  std::function<void(int)> AnswerWhileAlive(std::function<void(int)> handler) const;
  const std::vector<Item>& Items() const { return mItems; }
  // Header k takes states[k] (non-zero open); headers beyond the list keep theirs.
  void SetGroupStatesInOrder(const std::vector<int16_t>& states);

private:
  // Expires with its menu; a copied menu gets a token of its own.
  class LifetimeToken
  {
  public:
    LifetimeToken() = default;
    LifetimeToken(const LifetimeToken&) {}
    LifetimeToken& operator=(const LifetimeToken&) { return *this; }
    std::weak_ptr<const int> Watch() const { return mAlive; }

  private:
    std::shared_ptr<const int> mAlive = std::make_shared<const int>(0);
  };

  std::vector<Item> mItems;
  bool mDirty = true;
  LifetimeToken mLifetime;
};

// A menu with group headers (the preset menu, the channel-layout menu).
class QuorvanDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  // One entry per group header in item order: 1 open, 0 folded.
  std::vector<int16_t> GetGroupStates() const;
  // The reverse: header k takes states[k] (non-zero open); headers beyond the list keep theirs.
  void SetGroupStates(const std::vector<int16_t>& states);
};

// The channel-layout menu (Param::ChannelConfiguration).
class ChannelDropDownMenu : public QuorvanDropDownMenu
{
};
