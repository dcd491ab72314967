#pragma once
// One control drawn on its own into an image surface with the editor's fonts, for the tests that
// look at its pixels or need its text measured. The control draws with the editor as it would in
// the window.

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qgraphics_text.h"

#include <cairo.h>

#include <cstdint>
#include <string>

class ControlImage
{
public:
  ControlImage(IGraphics& editor, int width, int height)
      : mEditor(editor), mSurface(qg_surface::create_image(width, height, 1.0)),
        mContext(qg_context::create_for_surface(mSurface))
  {
    mEditor.LoadFontsIntoContext(*mContext);
  }
  ~ControlImage()
  {
    qg_context::destroy(mContext);
    qg_surface::destroy(mSurface);
  }
  ControlImage(const ControlImage&) = delete;
  ControlImage& operator=(const ControlImage&) = delete;

  // Clears the image to transparent and draws the control.
  void Render(IControl& control)
  {
    cairo_t* cr = cairo_create(mSurface->cairoSurface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    mEditor.SetDrawingTarget(mContext, mSurface);
    mEditor.SetCurrentControlRect(control.GetDrawRect());
    mContext->save();
    control.Draw(mEditor);
    mContext->restore();
    mEditor.SetDrawingTarget(nullptr, nullptr);
    cairo_surface_flush(mSurface->cairoSurface);
  }
  // The advance width of one line of text in the font at the size.
  double TextWidth(const std::string& font, double size, const std::string& text)
  {
    qgraphics_text measure;
    measure.font_index = mContext->find_font(font);
    if (!measure.apply_font(*mContext))
      return 0.0;
    measure.set_font_size(*mContext, size);
    qg_text_extents extents;
    measure.text_extents(*mContext, text, extents);
    return extents.width;
  }
  // Premultiplied ARGB.
  std::uint32_t Pixel(int x, int y) const
  {
    const unsigned char* data = cairo_image_surface_get_data(mSurface->cairoSurface);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(mSurface->cairoSurface))[x];
  }
  int Red(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 16) & 0xFFu); }
  int Green(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 8) & 0xFFu); }
  int Blue(int x, int y) const { return static_cast<int>(Pixel(x, y) & 0xFFu); }
  // Pixels in [left, right) x [top, bottom) whose red, green and blue are all at least `level`.
  int LightPixels(int left, int top, int right, int bottom, int level) const
  {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        n += Red(x, y) >= level && Green(x, y) >= level && Blue(x, y) >= level ? 1 : 0;
    return n;
  }

private:
  IGraphics& mEditor;
  qg_surface* mSurface;
  qg_context* mContext;
};
