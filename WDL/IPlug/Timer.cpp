/*
 * Keeps a list of raw timer pointers and runs the callbacks of those that are due. A timer enters
 * the list in Create and leaves it in Stop, which the destructor also calls, so deleting a timer
 * unlists it. Listing, unlisting and firing take the same mutex, and the list's clock sets the
 * first due time of a new timer.
 */
#include "WDL/IPlug/Timer.h"

#include <algorithm>
#include <chrono>

Timer::Timer(Callback callback) : mCallback(std::move(callback))
{
}

Timer* Timer::Create(Callback callback)
{
  Timer* timer = new Timer(std::move(callback));
  TimerList::Instance().Add(timer);
  return timer;
}

Timer::~Timer()
{
  Stop();
}

void Timer::Stop()
{
  TimerList::Instance().Remove(this);
}

TimerList& TimerList::Instance()
{
  static TimerList list;
  return list;
}

void TimerList::Add(Timer* timer)
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  timer->mNextDueMs = NowMs() + timer->mIntervalMs;
  // Marked with the current round, a timer created inside a callback waits for a later
  // FireDueTimers call, even if it is already due.
  timer->mLastRound = mRound;
  timer->mRunning = true;
  mTimers.push_back(timer);
}

void TimerList::Remove(Timer* timer)
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  // A second Stop, such as the destructor's after an explicit one, ends here.
  if (!timer->mRunning)
    return;
  timer->mRunning = false;
  mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), timer), mTimers.end());
}

int TimerList::FireDueTimers(int64_t nowMs)
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  const uint64_t round = ++mRound;
  int fired = 0;
  // Callbacks may stop or create timers, so search afresh after each one
  // instead of holding an iterator; the round mark fires each timer once.
  for (;;)
  {
    Timer* due = nullptr;
    for (Timer* timer : mTimers)
      if (timer->mLastRound != round && timer->mNextDueMs <= nowMs)
      {
        due = timer;
        break;
      }
    if (!due)
      break;
    due->mLastRound = round;
    // Set before the callback runs, because the timer may be gone afterwards. A timer due at 100
    // but fired at 150 is next due at 170, not 120.
    due->mNextDueMs = nowMs + due->mIntervalMs;
    // A copy, because the callback may delete its own timer.
    Timer::Callback callback = due->mCallback;
    if (callback)
      callback(*due);
    ++fired;
  }
  return fired;
}

int64_t TimerList::NextDueMs() const
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  int64_t next = -1;
  for (const Timer* timer : mTimers)
    if (next < 0 || timer->mNextDueMs < next)
      next = timer->mNextDueMs;
  return next;
}

size_t TimerList::Count() const
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return mTimers.size();
}

void TimerList::SetClock(ClockMs clock)
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  mClock = std::move(clock);
}

int64_t TimerList::NowMs() const
{
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  if (mClock)
    return mClock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
