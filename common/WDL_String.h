#pragma once
// Growable zero-terminated UTF-8 text on a HeapBuffer of granularity 128.
// The buffer's size counts the terminator: an empty text has size 1, or 0 when
// nothing was ever set. When memory cannot be had an operation leaves the text
// as it was.

#include <cstdarg>

#include "common/HeapBuffer.h"

class WDL_String
{
public:
  static constexpr int kGranularity = 128;

  // With a text: Set(text, maxLength).
  explicit WDL_String(const char* text = nullptr, int maxLength = 0);
  WDL_String(const WDL_String& other) = default;
  WDL_String& operator=(const WDL_String& other) = default;
  WDL_String(WDL_String&& other) noexcept = default;
  WDL_String& operator=(WDL_String&& other) noexcept = default;

  // The characters; a static empty text while nothing is stored.
  const char* Get() const;
  // Writable characters (GetLength() of them plus the terminator); null while
  // nothing is stored.
  char* GetWritable();
  int GetLength() const;

  // Replaces the content with the text, counting at most maxLength characters
  // when maxLength is positive. The text may lie inside this string.
  void Set(const char* text, int maxLength = 0);
  void Append(const char* text, int maxLength = 0);
  // Inserts the text (at most maxLength characters when positive) at position,
  // clamped to the current length.
  void InsertText(const char* text, int position, int maxLength = 0);
  // Removes `count` characters starting at position (clamped to the text).
  void DeleteSub(int position, int count);
  // Cuts the text to `length` characters when it is longer.
  void SetLength(int length);

  // Writes `length` characters of text (none when text is null) at position and
  // keeps the `keep` characters that followed position behind them.
  // Length 0 with position 0 and keep 0 stores the empty text; any other call
  // with length below 1 or a negative position changes nothing.
  void Insert(int position, const char* text, int length, int keep);

  // printf-style formatting of at most `maximum` characters; longer output is cut.
  void SetFormatted(int maximum, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void AppendFormatted(int maximum, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void FormatInto(bool append, int maximum, const char* format, va_list arguments)
    __attribute__((format(printf, 4, 0)));

private:
  // Storage for at least newSize bytes; a `text` pointing into the old block is moved to
  // the new one. Null when the storage cannot grow.
  char* GrowKeeping(int newSize, const char*& text);

  HeapBuffer mBuffer{kGranularity};
};
