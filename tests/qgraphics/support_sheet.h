#pragma once
// Shared helpers of the drawing-layer tests: a sheet of every path, paint, clip and image
// operation at fixed places, the points where its colours are known, pixel reading, and turning
// PDF pages into pixels. Further sheets (text, shadows) reuse the pixel and rasterising helpers.

#include "qgraphics/qg_context.h"

#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

struct SheetColor
{
  int r = 0, g = 0, b = 0, a = 255;
};

struct SheetProbe
{
  const char* what;  // names the row when a check fails
  double x, y;       // logical units
  SheetColor expected;
  int tolerance;     // per channel
  bool vectorToo;    // also holds for the rasterised PDF page
};

constexpr double kSheetWidth = 640.0;
constexpr double kSheetHeight = 480.0;

// Draws the shape sheet (white background, 16 cells of 160 x 120) on the context. Without the
// raster-only cells (padded images, the clear operator), an SVG page stays pure vector: cairo's SVG
// surface rasterises the whole page for those.
void DrawShapeSheet(qg_context& ctx, bool withRasterOnlyCells = true);
const std::vector<SheetProbe>& ShapeSheetProbes();

// The un-premultiplied colour of the device pixel that covers logical point (x, y) of an image
// surface whose device scale is `scale`.
SheetColor PixelAt(cairo_surface_t* image, double x, double y, double scale);

// "" when every probe matches the image, otherwise one line per failed probe.
std::string CheckProbes(cairo_surface_t* image, double scale, const std::vector<SheetProbe>& probes,
                        bool vectorOnly);

// Rasterises page 1 of a PDF at 72 dpi (one pixel per point) with pdftoppm into `pngPath`.
// False when pdftoppm is missing or fails.
bool RasterisePdf(const std::string& pdfPath, const std::string& pngPath);

bool HavePdfRasteriser();

// The build folder's "qgraphics-sheets" folder (made on demand), where tests leave their output
// to be looked at.
std::string SheetOutputDir();

std::string ReadWholeFile(const std::string& path);
