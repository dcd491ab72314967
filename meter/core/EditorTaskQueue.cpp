#include "meter/core/EditorTaskQueue.h"

#include "WDL/IPlug/RecursiveSpinLock.h"

#include <utility>

namespace
{
// Room for a burst of posted functions before their list has to grow.
constexpr std::size_t kReservedTasks = 256;
} // namespace

EditorTaskQueue::EditorTaskQueue(RecursiveSpinLock& lock, EditorCommandHandler* handler)
    : mLock(lock), mHandler(handler)
{
  mTasks.reserve(kReservedTasks);
  mTaskBatch.reserve(kReservedTasks);
}

void EditorTaskQueue::Push(const EditorCommand& command)
{
  if (mCount == kCapacity)
  {
    mOverflowed = true;
    return;
  }
  mRing[static_cast<std::size_t>((mFirst + mCount) % kCapacity)] = command;
  ++mCount;
}

void EditorTaskQueue::Post(const EditorCommand& command)
{
  {
    SpinLockGuard guard(mLock);
    Push(command);
  }
  // A command posted by running work is picked up by the loop that runs it.
  if (OnGuiThread() && !mRunning)
    RunPending();
}

void EditorTaskQueue::Post(std::function<void()> task)
{
  if (!task)
    return;
  {
    SpinLockGuard guard(mLock);
    const bool placed = mCount < kCapacity;
    Push(EditorCommand{EditorCommand::kPostedTask});
    mTasks.push_back(std::move(task));
    if (!placed)
      ++mUnplacedTasks;
  }
  if (OnGuiThread() && !mRunning)
    RunPending();
}

void EditorTaskQueue::RunPending()
{
  if (!OnGuiThread() || mRunning)
    return;
  mRunning = true;
  struct Finish
  {
    EditorTaskQueue& queue;
    ~Finish()
    {
      queue.mTaskBatch.clear();
      queue.mRunning = false;
    }
  } finish{*this};

  for (;;)
  {
    int count = 0;
    bool overflowed = false;
    {
      SpinLockGuard guard(mLock);
      count = mCount;
      for (int i = 0; i < count; ++i)
        mBatch[static_cast<std::size_t>(i)] = mRing[static_cast<std::size_t>((mFirst + i) % kCapacity)];
      mFirst = 0;
      mCount = 0;
      overflowed = mOverflowed;
      mOverflowed = false;
      mUnplacedTasks = 0;
      // Both lists keep their storage: the swap allocates nothing.
      mTaskBatch.swap(mTasks);
    }
    if (count == 0 && !overflowed && mTaskBatch.empty())
      return;

    std::size_t nextTask = 0;
    for (int i = 0; i < count; ++i)
    {
      const EditorCommand& command = mBatch[static_cast<std::size_t>(i)];
      if (command.kind == EditorCommand::kPostedTask)
      {
        if (nextTask < mTaskBatch.size())
          mTaskBatch[nextTask++]();
      }
      else if (mHandler != nullptr)
        mHandler->RunCommand(command);
    }
    if (overflowed && mHandler != nullptr)
      mHandler->Resync();
    // Functions that found the ring full come after it, still in their order.
    for (; nextTask < mTaskBatch.size(); ++nextTask)
      mTaskBatch[nextTask]();
    mTaskBatch.clear();
  }
}

int EditorTaskQueue::PendingCount() const
{
  SpinLockGuard guard(mLock);
  return mCount + mUnplacedTasks + (mOverflowed ? 1 : 0);
}
