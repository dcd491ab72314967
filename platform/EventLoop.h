#pragma once
// The GUI thread's loop as the editor uses it: periodic timers, work posted from any thread, and
// running until a condition holds. Implementations: a poll + timerfd loop for the standalone
// program, an adapter over a host's run loop for plug-ins, and the manual loop of the tests and
// of the command-line analyser (ManualEventLoop).

#include <functional>

class EventLoop
{
public:
  virtual ~EventLoop() = default;

  // GUI thread. Returns a timer id (> 0), or 0 when no timer can be made.
  virtual int StartTimer(int periodMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(int timerId) = 0;
  // Any thread: the work runs once, on the GUI thread, in the order posted.
  virtual void Post(std::function<void()> work) = 0;
  // GUI thread: runs the loop until the condition holds (checked after each round) or no more
  // can happen.
  virtual void RunUntil(const std::function<bool()>& done) = 0;
};
