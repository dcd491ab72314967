// The queue of editor work: order across threads, the full ring and its re-sync, allocation-free
// posting, and the spin lock left free while posted work runs.

#include "meter/core/EditorTaskQueue.h"
#include "tests/support/AllocationCounter.h"

#include "WDL/IPlug/IPlugStructs.h"
#include "WDL/IPlug/RecursiveSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace
{
constexpr int kResync = -1000;
constexpr int kTask = -2000;
constexpr int kCapacity = EditorTaskQueue::kCapacity;

// Logs the parameter of every command it runs and each re-sync.
class RecordingHandler : public EditorCommandHandler
{
public:
  void RunCommand(const EditorCommand& command) override
  {
    log.push_back(command.param);
    if (onCommand)
      onCommand(command);
  }
  void Resync() override { log.push_back(kResync); }

  std::vector<int> log;
  std::function<void(const EditorCommand&)> onCommand;
};

class EditorQueueTest : public ::testing::Test
{
public:
  EditorQueueTest() { handler.log.reserve(4 * kCapacity); }

  void PostFromAnotherThread(int first, int count)
  {
    std::thread poster([&] {
      for (int i = first; i < first + count; ++i)
        queue.Post(EditorCommand::ParamChanged(i, kParamSourceHost));
    });
    poster.join();
  }

  RecursiveSpinLock lock;
  RecordingHandler handler;
  EditorTaskQueue queue{lock, &handler};
};

std::vector<int> Range(int first, int count)
{
  std::vector<int> values;
  for (int i = first; i < first + count; ++i)
    values.push_back(i);
  return values;
}

TEST_F(EditorQueueTest, OtherThreadsWaitForTheGuiThreadWhichRunsEverythingInTheOrderPosted)
{
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      queue.Post(EditorCommand::ParamChanged(i, kParamSourceHost));
    queue.Post([&] { handler.log.push_back(kTask); });
    queue.Post(EditorCommand::ParamChanged(3, kParamSourceHost));
    queue.RunPending(); // not the GUI thread: nothing runs
  });
  poster.join();
  EXPECT_TRUE(handler.log.empty());
  EXPECT_EQ(queue.PendingCount(), 5);

  // Work posted by running work runs in the same call, after what was already there.
  handler.onCommand = [&](const EditorCommand& command) {
    if (command.param == 1)
      queue.Post(EditorCommand::ParamChanged(10, kParamSourceEditor));
  };
  // The GUI thread's own change runs at once, after the waiting ones.
  queue.Post(EditorCommand::ParamChanged(4, kParamSourceEditor));
  EXPECT_EQ(handler.log, (std::vector<int>{0, 1, 2, kTask, 3, 4, 10}));
  EXPECT_EQ(queue.PendingCount(), 0);
}

TEST_F(EditorQueueTest, AFullRingDropsTheRestAndTheGuiThreadResyncsOnceThenRunsNormally)
{
  PostFromAnotherThread(0, kCapacity + 50);
  std::thread poster([&] { queue.Post([&] { handler.log.push_back(kTask); }); });
  poster.join();
  EXPECT_GT(queue.PendingCount(), kCapacity);

  queue.RunPending();
  std::vector<int> expected = Range(0, kCapacity);
  expected.push_back(kResync);
  // A function still runs when the ring had no room for it, after the re-sync.
  expected.push_back(kTask);
  EXPECT_EQ(handler.log, expected);
  EXPECT_EQ(queue.PendingCount(), 0);

  handler.log.clear();
  PostFromAnotherThread(7, 2);
  queue.RunPending();
  EXPECT_EQ(handler.log, (std::vector<int>{7, 8})) << "the re-sync is owed once per overflow";
}

TEST_F(EditorQueueTest, TheGuiThreadsOwnChangeIntoAFullRingIsCoveredByTheResync)
{
  PostFromAnotherThread(0, kCapacity);
  queue.Post(EditorCommand::ParamChanged(5000, kParamSourceEditor));
  ASSERT_EQ(handler.log.size(), static_cast<std::size_t>(kCapacity + 1));
  EXPECT_EQ(handler.log.back(), kResync);
}

TEST_F(EditorQueueTest, PostingACommandFromAnotherThreadAllocatesNothingAlsoPastCapacity)
{
  int allocations = -1;
  std::thread poster([&] {
    AllocationCounter counted;
    for (int i = 0; i < 2 * kCapacity; ++i)
    {
      queue.Post(EditorCommand::ParamChanged(i, kParamSourceHost, 1));
      queue.Post(EditorCommand::ControlsFollowParam(i));
      queue.Post(EditorCommand::MeasurementReset());
    }
    allocations = static_cast<int>(counted.Count());
  });
  poster.join();
  EXPECT_EQ(allocations, 0);
}

// Run inside posted work: another thread takes the spin lock, and must get it while the work
// still runs.
struct LockProbe
{
  void Check(RecursiveSpinLock& lock)
  {
    thread = std::thread([this, &lock] {
      lock.Lock();
      lock.Unlock();
      taken.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!taken.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lockWasFree = taken.load();
  }

  std::atomic<bool> taken{false};
  std::thread thread;
  bool lockWasFree = false;
};

TEST_F(EditorQueueTest, TheSpinLockIsFreeWhileACommandOrAFunctionRuns)
{
  LockProbe command;
  LockProbe function;
  handler.onCommand = [&](const EditorCommand&) { command.Check(lock); };
  PostFromAnotherThread(0, 1);
  std::thread poster([&] { queue.Post([&] { function.Check(lock); }); });
  poster.join();
  queue.RunPending();
  // Had the work run under the lock, the probes' threads would get it only now.
  command.thread.join();
  function.thread.join();
  EXPECT_TRUE(command.lockWasFree);
  EXPECT_TRUE(function.lockWasFree);
}

TEST_F(EditorQueueTest, TheGuiThreadCanBeHandedOverWhileAnotherThreadPosts)
{
  constexpr int kPosts = 400;
  std::atomic<bool> started{false};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i)
    {
      queue.Post(EditorCommand::ParamChanged(i, kParamSourceHost));
      if (i == kPosts / 4)
        started.store(true);
    }
  });
  while (!started.load())
    std::this_thread::yield();
  queue.SetGuiThread(poster.get_id());
  poster.join();
  // Whatever the poster did not run as the GUI thread runs here, once the thread comes back.
  queue.SetGuiThread(std::this_thread::get_id());
  queue.RunPending();
  EXPECT_EQ(handler.log, Range(0, kPosts));
}
} // namespace
