#pragma once
// An in-memory editor window: frames are drawn into a cairo image surface, presented rectangles
// are copied to a "screen" image that a test can read or save as PNG, and every part of the
// windowing system around it (position, parents, monitors, DPI scale, pointer, focus) is a plain
// field a test sets. Input reaches the editor through Sink(), as a real window would deliver it.
// GUI thread only.

#include <string>
#include <vector>

#include "platform/Window.h"

typedef struct _cairo_surface cairo_surface_t;

class HeadlessWindow : public Window, public Presenter
{
public:
  explicit HeadlessWindow(WindowSink& sink);
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // Window
  bool Open(void* parent, int x, int y, int width, int height, bool acceptDrops) override;
  void Close() override;
  bool IsOpen() const override { return mOpen; }
  void* Handle() const override { return mOpen ? const_cast<HeadlessWindow*>(this) : nullptr; }
  void* ParentHandle() const override { return mParent; }
  void Resize(int width, int height) override;
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  double DpiScale() const override { return dpiScale; }
  void Invalidate(int x, int y, int width, int height) override;
  void Flush() override;
  Presenter* GetPresenter() override { return this; }
  void SetCursorKind(int kind) override { cursorKind = kind; }
  void HideCursor() override { cursorHidden = true; }
  void ShowCursor() override { cursorHidden = false; }
  void SetCapture() override { mCapture = true; }
  void ReleaseCapture() override { mCapture = false; }
  bool HasCapture() const override { return mCapture; }
  bool PointerPosition(int& x, int& y) const override;
  void Focus() override { focused = true; }
  ScreenRect WindowRect() const override;
  ScreenRect TopLevelRect() const override;
  void* TopLevelHandle() const override;
  std::vector<MonitorArea> Monitors() const override { return monitors; }
  int ResizableAncestorCount() const override { return static_cast<int>(ancestors.size()); }
  bool AncestorSize(int level, int& width, int& height) const override;
  void ResizeAncestor(int level, int width, int height) override;
  void MoveAncestorToOrigin(int level) override;

  // Presenter
  cairo_surface_t* CreateFrameSurface(int pixelWidth, int pixelHeight, FrameFormat format) override;
  void Present(int x, int y, int width, int height) override;

  WindowSink& Sink() { return mSink; }
  // The presented image (null before the first frame surface). Not owned by the caller.
  cairo_surface_t* Screen() const { return mScreen; }
  // ARGB of a presented pixel; 0 outside the image.
  unsigned int PixelAt(int x, int y) const;
  bool SavePng(const std::string& path) const;
  bool AcceptsDrops() const { return mAcceptDrops; }
  // The union of the rectangles invalidated and not yet flushed (zero size when none).
  ScreenRect PendingInvalid() const { return mInvalid; }

  // The simulated surroundings.
  struct Ancestor
  {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
  };
  double dpiScale = 1.0;
  int screenX = 0; // the window's top-left corner on the screen
  int screenY = 0;
  ScreenRect topLevel{0, 0, 1920, 1080};
  std::vector<MonitorArea> monitors{MonitorArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  std::vector<Ancestor> ancestors; // [0] the parent, [1] the grandparent
  int pointerX = -1;
  int pointerY = -1;
  bool pointerKnown = false;
  bool focused = false;
  int cursorKind = 0;
  bool cursorHidden = false;
  int presentCount = 0;
  int exposeCount = 0;

private:
  WindowSink& mSink;
  bool mOpen = false;
  void* mParent = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  bool mAcceptDrops = false;
  bool mCapture = false;
  ScreenRect mInvalid;
  cairo_surface_t* mFrame = nullptr;  // the presenter's reference to the latest frame surface
  cairo_surface_t* mScreen = nullptr; // what has been presented
};
