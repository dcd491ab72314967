/*
 * Gives the caller a cairo surface to draw a frame into and copies parts of it to the window.
 * CreateFrameSurface prefers memory shared with the X server and falls back to heap memory sent
 * over the connection; Present uses the matching put call. Each new frame first drops the previous
 * one. An XImage and the cairo surface describe the same pixels, but only the surface's user data
 * frees them.
 */
#include "platform/x11/X11Presenter.h"

#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/x11/X11Connection.h"

// The pixel memory of one frame. The cairo surface holds it through its user data, so a caller
// that keeps its reference after the presenter moved on still draws into valid memory.
struct X11Presenter::Frame
{
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  unsigned char* pixels = nullptr;
  bool attached = false; // shm segment attached on the server side
};

namespace
{
const cairo_user_data_key_t kFrameKey{};

// Cairo calls this when the last reference to the surface goes. The XImage must be gone by then,
// as nothing here destroys it.
void FreeFramePixels(void* data)
{
  auto* frame = static_cast<X11Presenter::Frame*>(data);
  if (frame->shared)
    ::shmdt(frame->shm.shmaddr);
  else
    std::free(frame->pixels);
  delete frame;
}

// Accepts only visuals whose red, green and blue sit where cairo's 32-bit formats have them, so
// pixels are copied without conversion.
bool VisualFits(Visual* visual, int depth)
{
  return visual && (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
         visual->blue_mask == 0xff;
}
} // namespace

X11Presenter::X11Presenter(Display* display, XWindow window, Visual* visual, int depth, bool allowSharedMemory)
  : mDisplay(display), mWindow(window), mVisual(visual), mDepth(depth), mAllowShm(allowSharedMemory)
{
  mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
}

X11Presenter::~X11Presenter()
{
  DropFrame();
  if (mGc)
    XFreeGC(mDisplay, mGc);
}

bool X11Presenter::UsesSharedMemory() const
{
  // Tells about the current frame, so it is false before the first one.
  return mFrame && mFrame->shared;
}

void X11Presenter::DropFrame()
{
  if (!mFrame)
    return;
  if (mFrame->attached)
  {
    XShmDetach(mDisplay, &mFrame->shm);
    // The server must have let go of the segment before our side may unmap it.
    XSync(mDisplay, False);
  }
  // The XImage only describes the memory; the surface's user data frees the memory itself.
  mFrame->image->data = nullptr;
  XDestroyImage(mFrame->image);
  mFrame->image = nullptr;
  // Both the image and this pointer are done with first, because the destroy below may delete the
  // frame. If the caller still holds a reference, the pixels live until that one is dropped.
  mFrame = nullptr;
  cairo_surface_destroy(mSurface);
  mSurface = nullptr;
}

cairo_surface_t* X11Presenter::CreateFrameSurface(int pixelWidth, int pixelHeight, FrameFormat format)
{
  // The old frame goes even when this call then returns null, and Present does nothing until a new
  // one is made.
  DropFrame();
  if (pixelWidth <= 0 || pixelHeight <= 0 || !VisualFits(mVisual, mDepth) || format == FrameFormat::A8)
    return nullptr;
  const cairo_format_t cairoFormat = format == FrameFormat::Argb32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  const int stride = cairo_format_stride_for_width(cairoFormat, pixelWidth);
  // The rest counts on rows without padding: 100 pixels must take exactly 400 bytes.
  if (stride != pixelWidth * 4)
    return nullptr;

  auto* frame = new Frame;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (mAllowShm && XShmQueryVersion(mDisplay, &major, &minor, &pixmaps))
  {
    frame->image = XShmCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, nullptr, &frame->shm,
                                   static_cast<unsigned>(pixelWidth), static_cast<unsigned>(pixelHeight));
    // Cairo and the server read the same rows, so both must agree on their length; otherwise the
    // heap path is used.
    if (frame->image && frame->image->bytes_per_line == stride)
    {
      const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixelHeight);
      frame->shm.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      if (frame->shm.shmid >= 0)
      {
        void* address = ::shmat(frame->shm.shmid, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1))
        {
          frame->shm.shmaddr = static_cast<char*>(address);
          frame->shm.readOnly = False;
          frame->image->data = frame->shm.shmaddr;
          std::memset(address, 0, bytes);
          // A remote server cannot attach our memory: that shows as an error, caught here.
          X11ErrorTrap trap(mDisplay);
          // The request gets no reply, so a refusal shows only once trap.Failed has synced with
          // the server.
          XShmAttach(mDisplay, &frame->shm);
          if (!trap.Failed())
          {
            frame->attached = true;
            frame->shared = true;
            frame->pixels = static_cast<unsigned char*>(address);
          }
          else
            ::shmdt(address);
        }
        // Marked for removal now, so the segment goes away with the last process that has it.
        ::shmctl(frame->shm.shmid, IPC_RMID, nullptr);
      }
    }
    // Some step of the shared path failed. Data is cleared first, so that destroying the image
    // leaves the memory alone, and the null image lets the heap path start afresh.
    if (!frame->shared && frame->image)
    {
      frame->image->data = nullptr;
      XDestroyImage(frame->image);
      frame->image = nullptr;
    }
  }
  if (!frame->shared)
  {
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixelHeight);
    frame->pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (frame->pixels)
      frame->image = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0,
                                  reinterpret_cast<char*>(frame->pixels), static_cast<unsigned>(pixelWidth),
                                  static_cast<unsigned>(pixelHeight), 32, stride);
    // Covers both a failed calloc, where free gets null, and a failed XCreateImage.
    if (!frame->image)
    {
      std::free(frame->pixels);
      delete frame;
      return nullptr;
    }
  }

  cairo_surface_t* surface = cairo_image_surface_create_for_data(frame->pixels, cairoFormat, pixelWidth, pixelHeight, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kFrameKey, frame, FreeFramePixels) != CAIRO_STATUS_SUCCESS)
  {
    // The surface does not have the frame as user data at this point, so destroying it frees no
    // pixels: segment, image and memory are released by hand.
    cairo_surface_destroy(surface);
    if (frame->attached)
      XShmDetach(mDisplay, &frame->shm);
    frame->image->data = nullptr;
    XDestroyImage(frame->image);
    FreeFramePixels(frame);
    return nullptr;
  }
  mFrame = frame;
  mSurface = surface;
  // The presenter keeps one reference and the caller gets a second, which the caller must drop
  // with cairo_surface_destroy.
  return cairo_surface_reference(surface);
}

void X11Presenter::Present(int x, int y, int width, int height)
{
  if (!mFrame || !mFrame->image)
    return;
  const int frameWidth = mFrame->image->width, frameHeight = mFrame->image->height;
  // The rectangle is cut to the frame: x = -5 with width 20 gives left 0 and right 15, and in a
  // frame 200 wide x = 190 with width 20 ends at 200. Nothing is sent when nothing remains.
  int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  int right = x + width > frameWidth ? frameWidth : x + width;
  int bottom = y + height > frameHeight ? frameHeight : y + height;
  if (right <= left || bottom <= top)
    return;
  const unsigned w = static_cast<unsigned>(right - left), h = static_cast<unsigned>(bottom - top);
  // Source and target positions are the same, so the frame's origin lies at the window's origin.
  // The final False asks for no completion event, as the sync below does the waiting.
  if (mFrame->shared)
    XShmPutImage(mDisplay, mWindow, mGc, mFrame->image, left, top, left, top, w, h, False);
  else
    XPutImage(mDisplay, mWindow, mGc, mFrame->image, left, top, left, top, w, h);
  // The next frame is drawn into the same memory: wait until the server has copied this one.
  XSync(mDisplay, False);
}
