/*
 * Shows the entries of whichever button called Open, working directly on that button's style and
 * entry list. Relayout turns the button's rectangle and the style into the panel, bar, track and
 * thumb rectangles; drawing and hit testing both read these, so it must run again when the number
 * of visible rows changes. The hovered and selected rows are stored as entry indices and become
 * on-screen rows through RowIndexOf, which skips folded items. StartClose only reverses the
 * animation; IsDirty advances it and hides the control at the end.
 */
#include "meter/controls/QuorvanDropDownMenuGlobal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr float kOpenSeconds = 0.3f;
constexpr float kCloseSeconds = 0.45f;
// Open amounts up to about this count as closed: Draw paints nothing and IsDirty may hide the
// control. Comparing with zero would depend on the animation ending exactly there.
constexpr float kVisible = 0.0001f;
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 11;

// Left and top edges belong to the rectangle, right and bottom do not, so adjoining rows or
// buttons never both claim a point. An all-zero rectangle, used for an absent bar, track or thumb,
// is never hit.
bool Inside(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

RectF Lerp(const RectF& from, const RectF& to, float t)
{
  return RectF(from.left + (to.left - from.left) * t, from.top + (to.top - from.top) * t,
               from.right + (to.right - from.right) * t, from.bottom + (to.bottom - from.bottom) * t);
}

// Scales the colour's own alpha, so a half-transparent fill stays proportionally weaker while
// fading: alpha 200 at factor 0.5 gives 100.
ColorARGB WithAlphaTimes(const ColorARGB& c, float factor)
{
  return ColorARGB(static_cast<int>(std::clamp(c.a * factor, 0.f, 255.f)), c.r, c.g, c.b);
}

// The open amount and the thumb hover share this set-up, both running between 0 and 1, faster
// forwards than backwards.
void Setup(FloatAnimation& a, IControl* owner)
{
  a.SetRange(0.f, 1.f, 0);
  a.SetEasing(kEaseQuintOut);
  a.SetForwardDuration(kOpenSeconds);
  a.SetBackwardDuration(kCloseSeconds);
  a.SetOwner(owner);
}

bool RunsForward(const FloatAnimation& a)
{
  return a.GetDirection() == FloatAnimation::kForward;
}

// Starts only on a change of direction. Callers repeat this on each mouse move, and restarting
// every time would keep the animation from progressing.
void RunForward(FloatAnimation& a)
{
  if (!RunsForward(a))
    a.StartForward();
}

void RunBackward(FloatAnimation& a)
{
  if (RunsForward(a))
    a.StartBackward();
}
} // namespace

QuorvanDropDownMenuGlobal::QuorvanDropDownMenuGlobal(const RectF& rect) : QuorvanDropDownMenuBase(rect, -1)
{
  Setup(mOpenAnimation, this);
  Setup(mThumbHover, this);
  // Remembering the initial rectangle makes OnRectChanged ignore a call that brings no real
  // change.
  mLastRect = rect;
  mDirty = true;
  mHidden = true;
}

// The owner holds a pointer to this pop-up and has to drop it before the object is gone.
QuorvanDropDownMenuGlobal::~QuorvanDropDownMenuGlobal()
{
  if (mOwner != nullptr)
    mOwner->OnPopupDestroyed(this);
}

// Called by an owner that is going away. The request is ignored unless it comes from the current
// owner, so an earlier button cannot close a list that now belongs to another one.
void QuorvanDropDownMenuGlobal::ForgetOwner(QuorvanDropDownMenuBase* owner)
{
  if (owner == nullptr || owner != mOwner)
    return;
  // The owner gets no OnPopupClosed here, since it is the one leaving. Its style and entries are
  // dropped along with it because they may vanish at the same time.
  mOpen = false;
  SnapClosed();
  mOwner = nullptr;
  mStyle = nullptr;
  mEntries = nullptr;
  mSelectedRow = -1;
  mHoveredRow = -1;
  Hide(true);
}

// Ends both animations without a visible run: the zero duration is in force only for this one
// backward start and update, then the normal closing time is restored for later use.
void QuorvanDropDownMenuGlobal::SnapClosed()
{
  for (FloatAnimation* a : {&mOpenAnimation, &mThumbHover})
  {
    a->SetBackwardDuration(0.f);
    a->StartBackward();
    a->Update();
    a->SetBackwardDuration(kCloseSeconds);
  }
}

void QuorvanDropDownMenuGlobal::SetAnimationClock(const AnimationClock& clock)
{
  mOpenAnimation.SetClock(clock);
  mThumbHover.SetClock(clock);
}

// ---- Row counting ----

int QuorvanDropDownMenuGlobal::RowIndexOf(int entryIndex) const
{
  // An index outside the list, or no list at all, has no row.
  if (mEntries == nullptr || entryIndex < 0 || entryIndex >= static_cast<int>(mEntries->size()))
    return -1;
  bool folded = false;
  int row = -1;
  for (int i = 0; i <= entryIndex; ++i)
  {
    // Headers take a row whether open or folded, and a folded one suppresses the items up to the
    // next header. For open header, item, item, folded header, item, open header, the rows are 0,
    // 1, 2, 3, none, 4.
    const QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(i)];
    const int kind = e.Kind();
    bool counted = false;
    if (kind == kDropDownHeaderFolded || kind == kDropDownHeaderOpen)
    {
      folded = kind == kDropDownHeaderFolded;
      counted = true;
    }
    else if (!folded && kind == kDropDownItem)
      counted = true;
    if (counted)
      ++row;
    if (i == entryIndex)
      return counted ? row : -1;
  }
  return -1;
}

// Must count by the same rules as RowIndexOf, because the panel height comes from here and the row
// positions from there.
int QuorvanDropDownMenuGlobal::VisibleRowCount() const
{
  if (mEntries == nullptr || mEntries->empty())
    return 0;
  int count = 0;
  bool folded = false;
  for (const QuorvanDropDownMenuItem& e : *mEntries)
  {
    const int kind = e.Kind();
    if (kind == kDropDownHeaderFolded || kind == kDropDownHeaderOpen)
    {
      folded = kind == kDropDownHeaderFolded;
      ++count;
    }
    else if (!folded && kind == kDropDownItem)
      ++count;
  }
  return count;
}

RectF QuorvanDropDownMenuGlobal::GetRowRect(const std::vector<QuorvanDropDownMenuItem>& entries, int entryIndex,
                                            float rowHeight) const
{
  // Row numbers are known only for the list being shown. Another list, or an entry without a row,
  // yields the rectangle of row 0, so callers that care test RowIndexOf first.
  const int r = &entries == mEntries ? RowIndexOf(entryIndex) : -1;
  const float row = static_cast<float>(std::max(r, 0));
  return RectF(mPanel.left, mPanel.top + row * rowHeight, mPanel.right, mPanel.top + (row + 1.f) * rowHeight);
}

// Content height divided by the ratio is the panel height, so the offset is the hidden height
// times the position. With 400 of content, ratio 2.5 and position 0.5 it is (400 - 160) * 0.5 =
// 120.
float QuorvanDropDownMenuGlobal::GetScrollOffset() const
{
  // Also keeps the division below from meeting a zero ratio before the first layout.
  if (mContentRatio <= 0.f)
    return 0.f;
  // A list that fits keeps its rows in place whatever position an earlier list left.
  return std::max(0.f, (mContentHeight - mContentHeight / mContentRatio) * mScrollPosition);
}

// Needs a non-null entry list; the callers check it. The track has no width while nothing scrolls,
// so the right edge then stays at the panel's.
RectF QuorvanDropDownMenuGlobal::ScrolledRowRect(int entryIndex) const
{
  RectF row = GetRowRect(*mEntries, entryIndex, mRowHeight);
  const float offset = GetScrollOffset();
  row.top -= offset;
  row.bottom -= offset;
  row.right -= mTrack.W();
  return row;
}

// The same quarter-row inset that DrawRows applies to its row rectangle, so that row buttons are
// hit exactly where they are painted.
RectF QuorvanDropDownMenuGlobal::DrawnRowRect(int entryIndex) const
{
  RectF row = ScrolledRowRect(entryIndex);
  row.left += mRowHeight / 4.f;
  row.right -= mRowHeight / 4.f;
  return row;
}

// Buttons are packed against the right end of the row in list order. With widths 20 and 30 and a
// row ending at 200, button 0 spans 150 to 170 and button 1 spans 170 to 200.
RectF QuorvanDropDownMenuGlobal::RowButtonRect(const RectF& row, int button) const
{
  const std::vector<float>& widths = mStyle->rowButtonWidths;
  float fromHere = 0.f;
  float after = 0.f;
  for (std::size_t j = 0; j < widths.size(); ++j)
  {
    if (static_cast<int>(j) >= button)
      fromHere += widths[j];
    if (static_cast<int>(j) > button)
      after += widths[j];
  }
  return RectF(row.right - fromHere, row.top, row.right - after, row.bottom);
}

// ---- Layout ----

void QuorvanDropDownMenuGlobal::Measure()
{
  bool headerSeen = false;
  const TextStyle text(mStyle->font.c_str(), mStyle->listTextSize, mStyle->itemTextColor, TextStyle::kLeft);
  RectF bounds;
  // The indent is the width of the same four blanks that DrawRows puts before an item's text, so
  // measured and drawn widths agree.
  const float blanks = mGraphics != nullptr ? mGraphics->MeasureText(text, "    ", bounds) : 0.f;
  for (QuorvanDropDownMenuItem& e : *mEntries)
  {
    // Without graphics the widths become zero, and a panel sized by its text falls back to its
    // fixed parts.
    e.textWidth = mGraphics != nullptr ? mGraphics->MeasureText(text, e.listText.c_str(), bounds) : 0.f;
    // From the first header onwards each entry gets the indent, the header itself included.
    headerSeen = headerSeen || e.groupHeader;
    e.indentWidth = headerSeen ? blanks : 0.f;
  }
}

void QuorvanDropDownMenuGlobal::UpdateContent()
{
  mContentHeight = static_cast<float>(VisibleRowCount()) * mRowHeight;
  // A panel without height keeps the earlier ratio instead of dividing by zero.
  if (mPanel.H() > 0.f)
    mContentRatio = mContentHeight / mPanel.H();
}

// Order matters here: the owner may change the entries, then they are measured, then the width is
// settled, then scrolling, then the vertical position, and only then content ratio and thumb,
// which read the finished panel and track.
void QuorvanDropDownMenuGlobal::Relayout(float rowHeight, const RectF& button)
{
  if (mEntries == nullptr || mStyle == nullptr)
    return;
  mRowHeight = rowHeight;
  const float h = rowHeight;
  RectF out = mDrawRect;
  // This has to come before measuring and counting, since the owner receives the entry list by
  // reference and can alter it.
  if (mOwner != nullptr)
    mOwner->BeforeLayout(out, button, *mEntries);
  Measure();
  int headers = 0;
  for (const QuorvanDropDownMenuItem& e : *mEntries)
    headers += e.groupHeader ? 1 : 0;
  // With a single header there is nothing to fold: HitRow ignores it and no arrow is drawn.
  mGrouped = headers > 1;

  const float Lm = mDrawRect.left + kMargin, Tm = mDrawRect.top + kMargin;
  const float Rm = mDrawRect.right - kMargin, Bm = mDrawRect.bottom - kMargin;
  float xR = 0.f;
  switch (mStyle->widthMode)
  {
  case 0:
    xR = button.right + mStyle->extraWidth;
    break;
  case 1:
  {
    // Text under a folded header does not widen the panel, so folding or unfolding a group can
    // change the width. A folded header counts without the indent.
    float widest = 0.f;
    bool folded = false;
    for (const QuorvanDropDownMenuItem& e : *mEntries)
    {
      if (e.groupHeader)
        folded = !e.groupOpen;
      if (e.Kind() == kDropDownHeaderFolded)
        widest = std::max(widest, e.textWidth);
      else if (e.groupHeader || !folded)
        widest = std::max(widest, e.textWidth + e.indentWidth);
    }
    // The extra row height leaves room for the quarter-row insets at both sides and for some air
    // after the text.
    xR = button.left + widest + h + mStyle->extraWidth;
    break;
  }
  case 2:
    xR = button.left + mStyle->extraWidth;
    break;
  default:
    break;
  }
  // Zero or less means no limit. The row buttons are added after the cap, so a limit of 150 with
  // 50 of buttons can give a panel 200 wide.
  if (mStyle->maximumWidth > 0.f)
    xR = button.left + std::min(xR - button.left, mStyle->maximumWidth);
  xR += mStyle->RowButtonsWidth();

  const float listH = static_cast<float>(VisibleRowCount()) * h;
  mBarHeight = mStyle->actionBar ? mStyle->barHeightFactor * h : 0.f;
  const float avail = Bm - Tm;
  // A list that fits exactly does not scroll. The bar counts towards the needed height because it
  // sits within the same margins.
  mScrolling = avail < listH + mBarHeight;
  const float sbW = mScrolling ? mStyle->listTextSize : 0.f;
  // Only ever moves left, by as much as panel and scroll bar would pass the right margin: with the
  // margin at 300, a right edge of 320 and a bar of 10, the shift is -30.
  const float shift = std::min(0.f, Rm - (xR + sbW));
  const float xC = xR + shift;
  // If the left margin stops the shift, the panel becomes narrower instead of leaving the control.
  const float xL = std::max(button.left + shift, Lm);
  if (!mScrolling)
  {
    float t = 0.f, b = 0.f;
    switch (mStyle->placement)
    {
    case 0:
      // The list's bottom edge meets the button's and the list grows upwards. Crossing the top
      // margin pushes it down whole: margin 10, button bottom 100 and height 150 turn -50..100
      // into 10..160.
      t = button.bottom - listH;
      b = button.bottom;
      if (t < Tm)
      {
        b += Tm - t;
        t = Tm;
      }
      break;
    case 1:
    {
      const float mid = (button.top + button.bottom) / 2.f;
      t = mid - listH / 2.f;
      b = mid + listH / 2.f;
      // At most one of the two corrections applies, since a list taller than the space between the
      // margins would have taken the scrolling branch.
      float move = 0.f;
      if (t < Tm)
        move += Tm - t;
      if (b > Bm)
        move -= b - Bm;
      t += move;
      b += move;
      break;
    }
    default:
      // The first row covers the button and the list grows downwards; passing the bottom margin
      // moves it up without changing its height.
      t = button.top;
      b = button.top + listH;
      if (b > Bm)
      {
        t -= b - Bm;
        b = Bm;
      }
      break;
    }
    // The list gives way upwards for the bar, which takes the strip below it. With t 200, b 400
    // and a bar of 30, the panel spans 170 to 370 and the bar 370 to 400.
    mPanel = RectF(xL, t - mBarHeight, xC, b - mBarHeight);
    mBar = RectF(xL, b - mBarHeight, xC, b);
    mTrack = RectF();
    mThumb = RectF();
  }
  else
  {
    // A scrolling list takes the full height between the margins, whatever placement was asked
    // for. The scroll bar's width is added inside the panel, and the track stops half a row short
    // of either end.
    mPanel = RectF(xL, Tm, xC + sbW, Bm - mBarHeight);
    mBar = RectF(xL, Bm - mBarHeight, xC + sbW, Bm);
    mTrack = RectF(xC, Tm + h / 2.f, xC + sbW, Bm - mBarHeight - h / 2.f);
  }
  // An all-zero bar is never hit by Inside.
  if (!mStyle->actionBar)
    mBar = RectF();
  UpdateContent();
  RefreshThumb();
  mDirty = true;
}

void QuorvanDropDownMenuGlobal::RefreshThumb()
{
  if (!mScrolling)
  {
    mThumb = RectF();
    return;
  }
  const float trackLength = mTrack.H();
  // The thumb covers the same share of the track as the panel does of the content. A track of 200
  // with ratio 2.5 gives a thumb of 80, and position 0.5 puts it 60 below the track's top.
  const float thumbLength = mContentRatio > 0.f ? trackLength / mContentRatio : 0.f;
  const float top = mTrack.top + (trackLength - thumbLength) * mScrollPosition;
  mThumb = RectF(mTrack.left, top, mTrack.right, top + thumbLength);
}

// ---- Opening and closing ----

void QuorvanDropDownMenuGlobal::Open(QuorvanDropDownMenuBase* owner, DropDownMenuStyle* style,
                                     std::vector<QuorvanDropDownMenuItem>* entries)
{
  // The previous owner no longer needs to tell this pop-up when it goes.
  if (mOwner != nullptr && mOwner != owner)
    mOwner->OnPopupDestroyed(this);
  // These pointers are used on later draws and mouse events, so style and entries must outlive the
  // open list, or the owner must call ForgetOwner first.
  mOwner = owner;
  mStyle = style;
  mEntries = entries;
  if (owner == nullptr || style == nullptr || entries == nullptr)
    return;
  // Rows are twice the text size high, which is why DrawRows can draw with half the row height and
  // still match the widths from Measure.
  Relayout(2.f * style->listTextSize, owner->GetDrawRect());
  RunForward(mOpenAnimation);
  // Set before the owner is told, so that an owner calling back from its hook finds the pop-up
  // open.
  mOpen = true;
  owner->OnPopupOpened();
  Hide(false);
}

bool QuorvanDropDownMenuGlobal::SelectById(int id)
{
  // A negative id clears the selection and leaves the title as it is.
  if (id < 0 || mEntries == nullptr)
  {
    mSelectedRow = -1;
    return true;
  }
  mSelectedRow = -1;
  for (std::size_t i = 0; i < mEntries->size(); ++i)
    if ((*mEntries)[i].id == id)
    {
      // The first match wins when an id occurs twice. The index is that of the entry, not of its
      // visible row, so it stays valid when groups fold.
      mSelectedRow = static_cast<int>(i);
      if (mStyle != nullptr)
        mStyle->title = (*mEntries)[i].buttonText;
      return true;
    }
  if (mStyle != nullptr)
    mStyle->title = "Error";
  return true;
}

// Unlike SelectById this leaves the style's title alone, so scrolling to an entry does not change
// the text.
void QuorvanDropDownMenuGlobal::SelectRowOfId(int id)
{
  mSelectedRow = -1;
  if (mEntries == nullptr || id < 0)
    return;
  for (std::size_t i = 0; i < mEntries->size(); ++i)
    if ((*mEntries)[i].id == id)
    {
      mSelectedRow = static_cast<int>(i);
      return;
    }
}

// Selects the entry, then scrolls only if its row is not fully in view. An entry without a row
// scrolls the list to its start, because its row number -1 gives a negative position that is
// clamped to 0.
void QuorvanDropDownMenuGlobal::ScrollToId(int id)
{
  SelectRowOfId(id);
  const int r = mSelectedRow >= 0 ? RowIndexOf(mSelectedRow) : -1;
  const float h = mRowHeight;
  const float panelH = mPanel.H();
  const float offset = GetScrollOffset();
  const float rowTop = static_cast<float>(r) * h;
  const float rowBottom = static_cast<float>(r + 1) * h;
  if (r >= 0 && rowTop >= offset && rowBottom <= offset + panelH)
    return;
  const float scrollable = static_cast<float>(VisibleRowCount()) * h - panelH;
  // Puts the row at the panel's lower edge. For row 10 with rows of 20, a panel of 160 and 240
  // hidden, the position is (220 - 160) / 240 = 0.25, so 60 to 220 is in view.
  if (scrollable > 0.f)
    mScrollPosition = std::clamp((rowBottom - panelH) / scrollable, 0.f, 1.f);
  RefreshThumb();
  mDirty = true;
}

// The owner hears of the closing at once, while the list is still shrinking. Owner, style and
// entries stay set because Draw needs them until the animation is over.
void QuorvanDropDownMenuGlobal::StartClose()
{
  RunBackward(mOpenAnimation);
  RunBackward(mThumbHover);
  mOpen = false;
  if (mOwner != nullptr)
    mOwner->OnPopupClosed();
}

// Closes without animation. The owner is told only if the list was still open, so a Close during
// the closing animation does not report it a second time.
void QuorvanDropDownMenuGlobal::Close()
{
  if (GetOpenAmount() > kVisible)
    SnapClosed();
  const bool wasOpen = mOpen;
  mOpen = false;
  if (mOwner != nullptr && wasOpen)
    mOwner->OnPopupClosed();
  Hide(true);
}

void QuorvanDropDownMenuGlobal::ForwardHoveredRow(int row)
{
  if (mOwner != nullptr)
    mOwner->SetHoveredRow(row);
}

// ---- Input ----

int QuorvanDropDownMenuGlobal::HitRow(float x, float y) const
{
  // Only x is tested against the panel; callers test the whole panel first, which keeps rows
  // scrolled out of view from being hit.
  if (mEntries == nullptr || x < mPanel.left || x >= mPanel.right)
    return -1;
  const float offset = GetScrollOffset();
  for (int i = 0; i < static_cast<int>(mEntries->size()); ++i)
  {
    const int r = RowIndexOf(i);
    if (r < 0)
      continue;
    const float top = mPanel.top + static_cast<float>(r) * mRowHeight - offset;
    if (y >= top && y < top + mRowHeight)
    {
      const QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(i)];
      // A lone header and entries without a row cannot be picked, so a point on such a header ends
      // in -1.
      if (e.Kind() == kDropDownItem || (mGrouped && e.groupHeader))
        return i;
    }
  }
  return -1;
}

void QuorvanDropDownMenuGlobal::HandleClick(float x, float y, const MouseModifiers& mod)
{
  // The bar lies below the panel, so it has to be handled before the test that treats a click
  // outside the panel as a wish to close.
  if (mStyle != nullptr && mStyle->actionBar && Inside(mBar, x, y))
  {
    if (mOwner != nullptr)
      mOwner->OnPresetBarClick(x, y, mod);
    mDirty = true;
    return;
  }
  mTrackPressed = Inside(mTrack, x, y);
  mThumbPressed = mTrackPressed && Inside(mThumb, x, y);
  if (Inside(mPanel, x, y) && mEntries != nullptr && mStyle != nullptr)
  {
    // A press on the track picks no entry even though the track lies inside the panel. Only a
    // press on the thumb begins a drag.
    if (mTrackPressed)
      return;
    const int entry = HitRow(x, y);
    mDirty = true;
    if (entry < 0)
      return;
    QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(entry)];
    // Row buttons come before the entry itself. If the owner declines the click, it goes on to
    // choose the entry.
    if (mStyle->rowButtons && !e.groupHeader && mOwner != nullptr)
    {
      const RectF row = DrawnRowRect(entry);
      for (int j = 0; j < static_cast<int>(mStyle->rowButtonWidths.size()); ++j)
      {
        const RectF button = RowButtonRect(row, j);
        if (Inside(button, x, y) && mOwner->OnItemButtonClick(e.id, j, button))
          return;
      }
    }
    if (e.groupHeader)
    {
      // Folding changes the number of rows and perhaps the width, so the layout is redone at once
      // while the list stays open.
      e.SetKind(e.groupOpen ? kDropDownHeaderFolded : kDropDownHeaderOpen);
      Relayout(2.f * mStyle->listTextSize, mOwner != nullptr ? mOwner->GetDrawRect() : RectF());
      return;
    }
    mStyle->title = e.buttonText;
    // A refusal leaves the list open and the selected row unchanged. With no owner the choice
    // counts as accepted.
    if (mOwner == nullptr || mOwner->SelectId(e.id))
    {
      mSelectedRow = entry;
      if (mGraphics != nullptr)
        mGraphics->SetCursorKind(kCursorArrow);
      StartClose();
    }
    return;
  }
  if (!(mStyle != nullptr && mStyle->actionBar && Inside(mBar, x, y)))
    StartClose();
}

void QuorvanDropDownMenuGlobal::OnMouseUp(float, float, const MouseModifiers&)
{
  mThumbPressed = false;
}

void QuorvanDropDownMenuGlobal::OnMouseDrag(float, float, float, float dy, const MouseModifiers&)
{
  if (!mThumbPressed)
    return;
  // The drag is measured against the distance the thumb can travel. With a track of 200 and a
  // thumb of 80, a move of 30 changes the position by 30 / 120 = 0.25.
  const float free = mTrack.H() - mThumb.H();
  const float before = mScrollPosition;
  if (free > 0.f)
    mScrollPosition = std::clamp(mScrollPosition + dy / free, 0.f, 1.f);
  RefreshThumb();
  // At either end of the track the clamped position stays the same, and the owner is not bothered.
  if (mScrollPosition != before && mOpen && mOwner != nullptr)
    mOwner->OnPopupScrolled();
  mDirty = true;
}

void QuorvanDropDownMenuGlobal::OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta)
{
  if (mScrolling)
  {
    // The rows move under a pointer that stays still, so the old hover would mark the wrong entry
    // until the next mouse move.
    mHoveredRow = -1;
    ForwardHoveredRow(-1);
    const int n = VisibleRowCount();
    // Counts the rows that do not fit, so that one unit of delta moves about one row: 20 rows at
    // ratio 2.5 show 8 and hide 12, giving a step of 1/12. A partly shown row counts as hidden.
    const float hidden =
        static_cast<float>(n) - (mContentRatio > 0.f ? std::trunc(static_cast<float>(n) / mContentRatio) : 0.f);
    if (hidden > 0.f)
      mScrollPosition = std::clamp(mScrollPosition - delta / hidden, 0.f, 1.f);
    RefreshThumb();
  }
  // The owner gets the wheel even when the list itself has nothing to scroll.
  if (mOpen && mOwner != nullptr)
    mOwner->OnPopupWheel(x, y, mod, delta);
  mDirty = true;
}

void QuorvanDropDownMenuGlobal::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  const bool bar = mStyle != nullptr && mStyle->actionBar;
  // A closing list no longer reacts to the pointer; the remaining hover state is cleared instead.
  if (!mOpen)
  {
    mHoveredRow = -1;
    ForwardHoveredRow(-1);
    if (bar && mOwner != nullptr)
      mOwner->OnPresetBarLeave();
    if (mGraphics != nullptr)
      mGraphics->SetCursorKind(kCursorArrow);
    ForwardHoveredRow(mHoveredRow);
    return;
  }
  if (bar && Inside(mBar, x, y))
  {
    mHoveredRow = -1;
    ForwardHoveredRow(-1);
    if (mOwner != nullptr)
      mOwner->OnPresetBarHover(x, y, mod);
    RunBackward(mThumbHover);
    return;
  }
  if (Inside(mTrack, x, y))
  {
    mHoveredRow = -1;
    ForwardHoveredRow(-1);
    if (mGraphics != nullptr)
      mGraphics->SetCursorKind(kCursorArrow);
    if (Inside(mThumb, x, y))
      RunForward(mThumbHover);
    else
      RunBackward(mThumbHover);
    // Over the track no row is hovered, so the rows and row buttons are released just as if the
    // pointer had left.
    OnMouseOut();
    if (bar && mOwner != nullptr)
      mOwner->OnPresetBarLeave();
    return;
  }
  if (Inside(mPanel, x, y))
    mHoveredRow = HitRow(x, y);
  else
    mHoveredRow = -1;
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(mHoveredRow >= 0 ? kCursorHand : kCursorArrow);
  RunBackward(mThumbHover);
  if (bar && mOwner != nullptr)
    mOwner->OnPresetBarLeave();
  if (mOwner != nullptr && mEntries != nullptr && mStyle != nullptr)
  {
    if (mHoveredRow < 0)
      mOwner->OnPopupHoverEnd();
    // Each visible row gets either a hover or an unhover on every move, so the owner's hooks must
    // bear repeated calls for an unchanged state.
    for (int i = 0; i < static_cast<int>(mEntries->size()); ++i)
    {
      if (RowIndexOf(i) < 0)
        continue;
      const QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(i)];
      if (Inside(ScrolledRowRect(i), x, y))
        mOwner->OnRowHover(e.id);
      else
        mOwner->OnRowUnhover(e.id);
      if (mStyle->rowButtons && !e.groupHeader)
        for (int j = 0; j < static_cast<int>(mStyle->rowButtonWidths.size()); ++j)
        {
          const RectF button = RowButtonRect(DrawnRowRect(i), j);
          if (Inside(button, x, y))
            mOwner->StartRowButtonHover(e.id, j, button);
          else
            mOwner->EndRowButtonHover(e.id, j, button);
        }
    }
  }
  // Sent after the row hooks, so an owner handling those still sees the previous hovered row.
  ForwardHoveredRow(mHoveredRow);
  mDirty = true;
}

void QuorvanDropDownMenuGlobal::OnMouseOut()
{
  mHoveredRow = -1;
  ForwardHoveredRow(-1);
  if (mOpen && mOwner != nullptr && mEntries != nullptr && mStyle != nullptr)
  {
    mOwner->OnPopupHoverEnd();
    for (int i = 0; i < static_cast<int>(mEntries->size()); ++i)
    {
      const QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(i)];
      mOwner->OnRowUnhover(e.id);
      // Entries without a row are left out, since DrawnRowRect would hand back the place of row 0
      // for them.
      if (mStyle->rowButtons && !e.groupHeader && RowIndexOf(i) >= 0)
      {
        const RectF row = DrawnRowRect(i);
        for (int j = 0; j < static_cast<int>(mStyle->rowButtonWidths.size()); ++j)
          mOwner->EndRowButtonHover(e.id, j, RowButtonRect(row, j));
      }
    }
  }
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(kCursorArrow);
}

// Serves as the per-frame tick: it moves the animations on, passes the open amount to the owner
// and finishes a close. It asks for a redraw each time, whether or not something changed.
bool QuorvanDropDownMenuGlobal::IsDirty()
{
  mOpenAnimation.Update();
  mThumbHover.Update();
  const float o = GetOpenAmount();
  if (mOwner != nullptr)
    mOwner->SetPopupOpenAmount(o);
  if (mEntries != nullptr)
    for (QuorvanDropDownMenuItem& e : *mEntries)
    {
      e.hover.Update();
      e.marquee.Update();
    }
  // The closing animation ends here. Testing mOpen keeps a list that has just been opened, and
  // whose amount is still near zero, from being hidden again.
  if (o < kVisible && !mOpen && !mHidden)
    Hide(true);
  return true;
}

void QuorvanDropDownMenuGlobal::OnRectChanged()
{
  const RectF& r = mDrawRect;
  if (r.left == mLastRect.left && r.top == mLastRect.top && r.right == mLastRect.right &&
      r.bottom == mLastRect.bottom)
    return;
  // The panel was laid out for the old rectangle, so the list closes instead of staying in the
  // wrong place.
  if (mOpen)
    StartClose();
  else
  {
    RunBackward(mOpenAnimation);
    RunBackward(mThumbHover);
  }
  mLastRect = r;
}

// ---- Drawing ----

void QuorvanDropDownMenuGlobal::DrawFoldArrow(IGraphics& graphics, const RectF& rect, float size, float turn,
                                              const FillPattern& pattern)
{
  // The arrow is twice as wide as high and points down at turn 0; a turn of 0.5 makes it point up.
  // A size of 4 gives 8 by 4, ending 1 short of the right edge.
  const float xr = rect.right - size / 4.f;
  const float xl = xr - 2.f * size;
  const float yt = rect.top + (rect.H() - size) / 2.f;
  const float yb = yt + size;
  const float cx = (xl + xr) / 2.f, cy = (yt + yb) / 2.f;
  graphics.PushTransform();
  AffineMatrix m = graphics.GetTransform();
  // Moving the centre to the origin and back makes the arrow turn in place.
  m.Multiply(AffineMatrix::Translation(cx, cy));
  m.Multiply(AffineMatrix::Rotation(turn * 2.0 * std::numbers::pi));
  m.Multiply(AffineMatrix::Translation(-cx, -cy));
  graphics.SetTransform(m);
  graphics.PathMoveTo(xl, yt);
  graphics.PathLineTo(cx, yb);
  graphics.PathLineTo(xr, yt);
  StrokeOptions options;
  options.lineCap = StrokeOptions::kCapButt;
  options.lineJoin = StrokeOptions::kJoinMiter;
  graphics.StrokePath(pattern, 2.f, options);
  graphics.PopTransform();
}

void QuorvanDropDownMenuGlobal::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // This resets the clip, so the view state's own clip has to be added after it.
  ApplyViewState(graphics);
  const ColorAdjustStack* stack = GetColorAdjustStack();
  if (stack != nullptr && !stack->Top().clip.IsAllZero())
    graphics.ClipToRect(stack->Top().clip);
  const float o = GetOpenAmount();
  if (o > kVisible && mOwner != nullptr && mStyle != nullptr && mEntries != nullptr)
  {
    const RectF b = mOwner->GetDrawRect();
    const float barH = mBarHeight;
    // The outline grows out of the button: at amount 0 it is the button's rectangle, at 1 the
    // panel with the bar below it.
    const RectF M(b.left + (mPanel.left - b.left) * o, b.top + (mPanel.top - b.top) * o,
                  b.right + (mPanel.right - b.right) * o, b.bottom + (mPanel.bottom + barH - b.bottom) * o);
    // The radius goes from half the button's height to the style's value. For a button 30 high and
    // a radius of 6 it is 15, then 10.5 halfway, then 6.
    const float r = (b.bottom - b.top) / 2.f * (1.f - o) + o * mStyle->cornerRadius;
    mShadow.opacity = o * mStyle->shadowOpacity;
    mShadow.size = mStyle->shadowSize;
    mShadow.distance = 0.f;
    mShadow.angle = 90.f;
    mShadow.DrawRectShadow(graphics, M, r);
    graphics.ClipToRect(M);
    graphics.FillRoundRect(WithAlphaTimes(mStyle->panelFill, o), M, r);
    if (mStyle->actionBar)
    {
      RectF bar = mBar;
      // The bar rises from its bottom edge as the list opens.
      bar.top = bar.bottom - o * barH;
      mOwner->DrawPresetBar(bar, o);
    }
    // Recomputed on each draw, because the entries can change without a new layout.
    UpdateContent();
    const float offset = GetScrollOffset();
    const RectF list(M.left, M.top, M.right, M.bottom - barH);
    // A selected entry inside a folded group has no row, and without this test the highlight would
    // land on row 0.
    if (mSelectedRow >= 0 && mSelectedRow < static_cast<int>(mEntries->size()) && RowIndexOf(mSelectedRow) >= 0)
    {
      graphics.PushTransform();
      ctx->save();
      graphics.ClipToRect(list);
      RectF row = GetRowRect(*mEntries, mSelectedRow, mRowHeight);
      row.top -= offset;
      row.bottom -= offset;
      const ColorARGB fill = WithAlphaTimes(mStyle->selectedFill, o);
      // A row well away from both ends is a plain rectangle. One within the corner radius of the
      // top or bottom is stretched to that edge and rounded there, so it follows the outline.
      if (M.top < row.top - r && row.bottom + r < M.bottom)
        graphics.FillRect(fill, row);
      else if (row.top - r <= M.top)
      {
        row.top = std::min(row.top, M.top);
        graphics.FillRoundRectCorners(fill, row, r, r, 0.f, 0.f);
      }
      else
      {
        row.bottom = std::max(row.bottom, M.bottom);
        graphics.FillRoundRectCorners(fill, row, 0.f, 0.f, r, r);
      }
      graphics.PopState();
    }
    if (mHoveredRow >= 0 && mHoveredRow < static_cast<int>(mEntries->size()))
    {
      const int id = (*mEntries)[static_cast<std::size_t>(mHoveredRow)].id;
      // The style can name entries that are not highlighted under the pointer.
      const std::vector<int>& skip = mStyle->noHoverIds;
      if (std::find(skip.begin(), skip.end(), id) == skip.end())
      {
        graphics.PushTransform();
        ctx->save();
        graphics.ClipToRect(list);
        RectF row = GetRowRect(*mEntries, mHoveredRow, mRowHeight);
        row.top -= offset;
        row.bottom -= offset;
        graphics.FillRect(WithAlphaTimes(mStyle->hoverFill, o), row);
        graphics.PopState();
      }
    }
    if (mScrolling)
    {
      RefreshThumb();
      const float x0 = mPanel.right - mTrack.W();
      // Track and thumb both start as the whole right-hand strip of the panel and shrink into
      // place while the list opens.
      const RectF start(x0, mPanel.top, mPanel.right, mPanel.bottom);
      const RectF track = Lerp(start, mTrack, o);
      const RectF thumb = Lerp(start, mThumb, o);
      StrokeOptions round;
      round.lineCap = StrokeOptions::kCapRound;
      const float tx = (track.left + track.right) / 2.f;
      graphics.PathMoveTo(tx, track.top);
      graphics.PathLineTo(tx, track.bottom);
      graphics.StrokePath(FillPattern::MakeSolid(WithAlphaTimes(mStyle->scrollTrackColor, o)), 2.f, round);
      const float hx = (thumb.left + thumb.right) / 2.f;
      graphics.PathMoveTo(hx, thumb.top);
      graphics.PathLineTo(hx, thumb.bottom);
      // The thumb line thickens from 4 to 7 while hovered.
      graphics.StrokePath(FillPattern::MakeSolid(WithAlphaTimes(mStyle->itemTextColor, o)),
                          4.f + 3.f * mThumbHover.GetValue(), round);
    }
    graphics.ClipToRect(list);
    DrawRows(graphics, list, o);
  }
  ctx->reset_clip();
}

void QuorvanDropDownMenuGlobal::DrawRows(IGraphics& graphics, const RectF& listRect, float open)
{
  const float h = mRowHeight;
  const float o = std::clamp(open, 0.f, 1.f);
  ColorAdjustStack ownStack;
  // Without a shared view state a default stack stands in, so the colours below need no null test.
  const ColorAdjustStack& adjust = GetColorAdjustStack() != nullptr ? *GetColorAdjustStack() : ownStack;
  // Text and line colours take their alpha from the open amount alone; the alpha of the style's
  // colours is not used.
  const int alpha = static_cast<int>(255.f * o);
  const ColorARGB item = adjust.Apply(ColorARGB(alpha, mStyle->itemTextColor.r, mStyle->itemTextColor.g,
                                                mStyle->itemTextColor.b));
  const ColorARGB header = adjust.Apply(ColorARGB(alpha, mStyle->headerTextColor.r, mStyle->headerTextColor.g,
                                                  mStyle->headerTextColor.b));
  const ColorARGB line = adjust.Apply(ColorARGB(alpha, mStyle->scrollTrackColor.r, mStyle->scrollTrackColor.g,
                                                mStyle->scrollTrackColor.b));
  RectF L = listRect;
  // R is the rectangle of the current row and steps down by one row for each entry that has one.
  // It must advance by the rules of RowIndexOf, or drawing and hit testing drift apart.
  RectF R(mPanel.left + h / 4.f, mPanel.top, mPanel.right - h / 4.f, mPanel.top + h);
  if (mScrolling)
  {
    const float offset = GetScrollOffset();
    R.top -= offset;
    R.bottom -= offset;
    R.right -= mTrack.W();
    L.right -= mTrack.W();
  }
  if (mHoveredRow >= 0 && mHoveredRow < static_cast<int>(mEntries->size()))
  {
    QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(mHoveredRow)];
    if (e.Kind() == kDropDownItem || e.Kind() == kDropDownItemWithoutRow)
    {
      // The animations are set up for the hovered entry just before they are first started.
      e.hover.SetRange(0.f, 1.f, 0);
      e.hover.SetEasing(kEaseQuintOut);
      e.hover.SetForwardDuration(0.3f);
      e.hover.SetBackwardDuration(0.3f);
      e.marquee.SetRange(0.f, 1.f, 0);
      e.marquee.SetForwardEasing(kEaseLinear);
      e.marquee.SetBackwardEasing(kEaseQuintOut);
      e.marquee.SetBackwardDuration(0.f);
    }
  }
  const float buttons = mStyle->RowButtonsWidth();
  const TextStyle itemText(mStyle->font.c_str(), h / 2.f, item, TextStyle::kLeft, TextStyle::kMiddle);
  const TextStyle headerText(mStyle->headerFont.c_str(), h / 2.f, header, TextStyle::kLeft, TextStyle::kMiddle);
  bool underHeader = false;
  bool folded = false;
  for (int i = 0; i < static_cast<int>(mEntries->size()); ++i)
  {
    QuorvanDropDownMenuItem& e = (*mEntries)[static_cast<std::size_t>(i)];
    const int kind = e.Kind();
    // The text area leaves out the row buttons and whatever part of the row lies outside the list.
    RectF A(L.left, std::max(R.top, L.top), L.right - buttons, std::min(R.bottom, L.bottom));
    const bool hovered = i == mHoveredRow;
    if (hovered)
    {
      // The part of the text that does not fit: an indent of 20 and a text of 230 in a space of
      // 200 leave 50. Dividing by the speed makes long and short texts slide equally fast.
      e.overflow = std::max(0.f, e.indentWidth + e.textWidth - A.W());
      e.marquee.SetForwardDuration(e.overflow / kMarqueeSpeed);
    }
    const bool visible = R.Intersects(mPanel);
    if (kind == kDropDownHeaderOpen || kind == kDropDownHeaderFolded)
    {
      underHeader = true;
      folded = kind == kDropDownHeaderFolded;
      if (visible)
      {
        graphics.PushTransform();
        graphics.ClipToRect(RectF(L.left - 10.f, L.top, mScrolling ? L.right : L.right + 10.f, L.bottom));
        // The first entry gets no separating line above it.
        if (i > 0)
          graphics.DrawLine(line, R.left, R.top - 0.5f, R.right, R.top - 0.5f, 1.f);
        graphics.DrawText(headerText, e.listText.c_str(), R);
        if (mGrouped)
          DrawFoldArrow(graphics, R, h / 6.f, folded ? 0.5f : 0.f, FillPattern::MakeSolid(line));
        graphics.ClipToRect(L);
        graphics.PopTransform();
      }
      // Headers out of view are not drawn but still move R on.
      R.top += h;
      R.bottom += h;
      continue;
    }
    // These entries have no row, so R stays where it is.
    if (folded || kind == kDropDownItemWithoutRow)
      continue;
    // Called for rows scrolled out of view too, so the owner can follow every row's position.
    if (mOwner != nullptr)
      mOwner->OnDrawRow(e.id, R, o);
    if (visible)
    {
      if (hovered)
      {
        if (!RunsForward(e.hover))
          e.hover.StartForward();
        if (!RunsForward(e.marquee))
          e.marquee.StartForward();
      }
      else
      {
        if (RunsForward(e.hover))
          e.hover.StartBackward();
        if (RunsForward(e.marquee))
          e.marquee.StartBackward();
      }
      if (e.defaultMark)
        graphics.DrawStarIcon(RectF(R.left - 4.f, R.top + h / 4.f, R.left, R.bottom - h / 4.f),
                              FillPattern::MakeSolid(item), 1.f);
      const std::string text = underHeader ? "    " + e.listText : e.listText;
      float shift = 0.f;
      // The test on the hover value lets a row glide back after the pointer has left it.
      if (hovered || e.hover.GetValue() > kVisible)
      {
        // A hovered text that is too long slides left until its end shows; any other moves right a
        // little, 2 for a row height of 24.
        if (e.overflow > 0.f && hovered)
          shift = -e.overflow * e.marquee.GetValue();
        else
          shift = std::floor(h / 10.f) * e.hover.GetValue();
      }
      graphics.PushTransform();
      graphics.ClipToRect(A);
      graphics.DrawText(itemText, text.c_str(), RectF(R.left + shift, R.top, R.right + shift, R.bottom));
      graphics.ClipToRect(L);
      graphics.PopTransform();
      if (mOwner != nullptr)
      {
        // Called after the text, so the owner's decoration lies on top of it. The buttons use the
        // same rectangles as the click test.
        mOwner->DecorateItem(e.id, -1, R);
        if (mStyle->rowButtons)
          for (int j = 0; j < static_cast<int>(mStyle->rowButtonWidths.size()); ++j)
            mOwner->DecorateItem(e.id, j, RowButtonRect(R, j));
      }
    }
    R.top += h;
    R.bottom += h;
  }
}
