#pragma once
// The framework's 20 ms timer and the process-wide list of running timers.
// Timers fire on the thread that runs the event loop: the loop calls
// TimerList::FireDueTimers with the time of its clock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class Timer
{
public:
  using Callback = std::function<void(Timer&)>;
  static constexpr int64_t kIntervalMs = 20;

  // Starts a 20 ms timer and lists it. The caller owns the timer.
  static Timer* Create(Callback callback);

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Unlists the timer; it never fires again. Safe to call from its own callback.
  void Stop();
  bool IsRunning() const { return mRunning; }
  int64_t IntervalMs() const { return mIntervalMs; }

private:
  friend class TimerList;
  explicit Timer(Callback callback);

  Callback mCallback;
  int64_t mIntervalMs = kIntervalMs;
  int64_t mNextDueMs = 0;
  uint64_t mLastRound = 0;
  bool mRunning = false; // guarded by the list's mutex
};

// Process-wide: every plug-in instance in one process shares it. One recursive
// mutex guards it and is held while a callback runs, so a callback may stop or
// create timers.
class TimerList
{
public:
  using ClockMs = std::function<int64_t()>;

  static TimerList& Instance();

  // Fires, once each, every listed timer whose time has come, and schedules its
  // next firing one interval after `nowMs`; like a window-system timer, missed
  // periods are not caught up. Returns how many callbacks ran.
  int FireDueTimers(int64_t nowMs);
  // The earliest time a listed timer is due, or -1 when none is listed.
  int64_t NextDueMs() const;
  size_t Count() const;

  // The clock that schedules new timers; the event loop installs its own (a
  // manual one in tests). Null restores the monotonic system clock.
  void SetClock(ClockMs clock);
  int64_t NowMs() const;

private:
  friend class Timer;
  TimerList() = default;
  void Add(Timer* timer);
  void Remove(Timer* timer);

  mutable std::recursive_mutex mMutex;
  std::vector<Timer*> mTimers;
  ClockMs mClock;
  uint64_t mRound = 0;
};
