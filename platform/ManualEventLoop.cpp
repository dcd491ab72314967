/*
 * Runs posted work and timers on the caller's thread, against a clock moved by hand. Post may come
 * from other threads and takes the mutex; the timer map has no lock, so timers belong to the
 * thread that drives the loop.
 */
#include "platform/ManualEventLoop.h"

#include <algorithm>
#include <utility>

ManualEventLoop::ManualEventLoop(ManualClock* clock) : mClock(clock != nullptr ? clock : &mOwnClock)
{
}

int ManualEventLoop::StartTimer(int periodMs, std::function<void()> onTick)
{
  if (periodMs <= 0 || !onTick)
    return 0;
  const int id = mNextTimerId++;
  mTimers[id] = TimerEntry{periodMs, mClock->NowMs() + periodMs, std::move(onTick)};
  return id;
}

void ManualEventLoop::StopTimer(int timerId)
{
  mTimers.erase(timerId);
}

void ManualEventLoop::Post(std::function<void()> work)
{
  if (!work)
    return;
  std::lock_guard<std::mutex> lock(mPostMutex);
  mPosted.push_back(std::move(work));
}

int ManualEventLoop::RunPosted()
{
  int ran = 0;
  for (;;)
  {
    std::vector<std::function<void()>> batch;
    {
      // Held only for the swap, so work can itself call Post; the outer loop then picks that up.
      std::lock_guard<std::mutex> lock(mPostMutex);
      batch.swap(mPosted);
    }
    if (batch.empty())
      return ran;
    for (auto& work : batch)
    {
      work();
      ++ran;
    }
  }
}

void ManualEventLoop::AdvanceMs(double ms)
{
  const double endMs = mClock->NowMs() + std::max(0.0, ms);
  RunPosted();
  for (;;)
  {
    int nextId = 0;
    double nextDue = endMs;
    // Ids start at 1, so 0 means none found. On equal due times the strict comparison keeps the
    // lowest id.
    for (const auto& [id, timer] : mTimers)
      if (timer.dueMs <= nextDue && (nextId == 0 || timer.dueMs < nextDue))
      {
        nextId = id;
        nextDue = timer.dueMs;
      }
    if (nextId == 0)
      break;
    mClock->SetMs(std::max(mClock->NowMs(), nextDue));
    TimerEntry& timer = mTimers[nextId];
    // Rescheduled before the tick, which may erase this entry. Counting from the due time avoids
    // drift: a 10 ms timer started at 0 and advanced by 25 fires at 10 and 20.
    timer.dueMs += timer.periodMs;
    // The tick may stop its own timer: call a copy.
    std::function<void()> tick = timer.onTick;
    tick();
    RunPosted();
  }
  mClock->SetMs(endMs);
}

void ManualEventLoop::RunUntil(const std::function<bool()>& done)
{
  constexpr int kMaxRounds = 1000000;
  for (int round = 0; round < kMaxRounds; ++round)
  {
    RunPosted();
    if (done && done())
      return;
    if (mTimers.empty())
      return;
    double nextDue = mTimers.begin()->second.dueMs;
    for (const auto& entry : mTimers)
      nextDue = std::min(nextDue, entry.second.dueMs);
    AdvanceMs(std::max(0.0, nextDue - mClock->NowMs()));
  }
}
