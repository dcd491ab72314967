#include "common/QuorvanThreadPool.h"

#include <system_error>

QuorvanThreadPool::QuorvanThreadPool(bool startWorker)
{
  if (!startWorker)
  {
    mStartError = "worker not started";
    return;
  }
  try
  {
    mWorkers.emplace_back([this] { WorkerLoop(); });
  }
  catch (const std::system_error& error)
  {
    mStartError = error.what();
  }
}

QuorvanThreadPool::~QuorvanThreadPool()
{
  // A pool destroyed by its own task cannot join its worker: Stop throws and
  // the noexcept destructor terminates instead of leaving a thread running on
  // freed members.
  Stop();
}

void QuorvanThreadPool::Enqueue(std::function<void()> entry)
{
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mStop)
      throw std::runtime_error("QuorvanThreadPool: PushTask on stopped");
    if (mWorkers.empty())
      throw std::runtime_error("QuorvanThreadPool: No threads available");
    mTasks.push(std::move(entry));
    mPendingCount.fetch_add(1, std::memory_order_relaxed);
  }
  mWake.notify_one();
}

void QuorvanThreadPool::Stop()
{
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& worker : mWorkers)
  {
    if (!worker.joinable())
      continue;
    if (worker.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                              "QuorvanThreadPool: Stop from its own worker");
    worker.join();
  }
}

void QuorvanThreadPool::WorkerLoop()
{
  for (;;)
  {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mQueueMutex);
      mWake.wait(lock, [this] { return mStop || !mTasks.empty(); });
      if (mTasks.empty())
        return; // stopped and drained
      task = std::move(mTasks.front());
      mTasks.pop();
      mPendingCount.fetch_sub(1, std::memory_order_relaxed);
    }
    // The packaged task keeps the work's exception in its future.
    task();
  }
}
