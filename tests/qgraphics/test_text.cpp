// Text of the drawing layer: UTF-8 checks, measuring, placing, shortening, wrapping, fallback
// fonts and the missing glyph, drawn on an offscreen cairo image.

#include "tests/qgraphics/text_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using text_test::Canvas;

namespace
{

// A character that no installed font has (plane 16 private use).
const char* const kNowhere = "\xF4\x8F\xBF\xBD";

// Canvas with the font selected and sized.
struct TextBench
{
  // The font is looked up and applied before the size is set, since the tests measure without any
  // further setup. A missing font fails the expectation but does not stop the constructor, so the
  // checks that follow then run on a bench whose index is -1.
  explicit TextBench(const char* font = "OpenSans-Regular", double size = 20, bool fallbacks = true)
      : canvas(400, 200, 1.0, fallbacks)
  {
    text.font_index = canvas.ctx->find_font(font);
    EXPECT_GE(text.font_index, 0) << font;
    text.apply_font(*canvas.ctx);
    text.set_font_size(*canvas.ctx, size);
  }
  // Measures with the font and size last selected, so a test that also draws must build its bench
  // with the size it draws at. The advance counts trailing spaces, which cairo's ink width leaves
  // out; the wrapping tests depend on that.
  double Advance(std::string_view s)
  {
    qg_text_extents e;
    text.text_extents(*canvas.ctx, s, e);
    return e.x_advance;
  }
  Canvas canvas;
  qgraphics_text text;
};

} // namespace

TEST(Utf8, ValidityFollowsLeadAndContinuationBytes)
{
  // The length is stored beside the bytes because some rows hold a null byte or stop in the middle
  // of a character, where strlen could not describe the input.
  struct Row
  {
    const char* bytes;
    std::size_t length;
    bool valid;
  };
  // The two ED rows sit on either side of the surrogate limit: ED 9F BF decodes to U+D7FF, the
  // last value before the surrogates, and ED A0 80 to U+D800, the first of them.
  const Row rows[] = {
      {"plain ascii", 11, true},
      {"\xC3\xA9", 2, true},              // é
      {"\xE4\xB8\xAD", 3, true},          // 中
      {"\xF0\x9F\x98\x80", 4, true},      // 😀
      {"\xC3", 1, false},                 // cut off
      {"\xE4\xB8", 2, false},             // cut off
      {"\x80", 1, false},                 // stray continuation
      {"\xF8\x88\x80\x80\x80", 5, false}, // five-byte lead
      {"\xC3\x28", 2, false},             // bad continuation
      {"\xED\xA0\x80", 3, false},         // surrogate
      {"\xED\x9F\xBF", 3, true},          // U+D7FF
      {"a\0b", 3, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(IsValidUtf8(std::string_view(row.bytes, row.length)), row.valid)
        << testing::PrintToString(row.bytes);
  // The literal is split because a hex escape takes every hex digit that follows it: written as
  // one piece, the "a" would become part of \xAD.
  EXPECT_EQ(Utf8CharLength("\xE4\xB8\xAD"
                           "a",
                           0),
            3u);
  // The lead byte announces three bytes but just two exist, so the result is what is left.
  EXPECT_EQ(Utf8CharLength("\xE4\xB8", 0), 2u); // never past the end
  EXPECT_EQ(Utf8CharLength("\xE4"
                           "ab",
                           0),
            1u); // broken sequence: the lead alone
  // At the end of the text the length is 0, so a loop that steps by this result must test for the
  // end itself or it would never finish.
  EXPECT_EQ(Utf8CharLength("a", 1), 0u);
}

TEST(Text, MeasuresLikeCairoAndReportsTheLineHeight)
{
  TextBench s;
  qg_text_extents e;
  s.text.text_extents(*s.canvas.ctx, "Loudness", e);
  cairo_text_extents_t reference;
  // cairo measures on the same context, so both results come from the font and size the bench
  // selected and can agree to within rounding.
  cairo_text_extents(s.canvas.ctx->cairo(), "Loudness", &reference);
  EXPECT_NEAR(e.x_advance, reference.x_advance, 1e-9);
  EXPECT_NEAR(e.width, reference.width, 1e-9);
  EXPECT_NEAR(e.height, reference.height, 1e-9);
  EXPECT_NEAR(e.x_bearing, reference.x_bearing, 1e-9);
  EXPECT_GT(e.x_advance, 60);

  qg_font_extents f;
  s.text.font_extents(*s.canvas.ctx, f);
  // The height is 1.215 times the font size, 24.3 here. The distance between wrapped lines,
  // checked below, is larger by a further factor of 1.2, which gives 29.16.
  EXPECT_DOUBLE_EQ(f.height, 20 * 1.215);
  EXPECT_GT(f.ascent, 15);
  EXPECT_GT(f.descent, 3);
  EXPECT_DOUBLE_EQ(s.text.line_height(), 20 * 1.215 * 1.2);
}

TEST(Text, WithoutALoadedFontNothingIsMeasuredOrDrawn)
{
  Canvas canvas(100, 50);
  qgraphics_text text;
  EXPECT_FALSE(text.apply_font(*canvas.ctx)); // index -1
  text.font_index = canvas.ctx->find_font("Roboto-Regular");
  EXPECT_EQ(text.font_index, -1);
  // An index past the end must be refused just like the negative one above.
  text.font_index = 99;
  EXPECT_FALSE(text.apply_font(*canvas.ctx));
  qg_text_extents e;
  // A stale value is put in first, to prove that a measurement without a font clears the result
  // and does not merely leave it alone.
  e.width = 5;
  text.text_extents(*canvas.ctx, "abc", e);
  EXPECT_EQ(e.x_advance, 0);
  EXPECT_EQ(e.width, 0);
  text.draw(*canvas.ctx, "abc", 30, ColorARGB(255, 0, 0, 0), RectF(0, 0, 100, 50), 1, 1);
  EXPECT_EQ(canvas.DarkPixels(0, 0, 100, 50), 0);
  EXPECT_EQ(text.measure_wrapped(*canvas.ctx, "abc", 12, RectF(0, 0, 100, 50)).lines, 0);
  RectF rect(1, 2, 3, 4);
  TextStyle style;
  EXPECT_EQ(text.measure_text_in_rect(*canvas.ctx, style, "abc", rect), 0);
  // The rectangle is both input and output; when nothing is measured it must come back unchanged.
  EXPECT_EQ(rect, RectF(1, 2, 3, 4));
}

TEST(Text, PlacesALineByItsAlignments)
{
  TextBench s;
  const RectF r(10, 20, 210, 80);
  qg_text_extents e;
  s.text.text_extents(*s.canvas.ctx, "Ag", e);
  qg_font_extents f;
  s.text.font_extents(*s.canvas.ctx, f);
  struct Row
  {
    int h, v;
    double x, y;
  };
  // The rectangle is 200 by 60. Vertical 0 puts the baseline one ascent below the top, 1 centres
  // the font height, and 2 puts the baseline on the bottom edge itself, so descenders such as the
  // tail of "g" hang below it. An unknown alignment gives 0; as the row before it leaves x and y
  // non-zero, this shows that they are reset and not kept.
  const Row rows[] = {
      {0, 0, 10, 20 + f.ascent},
      {1, 1, 10 + (200 - e.x_advance) / 2, 80 - (60 - f.height) / 2 - f.descent},
      {2, 2, 210 - e.x_advance, 80},
      {7, 7, 0, 0},
  };
  for (const Row& row : rows)
  {
    s.text.place_in_rect(*s.canvas.ctx, "Ag", r, row.h, row.v);
    EXPECT_NEAR(s.text.x, row.x, 1e-9) << row.h;
    EXPECT_NEAR(s.text.y, row.y, 1e-9) << row.v;
    EXPECT_EQ(s.text.h_align, row.h);
    EXPECT_EQ(s.text.v_align, row.v);
  }
}

TEST(Text, DrawsInkInsideItsRectangleOnly)
{
  TextBench s("OpenSans-Bold", 28);
  s.text.draw(*s.canvas.ctx, "MMM", 28, ColorARGB(255, 0, 0, 0), RectF(100, 60, 300, 140), 1, 1);
  EXPECT_GT(s.canvas.DarkPixels(140, 80, 260, 120), 400);
  EXPECT_EQ(s.canvas.DarkPixels(0, 0, 400, 60), 0);
  EXPECT_EQ(s.canvas.DarkPixels(0, 140, 400, 200), 0);
  EXPECT_EQ(s.canvas.DarkPixels(0, 0, 120, 200), 0);
  // The bounds recorded by draw are the rectangle it was given, not the smaller area covered by
  // ink.
  EXPECT_EQ(s.text.drawn_bounds, RectF(100, 60, 300, 140));
}

TEST(Text, ShortensToWholeCharactersFollowedByAnEllipsis)
{
  TextBench s;
  const double loud = s.Advance("Loud...");
  // The half unit of slack lets "Loud..." fit, while one more letter would not.
  EXPECT_EQ(s.text.shorten_to_width(*s.canvas.ctx, "Loudness", loud + 0.5), "Loud...");
  // If not even one character and the ellipsis fit, the result is empty; a bare "..." is not
  // returned.
  EXPECT_EQ(s.text.shorten_to_width(*s.canvas.ctx, "Loudness", s.Advance("L...") - 0.5), "");
  EXPECT_EQ(s.text.shorten_to_width(*s.canvas.ctx, "Loudness", s.Advance("Loudness") + 1), "Loudness");

  // One-, two- and three-byte characters are mixed so that a cut counted in bytes would soon land
  // inside one. The literal is split where the next letter, "b" or "e", would be read as a hex
  // digit.
  const std::string name = "\xC3\x84rger \xC3\xBC"
                           "ber \xE4\xB8\xAD\xE6\x96\x87 Gr\xC3\xB6\xC3\x9F"
                           "e";
  // The widths stay below the full advance, so each result is either a shortened text or empty,
  // never the whole name.
  for (double width = 5; width < s.Advance(name); width += 3)
  {
    const std::string cut = s.text.shorten_to_width(*s.canvas.ctx, name, width);
    EXPECT_TRUE(IsValidUtf8(cut)) << width;
    if (!cut.empty())
    {
      EXPECT_LT(s.Advance(cut), width) << width;
    }
  }
}

TEST(Text, WrapsAtSpacesTabsAndLineFeeds)
{
  TextBench s("OpenSans-Regular", 12);
  const double wide = 1000;
  const double tab = s.Advance("    ");
  // Returns a copy of the lines, so a result stays valid when the next call clears and refills the
  // list in the text object.
  auto linesOf = [&](const std::string& text, double width)
  {
    s.text.lines.clear();
    s.text.wrap(*s.canvas.ctx, text, RectF(0, 0, static_cast<float>(width), 100));
    return s.text.lines;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(linesOf("a\tb", wide), Lines({"a    b"}));
  EXPECT_EQ(linesOf("one\n\ntwo", wide), Lines({"one", "", "two"}));
  EXPECT_EQ(linesOf("\nfirst", wide), Lines({"", "first"}));
  // A tab that does not fit starts a new line with the indentation counted so far, then its own.
  const double word = s.Advance("word");
  // The eight spaces before "x" are four for the counted indentation and four for the tab itself.
  EXPECT_EQ(linesOf("word\tx", word + tab / 2), Lines({"word", "        x"}));
  // A wrapped word on a line that began with two tabs keeps the indentation of eight spaces (the
  // space before it did not fit and was dropped).
  const double limit = 2 * tab + s.Advance("alpha beta") + 1;
  // The limit holds the eight spaces and "alpha beta" with one unit to spare, so "gamma" is the
  // word that has to wrap.
  EXPECT_EQ(linesOf("\t\talpha beta gamma", limit), Lines({"        alpha beta", "        gamma"}));
  // Spaces that would pass the right edge are dropped.
  const double two = s.Advance("aaa bbb");
  // The limit leaves half a space after "aaa bbb". A line that kept its trailing space would be
  // half a space too wide and fail the check.
  for (const std::string& line : linesOf("aaa bbb ccc", two + s.Advance(" ") / 2))
    EXPECT_LE(s.Advance(line), two + s.Advance(" ") / 2) << line;
}

TEST(Text, AWordWiderThanTheBoxIsSplitBetweenWholeCharacters)
{
  TextBench s("OpenSans-Regular", 12);
  const std::string ascii = "abcdefghijklmnopqrstuvwxyz";
  const double width = s.Advance("abcdefg");
  s.text.wrap(*s.canvas.ctx, ascii, RectF(0, 0, static_cast<float>(width), 100));
  std::string joined;
  for (const std::string& line : s.text.lines)
  {
    EXPECT_LE(s.Advance(line), width + 1e-9) << line;
    joined += line;
  }
  // Joining the pieces must give back the input exactly: a split adds no hyphen or space and
  // neither loses nor repeats a character.
  EXPECT_EQ(joined, ascii);
  EXPECT_GE(s.text.lines.size(), 4u);

  // These are 16 characters in 36 bytes, twelve of two bytes and four of three, without a space to
  // break at.
  const std::string umlauts =
      "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87";
  s.text.lines.clear();
  s.text.wrap(*s.canvas.ctx, umlauts,
              RectF(0, 0, static_cast<float>(s.Advance("\xC3\x84\xC3\x96\xC3\x9C")), 100));
  joined.clear();
  ASSERT_GE(s.text.lines.size(), 3u);
  for (const std::string& line : s.text.lines)
  {
    // Checked for each line, because pieces cut inside a character would still join to the right
    // text.
    EXPECT_TRUE(IsValidUtf8(line)) << line;
    joined += line;
  }
  EXPECT_EQ(joined, umlauts);
}

TEST(Text, WrappedLinesFollowTheBlockAlignment)
{
  TextBench s("OpenSans-Regular", 10);
  const RectF r(0, 0, 300, 100);
  const std::string text = "first\nsecond line\nthird";
  // Alignment 2, 2 means right and bottom. At size 10 a line is 14.58 high, so three lines take
  // 43.74 and the block starts at 56.26.
  s.text.draw_wrapped(*s.canvas.ctx, text, 10, ColorARGB(255, 0, 0, 0), r, 2, 2);
  ASSERT_EQ(s.text.lines.size(), 3u);
  const double h = s.text.line_height();
  // The tolerance is wider than for the text position because the rectangle stores floats.
  EXPECT_NEAR(s.text.drawn_bounds.top, 100 - 3 * h, 1e-3);
  EXPECT_NEAR(s.text.drawn_bounds.bottom, 100, 1e-3);
  // The last line sits in the bottom box, right-aligned by its own width.
  EXPECT_EQ(s.text.line_rect.bottom, static_cast<float>(100 - 2 * h));
  // The state left in the object belongs to the top line: its box ends two line heights above the
  // bottom, at 70.84, and x comes from the advance of "first". The lines are therefore drawn from
  // the bottom up.
  EXPECT_NEAR(s.text.x, 300 - s.Advance("first"), 1e-9);

  const qg_wrapped_size size = s.text.measure_wrapped(*s.canvas.ctx, text, 10, r);
  EXPECT_EQ(size.lines, 3);
  EXPECT_NEAR(size.height, 3 * h, 1e-9);
  qg_text_extents widest;
  s.text.text_extents(*s.canvas.ctx, "second line", widest);
  // The width given here is the ink width of the widest line, whereas measure_lines below reports
  // its advance. The two differ slightly and cannot be exchanged.
  EXPECT_NEAR(size.width, widest.width, 1e-9);

  const RectF lines = s.text.measure_lines(*s.canvas.ctx, text, 10, r, 1, 0);
  EXPECT_EQ(lines.left, 0.f);
  EXPECT_NEAR(lines.right, s.Advance("second line"), 1e-3);
  EXPECT_NEAR(lines.bottom, 3 * h, 1e-3);

  // The wrap is cached on text and rectangle.
  s.text.lines.push_back("marker");
  s.text.wrap(*s.canvas.ctx, text, r);
  // A new wrap would have ended the list with "third"; the marker survives because text and
  // rectangle are the same as in the calls before.
  EXPECT_EQ(s.text.lines.back(), "marker");
}

TEST(Text, MixedScriptsDrawWithFallbackFontsAndAMissingCharacterDoesNotStopTheLine)
{
  TextBench s("OpenSans-Regular", 24);
  const std::string latin = "Level ";
  const std::string cjk = "\xE9\x9F\xB3\xE9\x87\x8F";  // 音量
  const std::string thai = "\xE0\xB8\xAA\xE0\xB8\xB5"; // สี
  qg_text_extents withFallback;
  s.text.text_extents(*s.canvas.ctx, latin + cjk + thai, withFallback);
  EXPECT_FALSE(s.canvas.ctx->missingGlyph);
  EXPECT_GT(withFallback.x_advance, s.Advance(latin) + 40);

  // Without fallback fonts the CJK characters are missing.
  TextBench bare("OpenSans-Regular", 24, false);
  qg_text_extents alone;
  bare.text.text_extents(*bare.canvas.ctx, cjk, alone);
  EXPECT_TRUE(bare.canvas.ctx->missingGlyph);

  // A character found nowhere: drawn as the missing-glyph box, and the text after it still appears.
  s.canvas.ctx->missingGlyph = false;
  const std::string line = std::string("AB") + kNowhere + "CD";
  const double before = s.Advance("AB");
  const double full = s.Advance(line);
  EXPECT_TRUE(s.canvas.ctx->missingGlyph);
  // The margin of 5 shows that the missing character takes up width of its own, so the text after
  // it is not drawn over its box.
  EXPECT_GT(full, before + s.Advance("CD") + 5);
  // Measuring has just set the flag. It is cleared so that the next check proves draw sets it as
  // well.
  s.canvas.ctx->missingGlyph = false;
  s.text.draw(*s.canvas.ctx, line, 24, ColorARGB(255, 0, 0, 0), RectF(0, 0, 400, 60), 0, 1);
  EXPECT_TRUE(s.canvas.ctx->missingGlyph);
  // The line is left-aligned at x = 0, so advances are also pixel positions and "CD" starts at the
  // full advance less its own. Rounding up keeps the missing-glyph box out of the count.
  const int afterStart = static_cast<int>(std::ceil(full - s.Advance("CD")));
  EXPECT_GT(s.canvas.DarkPixels(afterStart, 0, static_cast<int>(full) + 2, 60), 60);
}

TEST(Text, MeasureTextPlacesTheBoxOnceInsideTheRectangle)
{
  Canvas canvas(400, 200);
  qgraphics_text text;
  text.font_index = canvas.ctx->find_font("OpenSans-Regular");
  TextStyle style("OpenSans-Regular", 16, ColorARGB(255, 0, 0, 0), 0, 0);
  RectF rect(100, 50, 300, 90);
  // The call overwrites the rectangle with the text box, 16 * 1.215 = 19.44 high, which is why it
  // is set afresh before each later call.
  const double w = text.measure_text_in_rect(*canvas.ctx, style, "Gain", rect);
  EXPECT_GT(w, 20);
  EXPECT_FLOAT_EQ(rect.left, 100);
  EXPECT_FLOAT_EQ(rect.top, 50);
  EXPECT_FLOAT_EQ(rect.right, static_cast<float>(100 + w));
  EXPECT_FLOAT_EQ(rect.bottom, static_cast<float>(50 + 16 * 1.215));

  style.hAlign = 2;
  style.vAlign = 2;
  rect = RectF(100, 50, 300, 90);
  text.measure_text_in_rect(*canvas.ctx, style, "Gain", rect);
  // With right and bottom alignment the box starts at the anchor corner (300, 90); it is not moved
  // back by its own width and height.
  EXPECT_FLOAT_EQ(rect.left, 300);
  EXPECT_FLOAT_EQ(rect.top, 90);

  // Centred, the box starts at the rectangle's centre (the anchor of centred text).
  style.hAlign = 1;
  style.vAlign = 0;
  rect = RectF(100, 50, 300, 90);
  text.measure_text_in_rect(*canvas.ctx, style, "Gain", rect);
  EXPECT_FLOAT_EQ(rect.left, 200);

  // Rotated by 90 degrees, the box turns on its side and is moved by the rotated placement.
  style.rotation = 90;
  rect = RectF(100, 50, 300, 90);
  text.measure_text_in_rect(*canvas.ctx, style, "Gain", rect);
  double dx = 0, dy = 0;
  // The offset is computed from the original rectangle, because rect already holds the result. A
  // turn by 90 degrees maps (x, y) to (-y, x), so dx is 200 + 70 = 270 and dy is 50 - 100 = -50.
  // The box's left edge then lands at -(50 + 19.44) + 270 = 200.56.
  qgraphics_text::rotated_placement_offset(RectF(100, 50, 300, 90), 90, 1, 0, dx, dy);
  EXPECT_NEAR(dx, 200 + 70, 1e-3); // the rotated rectangle spans x -90..-50, centre -70
  EXPECT_NEAR(dy, 50 - 100, 1e-3); // and y 100..300
  EXPECT_NEAR(rect.right - rect.left, 16 * 1.215, 1e-3);
  EXPECT_NEAR(rect.left, -(50 + 16 * 1.215) + dx, 1e-3);
  EXPECT_NEAR(rect.bottom - rect.top, w, 1e-3);
}

TEST(Text, PixelSnappedTextLandsOnAWholePixelBaseline)
{
  TextBench s("OpenSans-Bold", 20);
  s.text.pixel_snap = true;
  s.text.x = 50.3;
  s.text.y = 40.4;
  // show_run is given neither colour nor place: it uses the context's source and the object's x
  // and y, so these are set first.
  s.canvas.ctx->set_source_rgba(0, 0, 0, 1);
  s.text.show_run(*s.canvas.ctx, "HH");
  // The snap request holds for one run only and must be set again before the next.
  EXPECT_FALSE(s.text.pixel_snap);
  EXPECT_GT(s.canvas.DarkPixels(48, 20, 90, 45), 100);
  // The flat feet of "H" end on one pixel row: no half-covered grey row under the baseline.
  int greyBelow = 0;
  for (int px = 50; px < 90; ++px)
  {
    // Row 40 lies directly below the snapped baseline at y = 40. Unsnapped, the feet would reach
    // 40.4 and cover 40% of this row, a grey of about 153, well inside the range counted here.
    const text_test::Argb p = s.canvas.Pixel(px, 40);
    if (p.r > 40 && p.r < 215)
      ++greyBelow;
  }
  EXPECT_LT(greyBelow, 6);
}

TEST(TextFonts, FontsComeFromMemoryResourcesAndFallbackLinksByName)
{
  // A bare context is used in place of Canvas so that the font list starts empty and the first
  // font added gets index 0.
  qg_surface* surface = qg_surface::create_image(50, 50, 1.0);
  qg_context* ctx = qg_context::create_for_surface(surface);
  qgraphics_text text;
  const EmbeddedFont* bold = FindEmbeddedFont("OpenSans-Bold");
  EXPECT_TRUE(ctx->add_font_from_memory("OpenSans-Bold", bold->data, bold->size));
  EXPECT_TRUE(ctx->add_font_from_memory("OpenSans-Bold", bold->data, bold->size)); // there already
  EXPECT_EQ(ctx->find_font("OpenSans-Bold"), 0);
  const unsigned char junk[16] = {};
  EXPECT_FALSE(ctx->add_font_from_memory("Junk", junk, sizeof junk));

  // Resources are the font files built into the program, named by their registration name.
  EXPECT_TRUE(text.add_font_from_resource(*ctx, "Game", "PressStart2P"));
  // A name that is already loaded succeeds without the resource being needed; the same bad
  // resource under a new name fails on the next line.
  EXPECT_TRUE(text.add_font_from_resource(*ctx, "Game", "no such resource")); // loaded already
  EXPECT_FALSE(text.add_font_from_resource(*ctx, "Other", "no such resource"));
  EXPECT_EQ(ctx->find_font("Other"), -1);

  const qg_font_cache* cache = qg_font_cache::of(*ctx);
  ASSERT_NE(cache, nullptr);
  const int before = cache->count();
  // A fallback of a font that is not loaded does nothing, not even load the fallback.
  const EmbeddedFont* regular = FindEmbeddedFont("OpenSans-Regular");
  text.add_fallback_font(*ctx, "Not loaded", "Fallback", regular->data, regular->size, "");
  EXPECT_EQ(cache->count(), before);
  // Linked twice, kept once; a fallback given by resource name is loaded from that resource.
  text.add_fallback_font(*ctx, "OpenSans-Bold", "Fallback", regular->data, regular->size, "");
  text.add_fallback_font(*ctx, "OpenSans-Bold", "Fallback", regular->data, regular->size, "");
  text.add_fallback_font(*ctx, "OpenSans-Bold", "Pixel", nullptr, 0, "PressStart2P");
  // A fallback that cannot be loaded is not linked either, so the list below holds two names.
  text.add_fallback_font(*ctx, "OpenSans-Bold", "Nowhere", nullptr, 0, "no such resource");
  const qg_font_entry& entry = cache->entry(ctx->find_font("OpenSans-Bold"));
  EXPECT_EQ(entry.fallback_names, std::vector<std::string>({"Fallback", "Pixel"}));
  EXPECT_GE(ctx->find_font("Pixel"), 0);
  EXPECT_EQ(ctx->find_font("Nowhere"), -1);

  // A context that draws nothing takes no fonts.
  qg_context* none = qg_context::create_for_surface(nullptr);
  EXPECT_FALSE(none->add_font_from_memory("OpenSans-Bold", bold->data, bold->size));
  EXPECT_EQ(none->find_font("OpenSans-Bold"), -1);
  // Index 0 is a loaded font in the other context, so the zero advance shows that fonts belong to
  // a context and not to the text object.
  text.font_index = 0;
  qg_text_extents e;
  text.text_extents(*none, "abc", e);
  EXPECT_EQ(e.x_advance, 0);
  qg_context::destroy(none);
  // The context goes before the surface it draws on.
  qg_context::destroy(ctx);
  qg_surface::destroy(surface);
}

TEST(Text, ABadSizeOrPlaceDrawsNothingAndLeavesTheContextUsable)
{
  Canvas canvas(100, 50);
  qgraphics_text text;
  text.font_index = canvas.ctx->find_font("OpenSans-Regular");
  const double sizes[] = {1e300, -1e300, HUGE_VAL, NAN, 0.0};
  for (double size : sizes)
  {
    text.draw(*canvas.ctx, "Abc", size, ColorARGB(255, 0, 0, 0), RectF(0, 0, 100, 50), 1, 1);
    qg_text_extents e;
    text.text_extents(*canvas.ctx, "Abc", e);
    EXPECT_EQ(e.x_advance, 0) << size;
    // A cairo context that enters an error state stays in it and ignores later drawing, so one bad
    // size let through would silence everything drawn after it.
    EXPECT_FALSE(canvas.ctx->in_error()) << size;
  }
  for (float v : {1e30f, -1e38f, INFINITY, NAN})
  {
    text.draw(*canvas.ctx, "Abc", 12, ColorARGB(255, 0, 0, 0), RectF(v, v, v, v), 1, 1);
    // Here just the right edge is bad, which tests the wrap width as well as the placement: huge,
    // negative, infinite and not a number.
    text.draw_wrapped(*canvas.ctx, "Abc def", 12, ColorARGB(255, 0, 0, 0), RectF(0, 0, v, 50), 1, 1);
    EXPECT_FALSE(canvas.ctx->in_error()) << v;
  }
  EXPECT_EQ(canvas.DarkPixels(0, 0, 100, 50), 0);
  // The same context and text object draw normally again, which shows that the bad calls left
  // nothing behind.
  text.draw(*canvas.ctx, "Abc", 14, ColorARGB(255, 0, 0, 0), RectF(0, 0, 100, 50), 1, 1);
  EXPECT_GT(canvas.DarkPixels(0, 0, 100, 50), 20);
}
