#pragma once
// The platform of an editor on an X11 desktop: the shared X connection hooked to a run loop (the
// program's X11EventLoop, or a plug-in's adapter over its host's loop), the desktop services, the
// steady clock, the font locator, and the maker of X11 windows.

#include <memory>

#include "platform/PlatformServices.h"
#include "platform/x11/X11EventLoop.h"

class X11Connection;
class X11Desktop;

class X11Platform
{
public:
  // Opens (or shares) the display of $DISPLAY. Without a display, windows cannot be made
  // (makeWindow returns null) and the clipboard fails; dialogs, links and downloads still work.
  explicit X11Platform(HostRunLoop& loop);
  ~X11Platform();
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

  bool HasDisplay() const { return mConnection != nullptr; }
  X11Connection* Connection() const { return mConnection; }
  X11Desktop& GetDesktop() { return *mDesktop; }
  // The services for one editor; valid while this object lives.
  PlatformServices Services();

private:
  void DispatchX();

  HostRunLoop& mHostLoop;
  EventLoop* mLoop = nullptr;
  std::unique_ptr<HostLoopEventLoop> mLoopAdapter;
  X11Connection* mConnection = nullptr;
  int mDispatchTimer = 0;
  std::unique_ptr<X11Desktop> mDesktop;
  SteadyClock mClock;
  SystemFontLocator mFonts;
};
