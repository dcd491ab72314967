// The shape sheet drawn to PNG (scales 1 and 2), PDF and SVG, checked at chosen points.
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/qgraphics/support_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// One shape sheet is drawn through qg_context onto image, PDF and SVG surfaces, and the results
// are compared with a shared list of probe points or searched for expected text. Sheet owns a
// surface and its context and destroys the context first, also when an assertion leaves the test
// early. For PDF and SVG the context is destroyed by hand before finish_output, and the file is
// read after that. The last test wraps cairo contexts made elsewhere and checks how their target
// is described.
struct Sheet
{
  qg_surface* surface;
  qg_context* ctx;
  ~Sheet()
  {
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }
};
} // namespace

TEST(ShapeSheet, PngAtGuiScalesOneAndTwoShowsEveryOperationWhereExpected)
{
  for (double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    // The context starts as null so that the surface can be checked first; a failed assertion then
    // leaves just the surface to release.
    Sheet s{qg_surface::create_image(kSheetWidth, kSheetHeight, scale), nullptr};
    ASSERT_EQ(s.surface->kind, qg_surface::kImage) << s.surface->failure;
    EXPECT_EQ(s.surface->pixelWidth, static_cast<int>(kSheetWidth * scale));
    s.ctx = qg_context::create_for_surface(s.surface);
    ASSERT_EQ(s.ctx->kind, qg_context::kCairo);
    DrawShapeSheet(*s.ctx);
    EXPECT_FALSE(s.ctx->in_error());
    // Drawing is finished before the pixels are read, because cairo may hold back work until a
    // surface is flushed.
    EXPECT_TRUE(qg_surface::finish_drawing(s.ctx, s.surface));
    EXPECT_EQ(CheckProbes(s.surface->cairoSurface, scale, ShapeSheetProbes(), false), "");

    const std::string png = SheetOutputDir() + "/shapes-x" + std::to_string(static_cast<int>(scale)) + ".png";
    std::string error;
    ASSERT_TRUE(s.surface->write_png(png, &error)) << error;
    cairo_surface_t* back = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    // The scale is passed again because the file holds plain pixels: at scale 2 a probe at x = 10
    // is found at pixel 20.
    EXPECT_EQ(CheckProbes(back, scale, ShapeSheetProbes(), false), "") << "read back from " << png;
    cairo_surface_destroy(back);
  }
}

TEST(ShapeSheet, PdfPageRasterisesToTheSameColours)
{
  const std::string pdf = SheetOutputDir() + "/shapes.pdf";
  {
    Sheet s{qg_surface::create_pdf(pdf, kSheetWidth, kSheetHeight), nullptr};
    ASSERT_EQ(s.surface->kind, qg_surface::kPdf) << s.surface->failure;
    s.ctx = qg_context::create_for_surface(s.surface);
    DrawShapeSheet(*s.ctx);
    EXPECT_FALSE(s.ctx->in_error());
    qg_context::destroy(s.ctx);
    // Clearing the pointer keeps the Sheet destructor from destroying the context a second time.
    s.ctx = nullptr;
    std::string error;
    ASSERT_TRUE(s.surface->finish_output(&error)) << error;
  }
  EXPECT_EQ(ReadWholeFile(pdf).substr(0, 5), "%PDF-");
  if (!HavePdfRasteriser())
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the page's pixels are not checked";
  const std::string png = SheetOutputDir() + "/shapes-pdf.png";
  ASSERT_TRUE(RasterisePdf(pdf, png));
  cairo_surface_t* page = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
  // The page is rasterised at one pixel per point, which is why the probes use scale 1.0.
  EXPECT_EQ(cairo_image_surface_get_width(page), static_cast<int>(kSheetWidth));
  EXPECT_EQ(CheckProbes(page, 1.0, ShapeSheetProbes(), true), "");
  cairo_surface_destroy(page);
}

namespace
{
std::string DrawSvg(const std::string& path, bool withRasterOnlyCells)
{
  Sheet s{qg_surface::create_svg(path, kSheetWidth, kSheetHeight), nullptr};
  // The checks here are EXPECT, since ASSERT returns without a value and can't be used in a
  // function that returns a string.
  EXPECT_EQ(s.surface->kind, qg_surface::kSvg) << s.surface->failure;
  s.ctx = qg_context::create_for_surface(s.surface);
  DrawShapeSheet(*s.ctx, withRasterOnlyCells);
  EXPECT_FALSE(s.ctx->in_error());
  qg_context::destroy(s.ctx);
  s.ctx = nullptr;
  std::string error;
  EXPECT_TRUE(s.surface->finish_output(&error)) << error;
  // The surface still exists at this point, so finish_output alone must have completed the file,
  // including its closing tag.
  return ReadWholeFile(path);
}
} // namespace

TEST(ShapeSheet, SvgKeepsPathsGradientsAndClipsAsVectors)
{
  // The cells that would force a rendered image are left out, so gradients and clips can be looked
  // for as SVG elements.
  const std::string text = DrawSvg(SheetOutputDir() + "/shapes-vector.svg", false);
  for (const char* needle : {"<svg", "width=\"640pt\"", "<linearGradient", "<radialGradient", "<clipPath", "<path",
                             "</svg>"})
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
}

TEST(ShapeSheet, SvgOfTheWholeSheetFallsBackToAnEmbeddedImage)
{
  // Padded image paints and the clear operator have no SVG form: cairo embeds a rendered image.
  const std::string text = DrawSvg(SheetOutputDir() + "/shapes.svg", true);
  EXPECT_NE(text.find("<image"), std::string::npos);
  EXPECT_NE(text.find("data:image/png;base64,"), std::string::npos);
  EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST(ShapeSheet, ExportContextMadeAroundACairoContextDescribesItsTarget)
{
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 960);
  cairo_surface_set_device_scale(image, 2, 2);
  cairo_t* cr = cairo_create(image);
  qg_context* ctx = qg_context::create_for_cairo(cr);
  cairo_destroy(cr); // the context keeps its own reference
  ASSERT_EQ(ctx->kind, qg_context::kCairo);
  ASSERT_NE(ctx->target, nullptr);
  EXPECT_EQ(ctx->target->kind, qg_surface::kImage);
  // The pixel size is the raw 1280; dividing by the device scale of 2 gives the width of 640 user
  // units.
  EXPECT_EQ(ctx->target->pixelWidth, 1280);
  EXPECT_EQ(ctx->target->scale, 2.0);
  EXPECT_EQ(ctx->target->width, 640.0);
  EXPECT_EQ(ctx->target->height, 480.0);
  DrawShapeSheet(*ctx);
  qg_context::destroy(ctx);
  // The image is still readable because the test holds its own reference to it.
  EXPECT_EQ(CheckProbes(image, 2.0, ShapeSheetProbes(), false), "");
  cairo_surface_destroy(image);

  // With a null file name cairo makes a PDF surface that writes nowhere. It has no pixels, so
  // pixelWidth is 0.
  cairo_surface_t* pdf = cairo_pdf_surface_create(nullptr, 100, 100);
  cr = cairo_create(pdf);
  ctx = qg_context::create_for_cairo(cr);
  EXPECT_EQ(ctx->target->kind, qg_surface::kPdf);
  EXPECT_EQ(ctx->target->pixelWidth, 0);
  qg_context::destroy(ctx);
  cairo_destroy(cr);
  cairo_surface_destroy(pdf);
}
