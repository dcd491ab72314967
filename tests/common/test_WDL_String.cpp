/*
 * Checks a growable C string that edits its buffer in place. The tests centre on two risks: text
 * passed in that lies inside the string's own buffer, which growing or shifting could invalidate,
 * and positions or lengths beyond the current text.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/WDL_String.h"

// Before the first Set there is readable empty text but no writable buffer, so GetWritable gives
// null. Setting even an empty text must create the buffer.
TEST(WDL_String, EmptyStringGivesStaticEmptyTextUntilSet)
{
  WDL_String text;
  EXPECT_STREQ(text.Get(), "");
  EXPECT_EQ(text.GetLength(), 0);
  EXPECT_EQ(text.GetWritable(), nullptr);
  text.Set("");
  ASSERT_NE(text.GetWritable(), nullptr);
  EXPECT_STREQ(text.Get(), "");
}

TEST(WDL_String, SetHonoursMaximumLengthAndReplacesLongerText)
{
  WDL_String text("a long old text");
  text.Set("short");
  EXPECT_STREQ(text.Get(), "short");
  text.Set("abcdef", 3);
  EXPECT_STREQ(text.Get(), "abc");
  text.Set(nullptr);
  EXPECT_STREQ(text.Get(), "");
}

TEST(WDL_String, SetFromOwnTailSurvivesGrowth)
{
  WDL_String text("0123456789");
  // The source overlaps the target: the six characters from index 4 move to the front of the same
  // buffer.
  text.Set(text.Get() + 4);
  EXPECT_STREQ(text.Get(), "456789");
  // Appending the string to itself forces a growth while the source lies inside.
  const std::string big(500, 'x');
  text.Set(big.c_str());
  text.Append(text.Get());
  EXPECT_EQ(std::string(text.Get()), big + big);
}

// The keep value says how many old characters after the position stay behind the new text. With
// "abcdef" and position 2, keeping 4 gives "abXYcdef" and keeping 0 cuts the tail to give "abXY".
// A request that does not fit, such as keeping 5 where 2 remain, leaves the text unchanged.
TEST(WDL_String, InsertCoreCases)
{
  struct Row
  {
    const char* start;
    int position;
    const char* text;
    int length;
    int keep;
    const char* expected;
  };
  const Row rows[] = {
    {"abcdef", 2, "XY", 2, 4, "abXYcdef"}, // insert
    {"abcdef", 2, "XY", 2, 0, "abXY"},     // set at
    {"abc", 3, "de", 2, 0, "abcde"},       // append
    {"abc", 0, nullptr, 0, 0, ""},         // the empty text
    {"abc", 1, "Z", 0, 0, "abc"},          // length 0: nothing
    {"abc", -1, "Z", 1, 0, "abc"},         // negative position: nothing
    {"abc", 5, "Z", 1, 0, "abc"},          // past the end: nothing
    {"abc", 1, "Z", 1, 5, "abc"},          // keeps more than there is: nothing
    {"abc", 1, nullptr, 2, 2, "a\x01\x01" "bc"},
  };
  for (const Row& row : rows)
  {
    WDL_String text(row.start);
    if (!row.text && row.length == 2)
    {
      // Without a text the gap keeps whatever was there; fill it to compare.
      text.Insert(row.position, nullptr, row.length, row.keep);
      // The three old characters and the gap of two make five.
      ASSERT_EQ(text.GetLength(), 5);
      text.GetWritable()[1] = text.GetWritable()[2] = 1;
    }
    else
    {
      text.Insert(row.position, row.text, row.length, row.keep);
    }
    EXPECT_STREQ(text.Get(), row.expected) << "start " << row.start << " position " << row.position;
  }
}

TEST(WDL_String, InsertTextDeleteAndCut)
{
  WDL_String text("hello world");
  text.InsertText(", dear", 5);
  EXPECT_STREQ(text.Get(), "hello, dear world");
  // Index 12 is the start of "world", which moves while it is being inserted at the front.
  text.InsertText(text.Get() + 12, 0); // from its own tail
  EXPECT_STREQ(text.Get(), "worldhello, dear world");
  text.DeleteSub(5, 12);
  EXPECT_STREQ(text.Get(), "worldworld");
  // Just two characters remain after position 8, so the count of 100 is cut to that.
  text.DeleteSub(8, 100);
  EXPECT_STREQ(text.Get(), "worldwor");
  text.SetLength(3);
  EXPECT_STREQ(text.Get(), "wor");
}

TEST(WDL_String, FormattingCutsAtMaximumAndAppends)
{
  WDL_String text;
  text.SetFormatted(20, "%0.1f", -23.04);
  EXPECT_STREQ(text.Get(), "-23.0");
  // The maximum applies to the added part, not the whole: five characters are " LUFS".
  text.AppendFormatted(5, "%s", " LUFS and more");
  EXPECT_STREQ(text.Get(), "-23.0 LUFS");
  text.SetFormatted(3, "%d", 123456);
  EXPECT_STREQ(text.Get(), "123");
  // An argument taken from the string itself.
  text.SetFormatted(100, "[%s]", text.Get());
  EXPECT_STREQ(text.Get(), "[123]");
}

TEST(WDL_String, CopiesAreIndependent)
{
  WDL_String a("one");
  WDL_String b(a);
  // Were the buffer shared between copies, this would change the first string too.
  b.Append("two");
  EXPECT_STREQ(a.Get(), "one");
  EXPECT_STREQ(b.Get(), "onetwo");
  a = b;
  EXPECT_STREQ(a.Get(), "onetwo");
}
