#pragma once
#include "platform/x11/X11Headers.h"
// The editor's Xlib window: a top-level window (the standalone program) or a child of a host's
// X11 window (the plug-ins). It turns X events into the sink's input in window pixels, shows
// frames through X11Presenter, takes drops through XdndTarget, and sets cursors and pointer
// capture. Its events arrive through the connection's dispatch (X11Platform hooks the
// connection to the run loop). GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/x11/X11Connection.h"

class X11Presenter;
class XdndTarget;

// Keys as the Windows virtual-key numbers the editor's key map reads (letters 'A'-'Z', digits
// '0'-'9', space 32, arrows 37-40, ...); 0 for keys without one.
int VirtualKeyFromKeysym(unsigned long keysym);
// The character a key types as UTF-8 (empty for keys that type none).
std::string TextFromKeysym(unsigned long keysym);

// Native handles of this back end are X window ids carried in a pointer.
inline void* HandleOfXWindow(XWindow window)
{
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}
inline XWindow XWindowOfHandle(const void* handle)
{
  return static_cast<XWindow>(reinterpret_cast<std::uintptr_t>(handle));
}

class X11Window : public Window
{
public:
  static constexpr int kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistance = 4;

  X11Window(X11Connection& connection, WindowSink& sink);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // A null parent makes a top-level window (titled by SetTitle before Open).
  bool Open(void* parent, int x, int y, int width, int height, bool acceptDrops) override;
  void Close() override;
  bool IsOpen() const override { return mWindow != 0; }
  void* Handle() const override { return HandleOfXWindow(mWindow); }
  void* ParentHandle() const override { return mTopLevel ? nullptr : HandleOfXWindow(mParent); }
  void SetTitle(const std::string& title) { mTitle = title; }

  void Resize(int width, int height) override;
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  // The Xft.dpi scale measured at Open.
  double DpiScale() const override { return mDpiScale; }

  void Invalidate(int x, int y, int width, int height) override;
  void Flush() override;
  Presenter* GetPresenter() override;

  // Cursor kinds 0..13 as the editor numbers them; others show the arrow.
  void SetCursorKind(int kind) override;
  void HideCursor() override;
  void ShowCursor() override;
  void SetCapture() override;
  void ReleaseCapture() override;
  bool HasCapture() const override { return mExplicitCapture || mButtonsDown != 0; }
  bool PointerPosition(int& x, int& y) const override;
  void Focus() override;

  ScreenRect WindowRect() const override;
  ScreenRect TopLevelRect() const override;
  void* TopLevelHandle() const override { return HandleOfXWindow(TopLevelWindow()); }
  std::vector<MonitorArea> Monitors() const override;

  int ResizableAncestorCount() const override;
  bool AncestorSize(int level, int& width, int& height) const override;
  void ResizeAncestor(int level, int width, int height) override;
  void MoveAncestorToOrigin(int level) override;

  XWindow XHandle() const { return mWindow; }
  XWindow TopLevelWindow() const;
  void HandleEvent(XEvent& event);

private:
  WindowModifiers ModifiersOf(unsigned int state) const;
  void HandleButton(const XButtonEvent& button, bool press);
  void HandleKey(XKeyEvent& key, bool press);
  void ForwardKeyToHost(const XKeyEvent& key);
  unsigned long CursorForKind(int kind);
  XWindow Ancestor(int level) const;

  X11Connection& mConnection;
  WindowSink& mSink;
  XWindow mWindow = 0;
  XWindow mParent = 0;
  bool mTopLevel = false;
  std::string mTitle = "IPlug";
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
  // The area marked by Invalidate and not drawn yet (empty when width is 0).
  int mDirtyLeft = 0, mDirtyTop = 0, mDirtyRight = 0, mDirtyBottom = 0;
};
