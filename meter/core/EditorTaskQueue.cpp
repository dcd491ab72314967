#include "meter/core/EditorTaskQueue.h"

#include "WDL/IPlug/RecursiveSpinLock.h"

#include <utility>

namespace
{
// Room for a burst of automation before the list has to grow.
constexpr std::size_t kReservedTasks = 256;
} // namespace

EditorTaskQueue::EditorTaskQueue(RecursiveSpinLock& lock) : mLock(lock)
{
  mTasks.reserve(kReservedTasks);
}

void EditorTaskQueue::Post(std::function<void()> task)
{
  if (!task)
    return;
  {
    SpinLockGuard guard(mLock);
    mTasks.push_back(std::move(task));
    // A task posted by a running task is picked up by the loop that runs it.
    if (mRunning || !OnGuiThread())
      return;
  }
  RunPending();
}

void EditorTaskQueue::RunPending()
{
  if (!OnGuiThread())
    return;
  // Tasks run holding the lock, as the parameter change that posted them did.
  SpinLockGuard guard(mLock);
  if (mRunning)
    return;
  mRunning = true;
  std::vector<std::function<void()>> batch;
  batch.reserve(kReservedTasks);
  while (!mTasks.empty())
  {
    batch.swap(mTasks);
    for (auto& task : batch)
      task();
    batch.clear();
  }
  mRunning = false;
}

int EditorTaskQueue::PendingCount() const
{
  SpinLockGuard guard(mLock);
  return static_cast<int>(mTasks.size());
}
