// The drop-down menus' single-precision tween on a manual clock.

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/FloatAnimation.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cmath>
#include <vector>

namespace
{
class FloatAnimationTest : public ::testing::Test, public EditorFixture
{
protected:
  float Step(FloatAnimation& a, double ms)
  {
    clock.AdvanceMs(ms);
    a.Update();
    return a.GetValue();
  }
  static double QuintOut(double x) { return std::pow(x - 1.0, 5.0) + 1.0; }

  ManualAnimationClock clock;
};
} // namespace

TEST_F(FloatAnimationTest, DefaultsToQuintOutOverThreeHundredSeventyFiveMs)
{
  FloatAnimation a(clock);
  EXPECT_FLOAT_EQ(Step(a, 10), 0.f);
  a.StartForward();
  EXPECT_EQ(a.GetForwardRun().easingType, kEaseQuintOut);
  EXPECT_EQ(a.GetBackwardRun().easingType, kEaseQuintOut);
  EXPECT_FLOAT_EQ(a.GetForwardRun().durationMs, 375.f);
  for (int k = 1; k <= 75; ++k)
  {
    const double p = (k - 1) * 5.0 / 375.0;
    ASSERT_NEAR(Step(a, 5.0), QuintOut(p), 2e-6) << "update " << k;
  }
  EXPECT_FLOAT_EQ(Step(a, 5.0), 1.f);
}

TEST_F(FloatAnimationTest, ReversalHalfWayTakesTheRemainingShareOfTheOtherDuration)
{
  FloatAnimation a(clock);
  a.SetEasing(kEaseLinear);
  a.SetRange(0.f, 1.f, 0);
  a.SetForwardDuration(0.4f);
  a.SetBackwardDuration(0.375f);
  a.StartForward();
  for (int k = 0; k < 30; ++k)
    Step(a, 10.0);
  ASSERT_FLOAT_EQ(Step(a, 0.0), 0.75f);
  a.StartBackward();
  EXPECT_FLOAT_EQ(a.GetBackwardRun().startValue, 0.75f);
  EXPECT_FLOAT_EQ(a.GetBackwardRun().durationMs, 281.25f);
  EXPECT_FLOAT_EQ(Step(a, 1.0), 0.75f);
  // A run over an empty range takes its whole duration.
  FloatAnimation flat(clock);
  flat.SetRange(0.5f, 0.5f, 0);
  flat.StartForward();
  Step(flat, 20.0);
  flat.StartBackward();
  EXPECT_FLOAT_EQ(flat.GetBackwardRun().durationMs, 375.f);
}

TEST_F(FloatAnimationTest, TheOwnerIsRepaintedWhileItRunsAndOnTheTwoUpdatesAfter)
{
  RecordingControl* owner = Add("menu", RectF(0, 0, 40, 20));
  FloatAnimation a(clock);
  a.SetOwner(owner);
  a.SetForwardDuration(0.03f);
  a.StartForward();
  // 10 ms ticks over 30 ms: the time is up after the third update, the fourth shows the end;
  // the two updates from the end on still repaint, then nothing.
  std::vector<bool> dirty;
  std::vector<float> values;
  for (int k = 0; k < 8; ++k)
  {
    owner->SetClean();
    values.push_back(Step(a, 10.0));
    dirty.push_back(owner->IsDirty());
  }
  EXPECT_EQ(dirty, (std::vector<bool>{true, true, true, true, false, false, false, false}));
  EXPECT_LT(values[2], 1.f);
  EXPECT_FLOAT_EQ(values[3], 1.f);
  EXPECT_FALSE(a.IsActive());
}

TEST_F(FloatAnimationTest, DelaysAreSecondsAndFractionalTicksAreNotLost)
{
  FloatAnimation a(clock);
  a.SetEasing(kEaseLinear);
  a.SetForwardDelay(0.05f);
  a.StartForward();
  EXPECT_FLOAT_EQ(a.GetForwardRun().delayMs, 50.f);
  int settledAt = 0;
  for (int k = 1; k <= 100 && settledAt == 0; ++k)
    if (Step(a, 6.4) == 1.f)
      settledAt = k;
  // 50 ms of delay and 375 ms of run: tick 67 is the first to see 425 ms (428.8) behind it, so
  // tick 68 shows the end.
  EXPECT_EQ(settledAt, 68);
}

TEST_F(FloatAnimationTest, APulseEndsInPhaseTwoOrIdleWhenOneShot)
{
  FloatAnimation a(clock);
  a.SetForwardDuration(0.05f);
  a.SetBackwardDuration(0.05f);
  a.SetPhase(FloatAnimation::kPhaseForward);
  for (int k = 0; k < 40; ++k)
    Step(a, 5.0);
  EXPECT_EQ(a.GetPhase(), FloatAnimation::kPhaseDone);
  EXPECT_FLOAT_EQ(a.GetValue(), 0.f);
  a.SetOneShot(true);
  a.SetPhase(FloatAnimation::kPhaseForward);
  for (int k = 0; k < 40; ++k)
    Step(a, 5.0);
  EXPECT_EQ(a.GetPhase(), FloatAnimation::kPhaseIdle);
}
