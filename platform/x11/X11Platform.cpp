#include "platform/x11/X11Platform.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Window.h"

namespace
{
// Xlib may read events into its queue inside other calls (a sync after presenting a frame):
// those are handled at this period even when the socket has nothing new.
constexpr int kQueuedEventCheckMs = 10;
} // namespace

X11Platform::X11Platform(HostRunLoop& loop) : mHostLoop(loop)
{
  mLoop = dynamic_cast<EventLoop*>(&loop);
  if (!mLoop)
  {
    mLoopAdapter = std::make_unique<HostLoopEventLoop>(loop);
    mLoop = mLoopAdapter.get();
  }
  mConnection = X11Connection::Acquire();
  if (mConnection)
  {
    mHostLoop.AddReadHandler(mConnection->Fd(), [this] { DispatchX(); });
    mDispatchTimer = mHostLoop.StartTimer(kQueuedEventCheckMs, [this] { DispatchX(); });
  }
  mDesktop = std::make_unique<X11Desktop>(mConnection, [this] {
    // A modal dialog keeps the editor's timers and X events going.
    mHostLoop.RunOnce(0);
  });
}

X11Platform::~X11Platform()
{
  mDesktop.reset();
  if (mConnection)
  {
    mHostLoop.StopTimer(mDispatchTimer);
    mHostLoop.RemoveReadHandler(mConnection->Fd());
    X11Connection::Release(mConnection);
  }
}

void X11Platform::DispatchX()
{
  if (!mConnection)
    return;
  XEventsQueued(mConnection->GetDisplay(), QueuedAfterReading);
  mConnection->DispatchPending();
}

PlatformServices X11Platform::Services()
{
  PlatformServices services;
  services.loop = mLoop;
  services.clock = &mClock;
  services.desktop = mDesktop.get();
  services.fonts = &mFonts;
  X11Connection* connection = mConnection;
  services.makeWindow = [connection](WindowSink& sink) -> std::unique_ptr<Window> {
    if (!connection)
      return nullptr;
    return std::make_unique<X11Window>(*connection, sink);
  };
  return services;
}
