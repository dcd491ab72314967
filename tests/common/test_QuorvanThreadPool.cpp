#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/QuorvanThreadPool.h"

namespace
{
std::string PushError(QuorvanThreadPool& pool)
{
  try
  {
    pool.PushTask([] {});
  }
  catch (const std::runtime_error& error)
  {
    return error.what();
  }
  return "";
}
} // namespace

TEST(QuorvanThreadPool, TasksRunOneAtATimeInPushOrder)
{
  QuorvanThreadPool pool;
  std::mutex orderMutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  for (int i = 0; i < 20; ++i)
  {
    pool.PushTask(
      [&](int id) {
        const int now = running.fetch_add(1) + 1;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now))
        {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
          std::lock_guard<std::mutex> lock(orderMutex);
          order.push_back(id);
        }
        running.fetch_sub(1);
      },
      i);
  }
  pool.Stop();
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i)
    expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_EQ(pool.GetPendingCount(), 0);
}

TEST(QuorvanThreadPool, StopRunsQueuedTasksBeforeReturning)
{
  QuorvanThreadPool pool;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> done{0};
  pool.PushTask([gate] { gate.wait(); });
  pool.PushTask([&] { done.fetch_add(1); });
  pool.PushTask([&] { done.fetch_add(1); });
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  pool.Stop();
  releaser.join();
  EXPECT_EQ(done.load(), 2);
}

TEST(QuorvanThreadPool, PushAfterStopThrowsAndQueuesNothing)
{
  QuorvanThreadPool pool;
  pool.Stop();
  EXPECT_EQ(PushError(pool), "QuorvanThreadPool: PushTask on stopped");
  EXPECT_EQ(pool.GetPendingCount(), 0);
  pool.Stop(); // harmless a second time, and so is the destructor's call
}

TEST(QuorvanThreadPool, WithoutWorkerEveryPushFailsAndStopSucceeds)
{
  QuorvanThreadPool pool(false);
  EXPECT_FALSE(pool.HasWorker());
  EXPECT_FALSE(pool.GetStartError().empty());
  EXPECT_EQ(PushError(pool), "QuorvanThreadPool: No threads available");
  EXPECT_EQ(PushError(pool), "QuorvanThreadPool: No threads available");
  EXPECT_NO_THROW(pool.Stop());
}

TEST(QuorvanThreadPool, FailingTaskKeepsWorkerRunningAndReportsThroughFuture)
{
  QuorvanThreadPool pool;
  std::future<int> failed = pool.PushTask([]() -> int { throw std::logic_error("bad range"); });
  std::future<int> next = pool.PushTask([](int a, int b) { return a + b; }, 40, 2);
  EXPECT_THROW(failed.get(), std::logic_error);
  EXPECT_EQ(next.get(), 42);
}

TEST(QuorvanThreadPool, TaskMayPushFurtherTasks)
{
  QuorvanThreadPool pool;
  std::promise<int> inner;
  std::future<int> result = inner.get_future();
  pool.PushTask([&] { pool.PushTask([&] { inner.set_value(7); }); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 7);
}

TEST(QuorvanThreadPool, StopFromOwnTaskThrowsResourceDeadlock)
{
  // The task hands the code out by value: the exception object stays on the worker, which
  // releases it when the task ends, while the test would still be reading it (a reference
  // count inside the C++ runtime that ThreadSanitizer cannot see).
  // Declared before the pool: the pool's destruction joins the worker before the promise goes.
  std::promise<std::error_code> caught;
  std::future<std::error_code> code = caught.get_future();
  QuorvanThreadPool pool;
  pool.PushTask([&] {
    try
    {
      pool.Stop();
      caught.set_value(std::error_code());
    }
    catch (const std::system_error& error)
    {
      caught.set_value(error.code());
    }
  });
  const std::error_code result = code.get();
  EXPECT_EQ(result, std::errc::resource_deadlock_would_occur) << (result ? result.message() : "Stop from the worker returned");
  // The flag was set before the join failed: the pool is stopping.
  EXPECT_EQ(PushError(pool), "QuorvanThreadPool: PushTask on stopped");
}
