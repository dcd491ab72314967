/*
 * Holds a one-line entry's text as code points, with caret and anchor as indices into them, while
 * the length limit counts UTF-16 units. Open loads and selects the initial text; typing, pasting
 * and erasing then work on the selection between anchor and caret and leave the two equal. A
 * change also sets the edited flag, which decides whether CommittedText returns the stored initial
 * string or re-encodes the current text.
 */
#include "WDL/IPlug/graphics/TextEntryBuffer.h"

#include <algorithm>

#include "common/Utf.h"

namespace
{
std::u32string DecodeAll(const std::string& utf8)
{
  // The loop ends only if DecodeUTF8 moves position forward on each call; Paste passes its bytes
  // here without checking them first.
  std::u32string out;
  std::size_t position = 0;
  while (position < utf8.size())
    out.push_back(DecodeUTF8(utf8, position));
  return out;
}

std::string EncodeAll(const std::u32string& text, std::size_t begin, std::size_t end)
{
  std::string out;
  for (std::size_t i = begin; i < end && i < text.size(); ++i)
    AppendUTF8(out, text[i]);
  return out;
}
} // namespace

bool TextEntryAcceptsCharacter(const char* characters, bool refuse, char32_t character)
{
  if (characters == nullptr || characters[0] == '\0')
    return true;
  std::string utf8;
  AppendUTF8(utf8, character);
  // The empty test matters because find reports an empty string as present in any list.
  const bool found = !utf8.empty() && std::string(characters).find(utf8) != std::string::npos;
  if (refuse)
    return !found;
  return character == 8 || found;
}

std::size_t TextEntryBuffer::Utf16Length(const std::u32string& text)
{
  // A code point above 0xFFFF takes a surrogate pair, so "a" plus U+1F600 counts as 3 units but 2
  // indices.
  std::size_t units = 0;
  for (char32_t c : text)
    units += c > 0xFFFF ? 2 : 1;
  return units;
}

void TextEntryBuffer::Open(const std::string& initialUtf8, int maxLengthUtf16)
{
  Clear();
  mMaxLength = std::max(0, maxLengthUtf16);
  // A rejected text leaves mInitial empty too, so committing without an edit gives an empty
  // string. The entry's own limit isn't applied here.
  if (IsValidUTF8(initialUtf8))
  {
    std::u32string decoded = DecodeAll(initialUtf8);
    if (Utf16Length(decoded) <= kMaxInitialUtf16)
    {
      mText = std::move(decoded);
      mInitial = initialUtf8;
    }
  }
  SelectAll();
}

void TextEntryBuffer::Clear()
{
  mText.clear();
  mInitial.clear();
  mCaret = mAnchor = 0;
  mMaxLength = 0;
  mEdited = false;
}

void TextEntryBuffer::DeleteSelection()
{
  if (!HasSelection())
    return;
  const std::size_t start = SelectionStart();
  mText.erase(start, SelectionEnd() - start);
  mCaret = mAnchor = start;
  mEdited = true;
}

bool TextEntryBuffer::Insert(const std::u32string& text)
{
  if (text.empty())
    return true;
  // Selected text is about to go, so it doesn't count: with limit 5 and 2 of 5 units selected, 2
  // new units fit and 3 are refused, leaving the selection intact.
  const std::size_t selected = Utf16Length(mText.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
  if (Utf16Length(mText) - selected + Utf16Length(text) > static_cast<std::size_t>(mMaxLength))
    return false;
  DeleteSelection();
  mText.insert(mCaret, text);
  mCaret += text.size();
  mAnchor = mCaret;
  mEdited = true;
  return true;
}

void TextEntryBuffer::Paste(const std::string& utf8)
{
  std::u32string text;
  for (char32_t c : DecodeAll(utf8))
    if (c != U'\r' && c != U'\n')
      text.push_back(c);
  const std::size_t selected = Utf16Length(mText.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
  const std::size_t kept = Utf16Length(mText) - selected;
  // An initial text may exceed the limit, and the unsigned subtraction would then wrap: limit 4
  // with 10 kept gives room 0.
  std::size_t room =
      static_cast<std::size_t>(mMaxLength) > kept ? static_cast<std::size_t>(mMaxLength) - kept : 0;
  std::u32string fitting;
  for (char32_t c : text)
  {
    const std::size_t units = c > 0xFFFF ? 2 : 1;
    // Stopping instead of skipping keeps the pasted part an unbroken prefix.
    if (units > room)
      break;
    room -= units;
    fitting.push_back(c);
  }
  // When nothing fits, the selection survives. A paste that is empty after filtering goes on and
  // deletes it.
  if (fitting.empty() && !text.empty())
    return;
  DeleteSelection();
  mText.insert(mCaret, fitting);
  mCaret += fitting.size();
  mAnchor = mCaret;
  mEdited = true;
}

void TextEntryBuffer::Backspace()
{
  if (HasSelection())
  {
    DeleteSelection();
    return;
  }
  if (mCaret == 0)
    return;
  mText.erase(mCaret - 1, 1);
  mAnchor = --mCaret;
  mEdited = true;
}

void TextEntryBuffer::Delete()
{
  if (HasSelection())
  {
    DeleteSelection();
    return;
  }
  if (mCaret >= mText.size())
    return;
  mText.erase(mCaret, 1);
  mEdited = true;
}

void TextEntryBuffer::SetCaret(std::size_t position, bool extendSelection)
{
  mCaret = std::min(position, mText.size());
  if (!extendSelection)
    mAnchor = mCaret;
}

void TextEntryBuffer::MoveCaret(int delta, bool extendSelection)
{
  if (!extendSelection && HasSelection())
  {
    // An arrow collapses the selection to the side it points to.
    SetCaret(delta < 0 ? SelectionStart() : SelectionEnd(), false);
    return;
  }
  // Signed arithmetic lets a step left from 0 become -1 and clamp to 0; SetCaret limits the other
  // end.
  const long target = static_cast<long>(mCaret) + delta;
  SetCaret(static_cast<std::size_t>(std::max(0L, target)), extendSelection);
}

void TextEntryBuffer::MoveCaretHome(bool extendSelection)
{
  SetCaret(0, extendSelection);
}

void TextEntryBuffer::MoveCaretEnd(bool extendSelection)
{
  SetCaret(mText.size(), extendSelection);
}

void TextEntryBuffer::SelectAll()
{
  mAnchor = 0;
  mCaret = mText.size();
}

std::string TextEntryBuffer::TextUtf8() const
{
  return EncodeAll(mText, 0, mText.size());
}

std::string TextEntryBuffer::SelectedUtf8() const
{
  return EncodeAll(mText, SelectionStart(), SelectionEnd());
}

std::string TextEntryBuffer::CommittedText() const
{
  if (!mEdited)
    return mInitial;
  std::string out;
  std::size_t units = 0;
  for (char32_t c : mText)
  {
    // Counting before appending drops a surrogate pair that would straddle the limit.
    units += c > 0xFFFF ? 2 : 1;
    if (units > static_cast<std::size_t>(mMaxLength))
      break;
    AppendUTF8(out, c);
  }
  return out;
}
