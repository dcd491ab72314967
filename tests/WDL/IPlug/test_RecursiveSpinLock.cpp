/*
 * Exercises a lock that its owning thread may take repeatedly, first on one thread and then with
 * several competing. Lock and Unlock have to be paired: the owner stays recorded until the nesting
 * count is back at zero, and Unlock returns false for a thread that does not hold the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WDL/IPlug/RecursiveSpinLock.h"

TEST(RecursiveSpinLock, NestedLocksAreReleasedOnlyByTheLastUnlock)
{
  RecursiveSpinLock lock;
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.NestingCount(), 2);
  EXPECT_TRUE(lock.Unlock());
  EXPECT_TRUE(lock.IsHeldByCurrentThread());
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsHeldByCurrentThread());
  EXPECT_EQ(lock.OwnerThreadId(), 0);
  EXPECT_EQ(lock.NestingCount(), 0);
}

TEST(RecursiveSpinLock, UnlockWithoutLockLeavesTheLockFree)
{
  RecursiveSpinLock lock;
  EXPECT_FALSE(lock.Unlock());
  EXPECT_EQ(lock.NestingCount(), 0);
  EXPECT_EQ(lock.OwnerThreadId(), 0);
  lock.Lock();
  // A count that had dropped to -1 in the stray Unlock would show 0 here.
  EXPECT_EQ(lock.NestingCount(), 1);
  lock.Unlock();
}

TEST(RecursiveSpinLock, UnlockByAnotherThreadDoesNotReleaseTheOwnersLock)
{
  RecursiveSpinLock lock;
  lock.Lock();
  const int32_t owner = lock.OwnerThreadId();
  // Starts as true, so the check passes only if the other thread's Unlock really returned false.
  bool strangerReleased = true;
  std::thread stranger([&] { strangerReleased = lock.Unlock(); });
  stranger.join();
  EXPECT_FALSE(strangerReleased);
  EXPECT_EQ(lock.OwnerThreadId(), owner);
  EXPECT_EQ(lock.NestingCount(), 1);

  // A third thread still has to wait until the owner unlocks.
  std::atomic<bool> acquired{false};
  std::thread waiter(
      [&]
      {
        SpinLockGuard guard(lock);
        acquired.store(true);
      });
  // The pause gives the waiter time to reach the lock. A slow start can only hide an error, not
  // cause a false failure. The owner must unlock before the join, or the waiter would never
  // finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired.load());
  lock.Unlock();
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(lock.OwnerThreadId(), 0);
}

TEST(RecursiveSpinLock, SerialisesThreadsThatNestTheLock)
{
  RecursiveSpinLock lock;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  int64_t counter = 0; // plain on purpose: only the lock protects it
  int inside = 0;
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(
        [&]
        {
          for (int i = 0; i < kRounds; ++i)
          {
            SpinLockGuard outer(lock);
            if (++inside != 1)
              overlaps.fetch_add(1);
            {
              SpinLockGuard inner(lock);
              ++counter;
            }
            // The inner guard is gone but the outer one still holds the lock. If the inner release
            // freed it, another thread could enter here and see a count other than 1.
            --inside;
          }
        });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(lock.OwnerThreadId(), 0);
}

TEST(RecursiveSpinLock, ThreadIdsAreDistinctAndNonZero)
{
  const int32_t mine = CurrentSpinLockThreadId();
  int32_t other = 0;
  std::thread([&] { other = CurrentSpinLockThreadId(); }).join();
  EXPECT_NE(mine, 0);
  EXPECT_NE(other, 0);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, CurrentSpinLockThreadId());
}
