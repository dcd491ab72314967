// A sheet of text and shadows (every alignment, rotated, wrapped, shortened, mixed scripts with
// fallback fonts and a character no font has, panel shadows, the pixel font) drawn to PNG at GUI
// scales 1 and 2, PDF and SVG. Each text's ink is found in the picture and compared with the box
// its measured extents promise; shadows are probed at chosen points.

#include "qgraphics/ShortenedText.h"
#include "qgraphics/qgraphics_shadow.h"
#include "tests/qgraphics/support_sheet.h"
#include "tests/qgraphics/text_test_fixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

// cairo 1.16 leaks one buffer of its CFF font subsetter per PDF that embeds a CFF-outline font (the
// CJK fallback font). It is cairo's own allocation, not ours; keep the leak check for everything else.
// Slow unwinding walks through cairo's frames, so the suppression can name the call it leaks in.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:cairo_surface_finish\n";
}
extern "C" const char* __asan_default_options()
{
  return "fast_unwind_on_malloc=0";
}

namespace
{

constexpr double kPi = 3.14159265358979323846;
const ColorARGB kInk(255, 10, 20, 200); // text colour: blue, told apart from grey shadows and pale cells
const char* const kNowhere = "\xF4\x8F\xBF\xBD";

struct InkItem
{
  std::string what;
  double left, top, right, bottom; // logical units
  bool exact;                      // false: the box of a turned text bounds its ink, it does not fit it
};

struct ShadowProbe
{
  const char* what;
  double x, y;
  bool shaded; // darker than the page
};

struct SheetRecord
{
  std::vector<InkItem> ink;
  std::vector<ShadowProbe> shadows;
  bool missingGlyph = false;
  std::string shortened;
  std::string middle;
  int wrappedLines = 0;
};

// Records where a line placed by the text object will put its ink.
void RecordLine(SheetRecord& rec, qg_context& ctx, qgraphics_text& text, const std::string& s,
                const std::string& what, const AffineMatrix& transform = AffineMatrix(), bool exact = true)
{
  qg_text_extents e;
  text.text_extents(ctx, s, e);
  const double x1 = text.x + e.x_bearing, y1 = text.y + e.y_bearing;
  const double xs[4] = {x1, x1 + e.width, x1 + e.width, x1};
  const double ys[4] = {y1, y1, y1 + e.height, y1 + e.height};
  InkItem item{what, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, exact};
  for (int i = 0; i < 4; ++i)
  {
    double px = xs[i], py = ys[i];
    transform.TransformPoint(px, py);
    item.left = std::min(item.left, px), item.right = std::max(item.right, px);
    item.top = std::min(item.top, py), item.bottom = std::max(item.bottom, py);
  }
  rec.ink.push_back(item);
}

void Fill(qg_context& ctx, double x, double y, double w, double h, double r, double g, double b)
{
  ctx.new_path();
  ctx.rectangle(x, y, w, h);
  ctx.set_source_rgba(r, g, b, 1);
  ctx.fill();
}

SheetRecord DrawTextSheet(qg_context& ctx)
{
  SheetRecord rec;
  text_test::LoadFonts(ctx, true);
  Fill(ctx, 0, 0, kSheetWidth, kSheetHeight, 1, 1, 1);
  qgraphics_text text;
  text.font_index = ctx.find_font("OpenSans-SemiBold");

  // Every alignment, in pale cells.
  for (int v = 0; v < 3; ++v)
    for (int h = 0; h < 3; ++h)
    {
      const RectF cell(static_cast<float>(10 + 122 * h), static_cast<float>(10 + 46 * v),
                       static_cast<float>(10 + 122 * h + 116), static_cast<float>(10 + 46 * v + 40));
      Fill(ctx, cell.left, cell.top, cell.W(), cell.H(), 1, 0.97, 0.85);
      text.draw(ctx, "Ag", 16, kInk, cell, h, v);
      RecordLine(rec, ctx, text, "Ag", "align h" + std::to_string(h) + " v" + std::to_string(v));
    }

  // Rotated 90 degrees and centred in its box, placed as the editor places rotated text.
  {
    const RectF box(390, 10, 450, 148);
    Fill(ctx, box.left, box.top, box.W(), box.H(), 1, 0.97, 0.85);
    double dx, dy;
    qgraphics_text::rotated_placement_offset(box, 90, 1, 1, dx, dy);
    ctx.save();
    ctx.translate(dx, dy);
    ctx.rotate(kPi / 2);
    text.draw(ctx, "Rotated", 18, kInk, box, 1, 1);
    AffineMatrix m = AffineMatrix::Translation(dx, dy);
    m.Multiply(AffineMatrix::Rotation(kPi / 2));
    RecordLine(rec, ctx, text, "Rotated", "rotated 90", m);
    ctx.restore();
  }
  // And 30 degrees the other way, left-aligned.
  {
    const RectF box(460, 10, 630, 148);
    double dx, dy;
    qgraphics_text::rotated_placement_offset(box, -30, 0, 1, dx, dy);
    ctx.save();
    ctx.translate(dx, dy);
    ctx.rotate(-kPi / 6);
    text.draw(ctx, "Slanted", 18, kInk, box, 0, 1);
    AffineMatrix m = AffineMatrix::Translation(dx, dy);
    m.Multiply(AffineMatrix::Rotation(-kPi / 6));
    RecordLine(rec, ctx, text, "Slanted", "rotated -30", m, false);
    ctx.restore();
  }

  // A wrapped paragraph, centred line by line.
  {
    const RectF box(10, 160, 250, 318);
    Fill(ctx, box.left, box.top, box.W(), box.H(), 1, 0.97, 0.85);
    qgraphics_text para;
    para.font_index = ctx.find_font("OpenSans-Regular");
    para.line_spacing = 1.5; // room between lines, so each line's ink can be told apart
    const std::string words =
        "Integrated loudness is gated twice: absolute at -70 LUFS, then relative, ten LU "
        "below the ungated mean. Supercalifragilisticexpialidocious words split.";
    para.draw_wrapped(ctx, words, 13, kInk, box, 1, 0);
    rec.wrappedLines = static_cast<int>(para.lines.size());
    for (std::size_t i = 0; i < para.lines.size(); ++i)
    {
      const double top = box.top + i * para.line_height();
      const RectF lineBox(box.left, static_cast<float>(top), box.right,
                          static_cast<float>(top + para.line_height()));
      para.place_in_rect(ctx, para.lines[i], lineBox, 1, 1);
      if (para.lines[i].find_first_not_of(' ') != std::string::npos)
        RecordLine(rec, ctx, para, para.lines[i], "wrapped line " + std::to_string(i));
    }
  }

  // Shortened at the end with "...", and in the middle as file names are.
  {
    const RectF box(260, 160, 460, 190);
    Fill(ctx, box.left, box.top, box.W(), box.H(), 1, 0.97, 0.85);
    qgraphics_text cut;
    cut.font_index = ctx.find_font("OpenSans-SemiBold");
    cut.shorten = true;
    cut.draw(ctx, "Loudness range of the whole programme, measured", 14, kInk, box, 0, 1);
    rec.shortened = cut.text;
    RecordLine(rec, ctx, cut, cut.text, "shortened end");

    const RectF nameBox(260, 196, 460, 226);
    Fill(ctx, nameBox.left, nameBox.top, nameBox.W(), nameBox.H(), 1, 0.97, 0.85);
    text_test::ContextGraphics graphics(ctx);
    const TextStyle style("OpenSans-SemiBold", 13, kInk, 0, 1);
    rec.middle = ShortenMiddle(graphics, style,
                               "Sprecher_Aufnahme_\xC3\x9C"
                               "bersteuerung_final.wav",
                               nameBox.W(), 0.2f);
    cut.shorten = false;
    cut.draw(ctx, rec.middle, 13, kInk, nameBox, 0, 1);
    RecordLine(rec, ctx, cut, rec.middle, "shortened middle");
  }

  // Latin, CJK, Thai and a symbol from fallback fonts, a character no font has, and text after it.
  {
    const RectF box(260, 236, 630, 296);
    Fill(ctx, box.left, box.top, box.W(), box.H(), 1, 0.97, 0.85);
    qgraphics_text mixed;
    mixed.font_index = ctx.find_font("OpenSans-Regular");
    const std::string head = "Mix \xE9\x9F\xB3\xE9\x87\x8F "
                             "\xE0\xB8\xAA\xE0\xB8\xB5\xE0\xB9\x81\xE0\xB8\x94\xE0\xB8\x87 \xE2\x98\x83 ";
    const std::string line = head + kNowhere + " end";
    ctx.missingGlyph = false;
    mixed.draw(ctx, line, 20, kInk, box, 0, 1);
    rec.missingGlyph = ctx.missingGlyph;
    RecordLine(rec, ctx, mixed, line, "mixed scripts");
    // The part after the missing character, on its own.
    qg_text_extents before;
    mixed.text_extents(ctx, head + kNowhere + " ", before);
    const double x0 = mixed.x;
    mixed.x = x0 + before.x_advance;
    RecordLine(rec, ctx, mixed, "end", "text after the missing character");
    mixed.x = x0;
  }

  // A panel on a soft shadow straight on the context, with a centred label.
  {
    qgraphics_panel_shadow shadow;
    shadow.opacity = 0.5;
    shadow.size = 20;
    shadow.distance = 6;
    shadow.angle = 90;
    const RectF panel(30, 330, 210, 450);
    shadow.draw(ctx, panel, 10);
    Fill(ctx, panel.left, panel.top, panel.W(), panel.H(), 0.93, 0.94, 0.96);
    text.draw(ctx, "Panel", 16, kInk, panel, 1, 1);
    RecordLine(rec, ctx, text, "Panel", "panel label");
    rec.shadows.push_back({"panel shadow below", 120, 450 + 6 + 3, true});
    rec.shadows.push_back({"panel shadow left", 30 - 4, 400, true});
    rec.shadows.push_back({"beyond the panel shadow", 120, 450 + 6 + 26, false});
    rec.shadows.push_back({"above the shifted panel shadow", 120, 330 - 18, false});
  }
  // The same through the editor's operations, rounded, thrown to the lower right.
  {
    text_test::ContextGraphics graphics(ctx);
    ShadowStyle style;
    style.opacity = 0.6f;
    style.size = 16;
    style.distance = 8;
    style.angle = 135;
    const RectF panel(250, 330, 420, 450);
    style.DrawRectShadow(graphics, panel, 8);
    ctx.new_path();
    ctx.rounded_rectangle(panel.left, panel.top, panel.W(), panel.H(), 8, 8, 8, 8);
    ctx.set_source_rgba(0.93, 0.94, 0.96, 1);
    ctx.fill();
    rec.shadows.push_back({"style shadow lower right", 420 + 8, 452, true});
    rec.shadows.push_back({"style shadow clear at upper left", 250 - 10, 330 - 10, false});
  }

  // The hidden game's pixel font.
  {
    qgraphics_text pixel;
    pixel.font_index = ctx.find_font("PressStart2P");
    pixel.draw(ctx, "HI SCORE 2514", 12, kInk, RectF(440, 340, 630, 380), 1, 1);
    RecordLine(rec, ctx, pixel, "HI SCORE 2514", "pixel font");
  }
  return rec;
}

bool IsInk(const SheetColor& c)
{
  return c.a > 0 && c.b - c.r > 80;
}

// Compares each item's ink, found in the picture, with the box its extents promise.
std::string CheckInk(cairo_surface_t* image, double scale, const SheetRecord& rec, double tolerance)
{
  std::ostringstream failures;
  const double step = 0.5 / scale;
  for (const InkItem& item : rec.ink)
  {
    double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
    const double margin = 3; // less than the gap to the next line of a paragraph
    for (double y = std::max(0.0, item.top - margin); y < std::min(kSheetHeight, item.bottom + margin);
         y += step)
      for (double x = std::max(0.0, item.left - margin); x < std::min(kSheetWidth, item.right + margin);
           x += step)
        if (IsInk(PixelAt(image, x, y, scale)))
        {
          l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    if (l > r)
    {
      failures << item.what << ": no ink\n";
      continue;
    }
    const double edges[4][2] = {{l, item.left}, {t, item.top}, {r, item.right}, {b, item.bottom}};
    const bool inside = l >= item.left - tolerance && t >= item.top - tolerance &&
                        r <= item.right + tolerance && b <= item.bottom + tolerance &&
                        (r - l) > (item.right - item.left) / 2;
    if (!item.exact && !inside)
      failures << item.what << ": ink (" << l << ", " << t << ", " << r << ", " << b << ") outside ("
               << item.left << ", " << item.top << ", " << item.right << ", " << item.bottom << ")\n";
    for (const auto& e : edges)
      if (item.exact && std::fabs(e[0] - e[1]) > tolerance)
      {
        failures << item.what << ": ink (" << l << ", " << t << ", " << r << ", " << b << ") expected ("
                 << item.left << ", " << item.top << ", " << item.right << ", " << item.bottom << ")\n";
        break;
      }
  }
  for (const ShadowProbe& p : rec.shadows)
  {
    const SheetColor c = PixelAt(image, p.x, p.y, scale);
    const bool shaded = c.r < 245;
    if (shaded != p.shaded)
      failures << p.what << ": colour " << c.r << "," << c.g << "," << c.b << "\n";
  }
  return failures.str();
}

void CheckRecord(const SheetRecord& rec)
{
  EXPECT_TRUE(rec.missingGlyph);
  EXPECT_GE(rec.wrappedLines, 5);
  ASSERT_GE(rec.shortened.size(), 4u);
  EXPECT_EQ(rec.shortened.substr(rec.shortened.size() - 3), "...");
  EXPECT_NE(rec.middle.find("..."), std::string::npos);
  EXPECT_TRUE(IsValidUtf8(rec.middle));
}

std::string RunCommand(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r"))
  {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

struct Page
{
  qg_surface* surface = nullptr;
  qg_context* ctx = nullptr;
  ~Page()
  {
    if (ctx)
      qg_context::destroy(ctx);
    if (surface)
      qg_surface::destroy(surface);
  }
};

} // namespace

TEST(TextSheet, PngAtGuiScalesOneAndTwoPutsEveryTextWhereItsExtentsSay)
{
  for (double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    Page page;
    page.surface = qg_surface::create_image(kSheetWidth, kSheetHeight, scale);
    page.ctx = qg_context::create_for_surface(page.surface);
    const SheetRecord rec = DrawTextSheet(*page.ctx);
    CheckRecord(rec);
    EXPECT_FALSE(page.ctx->in_error());
    ASSERT_TRUE(qg_surface::finish_drawing(page.ctx, page.surface));
    EXPECT_EQ(CheckInk(page.surface->cairoSurface, scale, rec, 1.5), "");
    const std::string png = SheetOutputDir() + "/text-x" + std::to_string(static_cast<int>(scale)) + ".png";
    std::string error;
    EXPECT_TRUE(page.surface->write_png(png, &error)) << error;
  }
}

TEST(TextSheet, PdfEmbedsEveryFontAndRasterisesToTheSameInk)
{
  const std::string pdf = SheetOutputDir() + "/text.pdf";
  SheetRecord rec;
  {
    Page page;
    page.surface = qg_surface::create_pdf(pdf, kSheetWidth, kSheetHeight);
    ASSERT_EQ(page.surface->kind, qg_surface::kPdf) << page.surface->failure;
    page.ctx = qg_context::create_for_surface(page.surface);
    rec = DrawTextSheet(*page.ctx);
    CheckRecord(rec);
    EXPECT_FALSE(page.ctx->in_error());
    qg_context::destroy(page.ctx);
    page.ctx = nullptr;
    std::string error;
    ASSERT_TRUE(page.surface->finish_output(&error)) << error;
  }
  const std::string fonts = RunCommand("pdffonts '" + pdf + "' 2>/dev/null");
  if (!fonts.empty())
  {
    for (const char* name : {"OpenSans-Semibold", "+OpenSans ", "NotoSansCJK", "Loma", "PressStart2P"})
      EXPECT_NE(fonts.find(name), std::string::npos) << name << " not embedded:\n" << fonts;
  }
  if (!HavePdfRasteriser())
    GTEST_SKIP() << "pdftoppm is not installed";
  const std::string png = SheetOutputDir() + "/text-pdf.png";
  ASSERT_TRUE(RasterisePdf(pdf, png));
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(CheckInk(image, 1.0, rec, 2.0), "");
  cairo_surface_destroy(image);
}

TEST(TextSheet, SvgCarriesTheGlyphsOfEveryRun)
{
  const std::string svg = SheetOutputDir() + "/text.svg";
  {
    Page page;
    page.surface = qg_surface::create_svg(svg, kSheetWidth, kSheetHeight);
    ASSERT_EQ(page.surface->kind, qg_surface::kSvg) << page.surface->failure;
    page.ctx = qg_context::create_for_surface(page.surface);
    CheckRecord(DrawTextSheet(*page.ctx));
    EXPECT_FALSE(page.ctx->in_error());
    qg_context::destroy(page.ctx);
    page.ctx = nullptr;
    std::string error;
    ASSERT_TRUE(page.surface->finish_output(&error)) << error;
  }
  const std::string doc = ReadWholeFile(svg);
  ASSERT_NE(doc.find("<svg"), std::string::npos);
  EXPECT_NE(doc.find("width=\"640pt\""), std::string::npos);
  // cairo keeps text as glyph outlines: one symbol per distinct glyph of each font, one use per glyph shown.
  auto count = [&](const std::string& needle)
  {
    std::size_t n = 0;
    for (std::size_t at = doc.find(needle); at != std::string::npos; at = doc.find(needle, at + 1))
      ++n;
    return n;
  };
  EXPECT_GE(count("<symbol"), 60u);
  EXPECT_GE(count("xlink:href=\"#glyph"), 250u);
  // Glyphs of at least the primary, CJK, Thai, symbol and pixel fonts (cairo numbers them per font).
  EXPECT_NE(doc.find("id=\"glyph5-"), std::string::npos);
  // The text colour of the sheet.
  EXPECT_NE(doc.find("78.431373%"), std::string::npos);
}
