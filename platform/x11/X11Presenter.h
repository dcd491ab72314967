#pragma once
#include "platform/x11/X11Headers.h"
// Shows frames in an X11 window: the frame surface lives in MIT-SHM shared memory when the server
// offers it for this connection (a local server), else in ordinary memory sent with XPutImage.

#include <memory>

#include "platform/Presenter.h"

class X11Presenter : public Presenter
{
public:
  // The window must use a 24- or 32-bit TrueColor visual with the usual 8-8-8 masks (every visual
  // Xorg and Xvfb give by default); frames of other visuals cannot be made.
  X11Presenter(Display* display, XWindow window, Visual* visual, int depth, bool allowSharedMemory = true);
  ~X11Presenter() override;
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  cairo_surface_t* CreateFrameSurface(int pixelWidth, int pixelHeight, FrameFormat format) override;
  void Present(int x, int y, int width, int height) override;

  // Whether the current frame lives in shared memory (for tests).
  bool UsesSharedMemory() const;

  struct Frame;

private:
  void DropFrame();

  Display* mDisplay;
  XWindow mWindow;
  Visual* mVisual;
  int mDepth;
  bool mAllowShm;
  GC mGc = nullptr;
  Frame* mFrame = nullptr; // shared with the cairo surface's lifetime
  cairo_surface_t* mSurface = nullptr;
};
