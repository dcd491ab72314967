/*
 * Tests periodic timers without waiting: a hand-set clock replaces the real one, and firing the
 * due timers returns how many callbacks ran. Timers register in one process-wide list when created
 * and leave it when stopped or deleted, so a test must release its own before the next begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WDL/IPlug/Timer.h"

namespace
{
// Drives the process-wide timer list from a clock the test advances by hand.
class ManualClockTimers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TimerList::Instance().SetClock([this] { return mNowMs; });
  }
  // The clock function captures this fixture, so it has to be removed from the shared list before
  // the fixture is destroyed.
  void TearDown() override { TimerList::Instance().SetClock(nullptr); }

  int AdvanceTo(int64_t nowMs)
  {
    // The clock moves first, because callbacks and timers created inside them read it while
    // firing.
    mNowMs = nowMs;
    return TimerList::Instance().FireDueTimers(nowMs);
  }

  int64_t mNowMs = 1000;
};
} // namespace

TEST_F(ManualClockTimers, FiresEveryTwentyMillisecondsAfterCreation)
{
  std::vector<int64_t> firedAt;
  std::unique_ptr<Timer> timer(Timer::Create([&](Timer&) { firedAt.push_back(mNowMs); }));
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_EQ(TimerList::Instance().NextDueMs(), 1020);
  EXPECT_EQ(AdvanceTo(1019), 0);
  EXPECT_EQ(AdvanceTo(1020), 1);
  EXPECT_EQ(AdvanceTo(1030), 0);
  EXPECT_EQ(AdvanceTo(1040), 1);
  EXPECT_EQ(firedAt, (std::vector<int64_t>{1020, 1040}));
}

TEST_F(ManualClockTimers, MissedPeriodsFireOnceAndRescheduleFromNow)
{
  int fired = 0;
  std::unique_ptr<Timer> timer(Timer::Create([&](Timer&) { ++fired; }));
  EXPECT_EQ(AdvanceTo(1200), 1);
  EXPECT_EQ(fired, 1);
  // Ten periods have passed by 1200, but they count as one firing and the next is due at 1200 +
  // 20.
  EXPECT_EQ(TimerList::Instance().NextDueMs(), 1220);
}

TEST_F(ManualClockTimers, StoppedOrDeletedTimersNeverFire)
{
  int firedA = 0, firedB = 0;
  std::unique_ptr<Timer> a(Timer::Create([&](Timer&) { ++firedA; }));
  std::unique_ptr<Timer> b(Timer::Create([&](Timer&) { ++firedB; }));
  EXPECT_EQ(TimerList::Instance().Count(), 2u);
  a->Stop();
  EXPECT_FALSE(a->IsRunning());
  b.reset();
  EXPECT_EQ(TimerList::Instance().Count(), 0u);
  EXPECT_EQ(TimerList::Instance().NextDueMs(), -1);
  EXPECT_EQ(AdvanceTo(2000), 0);
  EXPECT_EQ(firedA + firedB, 0);
}

TEST_F(ManualClockTimers, CallbacksMayStopThemselvesAndOthers)
{
  int firedSelf = 0, firedOther = 0;
  std::unique_ptr<Timer> other;
  std::unique_ptr<Timer> self(Timer::Create(
      [&](Timer& t)
      {
        ++firedSelf;
        t.Stop();
        // Both timers are due at 1020, so the first callback deletes one that the running pass
        // would otherwise still fire.
        other.reset();
      }));
  other.reset(Timer::Create([&](Timer&) { ++firedOther; }));
  EXPECT_EQ(AdvanceTo(1020), 1);
  EXPECT_EQ(AdvanceTo(1040), 0);
  EXPECT_EQ(firedSelf, 1);
  EXPECT_EQ(firedOther, 0);
  EXPECT_EQ(TimerList::Instance().Count(), 0u);
}

TEST_F(ManualClockTimers, TimerCreatedInACallbackWaitsForItsOwnInterval)
{
  std::unique_ptr<Timer> child;
  int childFired = 0;
  std::unique_ptr<Timer> parent(Timer::Create(
      [&](Timer&)
      {
        if (!child)
          child.reset(Timer::Create([&](Timer&) { ++childFired; }));
      }));
  EXPECT_EQ(AdvanceTo(1020), 1);
  EXPECT_EQ(childFired, 0);
  // The child was created at 1020 and is first due at 1040, together with the parent's second
  // firing.
  EXPECT_EQ(AdvanceTo(1040), 2);
  EXPECT_EQ(childFired, 1);
}
