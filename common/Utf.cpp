/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and checks UTF-8 for
 * well-formedness. DecodeUTF8 is the one place that recognises ill-formed bytes; UTF8ToUTF16 and
 * IsValidUTF8 loop over it, and each call moves the position forward by at least one byte, so
 * those loops end. UTF16ToUTF8 joins surrogate pairs itself and hands the code points to
 * AppendUTF8. No state outlives a call.
 */
#include "common/Utf.h"

namespace
{
constexpr char32_t kReplacement = 0xFFFD;
} // namespace

char32_t DecodeUTF8(std::string_view utf8, size_t& position)
{
  const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byteAt(position++);
  if (lead < 0x80)
    return lead;

  int continuation = 0;
  char32_t value = 0;
  // Bounds of the first continuation byte exclude overlong forms, surrogates
  // and values past U+10FFFF (Unicode's table of well-formed sequences).
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
  {
    continuation = 1;
    value = lead & 0x1F;
  }
  else if (lead >= 0xE0 && lead <= 0xEF)
  {
    continuation = 2;
    value = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  }
  else if (lead >= 0xF0 && lead <= 0xF4)
  {
    continuation = 3;
    value = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  }
  else
  {
    // Bytes 80 to C1 and F5 to FF cannot start a sequence. The position already stands past this
    // one byte, so the caller goes on with the next.
    return kReplacement;
  }

  for (int i = 0; i < continuation; ++i)
  {
    if (position >= utf8.size())
      return kReplacement;
    const unsigned char next = byteAt(position);
    if (next < low || next > high)
      return kReplacement; // this byte starts the next sequence
    // Only the first continuation byte has narrowed bounds; later ones may be anything from 80 to
    // BF.
    low = 0x80;
    high = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
    ++position;
  }
  return value;
}

void AppendUTF8(std::string& out, char32_t codePoint)
{
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
    codePoint = kReplacement;
  if (codePoint < 0x80)
  {
    out.push_back(static_cast<char>(codePoint));
  }
  else if (codePoint < 0x800)
  {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
  else if (codePoint < 0x10000)
  {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
  else
  {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::u16string UTF8ToUTF16(std::string_view utf8)
{
  // Reserving the byte count is enough, since no sequence gives more units than it has bytes.
  std::u16string out;
  out.reserve(utf8.size());
  size_t position = 0;
  while (position < utf8.size())
  {
    const char32_t c = DecodeUTF8(utf8, position);
    if (c < 0x10000)
    {
      out.push_back(static_cast<char16_t>(c));
    }
    else
    {
      // U+1F600 gives v = 0xF600, which splits into D83D and DE00.
      const char32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string UTF16ToUTF8(std::u16string_view utf16)
{
  std::string out;
  out.reserve(utf16.size() * 3 / 2);
  for (size_t i = 0; i < utf16.size(); ++i)
  {
    const char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
    {
      AppendUTF8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
      ++i;
    }
    else
    {
      AppendUTF8(out, unit); // a lone surrogate becomes U+FFFD
    }
  }
  return out;
}

bool IsValidUTF8(std::string_view utf8)
{
  size_t position = 0;
  while (position < utf8.size())
  {
    const size_t start = position;
    // An error and a genuine U+FFFD return the same value, and a cut four-byte sequence can also
    // take three bytes, so the bytes themselves are compared.
    if (DecodeUTF8(utf8, position) == kReplacement)
    {
      // U+FFFD itself is well-formed: EF BF BD.
      if (position - start != 3 || utf8.substr(start, 3) != "\xEF\xBF\xBD")
        return false;
    }
  }
  return true;
}
