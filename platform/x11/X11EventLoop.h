#pragma once
// The GUI thread's event loop of a program: poll over the X connection, one timerfd per timer and
// an eventfd that wakes the loop for work posted from other threads. A plug-in instead runs its
// editor on the host's run loop through HostRunLoop, which this loop also implements, so the
// window code registers its descriptors and timers the same way in both cases.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/EventLoop.h"

// What a run loop offers the window: descriptors watched for input, periodic timers, and work
// posted from any thread. A plug-in wrapper implements it over its host's loop (VST3 IRunLoop's
// event handlers and timers on Linux; VST2's effEditIdle calls DispatchIdle of HostIdleRunLoop).
class HostRunLoop
{
public:
  virtual ~HostRunLoop() = default;
  // GUI thread. The callback runs on the GUI thread whenever the descriptor is readable.
  virtual bool AddReadHandler(int fd, std::function<void()> onReadable) = 0;
  virtual void RemoveReadHandler(int fd) = 0;
  // GUI thread. Returns a timer id (> 0), or 0 when none could be made.
  virtual int StartTimer(int periodMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(int timerId) = 0;
  // Any thread: the function runs once on the GUI thread.
  virtual void Post(std::function<void()> work) = 0;
  // GUI thread: waits up to timeoutMs for what is due and runs it (a modal wait inside the host's
  // loop). False when the loop cannot be run from here.
  virtual bool RunOnce(int timeoutMs) { return false; }
};

// The editor's EventLoop over a host's run loop. RunUntil turns the loop through RunOnce while
// the host lets it, else returns at once.
class HostLoopEventLoop : public EventLoop
{
public:
  explicit HostLoopEventLoop(HostRunLoop& host) : mHost(host) {}
  int StartTimer(int periodMs, std::function<void()> onTick) override { return mHost.StartTimer(periodMs, std::move(onTick)); }
  void StopTimer(int timerId) override { mHost.StopTimer(timerId); }
  void Post(std::function<void()> work) override { mHost.Post(std::move(work)); }
  void RunUntil(const std::function<bool()>& done) override
  {
    while (!(done && done()))
      if (!mHost.RunOnce(10))
        return;
  }

private:
  HostRunLoop& mHost;
};

class X11EventLoop : public EventLoop, public HostRunLoop
{
public:
  X11EventLoop();
  ~X11EventLoop() override;
  X11EventLoop(const X11EventLoop&) = delete;
  X11EventLoop& operator=(const X11EventLoop&) = delete;

  bool AddReadHandler(int fd, std::function<void()> onReadable) override;
  void RemoveReadHandler(int fd) override;
  int StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(int timerId) override;
  void Post(std::function<void()> work) override;

  // Runs until the condition holds (checked after every round of callbacks) or Quit is called.
  void RunUntil(const std::function<bool()>& done) override;
  // One round: waits up to timeoutMs (negative: no limit) and runs what is due. False after Quit.
  bool RunOnce(int timeoutMs) override;
  // Any thread: RunUntil returns after its current round.
  void Quit();

private:
  void RunPosted();

  int mWakeFd = -1;
  std::map<int, std::function<void()>> mReadHandlers;
  struct TimerEntry
  {
    int fd;
    std::function<void()> onTick;
  };
  std::map<int, TimerEntry> mTimers; // by id
  int mNextTimerId = 1;
  std::mutex mPostMutex;
  std::deque<std::function<void()>> mPosted; // guarded by mPostMutex
  std::atomic<bool> mQuit{false};
};

// A run loop for hosts that only call the editor periodically (VST2's effEditIdle): the wrapper
// calls DispatchIdle from that call; descriptors are polled without waiting, timers fire when due.
class HostIdleRunLoop : public HostRunLoop
{
public:
  bool AddReadHandler(int fd, std::function<void()> onReadable) override;
  void RemoveReadHandler(int fd) override;
  int StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(int timerId) override;
  void Post(std::function<void()> work) override;
  bool RunOnce(int timeoutMs) override { return mLoop.RunOnce(timeoutMs); }
  // GUI thread, from the host's idle call.
  void DispatchIdle();

private:
  X11EventLoop mLoop;
};
