#include "WDL/IPlug/StateChunk.h"

#include <cstring>

#include "common/WDL_String.h"

int StateChunk::GetString(WDL_String& out, int position) const
{
  int32_t n = 0;
  const int textPosition = Get(&n, position);
  if (textPosition < 0 || n < 0)
    return -1;
  const int64_t end = static_cast<int64_t>(textPosition) + n;
  if (end > mLength)
    return -1;
  // The text replaces the whole destination, also when it is empty or
  // shorter than what the destination held.
  const char* text = reinterpret_cast<const char*>(Bytes()) + (n > 0 ? textPosition : 0);
  if (n == 0)
    out.Set("");
  else
    out.Set(text, n);
  // A text stops at an embedded zero byte; anything else means the string
  // could not take it.
  const size_t expected = n == 0 ? 0 : strnlen(text, static_cast<size_t>(n));
  if (static_cast<size_t>(out.GetLength()) != expected)
    return -1;
  return static_cast<int>(end);
}
