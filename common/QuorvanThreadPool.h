#pragma once
// First-in-first-out task queue served by one worker thread. Owners push work
// from any thread and get a future; the worker runs one task at a time in push
// order. Stop lets the worker finish every task queued before it, then joins.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class QuorvanThreadPool
{
public:
  // Starts the worker. When the system refuses a thread the pool stays usable
  // for Stop and destruction, GetStartError() holds the system's message and
  // every push throws "QuorvanThreadPool: No threads available".
  // startWorker = false builds a pool in that state on purpose (tests).
  explicit QuorvanThreadPool(bool startWorker = true);
  // Stops and joins; must not run on the worker's own thread.
  ~QuorvanThreadPool();

  QuorvanThreadPool(const QuorvanThreadPool&) = delete;
  QuorvanThreadPool& operator=(const QuorvanThreadPool&) = delete;

  // Queues callable(arguments...) and returns the future of its result; an
  // exception of the work lands in the future. Throws std::runtime_error
  // ("QuorvanThreadPool: PushTask on stopped" or "QuorvanThreadPool: No threads
  // available") without queueing anything. Any thread; tasks may push too.
  template <class Callable, class... Arguments>
  auto PushTask(Callable&& callable, Arguments&&... arguments)
    -> std::future<std::invoke_result_t<std::decay_t<Callable>, std::decay_t<Arguments>...>>
  {
    using Result = std::invoke_result_t<std::decay_t<Callable>, std::decay_t<Arguments>...>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
      [work = std::forward<Callable>(callable),
       bound = std::make_tuple(std::forward<Arguments>(arguments)...)]() mutable -> Result {
        return std::apply(work, bound);
      });
    std::future<Result> future = task->get_future();
    Enqueue([task] { (*task)(); });
    return future;
  }

  // Sets the stop flag, wakes the worker and joins it after it has drained the
  // queue. Calling it from a task throws std::system_error
  // (resource_deadlock_would_occur); a second call is harmless.
  void Stop();

  // Tasks pushed and not yet taken by the worker (for observers only).
  int64_t GetPendingCount() const { return mPendingCount.load(std::memory_order_relaxed); }
  bool HasWorker() const { return !mWorkers.empty(); }
  const std::string& GetStartError() const { return mStartError; }

private:
  void Enqueue(std::function<void()> entry);
  void WorkerLoop();

  std::vector<std::thread> mWorkers;
  std::queue<std::function<void()>> mTasks;
  // Relaxed: a count for display, ordering nothing.
  std::atomic<int64_t> mPendingCount{0};
  std::mutex mQueueMutex;
  std::condition_variable mWake;
  bool mStop = false; // guarded by mQueueMutex
  std::string mStartError;
};
