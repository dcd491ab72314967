// The report page on a measured programme: its sizes, the PNG's panels, curves and readouts
// by pixel probes, and the PDF's and SVG's texts and sizes read back by poppler and xmllint.
#include "tests/meter/support_graph_bench.h"

#include "meter/core/ParameterIndex.h"
#include "meter/export/ReportPage.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/FontconfigLeakSuppression.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>


namespace
{
// Drives ReportPage by writing real files and reading them back. A fixture feeds a 40 s programme
// into a meter bench, and each test then sets parameters on that bench, may change the page's size
// or logo, and calls Write, which renders with whatever is set at that moment. PNG output is
// loaded into a pixel probe that counts ink or colour in rectangles, while PDF and SVG output goes
// through command line tools whose printed text is searched. The size and readout text tests at
// the top call the conversion functions alone and need no meter.
std::string RunCommand(const std::string& command)
{
  std::string out;
  // A pipe that cannot be opened gives an empty string, and the command's exit status is dropped.
  // A command that has to report its status must print it, as the xmllint call does with echo $?.
  if (FILE* pipe = popen(command.c_str(), "r"))
  {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A decoded PNG, probed at page units of a 1920 x 1080 page.
struct Png
{
  // Cairo answers an unreadable file with an error surface of width and height 0, not with null.
  // Asserting the size first therefore stops a test before At reads pixels that do not exist.
  explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(surface); }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  SheetColor At(int x, int y) const
  {
    // The stride is in bytes and may include padding, so the row is found on a byte pointer before
    // the cast to 32-bit pixels.
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    // Cairo keeps a pixel as one native 32-bit word with alpha in the top byte, so these shifts
    // hold on either byte order. Colours are premultiplied, so the channels equal the drawn colour
    // only where the pixel is opaque.
    return SheetColor{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255),
                      static_cast<int>(p >> 24)};
  }
  // Pixels of the rect that differ from the colour by more than 8 in a channel.
  int CountNot(int left, int top, int right, int bottom, int r, int g, int b) const
  {
    // Right and bottom are exclusive: 60, 385, 1800, 397 covers 1740 x 12 pixels. The rect must
    // lie inside the image because At checks no bounds.
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
      {
        const SheetColor c = At(x, y);
        // One channel is enough to count. Against the dark page colour 26, 28, 32 a red of 34 is
        // still background (difference 8) and 35 is ink, which lets the zero counts tolerate
        // slight rounding in a rasteriser.
        if (std::abs(c.r - r) > 8 || std::abs(c.g - g) > 8 || std::abs(c.b - b) > 8)
          ++n;
      }
    return n;
  }
  // Pixels of the rect in a saturated colour (the curves' zone colours, not the grey grid).
  int CountColoured(int left, int top, int right, int bottom) const
  {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
      {
        const SheetColor c = At(x, y);
        // The spread between the largest and smallest channel is 0 for a pure grey and 6 for the
        // dark page colour 26, 28, 32, but 255 for full red, so 60 parts coloured strokes from
        // grey ones.
        if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60)
          ++n;
      }
    return n;
  }
  cairo_surface_t* surface;
};

// 20 s at -20 LUFS then 20 s at -30 LUFS, measured by the meter.
struct ReportPageTest : ::testing::Test
{
  ReportPageTest()
  {
    // Equal halves at -20 and -30 LUFS average by energy: (0.01 + 0.001) / 2 = 0.0055, which is
    // -22.6. The quieter half stays above the relative gate 10 LU below that, so -22.6 is the
    // integrated value the tests look for.
    bench.Feed(bench.Programme({{20.0, -20.0}, {20.0, -30.0}}));
    page = std::make_unique<ReportPage>(*bench.meter, bench.meter->GetEngine());
    page->editor = bench.editor;
    page->fileName = "Réunion Mix";
  }
  std::string Path(const char* name) const { return (std::filesystem::path(folder.Path()) / name).string(); }
  bool Write(int type, const char* name)
  {
    // The name is joined to the test's own folder, so writing the same name twice replaces the
    // earlier file. The type selects the format: 0 is PDF, 1 is PNG and 2 is SVG. On failure the
    // reason is left in page->lastError.
    page->exportPath = Path(name);
    return page->WriteImageFile(type);
  }
  GraphBench bench;
  TempConfigDir folder;
  // Declared last so that it is destroyed first, while the meter and engine it was built on still
  // exist.
  std::unique_ptr<ReportPage> page;
};
} // namespace

TEST(ReportPageSize, ResolutionsWideningAndDensity)
{
  struct Row { int resolution, width, height; };
  // Codes 13 and -1 lie outside the table and fall back to 1920 x 1080. Before any widening the
  // base width equals the width.
  for (const Row& row : {Row{0, 1280, 720}, Row{1, 1920, 1080}, Row{5, 2560, 1600}, Row{7, 3840, 2160},
                         Row{12, 15360, 8640}, Row{13, 1920, 1080}, Row{-1, 1920, 1080}})
  {
    const ReportPageSize size = ReportSizeForResolution(row.resolution);
    EXPECT_EQ(size.width, row.width) << row.resolution;
    EXPECT_EQ(size.baseWidth, row.width) << row.resolution;
    EXPECT_EQ(size.height, row.height) << row.resolution;
  }
  struct Widening { int option; std::int64_t positions; int base, width; };
  // Options 12 and 20 give multiples of the base: 1920 x 2 = 3840 and 1920 x 10 = 19200, while
  // 15360 x 10 = 153600 stops at the 32000 limit. Options 2, 3 and 11 depend on the measured
  // positions: with option 3, 10000 positions give 5000. Option 2 with 1000 positions stays at the
  // base, since a page is not made narrower than that.
  for (const Widening& w : {Widening{0, 600000, 1920, 1920}, Widening{1, 0, 1920, 32000},
                            Widening{2, 60000, 1920, 32000}, Widening{2, 1000, 1920, 1920},
                            Widening{3, 10000, 1920, 5000}, Widening{11, 6000000, 1920, 6000},
                            Widening{12, 0, 1920, 3840}, Widening{20, 0, 1920, 19200},
                            Widening{20, 0, 15360, 32000}})
  {
    ReportPageSize size{w.base, w.base, 1080};
    const ReportPageSize out = ExpandReportWidth(size, w.option, w.positions);
    EXPECT_EQ(out.width, w.width) << w.option << " " << w.positions;
    // The base width has to survive the widening, because the readout band is laid out from it and
    // not from the widened page.
    EXPECT_EQ(out.baseWidth, w.base);
    EXPECT_EQ(out.height, 1080);
  }
  const int factors[] = {1, 2, 4, 8, 16, 32, 64};
  for (int density = 0; density < 7; ++density)
    EXPECT_EQ(ReportDensityFactor(density), factors[density]);
  // Valid densities 0 to 6 give powers of two; a value on either side of them gives factor 1.
  EXPECT_EQ(ReportDensityFactor(7), 1);
  EXPECT_EQ(ReportDensityFactor(-1), 1);
}

TEST(ReportPageReadouts, EmptyFormsAfterRounding)
{
  struct Row { double value; bool range; const char* text; };
  // The value is rounded to one decimal before it is compared with the limit. -70.04 becomes -70.0
  // and is shown, while -70.06 becomes -70.1 and turns into a dash. For a range the limit is zero:
  // 0.04 rounds to 0.0 and gives a dash, 0.05 rounds to 0.1 and is shown.
  for (const Row& row : {Row{-70.04, false, "-70.0"}, Row{-70.06, false, "-"}, Row{-120.0, false, "-"},
                         Row{-23.04, false, "-23.0"}, Row{0.04, true, "-"}, Row{0.05, true, "0.1"},
                         Row{7.26, true, "7.3"}})
    EXPECT_EQ(ReportPage::ReadoutText(row.value, row.range), row.text) << row.value;
}

TEST_F(ReportPageTest, PagesCairoCannotMakeFailWithTheImageMessage)
{
  struct Row { int type, width; const char* name; const char* status; };
  // 40000 pixels is beyond the 32767 that a cairo image surface can have per side, so that page
  // fails before a file is involved. The other three have a normal size and fail because their
  // folder does not exist.
  for (const Row& row : {Row{1, 40000, "wide.png", "invalid value"}, Row{0, 1920, "no folder/page.pdf", "error"},
                         Row{1, 1920, "no folder/page.png", "error"}, Row{2, 1920, "no folder/page.svg", "error"}})
  {
    page->size = {row.width, 1920, 1080};
    EXPECT_FALSE(Write(row.type, row.name)) << row.name;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the fixed text. Cairo's own status text is looked for separately.
    EXPECT_EQ(page->lastError.rfind(std::string(kImageFileErrorMessage) + "\n\nINFO: ", 0), 0u) << page->lastError;
    EXPECT_NE(page->lastError.find(row.status), std::string::npos) << page->lastError;
    EXPECT_FALSE(std::filesystem::exists(Path(row.name))) << row.name;
  }
  // An existing page stays whole when its replacement fails, and no temporary file is left.
  page->size = {1920, 1920, 1080};
  ASSERT_TRUE(Write(1, "kept.png")) << page->lastError;
  const auto before = std::filesystem::file_size(Path("kept.png"));
  page->size = {40000, 1920, 1080};
  EXPECT_FALSE(Write(1, "kept.png"));
  // The valid size is put back so that the next failure can come only from the unknown type 7.
  page->size = {1920, 1920, 1080};
  EXPECT_FALSE(Write(7, "kept.png"));
  EXPECT_EQ(std::filesystem::file_size(Path("kept.png")), before);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    if (entry.is_regular_file())
    {
      EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
}

// Each content layout's panels hold ink and the gaps around its strips hold the page colour.
TEST_F(ReportPageTest, ContentLayoutsPlaceTheirPanelsAndStrips)
{
  struct Span { int top, bottom; };
  struct Layout { int content; std::vector<Span> inked; std::vector<Span> empty; };
  // Spans are pixel rows with an exclusive bottom. Empty spans sit 2 pixels inside their gap, such
  // as 506 to 518 between a panel ending at 504 and a strip starting at 520, so that soft edges do
  // not count as ink. Contents 1, 2 and 3 share one geometry, but only content 1 has a readout
  // band below the strip. Content 7 leaves the panel area blank and draws just the strip.
  const Layout layouts[] = {
      {0, {{142, 504}, {520, 543}, {559, 921}, {937, 1050}}, {{506, 518}, {545, 557}}},
      {1, {{142, 867}, {883, 906}, {922, 1050}}, {{869, 881}, {908, 921}}},
      {2, {{142, 867}, {883, 906}}, {{869, 881}, {908, 921}}},
      {3, {{142, 867}, {883, 906}}, {{869, 881}, {908, 921}}},
      {4, {{142, 504}, {520, 543}, {559, 921}}, {{506, 518}, {545, 557}}},
      {5, {{142, 504}, {520, 543}, {559, 921}}, {{506, 518}, {545, 557}}},
      {6, {{142, 383}, {399, 422}, {438, 679}, {695, 718}, {734, 975}, {991, 1050}}, {{385, 397}, {681, 693}}},
      {7, {{883, 906}}, {{142, 867}}},
  };
  // The dark theme gives the page colour 26, 28, 32 that every probe below compares with.
  bench.SetParam(Param::DarkExportTheme, 1);
  for (const Layout& layout : layouts)
  {
    bench.SetParam(Param::ExportContent, layout.content);
    ASSERT_TRUE(Write(1, "layout.png")) << page->lastError;
    const Png png(Path("layout.png"));
    for (const Span& span : layout.inked)
      EXPECT_GT(png.CountNot(60, span.top, 1860, span.bottom, 26, 28, 32), 100)
          << layout.content << " " << span.top;
    for (const Span& span : layout.empty)
      EXPECT_EQ(png.CountNot(60, span.top, 1860, span.bottom, 26, 28, 32), 0) << layout.content << " " << span.top;
  }
}

TEST_F(ReportPageTest, LoudnessLayersFollowTheGraphSwitchesAndPriority)
{
  struct Row { int shortTerm, momentary, priority; bool coloured; };
  bench.SetParam(Param::ExportContent, 1);
  // The coloured background, clipping marks and dialogue indication would add saturated pixels of
  // their own, so they are off and the count depends on the curves.
  bench.SetParam(Param::LoudnessColoredBackground, 0);
  bench.SetParam(Param::ShowTruePeakClipping, 0);
  bench.SetParam(Param::ShowDialogueIndication, 0);
  // With no curve only the coloured target and gate lines remain.
  int previous = -1, lines = -1;
  // The order matters: the first row, without curves, sets the baseline count, and the last row is
  // compared with the row before it, which differs only in priority.
  for (const Row& row : {Row{0, 0, 0, false}, Row{0, 0, 1, false}, Row{1, 0, 0, true}, Row{0, 1, 0, true},
                         Row{1, 1, 0, true}, Row{1, 1, 1, true}})
  {
    bench.SetParam(Param::ShowShortTermGraph, row.shortTerm);
    bench.SetParam(Param::ShowMomentaryPlot, row.momentary);
    bench.SetParam(Param::LoudnessGraphMomentaryPriority, row.priority);
    ASSERT_TRUE(Write(1, "layers.png")) << page->lastError;
    const int coloured = Png(Path("layers.png")).CountColoured(60, 142, 1860, 868);
    if (lines < 0)
      lines = coloured;
    // Caps the baseline itself. If a curve were drawn in the first row, the later comparisons
    // would start from a count that already included it.
    EXPECT_LT(lines, 4000);
    if (row.coloured)
      EXPECT_GT(coloured, lines + 5000) << row.shortTerm << row.momentary << row.priority;
    else
      EXPECT_EQ(coloured, lines) << row.shortTerm << row.momentary << row.priority;
    // Both on: the priority decides which one is filled, so the two pictures differ.
    if (row.shortTerm && row.momentary && row.priority)
    {
      EXPECT_NE(coloured, previous);
    }
    previous = coloured;
  }
}

TEST_F(ReportPageTest, PdfRasterisesToThePngPicture)
{
  bench.SetParam(Param::ExportContent, 6);
  bench.SetParam(Param::DarkExportTheme, 1);
  ASSERT_TRUE(Write(0, "page.pdf")) << page->lastError;
  // At 72 dpi one PDF point becomes one pixel, so the PNG test's coordinates apply unchanged. With
  // -singlefile pdftoppm adds no page number, which makes the output exactly raster.png.
  RunCommand("pdftoppm -png -r 72 -singlefile '" + Path("page.pdf") + "' '" + Path("raster") + "'");
  const Png png(Path("raster.png"));
  ASSERT_EQ(png.Width(), 1920);
  ASSERT_EQ(png.Height(), 1080);
  EXPECT_EQ(png.CountNot(60, 114, 1800, 140, 26, 28, 32), 0);
  EXPECT_EQ(png.CountNot(60, 385, 1800, 397, 26, 28, 32), 0);
  for (int top : {142, 438, 734, 991})
    EXPECT_GT(png.CountNot(60, top, 1860, top + 40, 26, 28, 32), 200) << top;
}

TEST_F(ReportPageTest, LogoSitsRightAlignedInTheTitleRow)
{
  // 400 x 200 opaque red: scaled by 0.408 to 163.2 x 81.6 units, right edge at 1860.
  cairo_surface_t* logo = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 200);
  cairo_t* cr = cairo_create(logo);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(logo, Path("logo.png").c_str());
  cairo_surface_destroy(logo);
  page->logoPath = Path("logo.png");
  bench.SetParam(Param::DarkExportTheme, 1);
  ASSERT_TRUE(Write(1, "logo page.png")) << page->lastError;
  const Png png(Path("logo page.png"));
  // The logo spans x 1696.8 to 1860, since 1860 - 163.2 = 1696.8. The red probe stays about 3
  // pixels inside those edges, and the two background probes start 3 pixels outside them.
  EXPECT_EQ(png.CountNot(1700, 33, 1857, 108, 255, 0, 0), 0);
  EXPECT_EQ(png.CountNot(1863, 30, 1920, 112, 26, 28, 32), 0);
  EXPECT_EQ(png.CountNot(1600, 30, 1694, 112, 26, 28, 32), 0);
  // The SVG keeps its vector content (glyph outlines, curves, lines) beside the logo: it is
  // not one embedded picture of the page.
  ASSERT_TRUE(Write(2, "logo page.svg")) << page->lastError;
  // grep -o prints each match on its own line, so wc counts path elements even when several share
  // one line of the SVG.
  const std::string paths = RunCommand("grep -o '<path' '" + Path("logo page.svg") + "' | wc -l");
  EXPECT_GT(std::stoi(paths), 50) << paths;
  // A file that is no PNG draws no logo and fails nothing.
  page->logoPath = Path("layout.txt");
  EXPECT_TRUE(Write(1, "no logo.png")) << page->lastError;
}

TEST_F(ReportPageTest, PngOfThreePanelsShowsCurvesBandsAndReadouts)
{
  bench.SetParam(Param::ExportContent, 6);
  bench.SetParam(Param::DarkExportTheme, 1);
  ASSERT_TRUE(Write(1, "page.png")) << page->lastError;
  const Png png(Path("page.png"));
  ASSERT_EQ(png.Width(), 1920);
  ASSERT_EQ(png.Height(), 1080);
  // The page colour between the title and the first panel and in the gaps around the strips.
  EXPECT_EQ(png.CountNot(60, 114, 1800, 140, 26, 28, 32), 0);
  // Rows 385 to 397 lie between the first panel, ending at 383, and the strip that starts at 399.
  EXPECT_EQ(png.CountNot(60, 385, 1800, 397, 26, 28, 32), 0);
  EXPECT_EQ(png.CountNot(60, 681, 1800, 693, 26, 28, 32), 0);
  // Each panel draws its curve, and the label strips and readout band their texts.
  struct Band { const char* name; int top, bottom; };
  for (const Band& band : {Band{"LU", 142, 383}, Band{"DR", 438, 679}, Band{"TP", 734, 976},
                           Band{"first strip", 399, 422}, Band{"second strip", 695, 718},
                           Band{"readouts", 991, 1050}, Band{"title", 30, 111}})
    EXPECT_GT(png.CountNot(60, band.top, 1860, band.bottom, 26, 28, 32), 200) << band.name;
  // The panel labels sit in the right strip.
  EXPECT_GT(png.CountNot(1860, 142, 1920, 383, 26, 28, 32), 20);
  // Six readout columns: five separators at multiples of 320 units.
  for (int x : {320, 640, 960, 1280, 1600})
    EXPECT_GT(png.CountNot(x - 1, 1006, x + 2, 1036, 26, 28, 32), 20) << x;
}

TEST_F(ReportPageTest, WidenedPageKeepsItsReadoutBandAtTheBaseWidth)
{
  // 32000 px at 1080: 32000 units wide, the band 0 to (31940 - 60) x 1920 / 32000 + 120 = 2032.8.
  bench.SetParam(Param::ExportContent, 6);
  bench.SetParam(Param::DarkExportTheme, 1);
  // Resolution 1 is 1920 x 1080 and option 1 widens it to 32000, leaving 1920 as the base width.
  page->size = ExpandReportWidth(ReportSizeForResolution(1), 1, 0);
  ASSERT_TRUE(Write(1, "wide.png")) << page->lastError;
  const Png png(Path("wide.png"));
  ASSERT_EQ(png.Width(), 32000);
  ASSERT_EQ(png.Height(), 1080);
  for (int column = 1; column < 6; ++column)
  {
    // Gives 338, 677, 1016, 1355 and 1694. The probe is three pixels wide, so a separator is still
    // found although the fraction is cut off.
    const int x = static_cast<int>(2032.8 * column / 6);
    EXPECT_GT(png.CountNot(x - 1, 1006, x + 2, 1036, 26, 28, 32), 20) << x;
  }
  EXPECT_EQ(png.CountNot(2040, 991, 31900, 1050, 26, 28, 32), 0);
  // The graphs and the footer run to the widened right edge.
  EXPECT_GT(png.CountNot(30000, 142, 31940, 383, 26, 28, 32), 100);
  EXPECT_GT(png.CountNot(31000, 1050, 31994, 1080, 26, 28, 32), 100);
}

TEST_F(ReportPageTest, LightPageAndEightReadoutColumns)
{
  bench.SetParam(Param::ExportContent, 1);
  bench.SetParam(Param::DarkExportTheme, 0);
  bench.SetParam(Param::ExportShowAllMeasurements, 1);
  ASSERT_TRUE(Write(1, "light.png")) << page->lastError;
  const Png png(Path("light.png"));
  EXPECT_EQ(png.CountNot(0, 0, 1920, 28, 255, 255, 255), 0);
  EXPECT_GT(png.CountNot(60, 142, 1860, 868, 255, 255, 255), 1000);
  // Eight columns on 1920 units are 240 wide, which makes seven separators. With content 1 the
  // readout band starts at 922, so the probe begins 15 rows below its top.
  for (int x : {240, 480, 720, 960, 1200, 1440, 1680})
    EXPECT_GT(png.CountNot(x - 1, 937, x + 2, 967, 255, 255, 255), 10) << x;
}

TEST_F(ReportPageTest, PdfCarriesSizeTitleCaptionsAndFooter)
{
  bench.SetParam(Param::ExportContent, 0);
  page->size = ReportSizeForResolution(0);
  ASSERT_TRUE(Write(0, "page.pdf")) << page->lastError;
  const std::string info = RunCommand("pdfinfo '" + Path("page.pdf") + "'");
  // The leading space keeps a longer number that ends in 1280 from matching.
  EXPECT_NE(info.find(" 1280 x 720 pts"), std::string::npos) << info;
  // -raw keeps the order in which the text was drawn, which the sequence 0s 2s 4s needs, and the
  // final dash sends the text to standard output, where RunCommand reads it.
  const std::string text = RunCommand("pdftotext -raw '" + Path("page.pdf") + "' -");
  for (const char* expected : {"Réunion Mix", "INTEGRATED", "LOUDNESS RANGE", "TRUE PEAK MAX", "MOMENTARY MAX",
                               "Made by Quorvan Meter v2.5.14", "-22.6", "0s 2s 4s"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ReportPageTest, NumbersKeepTheirDotsUnderACommaLocale)
{
  ScopedCommaLocale locale(Path("locale"));
  // Without a comma locale in force the numbers would have dots anyway and the test would prove
  // nothing, so it stops here.
  ASSERT_TRUE(locale.Active()) << locale.Why();
  bench.SetParam(Param::ExportContent, 1);
  ASSERT_TRUE(Write(0, "comma.pdf")) << page->lastError;
  const std::string text = RunCommand("pdftotext -raw '" + Path("comma.pdf") + "' -");
  EXPECT_NE(text.find("-22.6"), std::string::npos) << text;
  EXPECT_EQ(text.find("-22,6"), std::string::npos) << text;
  EXPECT_NE(text.find("v2.5.14"), std::string::npos) << text;
}

TEST_F(ReportPageTest, SvgIsValidXmlOfThePageSize)
{
  page->size = ReportSizeForResolution(3);
  ASSERT_TRUE(Write(2, "page.svg")) << page->lastError;
  const std::string path = Path("page.svg");
  // xmllint prints nothing for well-formed input, leaving just the echoed status 0. Its errors are
  // redirected into the same output, so a failure shows them in the comparison.
  EXPECT_EQ(RunCommand("xmllint --noout '" + path + "' 2>&1; echo $?"), "0\n");
  const std::string head = RunCommand("head -c 400 '" + path + "'");
  EXPECT_NE(head.find("width=\"2560pt\""), std::string::npos) << head;
  EXPECT_NE(head.find("height=\"1440pt\""), std::string::npos) << head;
}

TEST_F(ReportPageTest, RangeMeasuresTheRangeAndGivesTheSelectionBack)
{
  bench.SetParam(Param::ExportContent, 1);
  bench.SetParam(Param::ExportSpecifyRange, 1);
  // Seconds 25 to 38 fall wholly in the quieter half, which starts at 20 s, so a page that
  // measured the whole programme would show -22.6 and not -30.0.
  bench.SetParam(Param::TimeCodeStart, 25.0);
  bench.SetParam(Param::TimeCodeEnd, 38.0);
  bench.SetParam(Param::MeasurementMode, 1);
  QuorvanRecalculate& recalculation = bench.meter->GetRecalculation();
  ASSERT_TRUE(Write(0, "range.pdf")) << page->lastError;
  const std::string text = RunCommand("pdftotext -raw '" + Path("range.pdf") + "' -");
  // The range holds only the -30 LUFS part.
  EXPECT_NE(text.find("-30.0"), std::string::npos) << text;
  // Time-code labels from the range's start.
  EXPECT_NE(text.find("00:00:25"), std::string::npos) << text;
  // No selection existed before the page was written, so none may remain, and the readout must be
  // that of the whole programme again.
  EXPECT_FALSE(recalculation.SelectionActive());
  EXPECT_NEAR(bench.meter->GetEngine().GetReadout(kReadoutIntegratedLufs), -22.6, 0.3);

  // The user's own selection comes back, re-measured, after a page with a range.
  bench.meter->GetEngine().SetSelection(500, 1500);
  // The range parameters are still set, so this page measures 25 s to 38 s once more. Positions
  // 500 to 1500 are 5 s to 15 s, inside the louder half, and only a new measurement of them gives
  // the -20.0 expected below.
  ASSERT_TRUE(Write(1, "range.png")) << page->lastError;
  EXPECT_EQ(recalculation.SelectionFirst(), 500);
  EXPECT_EQ(recalculation.SelectionLast(), 1500);
  EXPECT_NEAR(bench.meter->GetEngine().GetReadout(kReadoutIntegratedLufs), -20.0, 0.3);

  // A start after the end draws an empty range from the last measured second.
  recalculation.ClearSelection();
  bench.SetParam(Param::MeasurementMode, 0);
  bench.SetParam(Param::TimeCodeStart, 50.0);
  bench.SetParam(Param::TimeCodeEnd, 60.0);
  ASSERT_TRUE(Write(0, "after.pdf")) << page->lastError;
  const std::string after = RunCommand("pdftotext -raw '" + Path("after.pdf") + "' -");
  EXPECT_NE(after.find("39s"), std::string::npos) << after;
  // An axis over the whole programme would carry labels such as 2s and 12s; their absence shows
  // that the range was not widened back to it.
  EXPECT_EQ(after.find("2s"), std::string::npos) << after;
  EXPECT_FALSE(recalculation.SelectionActive());
}
