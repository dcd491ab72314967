#pragma once
// The editor's window on the windowing system: opened into a parent window (a host's editor
// view, the standalone program's main window, or none for a top-level window), it reports its
// input to a WindowSink and shows frames through its Presenter. Implementations: the Xlib window
// and the in-memory HeadlessWindow. GUI thread only.

#include <cstdint>
#include <vector>

#include "platform/Presenter.h"
#include "platform/WindowSink.h"

// Screen rectangle in pixels: left and top included, right and bottom excluded.
struct ScreenRect
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct MonitorArea
{
  ScreenRect full;
  ScreenRect work; // without panels and docks
};

// Mouse cursor kinds: arrow, I-beam, wait, cross, up arrow, the four size arrows (NW-SE, NE-SW,
// W-E, N-S), size-all, no, hand, arrow with wait, help. Other values show the arrow.
enum CursorKindValue : int
{
  kCursorArrow = 0,
  kCursorIBeam = 1,
  kCursorHelp = 13,
};

class Window
{
public:
  virtual ~Window() = default;

  // Opens the window inside the parent (a native handle; null for a top-level window) at the
  // position and size in pixels. False when no window can be made.
  virtual bool Open(void* parent, int x, int y, int width, int height, bool acceptDrops) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The native handle (never null while open) and the parent given to Open.
  virtual void* Handle() const = 0;
  virtual void* ParentHandle() const = 0;

  virtual void Resize(int width, int height) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Pixels per logical unit of the screen the window is on: 1.0 to 8.0.
  virtual double DpiScale() const = 0;

  // Marks a rectangle (pixels) to be drawn; Flush draws what is marked at once, through the
  // sink's OnExpose, without waiting for the loop.
  virtual void Invalidate(int x, int y, int width, int height) = 0;
  virtual void Flush() = 0;
  virtual Presenter* GetPresenter() = 0;

  virtual void SetCursorKind(int kind) = 0;
  virtual void HideCursor() = 0; // remembers where the pointer is
  virtual void ShowCursor() = 0; // and puts it back there
  // Pointer input comes here until ReleaseCapture, wherever the pointer is.
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  // Pointer position in window pixels; false when it is unknown.
  virtual bool PointerPosition(int& x, int& y) const = 0;
  // Takes the keyboard focus.
  virtual void Focus() = 0;

  // Rectangles on the screen: this window, the top-level window that holds it, the monitors.
  virtual ScreenRect WindowRect() const = 0;
  virtual ScreenRect TopLevelRect() const = 0;
  virtual void* TopLevelHandle() const = 0;
  // Monitor nearest to the window first; never empty while a screen exists.
  virtual std::vector<MonitorArea> Monitors() const = 0;

  // The windows the editor's size decisions act on: level 1 is the parent, level 2 the
  // grandparent, when they are windows the editor may resize (a host's frame, not the screen).
  virtual int ResizableAncestorCount() const = 0;
  virtual bool AncestorSize(int level, int& width, int& height) const = 0;
  virtual void ResizeAncestor(int level, int width, int height) = 0;
  // Moves the ancestor to (0, 0) inside its own parent, keeping its size.
  virtual void MoveAncestorToOrigin(int level) = 0;
};
