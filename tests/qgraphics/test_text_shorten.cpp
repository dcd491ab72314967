// Shortened labels: cutting at the end, the ellipsis inside file names, and their caches.

#include "qgraphics/ShortenedText.h"
#include "tests/qgraphics/text_test_fixture.h"

#include <gtest/gtest.h>

namespace
{

// Ten units per character, so widths are exact; records what it was asked to measure.
class CountingGraphics : public IGraphicsDrawing
{
public:
  float MeasureText(const TextStyle&, const char* text, RectF&) override
  {
    // Calls are recorded in order, as copies, so a test can check each candidate a shortening
    // function tried by its index.
    measured.emplace_back(text);
    float chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "\xC3\x84rger"
    // has six bytes but five characters, so it measures 50.
    for (const char* p = text; *p; ++p)
      chars += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return chars * 10.f;
  }
  void PushTransform() override {}
  void PopTransform() override {}
  AffineMatrix GetTransform() const override { return {}; }
  void SetTransform(const AffineMatrix&) override {}
  void ClearPath() override {}
  void PathRect(const RectF&) override {}
  void PathMoveTo(float, float) override {}
  void PathLineTo(float, float) override {}
  void PathClose() override {}
  void FillPath(const FillPattern&, int, bool) override {}

  std::vector<std::string> measured;
};

} // namespace

TEST(TruncateTextToWidth, KeepsTheLongestPrefixThatFits)
{
  CountingGraphics g;
  const TextStyle style;
  struct Row
  {
    const char* text;
    float width;
    const char* expected;
  };
  // A width equal to the limit fits: 40 holds exactly four characters. A limit of 25 holds two,
  // since a third would need 30. In the last row 20 units keep two characters, which are six
  // bytes.
  const Row rows[] = {
      {"abcdef", 40, "abcd"},
      {"abcdef", 60, "abcdef"},
      {"abcdef", 5, "abcdef"}, // not even one character fits: the whole text
      {"", 0, ""},
      {"\xC3\x84rger", 25, "\xC3\x84r"}, // Är: whole characters
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 20, "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(TruncateTextToWidth(g, style, row.text, row.width), row.expected)
        << row.text << " " << row.width;
}

TEST(ShortenMiddle, KeepsTheEllipsisAtTheRatioOfTheText)
{
  CountingGraphics g;
  const TextStyle style;
  const std::string name = "Programme_Mix_v12.wav"; // 21 characters
  ASSERT_EQ(name.size(), 21u);
  // The name measures 210 and the limit of 150 admits 15 characters.
  const std::string result = ShortenMiddle(g, style, name, 150, 0.2f);
  ASSERT_GE(g.measured.size(), 2u);
  // Three dots replace one character here, so the first candidate, at 230, is wider than the name
  // itself.
  EXPECT_EQ(g.measured[1], "Progr...mme_Mix_v12.wav"); // first 5 kept, byte 5 removed
  // Passes remove one more character after the ellipsis each, and one before it every fourth.
  const std::vector<std::string> expected = {
      "Progr...mme_Mix_v12.wav", "Progr...me_Mix_v12.wav", "Progr...e_Mix_v12.wav", "Prog..._Mix_v12.wav",
      "Prog...Mix_v12.wav",      "Prog...ix_v12.wav",      "Prog...x_v12.wav",      "Pro..._v12.wav"};
  // Entry 0 comes before the candidates, hence the one extra. The assertion also keeps the
  // indexing below within the vector.
  ASSERT_EQ(g.measured.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(g.measured[i + 1], expected[i]) << i;
  // The last pass removes a character on both sides of the dots, so the length drops from 16 to 14
  // and the result measures 140, not 150.
  EXPECT_EQ(result, "Pro..._v12.wav"); // the first candidate of at most 15 characters
}

TEST(ShortenMiddle, LeavesShortOrFittingTextAndCutsWholeCharacters)
{
  CountingGraphics g;
  const TextStyle style;
  EXPECT_EQ(ShortenMiddle(g, style, "", 10, 0.2f), "");
  // Four characters measure exactly 40, and an exact fit is returned unchanged.
  EXPECT_EQ(ShortenMiddle(g, style, "fits", 40, 0.2f), "fits");
  // One character of width 10 cannot fit into 5, yet it comes back whole rather than empty or as
  // bare dots.
  EXPECT_EQ(ShortenMiddle(g, style, "x", 5, 0.2f), "x");
  EXPECT_EQ(ShortenMiddle(g, style, "abcdefgh", 1, 0.2f), "abcdefgh"); // cannot be made to fit
  // The literal is split because a hex escape takes every hex digit after it, and the "be" that
  // follows would be read as part of \x9C.
  const std::string umlauts = "\xC3\x9C"
                              "berlautst\xC3\xA4rke_\xC3\x84nderung_\xE9\x9F\xB3.wav";
  const std::string cut = ShortenMiddle(g, style, umlauts, 150, 0.2f);
  EXPECT_TRUE(IsValidUtf8(cut)) << cut;
  EXPECT_NE(cut.find("..."), std::string::npos);
  // MeasureText takes its rectangle by non-const reference, so it needs an lvalue; the
  // dereferenced pointer supplies one that lives until the end of the statement.
  EXPECT_LE(g.MeasureText(style, cut.c_str(), *std::make_unique<RectF>()), 150.f);
  EXPECT_EQ(cut.substr(0, 2), "\xC3\x9C");
}

TEST(CachedText, RecomputesOnlyWhenItsInputsChange)
{
  CountingGraphics g;
  TextStyle style;
  CachedText cache;
  EXPECT_TRUE(cache.Update(g, style, "Programme_Mix_v12.wav", 150, 0.2f));
  // The measurement count proves that a repeated call does no work, which the return value alone
  // would not show.
  const std::size_t calls = g.measured.size();
  EXPECT_FALSE(cache.Update(g, style, "Programme_Mix_v12.wav", 150, 0.2f));
  EXPECT_EQ(g.measured.size(), calls);
  EXPECT_EQ(cache.result, "Pro..._v12.wav");
  // From here one input changes per call, so an input left out of the comparison would make its
  // own line fail. The size has no effect on the widths measured here, so true means recomputed,
  // not that the result differs.
  style.size = 16;
  EXPECT_TRUE(cache.Update(g, style, "Programme_Mix_v12.wav", 150, 0.2f));
  EXPECT_TRUE(cache.Update(g, style, "Programme_Mix_v12.wav", 160, 0.2f));
  EXPECT_TRUE(cache.Update(g, style, "Programme_Mix_v12.wav", 160, 0.3f));
  EXPECT_TRUE(cache.Update(g, style, "other.wav", 160, 0.3f));
  EXPECT_EQ(cache.result, "other.wav");

  CachedMultilineText lines;
  // Each line is shortened on its own. The final newline does not survive, while the empty line
  // inside "a\n\nb" further down does.
  EXPECT_TRUE(lines.Update(g, style, "Programme_Mix_v12.wav\nshort.wav\n", 150, 0.2f));
  EXPECT_EQ(lines.result, "Pro..._v12.wav\nshort.wav");
  EXPECT_FALSE(lines.Update(g, style, "Programme_Mix_v12.wav\nshort.wav\n", 150, 0.2f));
  EXPECT_TRUE(lines.Update(g, style, "a\n\nb", 150, 0.2f));
  EXPECT_EQ(lines.result, "a\n\nb");
  EXPECT_TRUE(lines.Update(g, style, "", 150, 0.2f));
  EXPECT_EQ(lines.result, "");
}

TEST(ShortenedText, MeasuresWithTheRealFontThroughTheEditor)
{
  text_test::Canvas canvas(400, 100);
  text_test::ContextGraphics graphics(*canvas.ctx);
  const TextStyle style("OpenSans-SemiBold", 13, ColorARGB(255, 0, 0, 0));
  const std::string name = "Sprecher_Aufnahme_\xC3\x9C"
                           "bersteuerung_final.wav";
  RectF scratch;
  // Limits are taken as fractions of the measured width, so the test does not depend on exact font
  // metrics.
  const float whole = graphics.MeasureText(style, name.c_str(), scratch);
  // An unregistered font measures 0, which would let the width checks below pass without testing
  // anything.
  ASSERT_GT(whole, 100.f);
  const std::string middle = ShortenMiddle(graphics, style, name, whole / 2, 0.2f);
  EXPECT_LE(graphics.MeasureText(style, middle.c_str(), scratch), whole / 2);
  EXPECT_EQ(middle.substr(0, 5), "Sprec");
  EXPECT_EQ(middle.substr(middle.size() - 9), "final.wav");
  const std::string start = TruncateTextToWidth(graphics, style, name, whole / 3);
  EXPECT_LE(graphics.MeasureText(style, start.c_str(), scratch), whole / 3);
  // Comparing the first start.size() bytes of the name gives 0 only when the result is an
  // unaltered prefix.
  EXPECT_EQ(name.compare(0, start.size(), start), 0);
  // The default style's font is never registered: nothing is measured.
  EXPECT_EQ(graphics.MeasureText(TextStyle(), name.c_str(), scratch), 0.f);
}
