#pragma once
// The drop-down button: a control bound to one parameter that shows the text of the entry whose
// id is the parameter's value, with a chevron that turns down while hovered. A press opens the
// editor's one pop-up list (QuorvanDropDownMenuGlobal) with this button's entries and look; the
// entry chosen there is written into the parameter. Concrete menus fill the list and override
// the selection hooks. GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/graphics/FloatAnimation.h"
#include "meter/controls/QuorvanDropDownMenuBase.h"

class QuorvanDropDownMenuGlobal;

class QuorvanDropDownMenu : public QuorvanDropDownMenuBase
{
public:
  using Item = QuorvanDropDownMenuItem;

  // Text sizes follow the rect: half its height for the button and the list, a quarter for the
  // side label. A double click opens the list again.
  explicit QuorvanDropDownMenu(const RectF& rect = RectF(), int paramIdx = -1);
  ~QuorvanDropDownMenu() override;

  // ---- Entries ----
  void ClearItems();
  // Null for an id without an entry.
  const Item* FindItem(int id) const;
  int NItems() const { return static_cast<int>(mItems.size()); }
  const Item& ItemAt(int index) const { return mItems[static_cast<std::size_t>(index)]; }
  std::vector<Item>& Entries() { return mItems; }
  // False for an id that is not a group header.
  bool SetGroupOpen(int id, bool open);
  // One entry per group header in list order: 1 open, 0 folded.
  std::vector<int16_t> GetGroupStates() const;
  // Header k takes states[k] (non-zero open); headers beyond the list keep theirs.
  void SetGroupStates(const std::vector<int16_t>& states);
  // Clears the star mark of every entry, then sets it on the item with that id.
  void MarkOnlyItem(int id);

  // ---- Look ----
  DropDownMenuStyle& Style() { return mStyle; }
  const DropDownMenuStyle& Style() const { return mStyle; }
  // What the button shows now: the fixed label, the selected entry's button text, or the
  // placeholder.
  std::string GetShownText() const;
  const std::string& GetPlaceholderText() const { return mStyle.placeholder; }

  // ---- The open pop-up ----
  bool IsPopupOpen() const { return mPopup != nullptr; }
  QuorvanDropDownMenuGlobal* GetPopup() const { return mPopup; }
  // The entry's row in the open pop-up (scrolled, less the scroll bar); all zero while no
  // pop-up shows this menu or for an id without a row.
  virtual RectF GetItemRectInPopup(int id) const;
  // After the list was rebuilt while open: lays the pop-up out again and selects the value's row.
  void RefreshOpenPopup();
  int GetPopupHoveredRow() const { return mPopupHoveredRow; }
  float GetPopupOpenAmount() const { return mPopupOpenAmount; }

  // ---- Parameter writing ----
  // The control's value := the plain value normalised (not dirty), then the parameter from the
  // editor side (host told, change handled with source 2).
  void WriteParamFromGUI(int paramIdx, double plainValue);
  // The pop-up's report of a clicked entry: value := id, OnSelect, sent to the parameter; a
  // refusal sends the old value back the same way. True when accepted.
  bool OnItemChosen(int id);
  // Records the bound parameter in "Settings-Global" when the global settings keep it.
  void SaveGlobalSetting();

  // ---- Hooks of the concrete menus ----
  // Before the parameter receives the id; false refuses the choice.
  virtual bool OnSelect(int id) { return true; }
  virtual void AfterSelect() {}
  virtual void OnOpen() {}
  virtual void OnClose() {}
  // Every redraw check, before the animations advance.
  virtual void UpdateStyle() {}

  // Shared hook bodies. The list colours of the light or dark theme (parameter 68).
  void ApplyThemeColours();
  // Every control of the editor dirty, nothing sent; accepts.
  bool RedrawAllControls(int id);
  bool MarkDirtyOnSelect(int id);

  // The menu's dirty flag, nothing sent.
  using IControl::SetDirty;
  void SetDirty() { mDirty = true; }

  // ---- IControl ----
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

  // ---- Hooks from the pop-up ----
  void OnPopupOpened() override { OnOpen(); }
  void OnPopupClosed() override;
  bool SelectId(int id) override { return OnItemChosen(id); }
  void SetHoveredRow(int row) override { mPopupHoveredRow = row; }
  void SetPopupOpenAmount(float amount) override { mPopupOpenAmount = amount; }
  void OnPopupDestroyed(QuorvanDropDownMenuBase* popup) override;

  FloatAnimation& ChevronAnimation() { return mChevron; }
  FloatAnimation& HoverAnimation() { return mHover; }
  FloatAnimation& GrayOutAnimation() { return mGrayOut; }
  // Every animation of the button and of its entries on one clock (tests).
  void SetAnimationClock(const AnimationClock& clock);

protected:
  // A message-box answer that reaches this menu only while it exists: the editor's own box
  // answers later, possibly after the menu was destroyed.
  std::function<void(int)> AnswerWhileAlive(std::function<void(int)> handler) const;
  const std::vector<Item>& Items() const { return mItems; }
  Item* FindMutableItem(int id);
  void AppendItem(Item item);
  // The bound parameter's value truncated to int; -1 without one.
  int CurrentId() const;
  // Makes new entries run on the menu's clock.
  const AnimationClock* mClock = nullptr;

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
  int mPopupHoveredRow = -1;
  float mPopupOpenAmount = 0.f;
  FloatAnimation mChevron;
  FloatAnimation mHover;
  FloatAnimation mGrayOut;
  QuorvanDropDownMenuGlobal* mPopup = nullptr; // not owned; while open for this button
  // The pop-up opened last, which may still point here while it closes.
  QuorvanDropDownMenuGlobal* mLastPopup = nullptr;
  ControlTextStyle mTextCache;
  DropDownMenuStyle mStyle;
  LifetimeToken mLifetime;
};
