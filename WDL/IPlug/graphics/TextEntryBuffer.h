#pragma once
// The editing model of the editor's one-line text entry: the text, the caret and the selection,
// the length limit (counted in UTF-16 units, as the entry's limit has always been counted) and the
// character filter of the control that opened the entry. Drawing and the entry's states live in
// IGraphicsWin. GUI thread only.

#include <cstddef>
#include <string>

class IControl;

// The control's character filter: with an empty list every character passes; in allow mode only
// listed characters pass, backspace (8) always; in exclude mode listed characters are swallowed.
bool TextEntryAcceptsCharacter(const char* characters, bool refuse, char32_t character);

class TextEntryBuffer
{
public:
  static constexpr std::size_t kMaxInitialUtf16 = 1023;

  // An initial text longer than kMaxInitialUtf16 UTF-16 units (or not valid UTF-8) opens empty.
  // Everything is selected.
  void Open(const std::string& initialUtf8, int maxLengthUtf16);
  void Clear();

  // Typing: replaces the selection; refused (false) when the result would pass the limit.
  bool Insert(const std::u32string& text);
  // Pasting: as much of the text as fits, line breaks dropped.
  void Paste(const std::string& utf8);
  void Backspace();
  void Delete();
  void MoveCaret(int delta, bool extendSelection);
  void MoveCaretHome(bool extendSelection);
  void MoveCaretEnd(bool extendSelection);
  void SetCaret(std::size_t position, bool extendSelection);
  void SelectAll();

  // The committed text: the text as typed, cut to the limit; an entry nobody edited gives back its
  // initial text whole, however long.
  std::string CommittedText() const;
  std::string TextUtf8() const;
  std::string SelectedUtf8() const;
  const std::u32string& Text() const { return mText; }
  std::size_t Caret() const { return mCaret; }
  std::size_t SelectionStart() const { return mAnchor < mCaret ? mAnchor : mCaret; }
  std::size_t SelectionEnd() const { return mAnchor < mCaret ? mCaret : mAnchor; }
  bool HasSelection() const { return mAnchor != mCaret; }
  bool IsEdited() const { return mEdited; }
  int MaxLength() const { return mMaxLength; }

private:
  void DeleteSelection();
  static std::size_t Utf16Length(const std::u32string& text);

  std::u32string mText;
  std::string mInitial;
  std::size_t mCaret = 0;
  std::size_t mAnchor = 0;
  int mMaxLength = 0;
  bool mEdited = false;
};
