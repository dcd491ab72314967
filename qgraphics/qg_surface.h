#pragma once
// A drawing target: the window surface, an offscreen surface, an image over caller pixels, or a
// PDF or SVG page. Surfaces are made by the factories below and freed with qg_surface::destroy.
// A factory that cannot make the cairo surface returns a surface of kind kFailed whose `failure`
// says why; a context on it draws nothing.

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;
class Presenter;
struct qg_context;

struct qg_surface
{
  enum Kind : std::int32_t
  {
    kFailed = 0,  // failed or empty
    kImage = 1,   // cairo surface backed by an image (the window frame, and surfaces similar to it)
    kDevice = 2,  // window surface of the device-dependent kind, and surfaces similar to it
    kQuartz = 3,  // never made here
    kPdf = 4,     // cairo PDF
    kSvg = 5,     // cairo SVG
    kPixels = 6,  // cairo image over caller pixel data (used as an image source only)
    kGlFramebuffer = 7, // GPU back end: not built here, never made
    kGlOther = 8,
    kGlImage = 9,
  };

  enum Format : int
  {
    kArgb32 = 0,
    kRgb24 = 1,
    kA8 = 2,
  };

  // cairo refuses image surfaces wider or taller than this many pixels.
  static constexpr int kMaxPixelSide = 32767;

  double width = 0.0;  // logical size in user units
  double height = 0.0;
  double scale = 1.0;  // device pixels per user unit
  std::int32_t pixelWidth = 0;  // ceil(width * scale)
  std::int32_t pixelHeight = 0;
  Presenter* window = nullptr; // the window of a window surface; not owned
  bool isWindow = false;
  bool gl = false;
  unsigned char* pixelData = nullptr; // kPixels: caller-owned pixels
  std::int32_t dataWidth = 0;
  std::int32_t dataHeight = 0;
  std::int32_t stride = 0;
  std::int32_t smooth = 1; // 1: bilinear filtering when painted as an image, 0: nearest
  std::int32_t kind = kFailed;
  cairo_surface_t* cairoSurface = nullptr; // owned reference
  std::string failure; // why the surface is of kind kFailed; empty otherwise

  // Window surfaces on the presenter's frame: kImage (dib) or kDevice (ddb), logical size and
  // scale as given. format: kArgb32, kRgb24 or kA8; anything else is refused.
  static qg_surface* create_dib(Presenter* window, double width, double height, double scale, int format);
  static qg_surface* create_ddb(Presenter* window, double width, double height, double scale, int format);

  // An offscreen surface similar to `source`, keeping its kind, with device scale `scale`.
  // kQuartz, GPU kinds, failed and missing sources give a surface of kind kFailed.
  static qg_surface* create(const qg_surface* source, double width, double height, double scale);

  // A stand-alone offscreen ARGB32 image (report pages, PNG export, tests) of kind kImage.
  static qg_surface* create_image(double width, double height, double scale);

  // PDF and SVG pages of width x height points, written to `path` when the surface is finished
  // (finish_output) or destroyed. kPdf / kSvg, or kFailed when the file cannot be opened.
  static qg_surface* create_pdf(const std::string& path, double width, double height);
  static qg_surface* create_svg(const std::string& path, double width, double height);

  // An image over caller-owned 32-bit premultiplied ARGB pixels, kind kPixels for a cairo context
  // (kFailed for any other context or a stride that cannot hold the width). The pixel grid gets the
  // device scale 1 / scale (one pixel covers `scale` user units; not set when scale is 0).
  // Returns null when `context` is null.
  static qg_surface* create_for_data(const qg_context* context, unsigned char* pixels, int pixelWidth,
                                     int pixelHeight, int stride, double scale);

  // Ends drawing into a surface: flushes its cairo surface. False without a surface, without a
  // cairo surface, or for a context that is not a cairo one.
  static bool finish_drawing(const qg_context* context, qg_surface* surface);

  // Window surfaces (kImage, kDevice) are destroyed and made again at the new size as ARGB32;
  // every other kind is destroyed and gives null.
  static qg_surface* resize(qg_surface* surface, double width, double height, double scale);

  static void destroy(qg_surface* surface);

  // Writes an image surface as PNG; false with `error` set on failure.
  bool write_png(const std::string& path, std::string* error = nullptr) const;

  // Finishes a PDF or SVG surface so that its file is complete; false with `error` set when cairo
  // reports a failure (disk full, unwritable folder). Drawing on it afterwards does nothing.
  bool finish_output(std::string* error = nullptr);

  // The cairo status of the surface is an error (the surface must be made again).
  bool in_error() const;

  bool is_cairo_kind() const { return kind >= kImage && kind <= kPixels; }
};
