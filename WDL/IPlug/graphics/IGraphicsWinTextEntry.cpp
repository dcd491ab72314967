// The editor's one-line text entry: opened by a control, edited here, drawn over the controls at
// the end of every paint, and closed by the next timer tick after a commit or cancel request.

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/graphics/IGraphicsWinFonts.h"
#include "common/Utf.h"

namespace
{
constexpr int kVkBackspace = 8;
constexpr int kVkReturn = 13;
constexpr int kVkEscape = 27;
constexpr int kVkEnd = 35;
constexpr int kVkHome = 36;
constexpr int kVkLeft = 37;
constexpr int kVkRight = 39;
constexpr int kVkDelete = 46;
constexpr float kEntryMargin = 1.f; // logical units between the entry's edge and its text
const ColorARGB kSelectionColor{110, 51, 153, 255};
} // namespace

void IGraphicsWin::CreateTextEntry(IControl* control, const TextStyle& style, const RectF& rect,
                                   int maxLength, const char* text)
{
  // An entry whose close is requested but not yet carried out still counts as open, so a new
  // request is ignored until then.
  if (IsTextEntryOpen() || control == nullptr || GetWindowHandle() == nullptr)
    return;
  mEntryRect = rect;
  // A rectangle that would shrink to a pixel or less still gets one.
  const float s = Scale();
  // At scale 2, a height of 0.25 is half a pixel; adding 1 / 2 logical unit makes it one and a
  // half pixels.
  if (rect.H() * s <= 1.f)
    mEntryRect.bottom += 1.f / s;
  if (rect.W() * s <= 1.f)
    mEntryRect.right += 1.f / s;
  mEntryStyle = style;
  mEntry.Open(text != nullptr ? text : "", maxLength);
  // The style's font when the entry-font cache knows it, else the editor's default font.
  const bool cached = static_cast<bool>(EntryFontCache::Instance().Find(style.fontName, 1.0));
  mEntryFontName =
      cached || mBackend->defaultFontName.empty() ? std::string(style.fontName) : mBackend->defaultFontName;
  mEntryControl = control;
  mEntryState = kEntryEditing;
  mEntrySelecting = false;
  mEntryScroll = 0.f;
  // The offsets stay empty until the first paint measures them; until then EntryCaretAt answers
  // with the end of the text.
  mEntryCaretOffsets.clear();
  mWindow->Focus();
  InvalidateEntry();
}

void IGraphicsWin::CancelTextEntry()
{
  // Only marks the request. The control and the text stay in place until the timer tick closes the
  // entry, so this can be called while a key or mouse event is still being handled.
  if (IsTextEntryOpen())
    mEntryState = kEntryCancel;
}

void IGraphicsWin::DestroyTextEntry()
{
  InvalidateEntry(); // what lies under the entry shows again
  // From here on IsTextEntryOpen is false. The text is cleared just below, so a commit must have
  // read it before this call.
  mEntryControl = nullptr;
  mEntryState = kEntryEditing;
  mEntry.Clear();
  mEntrySelecting = false;
  mEntryScroll = 0.f;
  mEntryCaretOffsets.clear();
}

void IGraphicsWin::OnFocusChanged(bool focused)
{
  // A close already requested stays requested.
  if (!IsTextEntryOpen() || mEntryState == kEntryCancel || mEntryState == kEntryCommit)
    return;
  // Losing the focus commits what was typed instead of discarding it.
  mEntryState = focused ? kEntryRefocused : kEntryCommit;
}

bool IGraphicsWin::EntryHit(float x, float y) const
{
  // Left and top edges belong to the entry, right and bottom do not, so a point on a shared edge
  // hits only one of two adjoining rectangles.
  return x >= mEntryRect.left && x < mEntryRect.right && y >= mEntryRect.top && y < mEntryRect.bottom;
}

void IGraphicsWin::InvalidateEntry()
{
  if (!mWindow)
    return;
  const float s = Scale();
  // Edges round outward and gain one pixel, so partly covered pixels are repainted too. At scale
  // 1.5, a left edge of 10.5 becomes 15.75, then 15, then 14.
  const int left = static_cast<int>(std::floor(mEntryRect.left * s)) - 1;
  const int top = static_cast<int>(std::floor(mEntryRect.top * s)) - 1;
  const int right = static_cast<int>(std::ceil(mEntryRect.right * s)) + 1;
  const int bottom = static_cast<int>(std::ceil(mEntryRect.bottom * s)) + 1;
  mWindow->Invalidate(left, top, right - left, bottom - top);
}

bool IGraphicsWin::EntryKeyDown(int virtualKey, const WindowModifiers& modifiers)
{
  // The entry has the keyboard: every key stays with it.
  switch (virtualKey)
  {
  case kVkReturn:
    mEntryState = kEntryCommit;
    return true;
  case kVkEscape:
    mEntryState = kEntryCancel;
    return true;
  case kVkBackspace:
    // Goes through EntryCharacter, which applies the control's character filter and does its own
    // repaint, hence the direct return.
    EntryCharacter(8);
    return true;
  case kVkDelete:
    mEntry.Delete();
    break;
  case kVkLeft:
    mEntry.MoveCaret(-1, modifiers.shift);
    break;
  case kVkRight:
    mEntry.MoveCaret(1, modifiers.shift);
    break;
  case kVkHome:
    mEntry.MoveCaretHome(modifiers.shift);
    break;
  case kVkEnd:
    mEntry.MoveCaretEnd(modifiers.shift);
    break;
  default:
    // Plain keys are consumed without effect here; their characters arrive separately through
    // OnTextInput.
    if (!modifiers.control)
      return true;
    if (virtualKey == 'A')
      mEntry.SelectAll();
    else if ((virtualKey == 'C' || virtualKey == 'X') && mEntry.HasSelection() &&
             mServices.desktop != nullptr)
    {
      // Copying must come before the delete, which takes the selected text away.
      mServices.desktop->SetClipboardText(mEntry.SelectedUtf8());
      if (virtualKey == 'X')
        mEntry.Delete();
    }
    else if (virtualKey == 'V' && mServices.desktop != nullptr)
    {
      std::string pasted;
      if (mServices.desktop->GetClipboardText(pasted))
      {
        // Pasted text passes the same filter as typed text.
        std::string accepted;
        std::size_t position = 0;
        while (position < pasted.size())
        {
          // DecodeUTF8 moves position forward, which is what ends this loop. In an entry that
          // accepts only digits, "1a2" is pasted as "12".
          const char32_t c = DecodeUTF8(pasted, position);
          if (TextEntryAcceptsCharacter(mEntryControl->GetTextEntryCharacters(),
                                        mEntryControl->GetTextEntryRefusesCharacters(), c))
            AppendUTF8(accepted, c);
        }
        mEntry.Paste(accepted);
      }
    }
    break;
  }
  InvalidateEntry();
  return true;
}

void IGraphicsWin::OnTextInput(const std::string& utf8)
{
  if (!IsTextEntryOpen())
    return;
  std::size_t position = 0;
  while (position < utf8.size())
    EntryCharacter(DecodeUTF8(utf8, position));
}

void IGraphicsWin::EntryCharacter(char32_t character)
{
  // Character 8 is let through because it stands for backspace here, not for text.
  if (character < 32 && character != 8)
    return; // control characters type nothing in a one-line entry
  if (!TextEntryAcceptsCharacter(mEntryControl->GetTextEntryCharacters(),
                                 mEntryControl->GetTextEntryRefusesCharacters(), character))
    return;
  if (character == 8)
    mEntry.Backspace();
  else
    mEntry.Insert(std::u32string(1, character));
  InvalidateEntry();
}

// Picks the caret position nearest to x by comparing with the midpoints between positions. With
// the text at 100 and offsets 0, 10 and 30, x = 104 gives 0, 112 gives 1 and 125 gives 2.
std::size_t IGraphicsWin::EntryCaretAt(float x) const
{
  const std::size_t n = mEntryCaretOffsets.size();
  if (n == 0)
    return mEntry.Text().size();
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (x < mEntryTextLeft + (mEntryCaretOffsets[i] + mEntryCaretOffsets[i + 1]) / 2.f)
      return i;
  return n - 1;
}

void IGraphicsWin::EntryMouseDown(float x, float y, bool extend)
{
  mEntry.SetCaret(EntryCaretAt(x), extend);
  mEntrySelecting = true;
  InvalidateEntry();
}

// Besides drawing, this refreshes the caret offsets, scroll and text origin that mouse hits depend
// on, so EntryCaretAt reflects the last paint rather than later edits.
void IGraphicsWin::DrawTextEntry()
{
  qg_context* context = GetContext();
  if (!IsTextEntryOpen() || context == nullptr)
    return;
  const RectF r = mEntryRect;
  SetCurrentControlRect(r);
  // The clip left by earlier drawing is dropped first; the new one matters because scrolled text
  // runs past the entry's edges.
  context->reset_clip();
  context->clip_rect(r.left, r.top, r.W(), r.H());
  FillRect(mEntryStyle.entryBackground, r);

  TextStyle style = mEntryStyle;
  style.SetFontName(mEntryFontName.c_str());
  style.color = mEntryStyle.entryText;
  // Drawing is always left-aligned because the style's own alignment is worked into left below.
  // That keeps glyphs, caret and selection on the same origin.
  style.hAlign = TextStyle::kLeft;
  style.rotation = 0.f;

  // Caret offsets of every position, from the measured prefixes.
  const std::u32string& text = mEntry.Text();
  // Starting with 0 gives one more offset than there are characters, so caret and selection
  // positions index the list directly, the end of the text included.
  mEntryCaretOffsets.assign(1, 0.f);
  std::string prefix;
  for (char32_t c : text)
  {
    AppendUTF8(prefix, c);
    RectF measureRect(0.f, 0.f, 100000.f, r.H());
    mEntryCaretOffsets.push_back(MeasureText(style, prefix.c_str(), measureRect));
  }
  const float total = mEntryCaretOffsets.back();
  const float room = std::max(0.f, r.W() - 2.f * kEntryMargin);
  float left = r.left + kEntryMargin;
  if (total <= room)
  {
    mEntryScroll = 0.f;
    // In an entry from 0 to 100 with text 30 wide, right alignment starts at 100 - 1 - 30 = 69 and
    // centring at 35.
    if (mEntryStyle.hAlign == TextStyle::kRight)
      left = r.right - kEntryMargin - total;
    else if (mEntryStyle.hAlign != TextStyle::kLeft)
      left = r.left + (r.W() - total) / 2.f;
  }
  else
  {
    // Scrolled so that the caret stays in view.
    const float caretX = mEntryCaretOffsets[std::min(mEntry.Caret(), mEntryCaretOffsets.size() - 1)];
    // With room for 98, a caret at 150 scrolls the text by 52; moving it back to 40 then lowers
    // the scroll to 40.
    if (caretX - mEntryScroll > room)
      mEntryScroll = caretX - room;
    if (caretX < mEntryScroll)
      mEntryScroll = caretX;
    // Total exceeds room in this branch, so the range is valid. After a deletion the clamp pulls
    // the text right again, leaving no gap at its end.
    mEntryScroll = std::clamp(mEntryScroll, 0.f, total - room);
    left -= mEntryScroll;
  }
  mEntryTextLeft = left;

  if (mEntry.HasSelection())
  {
    const float x1 = left + mEntryCaretOffsets[mEntry.SelectionStart()];
    const float x2 = left + mEntryCaretOffsets[mEntry.SelectionEnd()];
    FillRect(kSelectionColor, RectF(x1, r.top + 1.f, x2, r.bottom - 1.f));
  }
  const std::string utf8 = mEntry.TextUtf8();
  // The rectangle reaches well past the measured end so that it does not limit the text; the clip
  // does the trimming.
  if (!utf8.empty())
    DrawText(style, utf8.c_str(), RectF(left, r.top, left + total + r.W(), r.bottom));
  if (!mEntry.HasSelection())
  {
    // The half unit centres the line on a pixel column at scale 1: 12.3 becomes 12.5, and a width
    // of 1 covers 12 to 13.
    const float x = std::round(left + mEntryCaretOffsets[mEntry.Caret()]) + 0.5f;
    const float inset = std::max(1.f, r.H() * 0.15f);
    DrawLine(mEntryStyle.entryText, x, r.top + inset, x, r.bottom - inset, 1.f);
  }
  context->reset_clip();
}
