#pragma once
// An event loop without a system loop under it. Posted work waits until the owner polls
// (RunPosted), so a test, or the command-line analyser between its steps, decides when the GUI
// thread's work runs; timers fire only as AdvanceMs moves its clock past their due times.

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/ManualClock.h"

class ManualEventLoop : public EventLoop
{
public:
  // Without a clock the loop keeps its own.
  explicit ManualEventLoop(ManualClock* clock = nullptr);

  int StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(int timerId) override;
  void Post(std::function<void()> work) override;
  // Runs posted work, and advances the clock to the next due timer while the condition does not
  // hold; returns when it holds or nothing is left to run. At most `maxSteps` rounds.
  void RunUntil(const std::function<bool()>& done) override;

  // Runs the work posted so far, work posted by that work included. Returns how many ran.
  int RunPosted();
  // Moves the clock forward, firing every timer that falls due on the way (in time order, the
  // clock standing at each due time) and running posted work after each tick.
  void AdvanceMs(double ms);
  int NTimers() const { return static_cast<int>(mTimers.size()); }
  bool HasTimer(int timerId) const { return mTimers.count(timerId) != 0; }
  ManualClock& GetClock() { return *mClock; }

private:
  struct TimerEntry
  {
    int periodMs;
    double dueMs;
    std::function<void()> onTick;
  };

  ManualClock mOwnClock;
  ManualClock* mClock;
  std::map<int, TimerEntry> mTimers;
  int mNextTimerId = 1;
  std::mutex mPostMutex;
  std::vector<std::function<void()>> mPosted; // guarded by mPostMutex
};
