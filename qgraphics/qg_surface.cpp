/*
 * Makes and releases drawing surfaces for windows, offscreen images, caller-owned pixels and PDF
 * or SVG pages. A create function checks its input, has cairo or the window make the surface, and
 * passes it to Adopt, which stores either the surface or the failure text. Bad sizes and cairo
 * errors therefore come back as a record without a cairo surface, not as null, and that record
 * still has to be destroyed. Sizes are kept both in logical units and in pixels, joined by the
 * device scale.
 */
#include "qgraphics/qg_surface.h"

#include "platform/Presenter.h"
#include "qgraphics/qg_context.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>

namespace
{
// Sets the logical size, scale and pixel size; false (with the failure text) when the size cannot
// be an image surface: not finite, negative, or beyond cairo's pixel limit.
bool SetSize(qg_surface& s, double width, double height, double scale)
{
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(scale) || width < 0.0 || height < 0.0 ||
      scale <= 0.0)
  {
    s.failure = "Invalid surface size or scale";
    return false;
  }
  s.width = width;
  s.height = height;
  s.scale = scale;
  // Logical sizes come from pixel sizes divided by the scale; the tolerance keeps a rounding error
  // of that division from adding a pixel column the window does not have.
  const double pw = std::ceil(width * scale - 1e-7);
  // A product of 1000.0000000001 gives 1000 pixels, not 1001, while a true fraction such as 100.3
  // still rounds up to 101. A size of 0 passes and gives 0 pixels.
  const double ph = std::ceil(height * scale - 1e-7);
  // Compared while still doubles, so the casts to 32-bit integers further down stay in range.
  if (pw > qg_surface::kMaxPixelSide || ph > qg_surface::kMaxPixelSide)
  {
    s.failure = "Surface of " + std::to_string(static_cast<long long>(pw)) + " x " +
                std::to_string(static_cast<long long>(ph)) + " pixels exceeds the limit of " +
                std::to_string(qg_surface::kMaxPixelSide) + " pixels per side";
    return false;
  }
  s.pixelWidth = static_cast<std::int32_t>(pw);
  s.pixelHeight = static_cast<std::int32_t>(ph);
  return true;
}

// Takes ownership of `cs`; a surface in cairo's error state leaves the record failed.
void Adopt(qg_surface& s, cairo_surface_t* cs, int kind)
{
  if (cs == nullptr)
  {
    s.failure = "No cairo surface could be made";
    return;
  }
  // cairo reports a failed creation through a surface in an error state, not through null, so the
  // status has to be asked for.
  const cairo_status_t status = cairo_surface_status(cs);
  if (status != CAIRO_STATUS_SUCCESS)
  {
    s.failure = cairo_status_to_string(status);
    cairo_surface_destroy(cs);
    return;
  }
  s.cairoSurface = cs;
  s.kind = kind;
}

qg_surface* CreateWindowSurface(Presenter* window, double width, double height, double scale, int format,
                                int kind)
{
  auto* s = new qg_surface();
  s->window = window;
  // Set before any check, so that even a failed record is known to belong to a window.
  s->isWindow = true;
  if (!SetSize(*s, width, height, scale))
    return s;
  Presenter::FrameFormat frameFormat;
  switch (format)
  {
  case qg_surface::kArgb32:
    frameFormat = Presenter::FrameFormat::Argb32;
    break;
  case qg_surface::kRgb24:
    frameFormat = Presenter::FrameFormat::Rgb24;
    break;
  case qg_surface::kA8:
    frameFormat = Presenter::FrameFormat::A8;
    break;
  default:
    s->failure = "Invalid surface format";
    return s;
  }
  if (window == nullptr)
  {
    s->failure = "No window to draw into";
    return s;
  }
  cairo_surface_t* cs = window->CreateFrameSurface(s->pixelWidth, s->pixelHeight, frameFormat);
  Adopt(*s, cs, kind);
  if (s->cairoSurface != nullptr)
    cairo_surface_set_device_scale(s->cairoSurface, scale, scale);
  return s;
}
} // namespace

qg_surface* qg_surface::create_dib(Presenter* window, double width, double height, double scale, int format)
{
  return CreateWindowSurface(window, width, height, scale, format, kImage);
}

// Differs from create_dib only in the recorded kind, which decides how create makes similar
// surfaces and which function resize calls.
qg_surface* qg_surface::create_ddb(Presenter* window, double width, double height, double scale, int format)
{
  return CreateWindowSurface(window, width, height, scale, format, kDevice);
}

qg_surface* qg_surface::create(const qg_surface* source, double width, double height, double scale)
{
  auto* s = new qg_surface();
  if (source == nullptr || source->cairoSurface == nullptr)
  {
    s->failure = "No source surface";
    return s;
  }
  if (!SetSize(*s, width, height, scale))
    return s;
  cairo_surface_t* cs = nullptr;
  switch (source->kind)
  {
  case kImage:
    cs = cairo_surface_create_similar_image(source->cairoSurface, CAIRO_FORMAT_ARGB32, s->pixelWidth,
                                            s->pixelHeight);
    break;
  case kDevice:
  case kPdf:
  case kSvg:
  {
    // cairo sizes a similar surface in the source's user units (it multiplies by the source's device
    // scale); ask for the exact pixel size. Colour and alpha: the offscreen surfaces of the displays
    // hold coloured artwork.
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(source->cairoSurface, &sx, &sy);
    // Rounded up so the surface is never too small: 301 pixels at a source scale of 2 ask for 151
    // units, which cairo makes 302 pixels wide. The record still says 301.
    const int w = static_cast<int>(std::ceil(s->pixelWidth / sx));
    const int h = static_cast<int>(std::ceil(s->pixelHeight / sy));
    cs = cairo_surface_create_similar(source->cairoSurface, CAIRO_CONTENT_COLOR_ALPHA, w, h);
    break;
  }
  default:
    s->failure = "Offscreen surfaces cannot be made similar to this kind of surface";
    return s;
  }
  Adopt(*s, cs, source->kind);
  // A similar surface starts with its source's device scale, so the requested one has to replace
  // it.
  if (s->cairoSurface != nullptr)
    cairo_surface_set_device_scale(s->cairoSurface, scale, scale);
  return s;
}

qg_surface* qg_surface::create_image(double width, double height, double scale)
{
  auto* s = new qg_surface();
  if (!SetSize(*s, width, height, scale))
    return s;
  Adopt(*s, cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s->pixelWidth, s->pixelHeight), kImage);
  if (s->cairoSurface != nullptr)
    cairo_surface_set_device_scale(s->cairoSurface, scale, scale);
  return s;
}

namespace
{
qg_surface* CreatePage(const std::string& path, double width, double height, bool pdf)
{
  auto* s = new qg_surface();
  // Unlike SetSize, this refuses a size of 0.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0.0 || height <= 0.0)
  {
    s->failure = "Invalid page size";
    return s;
  }
  s->width = width;
  s->height = height;
  s->scale = 1.0;
  // The cap keeps the cast within 32 bits; cairo still gets the full page size.
  s->pixelWidth = static_cast<std::int32_t>(std::ceil(std::min(width, 1e9)));
  s->pixelHeight = static_cast<std::int32_t>(std::ceil(std::min(height, 1e9)));
  cairo_surface_t* cs = pdf ? cairo_pdf_surface_create(path.c_str(), width, height)
                            : cairo_svg_surface_create(path.c_str(), width, height);
  Adopt(*s, cs, pdf ? qg_surface::kPdf : qg_surface::kSvg);
  return s;
}
} // namespace

qg_surface* qg_surface::create_pdf(const std::string& path, double width, double height)
{
  return CreatePage(path, width, height, true);
}

qg_surface* qg_surface::create_svg(const std::string& path, double width, double height)
{
  return CreatePage(path, width, height, false);
}

// The pixels are not copied: the caller owns the buffer and must keep it alive until cairo has
// released the surface.
qg_surface* qg_surface::create_for_data(const qg_context* context, unsigned char* pixels, int pw, int ph,
                                        int stride, double scale)
{
  if (context == nullptr)
    return nullptr;
  auto* s = new qg_surface();
  s->pixelData = pixels;
  s->dataWidth = pw;
  s->dataHeight = ph;
  s->stride = stride;
  if (context->kind != qg_context::kCairo)
  {
    s->failure = "Pixel surfaces need a cairo context";
    return s;
  }
  // A scale of 0 is accepted and means that no device scale is set. A row of 100 ARGB32 pixels
  // needs a stride of at least 400 bytes.
  if (pixels == nullptr || pw <= 0 || ph <= 0 || pw > kMaxPixelSide || ph > kMaxPixelSide || !std::isfinite(scale) ||
      scale < 0.0 || stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pw))
  {
    s->failure = "Invalid pixel buffer";
    return s;
  }
  s->pixelWidth = pw;
  s->pixelHeight = ph;
  Adopt(*s, cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, pw, ph, stride), kPixels);
  if (s->cairoSurface != nullptr && scale != 0.0)
  {
    // Here the scale counts logical units per pixel, the reverse of the other create functions:
    // with scale 2 the device scale is 0.5, and 100 pixels become 100 / 0.5 = 200 logical units.
    cairo_surface_set_device_scale(s->cairoSurface, 1.0 / scale, 1.0 / scale);
    s->scale = 1.0 / scale;
  }
  s->width = pw / s->scale;
  s->height = ph / s->scale;
  return s;
}

bool qg_surface::finish_drawing(const qg_context* context, qg_surface* surface)
{
  if (surface == nullptr || context == nullptr || context->kind != qg_context::kCairo)
    return false;
  if (surface->cairoSurface == nullptr)
    return false;
  // Completes pending drawing, so that code reading the pixels directly sees the finished picture.
  cairo_surface_flush(surface->cairoSurface);
  return true;
}

// Replaces a window surface with an empty ARGB32 one of the new size. The old pointer is invalid
// afterwards in every case, also when null is returned because the surface was not a window's, so
// callers must go on with the result.
qg_surface* qg_surface::resize(qg_surface* surface, double width, double height, double scale)
{
  if (surface == nullptr)
    return nullptr;
  // Copied out first, because destroy frees the record.
  const int kind = surface->kind;
  Presenter* window = surface->window;
  const bool wasWindow = surface->isWindow;
  destroy(surface);
  if (!wasWindow)
    return nullptr;
  if (kind == kImage)
    return create_dib(window, width, height, scale, kArgb32);
  if (kind == kDevice)
    return create_ddb(window, width, height, scale, kArgb32);
  return nullptr;
}

void qg_surface::destroy(qg_surface* surface)
{
  if (surface == nullptr)
    return;
  // Drops this record's reference; a cairo context still drawing on the surface holds its own.
  if (surface->cairoSurface != nullptr)
    cairo_surface_destroy(surface->cairoSurface);
  delete surface;
}

bool qg_surface::write_png(const std::string& path, std::string* error) const
{
  // Asks cairo for the type instead of reading kind, so a kDevice surface can be written too when
  // cairo backs it with an image.
  if (cairoSurface == nullptr || cairo_surface_get_type(cairoSurface) != CAIRO_SURFACE_TYPE_IMAGE)
  {
    if (error)
      *error = failure.empty() ? "Not an image surface" : failure;
    return false;
  }
  cairo_surface_flush(cairoSurface);
  const cairo_status_t status = cairo_surface_write_to_png(cairoSurface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
  {
    if (error)
      *error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

bool qg_surface::finish_output(std::string* error)
{
  if (cairoSurface == nullptr)
  {
    if (error)
      *error = failure.empty() ? "No surface" : failure;
    return false;
  }
  // Makes cairo write out what is left of a page, so write errors can first show in the status
  // read next. Nothing can be drawn on the surface afterwards.
  cairo_surface_finish(cairoSurface);
  const cairo_status_t status = cairo_surface_status(cairoSurface);
  if (status != CAIRO_STATUS_SUCCESS)
  {
    if (error)
      *error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

bool qg_surface::in_error() const
{
  // A record whose creation failed has no cairo surface and gives false here; its error is in the
  // failure text.
  return cairoSurface != nullptr && cairo_surface_status(cairoSurface) != CAIRO_STATUS_SUCCESS;
}
