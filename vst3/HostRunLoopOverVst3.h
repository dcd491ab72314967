#pragma once
// The editor's run loop inside a VST3 host on Linux: descriptors and timers are registered
// with the host's IRunLoop (from the view's plug frame) while a view is attached, and kept
// here while none is, so the X connection and the editor's timers can be set up when the
// plug-in is built. IRunLoop has no post from other threads: Post writes an eventfd that is
// one of the registered descriptors, and the posted work runs when the host sees it readable.
// Detach unregisters everything from the host's loop; nothing runs until the next Attach.
// The plug-in starts no thread of its own for the editor.

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <base/source/fobject.h>
#include "platform/x11/X11EventLoop.h"
#include <pluginterfaces/gui/iplugview.h>

class HostRunLoopOverVst3 : public HostRunLoop
{
public:
  HostRunLoopOverVst3();
  ~HostRunLoopOverVst3() override;
  HostRunLoopOverVst3(const HostRunLoopOverVst3&) = delete;
  HostRunLoopOverVst3& operator=(const HostRunLoopOverVst3&) = delete;

  // GUI thread: registers every descriptor and timer with the host's loop (a reference is
  // kept until Detach). A second Attach first detaches from the previous loop.
  void Attach(Steinberg::Linux::IRunLoop* hostLoop);
  void Detach();
  bool IsAttached() const { return mHostLoop != nullptr; }

  bool AddReadHandler(int fd, std::function<void()> onReadable) override;
  void RemoveReadHandler(int fd) override;
  int StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(int timerId) override;
  void Post(std::function<void()> work) override;

private:
  class FdHandler;
  class TimerHandler;
  struct Timer
  {
    int periodMs = 0;
    Steinberg::IPtr<TimerHandler> handler;
  };
  void RunPosted();

  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mHostLoop;
  int mWakeFd = -1;
  std::map<int, Steinberg::IPtr<FdHandler>> mReadHandlers; // by descriptor
  std::map<int, Timer> mTimers;                             // by id
  int mNextTimerId = 1;
  std::mutex mPostMutex;
  std::deque<std::function<void()>> mPosted; // guarded by mPostMutex
};
