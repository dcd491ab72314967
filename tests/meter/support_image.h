/*
 * Wraps a cairo image surface that lives as long as the object: each Draw call adds to the same
 * pixels, and the colour getters pick their byte out of one 32-bit pixel.
 */
#pragma once
// An ARGB image that a test draws into through a qg_context, then reads back pixel by pixel.

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "qgraphics/qg_context.h"

struct TestImage
{
  TestImage(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
  {
  }
  ~TestImage() { cairo_surface_destroy(surface); }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  void Draw(const std::function<void(qg_context&)>& draw)
  {
    cairo_t* cr = cairo_create(surface);
    qg_context* ctx = qg_context::create_for_cairo(cr);
    // Drops only the local reference; the drawing below relies on the context holding its own.
    cairo_destroy(cr);
    draw(*ctx);
    qg_context::destroy(ctx);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
  }
  uint32_t Pixel(int x, int y) const
  {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may exceed width * 4. Colours are premultiplied by alpha;
    // coordinates are not checked.
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
  }
  int Alpha(int x, int y) const { return static_cast<int>(Pixel(x, y) >> 24); }
  int Red(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 16) & 0xFFu); }
  int Green(int x, int y) const { return static_cast<int>((Pixel(x, y) >> 8) & 0xFFu); }
  int Blue(int x, int y) const { return static_cast<int>(Pixel(x, y) & 0xFFu); }

  cairo_surface_t* surface;
};
