#pragma once
// Conversions between UTF-8 and UTF-16 for the places that exchange text with
// UTF-16 peers. The whole input is converted, embedded zero characters included.
// Ill-formed input does not fail the conversion: each maximal ill-formed
// subsequence (an invalid or truncated UTF-8 sequence, an overlong form, an
// encoded surrogate, a value past U+10FFFF, a lone UTF-16 surrogate) becomes
// one U+FFFD replacement character.

#include <string>
#include <string_view>

std::u16string UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view utf16);

// True when the text is well-formed UTF-8.
bool IsValidUTF8(std::string_view utf8);

// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value
// past U+10FFFF).
void AppendUTF8(std::string& out, char32_t codePoint);

// Decodes one code point at `position`, advancing it past the sequence (or past
// the maximal ill-formed subsequence, giving U+FFFD). `position` must be below
// the text's size.
char32_t DecodeUTF8(std::string_view utf8, size_t& position);
