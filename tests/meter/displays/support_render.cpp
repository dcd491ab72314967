/*
 * Gives renderer tests something to draw with and on: a plug-in object filled from the parameter
 * table, and a Cairo-backed image whose pixels can be read back. A test draws through the context,
 * then probes single points, counts deviating pixels or compares two whole images. Point probes
 * take logical coordinates and convert by the target's scale, while the whole-image comparison
 * walks raw device bytes.
 */
#include "tests/meter/displays/support_render.h"

#include "WDL/IPlug/IParam.h"
#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

DefaultParamsPlug::DefaultParamsPlug()
{
  for (const ParameterDefinition& definition : ParameterTable())
    if (IParam* param = GetParam(definition.index))
      InitParameterFromDefinition(*param, definition);
}

void DefaultParamsPlug::Set(int index, double value)
{
  GetParam(index)->Set(value);
}

RenderTarget::RenderTarget(double w, double h, double s) : width(w), height(h), scale(s)
{
  surface = qg_surface::create_image(w, h, s);
  ctx = qg_context::create_for_surface(surface);
  Clear();
}

// The context goes first because it still draws on the surface.
RenderTarget::~RenderTarget()
{
  qg_context::destroy(ctx);
  qg_surface::destroy(surface);
}

void RenderTarget::Clear(int r, int g, int b)
{
  // Save and restore keep the fill colour from leaking into the test's own drawing state.
  ctx->save();
  ctx->set_source_rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
  ctx->rectangle(0, 0, width, height);
  ctx->fill();
  ctx->restore();
}

SheetColor RenderTarget::At(double x, double y) const
{
  return PixelAt(surface->cairoSurface, x, y, scale);
}

int RenderTarget::CountNot(double left, double top, double right, double bottom, int r, int g, int b,
                           int tolerance) const
{
  int count = 0;
  // Steps through device-pixel centres in logical units: at scale 2 the samples lie at 0.25, 0.75,
  // 1.25, so each pixel is read once and none on its border.
  for (double y = top + 0.5 / scale; y < bottom; y += 1.0 / scale)
    for (double x = left + 0.5 / scale; x < right; x += 1.0 / scale)
    {
      const SheetColor c = At(x, y);
      if (std::abs(c.r - r) > tolerance || std::abs(c.g - g) > tolerance || std::abs(c.b - b) > tolerance)
        ++count;
    }
  return count;
}

bool RenderTarget::SameAs(const RenderTarget& other, int tolerance) const
{
  // Cairo may still hold pending drawing, so both surfaces are flushed before their bytes are read
  // directly.
  cairo_surface_flush(surface->cairoSurface);
  cairo_surface_flush(other.surface->cairoSurface);
  const int w = cairo_image_surface_get_width(surface->cairoSurface);
  const int h = cairo_image_surface_get_height(surface->cairoSurface);
  if (w != cairo_image_surface_get_width(other.surface->cairoSurface) ||
      h != cairo_image_surface_get_height(other.surface->cairoSurface))
    return false;
  const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
  const unsigned char* a = cairo_image_surface_get_data(surface->cairoSurface);
  const unsigned char* b = cairo_image_surface_get_data(other.surface->cairoSurface);
  // Four bytes per pixel, so alpha is compared as well as colour. The one stride is used for both
  // images, which relies on them sharing a pixel format.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x)
      if (std::abs(a[y * stride + x] - b[y * stride + x]) > tolerance)
        return false;
  return true;
}

bool RenderTarget::WritePng(const std::string& name) const
{
  return surface->write_png(SheetOutputDir() + "/" + name);
}

::testing::AssertionResult ColorNear(const SheetColor& c, int r, int g, int b, int tolerance)
{
  if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance &&
      c.a == 255)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << c.r << ", " << c.g << ", " << c.b << ", a " << c.a
                                       << "), expected (" << r << ", " << g << ", " << b << ")";
}
