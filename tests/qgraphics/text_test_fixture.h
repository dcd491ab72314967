/*
 * Draws into an in-memory image and reads the pixels back. A Canvas creates the surface, then a
 * context on it, paints the page white and has LoadFonts register the fonts. A ContextGraphics
 * borrows that context and turns editor drawing calls into context calls, so the Canvas must
 * outlive it. Tests then measure text or count pixels on the Canvas. The fallback font files are
 * shared by all canvases of the process.
 */
#pragma once
// Shared by the text and shadow tests: an offscreen canvas with the embedded fonts loaded, the
// system fallback fonts linked, pixel probes, and a small editor-drawing implementation on it.

#include "resources/EmbeddedFonts.h"
#include "qgraphics/IGraphicsDrawing.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_font_cache.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qg_system_fonts.h"
#include "qgraphics/qgraphics_text.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace text_test
{

// The system fallback fonts, read once per test program (the CJK collection is large).
inline const std::vector<SystemFontFile>& FallbackFonts()
{
  // A function-local static is initialised once, even with several threads, and the reference
  // stays valid until the program exits.
  static const std::vector<SystemFontFile> fonts = []
  {
    std::vector<SystemFontFile> found;
    for (const char* family : kFallbackFontFamilies)
    {
      // A family whose lookup throws is skipped on its own, so the list may be shorter than
      // kFallbackFontFamilies or even empty.
      try
      {
        found.push_back(FindSystemFontFile(family));
      }
      catch (const std::exception&)
      {
      }
    }
    return found;
  }();
  return fonts;
}

// Loads every embedded font into the context, and with `fallbacks` links every system fallback
// font to each of them, as the editor does once text meets a missing character.
inline void LoadFonts(qg_context& ctx, bool fallbacks)
{
  qgraphics_text loader;
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    ctx.add_font_from_memory(font.name, font.data, font.size);
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  ctx.add_font_from_memory(pixel.name, pixel.data, pixel.size);
  if (!fallbacks)
    return;
  // Links are made for every pair of Open Sans font and fallback font, using the names registered
  // above. The pixel font is not in this list and gets none.
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    for (const SystemFontFile& system : FallbackFonts())
      loader.add_fallback_font(ctx, font.name, system.familyName, system.fileBytes.data(),
                               system.fileBytes.size(), std::string(), system.faceIndex);
}

struct Argb
{
  // The order matters: Pixel fills this aggregate by position, alpha first.
  int a, r, g, b;
};

class Canvas
{
public:
  Canvas(double width, double height, double scale = 1.0, bool fallbacks = true)
  {
    surface = qg_surface::create_image(width, height, scale);
    ctx = qg_context::create_for_surface(surface);
    // The page must be opaque white: a fully transparent pixel reads as 0, 0, 0 and DarkPixels
    // would count it.
    ctx->set_source_rgba(1, 1, 1, 1);
    ctx->new_path();
    ctx->rectangle(0, 0, width, height);
    ctx->fill();
    LoadFonts(*ctx, fallbacks);
  }
  ~Canvas()
  {
    // The context draws on the surface, so it goes first, in reverse order of creation.
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }
  // The canvas owns two raw pointers; a copy would destroy both a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Pixel at device coordinates, un-premultiplied.
  Argb Pixel(int px, int py) const
  {
    // Cairo may still hold pending drawing, which has to reach the image memory before it is read
    // directly.
    cairo_surface_flush(surface->cairoSurface);
    const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
    const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
    // Rows are found by the stride because cairo may pad them beyond four bytes per pixel. There
    // is no range check here: px and py must lie inside the surface, as the counting loops below
    // ensure.
    const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + py * stride + px * 4);
    const int a = static_cast<int>(v >> 24);
    // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) /
    // 128 = 128. Alpha 0 is handled apart to avoid dividing by zero.
    auto un = [a](std::uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
    return {a, un((v >> 16) & 0xFF), un((v >> 8) & 0xFF), un(v & 0xFF)};
  }

  // Pixels in the device rectangle [x1, x2) x [y1, y2) darker than mid-grey on the white page.
  int DarkPixels(int x1, int y1, int x2, int y2) const
  {
    int n = 0;
    // The rectangle is clipped to the surface, so a caller may pass one that reaches beyond it;
    // the outside part adds nothing.
    for (int py = std::max(0, y1); py < std::min(y2, surface->pixelHeight); ++py)
      for (int px = std::max(0, x1); px < std::min(x2, surface->pixelWidth); ++px)
      {
        const Argb p = Pixel(px, py);
        // The test is on the sum of the channels, so a strong pure colour counts as dark too: 255,
        // 0, 0 sums to 255, below 384.
        if (p.r + p.g + p.b < 3 * 128)
          ++n;
      }
    return n;
  }

  // Pixels in the rectangle whose colour is close to the given one.
  int PixelsNear(int x1, int y1, int x2, int y2, int r, int g, int b, int tolerance = 60) const
  {
    int n = 0;
    for (int py = std::max(0, y1); py < std::min(y2, surface->pixelHeight); ++py)
      for (int px = std::max(0, x1); px < std::min(x2, surface->pixelWidth); ++px)
      {
        const Argb p = Pixel(px, py);
        // The tolerance covers the three differences together and is exclusive: with 60, a pixel
        // off by 19 in each channel counts, one off by 20 does not.
        if (std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) < tolerance)
          ++n;
      }
    return n;
  }

  qg_surface* surface = nullptr;
  qg_context* ctx = nullptr;
};

// The editor operations on one context, as the editor implements them.
class ContextGraphics : public IGraphicsDrawing
{
public:
  explicit ContextGraphics(qg_context& context) : ctx(context) {}

  float MeasureText(const TextStyle& style, const char* text, RectF& rect) override
  {
    // Counted before the early returns, so calls with empty text or an unknown font are included.
    ++measureCalls;
    if (text == nullptr || *text == 0)
      return 0.f;
    // The index is looked up on every call because each call may bring another style. A name the
    // context does not know gives a negative index and a width of 0.
    textObject.font_index = ctx.find_font(style.fontName);
    if (textObject.font_index < 0)
      return 0.f;
    return static_cast<float>(textObject.measure_text_in_rect(ctx, style, text, rect));
  }
  void PushTransform() override { transforms.push_back(current); }
  void PopTransform() override
  {
    // A pop without a matching push is ignored and leaves the transform alone.
    if (transforms.empty())
      return;
    current = transforms.back();
    transforms.pop_back();
    // The saved matrices live only in this class, so the context has to be told about the restored
    // one.
    ctx.set_transform(current);
  }
  AffineMatrix GetTransform() const override { return current; }
  void SetTransform(const AffineMatrix& m) override
  {
    current = m;
    ctx.set_transform(current);
  }
  void ClearPath() override { ctx.new_path(); }
  void PathRect(const RectF& r) override
  {
    ctx.move_to(r.left, r.top);
    ctx.line_to(r.right, r.top);
    ctx.line_to(r.right, r.bottom);
    ctx.line_to(r.left, r.bottom);
    ctx.close_path();
  }
  void PathMoveTo(float x, float y) override { ctx.move_to(x, y); }
  void PathLineTo(float x, float y) override { ctx.line_to(x, y); }
  void PathClose() override { ctx.close_path(); }
  void FillPath(const FillPattern& pattern, int rule, bool keepPath) override
  {
    // Antialiasing and operator are set for each fill, so nothing left by earlier drawing affects
    // it.
    ctx.set_antialias(pattern.antiAlias);
    ctx.set_operator(qg_context::kOver);
    if (pattern.type == FillPattern::kSolid)
    {
      const ColorARGB& c = pattern.stops[0].color;
      ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
    else
    {
      // The pattern's transform leads from drawing space to pattern space, while the paint needs
      // drawing coordinates. The inverse takes the axis from (0, 0) to (0, 1) back to the end
      // points: for MakeLinear(0, 0, 0, 10) they are (0, 0) and (0, 10).
      AffineMatrix inverse = pattern.transform;
      inverse.Invert();
      double x0 = 0, y0 = 0, x1 = 0, y1 = 1;
      inverse.TransformPoint(x0, y0);
      inverse.TransformPoint(x1, y1);
      const AffineMatrix& t = pattern.transform;
      // The radius is the x scale of the inverse matrix: for a circle of radius 5 the scale is
      // 0.2, and 0.2 / (0.2 * 0.2) = 5. This holds for an even scale without rotation, where (x0,
      // y0) is the centre.
      qg_paint paint = pattern.type == FillPattern::kLinear
                           ? qg_paint::create_linear(x0, y0, x1, y1)
                           : qg_paint::create_radial(x0, y0, 0, x0, y0, t.yy / (t.xx * t.yy - t.xy * t.yx));
      for (int i = 0; i < pattern.stopCount; ++i)
      {
        const ColorARGB& c = pattern.stops[i].color;
        paint.add_color_stop(pattern.stops[i].offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
      }
      ctx.set_source(paint);
    }
    ctx.set_fill_rule(rule == 1 ? 1 : 0);
    if (keepPath)
      ctx.fill_preserve();
    else
      ctx.fill();
  }

  qg_context& ctx;
  qgraphics_text textObject;
  // Starts as a default matrix and is not read from the context, so a transform set directly on
  // the context is unknown here.
  AffineMatrix current;
  std::vector<AffineMatrix> transforms;
  int measureCalls = 0;
};

} // namespace text_test
