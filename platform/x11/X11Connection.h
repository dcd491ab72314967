#pragma once
#include "platform/x11/X11Headers.h"
// One connection to the X server shared by every editor window of the process (GUI thread only),
// with a per-window event dispatch, the atoms the back end uses, an error trap and the screen
// queries (DPI scale, monitors, work areas).
//
// Executables call InitX11ThreadsForProgram first thing in main; a plug-in must not (Xlib's thread
// mode is the host's decision, made before its own first Xlib call).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"

// XInitThreads, for programs only.
bool InitX11ThreadsForProgram();

// The DPI scale of an X resource string ("Xft.dpi: 144" gives 1.5): dpi / 96 limited to 1 .. 8;
// 1 when the resource is missing or unreadable.
double DpiScaleFromResources(const char* resourceManagerString);

class X11Connection
{
public:
  // Opens the display of $DISPLAY (or the given name) on first use; null when there is none.
  // Every Acquire is matched by a Release; the connection closes with the last one, after the
  // clipboard text was handed to a running clipboard manager.
  static X11Connection* Acquire(const char* displayName = nullptr);
  static void Release(X11Connection* connection);

  Display* GetDisplay() const { return mDisplay; }
  int Fd() const;
  XWindow Root() const;
  Atom GetAtom(const char* name);

  using EventHandler = std::function<void(XEvent&)>;
  void SetHandler(XWindow window, EventHandler handler);
  void RemoveHandler(XWindow window);
  // Handles every queued event (reads what the socket holds first).
  void DispatchPending();
  // Hands one event to its window's handler.
  void Dispatch(XEvent& event);

  // Waits up to timeoutMs for an event matching the predicate for one window, handing other events
  // of that window's selection traffic to their handlers meanwhile. True with the event in `out`.
  bool WaitForEvent(XWindow window, int type, int timeoutMs, XEvent& out);

  // The scale of the screen's current resources (Xft.dpi), read again at each call.
  double ReadDpiScale();
  // Monitors (XRandR) with their work areas (_NET_WORKAREA of the current desktop cut to each
  // monitor; the whole monitor without one). At least the whole screen.
  std::vector<MonitorArea> ReadMonitors();
  // The work area of the current desktop (the screen without _NET_WORKAREA).
  ScreenRect ReadWorkArea();

  // The process-wide hidden window that owns the clipboard and receives selection data.
  XWindow HiddenWindow();
  // Runs at Release of the last user before the display closes (the clipboard's hand-over).
  void SetBeforeClose(std::function<void()> beforeClose) { mBeforeClose = std::move(beforeClose); }

  // A server-time stamp of "now" (a zero-length property change on the hidden window).
  Time ServerTime();

private:
  explicit X11Connection(Display* display);
  ~X11Connection();

  Display* mDisplay = nullptr;
  int mUsers = 0;
  std::map<XWindow, EventHandler> mHandlers;
  std::map<std::string, Atom> mAtoms;
  XWindow mHidden = 0;
  std::function<void()> mBeforeClose;
};

// Catches X protocol errors while it lives (Xlib's error handler is process-wide, so it is set
// only around the calls that may fail and the previous handler is put back).
class X11ErrorTrap
{
public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  // Syncs with the server, then tells whether an error arrived since the trap was set.
  bool Failed();

private:
  Display* mDisplay;
  int (*mPrevious)(Display*, XErrorEvent*);
};
