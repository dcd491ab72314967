#include <gtest/gtest.h>

#include <string>

#include "common/Utf.h"

using namespace std::string_literals;

TEST(Utf, WellFormedTextRoundTrips)
{
  const std::string texts[] = {
    ""s,
    "plain ASCII"s,
    "Lautst\xC3\xA4rke"s,                  // two-byte form
    "\xE2\x82\xAC 5"s,                     // euro sign, three bytes
    "\xF0\x9F\x8E\xA7 headphones"s,        // U+1F3A7, a surrogate pair in UTF-16
    "a\0b"s,                               // embedded zero
    "\xEF\xBF\xBD"s,                       // U+FFFD itself
    "\xF4\x8F\xBF\xBF"s,                   // U+10FFFF, the largest code point
  };
  for (const std::string& text : texts)
  {
    const std::u16string wide = UTF8ToUTF16(text);
    EXPECT_EQ(UTF16ToUTF8(wide), text) << "text of " << text.size() << " bytes";
    EXPECT_TRUE(IsValidUTF8(text));
  }
  EXPECT_EQ(UTF8ToUTF16("\xF0\x9F\x8E\xA7"), std::u16string(u"\xD83C\xDFA7"));
  EXPECT_EQ(UTF8ToUTF16("a\0b"s).size(), 3u);
}

TEST(Utf, IllFormedUtf8BecomesReplacementPerMaximalSubpart)
{
  struct Row
  {
    std::string input;
    std::u16string expected;
  };
  const Row rows[] = {
    {"\x80"s, u"\xFFFD"},                         // lone continuation
    {"a\xC3"s, u"a\xFFFD"},                       // truncated at the end
    {"\xE2\x82" "A"s, u"\xFFFD" "A"},             // truncated three-byte form
    {"\xC0\xAF"s, u"\xFFFD\xFFFD"},               // overlong slash
    {"\xE0\x80\xAF"s, u"\xFFFD\xFFFD\xFFFD"},     // overlong three-byte form
    {"\xED\xA0\x80"s, u"\xFFFD\xFFFD\xFFFD"},     // encoded surrogate
    {"\xF4\x90\x80\x80"s, u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // past U+10FFFF
    {"\xFF" "b"s, u"\xFFFD" "b"},
    {"\xF0\x9F\x8E"s, u"\xFFFD"},                 // truncated four-byte form
  };
  for (const Row& row : rows)
  {
    EXPECT_EQ(UTF8ToUTF16(row.input), row.expected) << "input of " << row.input.size() << " bytes";
    EXPECT_FALSE(IsValidUTF8(row.input));
    EXPECT_TRUE(IsValidUTF8(UTF16ToUTF8(UTF8ToUTF16(row.input))));
  }
}

TEST(Utf, LoneSurrogatesInUtf16BecomeReplacement)
{
  struct Row
  {
    std::u16string input;
    std::string expected;
  };
  const Row rows[] = {
    {std::u16string(1, u'\xD800'), "\xEF\xBF\xBD"},
    {std::u16string(1, u'\xDC00') + u"x", "\xEF\xBF\xBD" "x"},
    {std::u16string(u"\xD83C") + u"a", "\xEF\xBF\xBD" "a"},       // high without low
    {std::u16string(u"\xDFA7\xD83C"), "\xEF\xBF\xBD\xEF\xBF\xBD"}, // reversed pair
  };
  for (const Row& row : rows)
    EXPECT_EQ(UTF16ToUTF8(row.input), row.expected) << "input of " << row.input.size() << " units";
}
