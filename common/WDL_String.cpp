/*
 * Keeps a zero-terminated text in a heap block whose size follows the text's length plus one. Set
 * and Insert do the writing: they grow the block first, move the bytes, place the terminator and
 * only then shrink. Append, InsertText and the formatting methods work out a position and length
 * and go through those two, while DeleteSub and SetLength cut the text in place.
 */
#include "common/WDL_String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Null counts as empty, and a maxLength of 0 or less means no limit. The cap at INT32_MAX - 2
// leaves room for adding the terminator without int overflow.
int BoundedLength(const char* text, int maxLength)
{
  if (!text)
    return 0;
  if (maxLength > 0)
    return static_cast<int>(strnlen(text, static_cast<size_t>(maxLength)));
  const size_t length = std::strlen(text);
  return length > static_cast<size_t>(INT32_MAX - 2) ? INT32_MAX - 2 : static_cast<int>(length);
}
} // namespace

WDL_String::WDL_String(const char* text, int maxLength)
{
  if (text)
    Set(text, maxLength);
}

const char* WDL_String::Get() const
{
  const void* data = mBuffer.Get();
  return data ? static_cast<const char*>(data) : "";
}

char* WDL_String::GetWritable()
{
  return static_cast<char*>(mBuffer.Get());
}

// Measured up to the first zero, not taken from the block size, so a zero written through
// GetWritable shortens the text.
int WDL_String::GetLength() const
{
  return mBuffer.GetSize() > 0 ? static_cast<int>(std::strlen(Get())) : 0;
}

char* WDL_String::GrowKeeping(int newSize, const char*& text)
{
  const int oldSize = mBuffer.GetSize();
  char* data = static_cast<char*>(mBuffer.Get());
  if (newSize <= oldSize)
    return data;
  // A text inside our own block moves with it.
  const bool inside = data && text && text >= data && text < data + oldSize;
  // The offset is taken before Resize, because the old address may no longer be valid afterwards.
  const std::ptrdiff_t offset = inside ? text - data : 0;
  char* grown = static_cast<char*>(mBuffer.Resize(newSize, false));
  // A failed growth shows in the unchanged size; the callers then return before writing anything.
  if (mBuffer.GetSize() != newSize)
    return nullptr;
  if (inside)
    text = grown + offset;
  return grown;
}

void WDL_String::Set(const char* text, int maxLength)
{
  const int length = BoundedLength(text, maxLength);
  if (length == 0)
  {
    if (char* data = static_cast<char*>(mBuffer.Resize(1, false)))
      data[0] = 0;
    return;
  }
  const int oldSize = mBuffer.GetSize();
  const int newSize = length + 1;
  char* data = GrowKeeping(newSize, text);
  if (!data)
    return;
  // The source may overlap the destination, so memmove is needed. Shrinking waits until
  // afterwards, since the text may lie in the part that is cut off.
  std::memmove(data, text, static_cast<size_t>(length));
  data[length] = 0;
  if (newSize < oldSize)
    mBuffer.Resize(newSize, false);
}

// Characters behind the kept ones are dropped: "abcdef" with position 1, text "XY", length 2 and
// keep 2 becomes "aXYbc".
void WDL_String::Insert(int position, const char* text, int length, int keep)
{
  if (length == 0 && keep == 0 && position == 0)
  {
    Set("");
    return;
  }
  const int current = GetLength();
  // The position must lie within the text and the kept characters behind it.
  if (length < 1 || position < 0 || keep < 0 || position > current || keep > current - position)
    return;
  // Summed in 64 bits so that large arguments cannot overflow before the range check.
  const int64_t wanted = static_cast<int64_t>(position) + length + keep + 1;
  if (wanted > INT32_MAX)
    return;
  const int oldSize = mBuffer.GetSize();
  const int newSize = static_cast<int>(wanted);
  char* data = GrowKeeping(newSize, text);
  if (!data)
    return;
  if (keep > 0)
  {
    // A text inside the kept tail shifts with it.
    if (text && text >= data + position && text < data + position + keep)
      text += length;
    // The tail must move before the new text is written over its old place.
    std::memmove(data + position + length, data + position, static_cast<size_t>(keep));
  }
  if (text)
    std::memmove(data + position, text, static_cast<size_t>(length));
  data[position + length + keep] = 0;
  if (newSize < oldSize)
    mBuffer.Resize(newSize, false);
}

void WDL_String::Append(const char* text, int maxLength)
{
  const int length = BoundedLength(text, maxLength);
  if (length > 0)
    Insert(GetLength(), text, length, 0);
}

void WDL_String::InsertText(const char* text, int position, int maxLength)
{
  const int length = BoundedLength(text, maxLength);
  if (length <= 0)
    return;
  const int current = GetLength();
  position = std::clamp(position, 0, current);
  Insert(position, text, length, current - position);
}

void WDL_String::DeleteSub(int position, int count)
{
  const int current = GetLength();
  if (position < 0 || position >= current || count <= 0)
    return;
  count = std::min(count, current - position);
  char* data = GetWritable();
  // The extra byte carries the terminator along: deleting 2 at position 1 of "abcdef" moves the 4
  // bytes of "def" and its zero.
  std::memmove(data + position, data + position + count, static_cast<size_t>(current - position - count + 1));
  mBuffer.Resize(current - count + 1, false);
}

void WDL_String::SetLength(int length)
{
  if (length < 0 || length >= GetLength())
    return;
  GetWritable()[length] = 0;
  mBuffer.Resize(length + 1, false);
}

void WDL_String::FormatInto(bool append, int maximum, const char* format, va_list arguments)
{
  if (maximum < 1 || !format)
    return;
  // Format into a scratch block first: an argument may point into this string.
  std::vector<char> scratch(static_cast<size_t>(maximum) + 1);
  const int written = std::vsnprintf(scratch.data(), scratch.size(), format, arguments);
  // vsnprintf cuts long output to `maximum` characters; an error leaves no new part.
  const int length = written < 0 ? 0 : std::min(written, maximum);
  // Set takes a length of 0 as "no limit" and measures the text itself, so after an error this
  // zero is what makes the new part empty.
  scratch[static_cast<size_t>(length)] = 0;
  if (!append || GetLength() == 0)
    Set(scratch.data(), length);
  else if (length > 0)
    Insert(GetLength(), scratch.data(), length, 0);
}

void WDL_String::SetFormatted(int maximum, const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  FormatInto(false, maximum, format, arguments);
  va_end(arguments);
}

void WDL_String::AppendFormatted(int maximum, const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  FormatInto(true, maximum, format, arguments);
  va_end(arguments);
}
