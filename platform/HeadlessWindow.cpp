/*
 * Simulates an editor window with two cairo images: the frame that is drawn into, and the screen
 * image that PixelAt and SavePng read. Invalidate gathers one pending rectangle and Flush hands it
 * to the sink's OnExpose; Present copies part of the frame to the screen image. Present does
 * nothing until CreateFrameSurface has succeeded. Queries about position, ancestors and pointer
 * answer from fields the owner sets, mostly guarded by whether the window is open.
 */
#include "platform/HeadlessWindow.h"

#include <algorithm>

#include <cairo.h>

HeadlessWindow::HeadlessWindow(WindowSink& sink) : mSink(sink)
{
}

HeadlessWindow::~HeadlessWindow()
{
  // This drops only the window's own reference; a caller still holding the frame keeps it alive.
  if (mFrame != nullptr)
    cairo_surface_destroy(mFrame);
  if (mScreen != nullptr)
    cairo_surface_destroy(mScreen);
}

bool HeadlessWindow::Open(void* parent, int x, int y, int width, int height, bool acceptDrops)
{
  // A refused size returns before any field changes, so an earlier state stays intact.
  if (width <= 0 || height <= 0)
    return false;
  mOpen = true;
  mParent = parent;
  screenX = x;
  screenY = y;
  mWidth = width;
  mHeight = height;
  mAcceptDrops = acceptDrops;
  return true;
}

void HeadlessWindow::Close()
{
  mOpen = false;
  mCapture = false;
  // Forgetting the pending area keeps a later Open and Flush from exposing a rectangle of the
  // closed window. Size and parent remain readable.
  mInvalid = ScreenRect();
}

void HeadlessWindow::Resize(int width, int height)
{
  // An unchanged size sends no event, so a sink that asks for the same size again from OnResized
  // does not recurse.
  if (width <= 0 || height <= 0 || (width == mWidth && height == mHeight))
    return;
  mWidth = width;
  mHeight = height;
  if (mOpen)
    mSink.OnResized(width, height);
}

void HeadlessWindow::Invalidate(int x, int y, int width, int height)
{
  if (!mOpen)
    return;
  // Clips to the window. In a 100 by 80 window, Invalidate(-10, 70, 30, 20) gives left 0, top 70,
  // right 20, bottom 80.
  ScreenRect r{std::max(0, x), std::max(0, y), std::min(mWidth, x + width), std::min(mHeight, y + height)};
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  // An empty pending rectangle is replaced, not merged, or its zero corner would stretch the union
  // to the origin. Otherwise the bounding box is kept: (0,0,10,10) and (50,50,60,60) become
  // (0,0,60,60).
  if (mInvalid.Width() <= 0 || mInvalid.Height() <= 0)
    mInvalid = r;
  else
    mInvalid = ScreenRect{std::min(mInvalid.left, r.left), std::min(mInvalid.top, r.top),
                          std::max(mInvalid.right, r.right), std::max(mInvalid.bottom, r.bottom)};
}

void HeadlessWindow::Flush()
{
  if (!mOpen || mInvalid.Width() <= 0 || mInvalid.Height() <= 0)
    return;
  const ScreenRect r = mInvalid;
  // Cleared before the callback, so an Invalidate made inside OnExpose is kept for the next Flush
  // instead of being wiped.
  mInvalid = ScreenRect();
  ++exposeCount;
  mSink.OnExpose(r.left, r.top, r.Width(), r.Height());
}

bool HeadlessWindow::PointerPosition(int& x, int& y) const
{
  if (!pointerKnown)
    return false;
  x = pointerX;
  y = pointerY;
  return true;
}

ScreenRect HeadlessWindow::WindowRect() const
{
  if (!mOpen)
    return ScreenRect();
  return ScreenRect{screenX, screenY, screenX + mWidth, screenY + mHeight};
}

ScreenRect HeadlessWindow::TopLevelRect() const
{
  return mOpen ? topLevel : ScreenRect();
}

void* HeadlessWindow::TopLevelHandle() const
{
  // The top-level window is simulated: its handle is its record.
  return mOpen ? const_cast<ScreenRect*>(&topLevel) : nullptr;
}

bool HeadlessWindow::AncestorSize(int level, int& width, int& height) const
{
  // Levels count from 1 while the vector counts from 0: level 1 reads ancestors[0]. Out of range,
  // the outputs are left untouched.
  if (level < 1 || level > static_cast<int>(ancestors.size()))
    return false;
  width = ancestors[static_cast<std::size_t>(level - 1)].width;
  height = ancestors[static_cast<std::size_t>(level - 1)].height;
  return true;
}

void HeadlessWindow::ResizeAncestor(int level, int width, int height)
{
  if (level < 1 || level > static_cast<int>(ancestors.size()))
    return;
  ancestors[static_cast<std::size_t>(level - 1)].width = width;
  ancestors[static_cast<std::size_t>(level - 1)].height = height;
}

void HeadlessWindow::MoveAncestorToOrigin(int level)
{
  if (level < 1 || level > static_cast<int>(ancestors.size()))
    return;
  ancestors[static_cast<std::size_t>(level - 1)].x = 0;
  ancestors[static_cast<std::size_t>(level - 1)].y = 0;
}

cairo_surface_t* HeadlessWindow::CreateFrameSurface(int pixelWidth, int pixelHeight, FrameFormat format)
{
  // The old frame goes first, so after a failed call there is no frame and Present returns early.
  if (mFrame != nullptr)
  {
    cairo_surface_destroy(mFrame);
    mFrame = nullptr;
  }
  if (pixelWidth <= 0 || pixelHeight <= 0)
    return nullptr;
  const cairo_format_t cairoFormat = format == FrameFormat::Rgb24 ? CAIRO_FORMAT_RGB24
                                     : format == FrameFormat::A8  ? CAIRO_FORMAT_A8
                                                                  : CAIRO_FORMAT_ARGB32;
  cairo_surface_t* frame = cairo_image_surface_create(cairoFormat, pixelWidth, pixelHeight);
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked.
  if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(frame);
    return nullptr;
  }
  // New image surfaces are cleared to zero: transparent black, or black for RGB24.
  mFrame = cairo_surface_reference(frame);

  // ARGB32 whatever the frame's format, because PixelAt reads four bytes per pixel.
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  // What was already presented carries over to the new size: a smaller image crops it, a larger
  // one leaves the added area transparent.
  if (mScreen != nullptr)
  {
    cairo_t* cr = cairo_create(screen);
    cairo_set_source_surface(cr, mScreen, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(mScreen);
  }
  mScreen = screen;
  return frame;
}

void HeadlessWindow::Present(int x, int y, int width, int height)
{
  if (mFrame == nullptr || mScreen == nullptr)
    return;
  ++presentCount;
  // Finishes pending drawing before the pixel memory is read directly below.
  cairo_surface_flush(mFrame);
  // The pixels as they are: the drawing layer gives the frame a device scale, which a copy
  // through the frame surface itself would undo.
  cairo_surface_t* pixels = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(mFrame), cairo_image_surface_get_format(mFrame),
      cairo_image_surface_get_width(mFrame), cairo_image_surface_get_height(mFrame),
      cairo_image_surface_get_stride(mFrame));
  cairo_t* cr = cairo_create(mScreen);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  // SOURCE overwrites the old pixels, alpha included; the default operator would blend transparent
  // parts of the frame with the earlier picture.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, pixels, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // This wrapper only borrowed the frame's memory, so destroying it leaves the frame's pixels in
  // place.
  cairo_surface_destroy(pixels);
  cairo_surface_flush(mScreen);
}

unsigned int HeadlessWindow::PixelAt(int x, int y) const
{
  if (mScreen == nullptr || x < 0 || y < 0 || x >= cairo_image_surface_get_width(mScreen) ||
      y >= cairo_image_surface_get_height(mScreen))
    return 0;
  const unsigned char* data = cairo_image_surface_get_data(mScreen);
  const int stride = cairo_image_surface_get_stride(mScreen);
  // The stride is in bytes, so the row offset is added before the cast. With stride 400, pixel (3,
  // 2) starts at byte 800 + 12 = 812.
  return reinterpret_cast<const unsigned int*>(data + y * stride)[x];
}

bool HeadlessWindow::SavePng(const std::string& path) const
{
  return mScreen != nullptr && cairo_surface_write_to_png(mScreen, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
