// The editor's two-way tween on a manual clock: timing, reversal, frames, phases, children and
// the owner's repaint.

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cmath>
#include <vector>

namespace
{
class ControlAnimationTest : public ::testing::Test, public EditorFixture
{
protected:
  // Advances the clock, then updates; returns the value.
  double Step(ControlAnimation& a, double ms, bool markDirty = false)
  {
    clock.AdvanceMs(ms);
    a.Update(markDirty);
    return a.GetValue();
  }
  void CleanAll()
  {
    editor->ForEachControl([](IControl* c) { c->SetClean(); });
  }

  ManualAnimationClock clock;
};
} // namespace

TEST_F(ControlAnimationTest, AFreshAnimationRestsAtFromAsIfItHadRunBack)
{
  ControlAnimation a(clock);
  EXPECT_EQ(a.GetDirection(), ControlAnimation::kBackward);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(a.IsFinished());
  a.SetRange(0.0, 1.0, 0);
  EXPECT_DOUBLE_EQ(Step(a, 50), 0.0);
  EXPECT_DOUBLE_EQ(a.GetForwardDuration(), 0.375);
}

TEST_F(ControlAnimationTest, RestingSideOneKeepsTheValueOnToUntilTheFirstStart)
{
  ControlAnimation a(clock);
  a.SetRange(2.0, 5.0, 1);
  EXPECT_DOUBLE_EQ(a.GetValue(), 5.0);
  EXPECT_DOUBLE_EQ(Step(a, 16), 5.0);
  // A second range changes nothing until the next start, which then uses it.
  a.SetRange(0.0, 1.0, 0);
  EXPECT_DOUBLE_EQ(Step(a, 16), 1.0);
  a.StartBackward();
  EXPECT_DOUBLE_EQ(a.GetBackwardRun().startValue, 1.0);
  EXPECT_DOUBLE_EQ(a.GetBackwardRun().endValue, 0.0);
}

TEST_F(ControlAnimationTest, RegisterWithSettleRestsAtToInactiveAndRegistersOnce)
{
  RecordingControl* owner = Add("owner", RectF(10, 10, 50, 50));
  ControlAnimation a(clock);
  a.SetRange(0.25, 0.75, 0);
  a.SetForwardDelay(0.2);
  const int before = editor->NAnimations();
  ASSERT_TRUE(a.Register(owner, nullptr, true));
  EXPECT_TRUE(a.IsRegistered());
  EXPECT_DOUBLE_EQ(a.GetValue(), 0.75);
  EXPECT_FALSE(a.IsActive());
  EXPECT_EQ(a.GetDirection(), ControlAnimation::kForward);
  EXPECT_TRUE(a.Register(owner, nullptr, true));
  EXPECT_EQ(editor->NAnimations(), before + 1);

  // Through the plug-in owner too.
  ControlAnimation b(clock);
  ASSERT_TRUE(b.Register(nullptr, plug.get(), false));
  EXPECT_EQ(editor->NAnimations(), before + 2);
  EXPECT_DOUBLE_EQ(b.GetValue(), 0.0);
}

TEST_F(ControlAnimationTest, RegisterWithoutAReachableEditorFailsAndStaysUnregistered)
{
  RecordingControl loose(&log, "loose", RectF(0, 0, 5, 5)); // never added to an editor
  ControlAnimation a(clock);
  EXPECT_FALSE(a.Register(&loose, nullptr, false));
  EXPECT_FALSE(a.IsRegistered());
  EXPECT_FALSE(a.Register(nullptr, nullptr, true));
}

TEST_F(ControlAnimationTest, ForwardRunFollowsTheEasingAndSettlesOneUpdateAfterTheTimeIsUp)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetEasing(kEaseQuadOut);
  a.StartForward();
  // Each update shows the progress reached before it: (k - 1) ms of 375 at the k-th 1 ms update.
  for (int k = 1; k <= 375; ++k)
  {
    const double p = (k - 1) / 375.0;
    ASSERT_NEAR(Step(a, 1.0), p * (2.0 - p), 1e-12) << "update " << k;
    ASSERT_FALSE(a.IsFinished() && k < 375) << "update " << k;
  }
  EXPECT_TRUE(a.IsFinished());
  EXPECT_DOUBLE_EQ(Step(a, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(Step(a, 100.0), 1.0);
}

TEST_F(ControlAnimationTest, ForwardDelayHoldsTheValueThenTheRunStartsWithTheLeftoverTime)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDelay(0.1);
  a.StartForward();
  EXPECT_DOUBLE_EQ(a.GetForwardRun().delayMs, 100.0);
  for (int k = 1; k <= 10; ++k)
    ASSERT_DOUBLE_EQ(Step(a, 10.0), 0.0) << "update " << k;
  Step(a, 10.0); // progress 0 shown; elapsed grows to 10
  EXPECT_NEAR(Step(a, 10.0), 10.0 / 375.0, 1e-12);
  // A step that crosses the end of the delay counts its remainder towards the run.
  ControlAnimation b(clock);
  b.SetRange(0.0, 1.0, 0);
  b.SetForwardDelay(0.095);
  b.StartForward();
  for (int k = 0; k < 10; ++k)
    Step(b, 10.0); // the tenth step ends the delay 5 ms early
  EXPECT_NEAR(Step(b, 10.0), 5.0 / 375.0, 1e-12);
}

// The elapsed time is handed on in whole milliseconds but the fraction is kept, so at a tick of
// 6.4 ms the run ends after 375 ms of real time, not after 64 ticks counted as 6 ms each.
TEST_F(ControlAnimationTest, FractionalTicksAddUpToTheRealElapsedTime)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.StartForward();
  int settledAt = 0;
  for (int k = 1; k <= 80 && settledAt == 0; ++k)
  {
    const double elapsedBefore = std::floor(6.4 * (k - 1) + 1e-9);
    const double want = elapsedBefore < 375.0 ? elapsedBefore / 375.0 : 1.0;
    ASSERT_NEAR(Step(a, 6.4), want, 1e-12) << "tick " << k;
    if (a.GetValue() == 1.0)
      settledAt = k;
  }
  EXPECT_EQ(settledAt, 60); // 59 ticks = 377.6 ms; truncation would have needed 64 ticks (409.6 ms)
  EXPECT_DOUBLE_EQ(a.GetForwardRun().elapsedMs, 377.0);
}

TEST_F(ControlAnimationTest, ReversingAtThreeQuartersRunsBackTheRemainingShareFromTheCurrentValue)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDuration(0.4);
  a.SetBackwardDuration(0.375);
  a.StartForward();
  for (int k = 0; k < 30; ++k)
    Step(a, 10.0);
  Step(a, 1.0); // shows the 300 ms reached before it
  ASSERT_DOUBLE_EQ(a.GetValue(), 0.75);
  a.StartBackward();
  const AnimationRun& back = a.GetBackwardRun();
  EXPECT_DOUBLE_EQ(back.startValue, 0.75);
  EXPECT_DOUBLE_EQ(back.endValue, 0.0);
  EXPECT_DOUBLE_EQ(back.duration, 0.28125);
  EXPECT_DOUBLE_EQ(back.durationMs, 281.25);
  EXPECT_EQ(back.durationFrames, 16);
  // It continues from where the value stands, without a jump.
  EXPECT_DOUBLE_EQ(Step(a, 1.0), 0.75);
  EXPECT_NEAR(Step(a, 1.0), 0.75 * (1.0 - 1.0 / 281.25), 1e-12);
  int updates = 2;
  while (a.GetValue() > 0.0 && updates < 1000)
  {
    Step(a, 1.0);
    ++updates;
  }
  EXPECT_EQ(updates, 283); // 282 ms reach 281.25, the next update shows the end

  // Taken over again half-way back: the forward share is what is left up to "to".
  ControlAnimation b(clock);
  b.SetRange(0.0, 2.0, 1);
  b.SetBackwardDuration(0.2);
  b.StartBackward();
  for (int k = 0; k < 10; ++k)
    Step(b, 10.0);
  Step(b, 0.0); // shows the 100 ms: value 1
  ASSERT_DOUBLE_EQ(b.GetValue(), 1.0);
  b.StartForward();
  EXPECT_DOUBLE_EQ(b.GetForwardRun().startValue, 1.0);
  EXPECT_DOUBLE_EQ(b.GetForwardRun().durationMs, 0.5 * 375.0);
}

TEST_F(ControlAnimationTest, DurationsInFramesCountWholeFramesAtSixtyPerSecond)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDurationFrames(22.5);
  a.SetForwardDelayFrames(30.7);
  a.StartForward();
  const AnimationRun& run = a.GetForwardRun();
  EXPECT_EQ(run.durationFrames, 22);
  EXPECT_DOUBLE_EQ(run.duration, 22.0);
  EXPECT_NEAR(run.durationMs, 366.6667, 1e-3);
  EXPECT_DOUBLE_EQ(run.delayMs, 500.0); // 30 whole frames

  // Seconds again: frames are derived from the seconds.
  a.SetForwardDuration(0.5);
  a.SetForwardDelay(0.0);
  a.StartForward();
  EXPECT_EQ(run.durationFrames, 30);
  EXPECT_DOUBLE_EQ(run.durationMs, 500.0);
}

TEST_F(ControlAnimationTest, PhaseZeroPlaysAForwardThenBackwardPulseAndStops)
{
  for (bool oneShot : {false, true})
  {
    ControlAnimation a(clock);
    a.SetRange(0.0, 1.0, 0);
    a.SetForwardDuration(0.1);
    a.SetBackwardDuration(0.1);
    a.SetOneShot(oneShot);
    a.SetPhase(ControlAnimation::kPhaseForward);
    std::vector<int> phases;
    double peak = 0.0;
    for (int k = 0; k < 100; ++k)
    {
      peak = std::max(peak, Step(a, 5.0));
      if (phases.empty() || phases.back() != a.GetPhase())
        phases.push_back(a.GetPhase());
    }
    const std::vector<int> want = oneShot ? std::vector<int>{0, 1, -1} : std::vector<int>{0, 1, 2};
    EXPECT_EQ(phases, want) << "one-shot " << oneShot;
    EXPECT_GT(peak, 0.9) << "one-shot " << oneShot;
    EXPECT_DOUBLE_EQ(a.GetValue(), 0.0) << "one-shot " << oneShot;
    EXPECT_EQ(a.GetDirection(), ControlAnimation::kBackward);
  }
}

TEST_F(ControlAnimationTest, ChildrenStartWithTheirParentAndKeepTheOwnerRepaintedUntilTheyEnd)
{
  RecordingControl* owner = Add("owner", RectF(0, 0, 20, 20));
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDuration(0.1);
  ControlAnimation* child = a.AddChild();
  child->SetRange(10.0, 20.0, 0);
  child->SetForwardDuration(0.3);
  ControlAnimation* grandChild = child->AddChild();
  grandChild->SetForwardDuration(0.2);
  ASSERT_EQ(a.NChildren(), 1);
  ASSERT_TRUE(a.Register(owner, nullptr, false));

  a.StartForward();
  EXPECT_TRUE(child->IsRunning());
  EXPECT_TRUE(grandChild->IsRunning());
  for (int k = 0; k < 15; ++k)
    Step(a, 10.0, true);
  EXPECT_DOUBLE_EQ(a.GetValue(), 1.0);
  EXPECT_NEAR(child->GetValue(), 10.0 + 10.0 * 140.0 / 300.0, 1e-9);
  EXPECT_NEAR(grandChild->GetValue(), 140.0 / 200.0, 1e-9);
  // The parent is done but its child is not: the owner still repaints.
  owner->SetClean();
  Step(a, 10.0, true);
  EXPECT_TRUE(owner->IsDirty());
  EXPECT_TRUE(a.IsActive());
  for (int k = 0; k < 20; ++k)
    Step(a, 10.0, true);
  EXPECT_DOUBLE_EQ(child->GetValue(), 20.0);
  owner->SetClean();
  Step(a, 10.0, true);
  EXPECT_FALSE(owner->IsDirty());
  EXPECT_FALSE(a.IsActive());

  a.StartBackward();
  EXPECT_EQ(child->GetDirection(), ControlAnimation::kBackward);
}

TEST_F(ControlAnimationTest, TheEditorAdvancesRegisteredAnimationsAndRepaintsTheirOwners)
{
  RecordingControl* owner = Add("owner", RectF(0, 0, 20, 20));
  RecordingControl* other = Add("other", RectF(30, 0, 20, 20));
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDuration(0.05);
  ASSERT_TRUE(a.Register(owner, nullptr, false));
  a.StartForward();
  RectF area;
  for (int k = 0; k < 5; ++k)
  {
    CleanAll();
    clock.AdvanceMs(6.0);
    EXPECT_TRUE(editor->IsDirty(area)) << "check " << k;
    EXPECT_TRUE(owner->IsDirty());
    EXPECT_FALSE(other->IsDirty());
  }
  EXPECT_NEAR(a.GetValue(), 24.0 / 50.0, 1e-12);
  for (int k = 0; k < 10; ++k)
  {
    clock.AdvanceMs(6.0);
    editor->IsDirty(area);
  }
  EXPECT_DOUBLE_EQ(a.GetValue(), 1.0);
  CleanAll();
  clock.AdvanceMs(6.0);
  EXPECT_FALSE(editor->IsDirty(area));
  EXPECT_FALSE(a.IsActive());

  // A plug-in owner repaints every control of its editor.
  ControlAnimation bars(clock);
  ASSERT_TRUE(bars.Register(nullptr, plug.get(), false));
  bars.StartForward();
  CleanAll();
  clock.AdvanceMs(6.0);
  bars.Update(true);
  EXPECT_TRUE(owner->IsDirty());
  EXPECT_TRUE(other->IsDirty());
  EXPECT_TRUE(background->IsDirty());
}

TEST_F(ControlAnimationTest, SmoothstepAndBezierEasingShapeTheRun)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 1.0, 0);
  a.SetForwardDuration(0.1);
  a.GetForwardRun().smoothstep = true;
  a.StartForward();
  Step(a, 25.0);
  const double x = 0.25;
  EXPECT_NEAR(Step(a, 25.0), (3.0 - 2.0 * x) * x * x, 1e-12);

  // Points (0, 1) and (0, 1): x(t) = t³ and y(t) = 1 - (1 - t)³, so y = 1 - (1 - x^(1/3))³.
  ControlAnimation b(clock);
  b.SetRange(0.0, 1.0, 0);
  b.SetForwardDuration(0.1);
  b.SetEasing(kEaseBezierCustom, 0.0, 1.0, 0.0, 1.0);
  b.StartForward();
  EXPECT_EQ(b.GetForwardRun().easingType, kEaseBezierCustom);
  EXPECT_DOUBLE_EQ(b.GetBackwardRun().bezier.y1, 1.0);
  EXPECT_DOUBLE_EQ(Step(b, 50.0), 0.0); // progress 0 shown first
  EXPECT_NEAR(Step(b, 50.0), 1.0 - std::pow(1.0 - std::cbrt(0.5), 3.0), 1e-3);
}

TEST_F(ControlAnimationTest, AHaltedRunShowsItsStartOffset)
{
  ControlAnimation a(clock);
  a.SetRange(0.0, 10.0, 0);
  a.StartForward();
  a.GetForwardRun().halted = true;
  a.GetForwardRun().startOffset = 0.3;
  EXPECT_DOUBLE_EQ(Step(a, 50.0), 3.0);
  EXPECT_TRUE(a.IsFinished());
}
