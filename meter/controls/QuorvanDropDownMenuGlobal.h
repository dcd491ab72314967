#pragma once
// The editor's one pop-up list, shared by every drop-down button. A button hands it its entries
// and look; the list grows out of the button into a panel with group headers that fold, a
// scroll bar when it is taller than the editor, hover and selection highlights, the owner's
// optional action bar and row buttons. A clicked entry goes to the owner, and the list closes
// when the owner accepts it. No keyboard. GUI thread.

#include <vector>

#include "WDL/IPlug/graphics/FloatAnimation.h"
#include "meter/controls/QuorvanDropDownMenuBase.h"
#include "qgraphics/qgraphics_shadow.h"

struct qg_context;

class QuorvanDropDownMenuGlobal : public QuorvanDropDownMenuBase
{
public:
  // The usable area is the pop-up's rect less this margin on every side.
  static constexpr float kMargin = 10.f;
  static constexpr float kMarqueeSpeed = 25.f; // pixels per second

  // No parameter; hidden until a button opens it.
  explicit QuorvanDropDownMenuGlobal(const RectF& rect);
  ~QuorvanDropDownMenuGlobal() override;
  // The owner is going away: closed at once, and its list and look are forgotten.
  void ForgetOwner(QuorvanDropDownMenuBase* owner) override;

  // ---- Hooks from the button ----
  void Open(QuorvanDropDownMenuBase* owner, DropDownMenuStyle* style,
            std::vector<QuorvanDropDownMenuItem>* entries) override;
  // Selects the first entry with the id and copies its button text into the title ("Error"
  // when none has it); a negative id selects nothing. Always true.
  bool SelectId(int id) override { return SelectById(id); }
  bool SelectById(int id);
  // Scrolls just enough to show the row of the first entry with the id.
  void ScrollToId(int id) override;
  // Straight to hidden, the owner told.
  void Close() override;

  // ---- Layout ----
  // Lays the list out for the button rect with this row height (the fold of a header and the
  // button's RefreshOpenPopup use it too).
  void Relayout(float rowHeight, const RectF& button);
  // The entry's row rect, not corrected for scrolling: (panel left, panel top + r h, panel
  // right, panel top + (r + 1) h) with r its row index.
  RectF GetRowRect(const std::vector<QuorvanDropDownMenuItem>& entries, int entryIndex, float rowHeight) const;
  // Row index of the entry by the row-counting rule; -1 for an entry without a row (kind 1, or
  // inside a folded group).
  int RowIndexOf(int entryIndex) const;
  int VisibleRowCount() const;
  // Selects the row of the first entry with the id, -1 when none; the scroll stays.
  void SelectRowOfId(int id);

  // ---- State (read by the owner and the tests) ----
  bool IsOpen() const { return mOpen; }
  float GetOpenAmount() const { return mOpenAnimation.GetValue(); }
  float GetRowHeight() const { return mRowHeight; }
  const RectF& GetPanelRect() const { return mPanel; }
  const RectF& GetTrackRect() const { return mTrack; }
  const RectF& GetThumbRect() const { return mThumb; }
  const RectF& GetBarRect() const { return mBar; }
  bool IsScrolling() const { return mScrolling; }
  bool IsGrouped() const { return mGrouped; }
  float GetScrollPosition() const { return mScrollPosition; }
  float GetScrollOffset() const;
  int GetSelectedRow() const { return mSelectedRow; }
  int GetHoveredRow() const { return mHoveredRow; }
  QuorvanDropDownMenuBase* GetOwner() const { return mOwner; }
  FloatAnimation& OpenAnimation() { return mOpenAnimation; }
  FloatAnimation& ThumbHoverAnimation() { return mThumbHover; }
  void SetAnimationClock(const AnimationClock& clock);

  // The fold arrow of a header: a V pointing down at turn 0, turned by turn x 360 degrees.
  static void DrawFoldArrow(IGraphics& graphics, const RectF& rect, float size, float turn, const FillPattern& pattern);

  // ---- IControl ----
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override { HandleClick(x, y, mod); }
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnRectChanged() override;
  void HandleClick(float x, float y, const MouseModifiers& mod);
  void ForwardHoveredRow(int row);

private:
  // The entry under the point, -1 for none; headers only in grouped mode.
  int HitRow(float x, float y) const;
  void Measure();
  void RefreshThumb();
  void UpdateContent();
  // Open cleared, animations backward, owner told.
  void StartClose();
  // Both animations at rest at 0 at once.
  void SnapClosed();
  // The row buttons of a row rect, as drawn.
  RectF RowButtonRect(const RectF& row, int button) const;
  RectF ScrolledRowRect(int entryIndex) const;
  // The row as the rows are drawn: inset by a quarter row on both sides.
  RectF DrawnRowRect(int entryIndex) const;
  void DrawRows(IGraphics& graphics, const RectF& listRect, float open);

  QuorvanDropDownMenuBase* mOwner = nullptr; // not owned
  DropDownMenuStyle* mStyle = nullptr;       // the owner's
  std::vector<QuorvanDropDownMenuItem>* mEntries = nullptr;
  bool mOpen = false;
  FloatAnimation mOpenAnimation;
  FloatAnimation mThumbHover;
  float mRowHeight = 10.f;
  RectF mPanel;
  RectF mTrack;
  RectF mThumb;
  RectF mBar;
  float mBarHeight = 0.f;
  bool mScrolling = false;
  bool mGrouped = false;
  float mScrollPosition = 0.f;
  float mContentRatio = 1.f;
  float mContentHeight = 0.f;
  int mSelectedRow = -1;
  int mHoveredRow = -1;
  bool mTrackPressed = false;
  bool mThumbPressed = false;
  ShadowStyle mShadow;
  RectF mLastRect;
};
