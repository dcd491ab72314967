#pragma once
// The part of an editor window that shows frames. The drawing layer renders each frame into a
// cairo image surface made by the presenter and then asks it to show a rectangle of that frame.
// Implementations: the X11 window (shared memory or XPutImage) and the headless in-memory window.

typedef struct _cairo_surface cairo_surface_t;

class Presenter
{
public:
  // Pixel layout of the frame surface, as the cairo image formats of the same names.
  enum class FrameFormat
  {
    Argb32,
    Rgb24,
    A8,
  };

  virtual ~Presenter() = default;

  // A cairo image surface of the given size in device pixels for the frames that follow, or null
  // when none can be made. The caller owns the returned reference; the presenter keeps its own to
  // show from and drops it at the next call (or when it is destroyed). The content starts black.
  virtual cairo_surface_t* CreateFrameSurface(int pixelWidth, int pixelHeight, FrameFormat format) = 0;

  // Shows the rectangle (device pixels, top-left origin) of the latest frame surface; parts that
  // lie outside the frame are ignored. The caller has flushed the surface.
  virtual void Present(int x, int y, int width, int height) = 0;
};
