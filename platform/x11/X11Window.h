#pragma once
// The editor's Xlib window: a top-level window (the standalone program) or a child of a host's
// X11 window (the plug-ins). It turns X events into the editor's input in window pixels, shows
// frames through X11Presenter, takes drops through XdndTarget, and sets cursors and pointer
// capture. GUI thread only.

#include <X11/Xlib.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "X11Connection.h"

class X11Presenter;
class XdndTarget;

struct X11Modifiers
{
  bool left = false, right = false, middle = false;
  bool shift = false, control = false, alt = false;
};

// Keys as the Windows virtual-key numbers the editor's key map reads (letters 'A'-'Z', digits
// '0'-'9', space 32, arrows 37-40, ...); 0 for keys without one.
int VirtualKeyFromKeysym(unsigned long keysym);
// The character a key types as UTF-8 (empty for keys that type none).
std::string TextFromKeysym(unsigned long keysym);

class X11WindowEvents
{
public:
  virtual ~X11WindowEvents() = default;
  virtual void OnExpose(int x, int y, int width, int height) {}
  virtual void OnResized(int width, int height) {}
  virtual void OnMouseDown(int x, int y, const X11Modifiers& modifiers) {}
  virtual void OnMouseUp(int x, int y, const X11Modifiers& modifiers) {}
  // A second left press within the double-click time and distance, in place of its OnMouseDown.
  virtual void OnMouseDoubleClick(int x, int y, const X11Modifiers& modifiers) {}
  virtual void OnMouseMove(int x, int y, const X11Modifiers& modifiers) {}
  // Notches: +1 per step away from the user.
  virtual void OnMouseWheel(int x, int y, const X11Modifiers& modifiers, float delta) {}
  virtual void OnMouseLeave() {}
  // True when the editor used the key; other keys go on to the host's top-level window.
  virtual bool OnKeyDown(int virtualKey, const X11Modifiers& modifiers) { return false; }
  virtual void OnKeyUp(int virtualKey, const X11Modifiers& modifiers) {}
  virtual void OnTextInput(const std::string& utf8) {}
  virtual void OnDragOver(int x, int y) {}
  virtual void OnDragLeave() {}
  virtual void OnDrop(int x, int y, const std::vector<std::string>& paths, const std::vector<int>& folderFlags) {}
  // The window manager's close button of a top-level window.
  virtual void OnCloseRequest() {}
};

class X11Window
{
public:
  static constexpr int kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistance = 4;

  X11Window(X11Connection& connection, X11WindowEvents& events);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // parent 0 makes a top-level window with the title. False when the window cannot be made.
  bool Open(Window parent, int x, int y, int width, int height, bool acceptDrops, const std::string& title = "IPlug");
  void Close();
  bool IsOpen() const { return mWindow != 0; }
  Window Handle() const { return mWindow; }
  Window Parent() const { return mParent; }

  void Resize(int width, int height);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The Xft.dpi scale measured at Open.
  double DpiScale() const { return mDpiScale; }

  X11Presenter* GetPresenter() const { return mPresenter.get(); }

  // Cursor kinds 0..13 as the editor numbers them (arrow, I-beam, wait, cross, up arrow, the four
  // size arrows, size-all, no, hand, arrow-with-wait, help); others show the arrow.
  void SetCursorKind(int kind);
  void HideCursor();   // remembers where the pointer is
  void ShowCursor();   // puts the pointer back there
  void SetCapture();   // pointer events come here until ReleaseCapture, wherever the pointer is
  void ReleaseCapture();
  bool HasCapture() const { return mExplicitCapture || mButtonsDown != 0; }

  // Pointer position in window pixels; false when it is on another screen.
  bool PointerPosition(int& x, int& y) const;
  // Screen rectangles of this window and of the top-level window that holds it.
  ScreenRect WindowRect() const;
  ScreenRect TopLevelRect() const;
  Window TopLevelWindow() const;

  void HandleEvent(XEvent& event);

private:
  X11Modifiers ModifiersOf(unsigned int state) const;
  void HandleButton(const XButtonEvent& button, bool press);
  void HandleKey(XKeyEvent& key, bool press);
  void ForwardKeyToHost(const XKeyEvent& key);
  unsigned long CursorForKind(int kind);

  X11Connection& mConnection;
  X11WindowEvents& mEvents;
  Window mWindow = 0;
  Window mParent = 0;
  bool mTopLevel = false;
  int mWidth = 0, mHeight = 0;
  double mDpiScale = 1.0;
  std::unique_ptr<X11Presenter> mPresenter;
  std::unique_ptr<XdndTarget> mDropTarget;
  int mButtonsDown = 0;
  bool mExplicitCapture = false;
  Time mLastLeftPress = 0;
  int mLastLeftX = -1000, mLastLeftY = -1000;
  bool mLastWasDouble = false;
  int mCursorKind = -1;
  std::vector<unsigned long> mCursors; // by kind, made on first use
  unsigned long mBlankCursor = 0;
  bool mCursorHidden = false;
  int mHiddenRootX = 0, mHiddenRootY = 0;
};
