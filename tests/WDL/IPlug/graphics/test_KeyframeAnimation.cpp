// Keyframe chains forward, backward and reversed in the middle of a segment. Each update is one
// frame of 1/60 s (frame stepping), so the expected values are functions of the frame count.

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/KeyframeAnimation.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double kFrame = 1.0 / 60.0;

class KeyframeTest : public ::testing::Test, public EditorFixture
{
protected:
  // Two segments of 0.2 s each way (12 frames), keyframes 0, 0.5 and 1.
  void SetUpChain(int easingType)
  {
    anim.Reset(anim.GetForwardGroup(), easingType);
    anim.Reset(anim.GetBackwardGroup(), easingType);
    anim.GetForwardGroup().durations = {0.2, 0.2};
    anim.GetBackwardGroup().durations = {0.2, 0.2};
  }
  std::vector<double> Run(int frames)
  {
    std::vector<double> values;
    for (int i = 0; i < frames; ++i)
    {
      anim.Update();
      values.push_back(anim.GetValue());
    }
    return values;
  }
  // Largest change between neighbouring values (starting from `from`).
  static double LargestStep(double from, const std::vector<double>& values)
  {
    double largest = 0.0, last = from;
    for (double v : values)
    {
      largest = std::max(largest, std::fabs(v - last));
      last = v;
    }
    return largest;
  }

  ManualAnimationClock clock;
  KeyframeAnimation anim{clock};
};
} // namespace

TEST_F(KeyframeTest, ResetMakesTwoSegmentsKeepingExistingEntriesAndKeyframesZeroHalfOne)
{
  KeyframeGroup& g = anim.GetForwardGroup();
  g.delays = {0.3};
  g.easingTypes = {5, 6, 7};
  anim.Reset(g, 11);
  EXPECT_EQ(g.delays, (std::vector<double>{0.3, 0.0}));
  EXPECT_EQ(g.durations, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(g.easingTypes, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(g.keyframes, (std::vector<double>{0.0, 0.5, 1.0}));
  KeyframeGroup& b = anim.GetBackwardGroup();
  anim.Reset(b, 11);
  EXPECT_EQ(b.easingTypes, (std::vector<std::int32_t>{11, 11}));
}

TEST_F(KeyframeTest, ForwardFromRestRunsThroughEveryKeyframeOneSegmentAfterTheOther)
{
  SetUpChain(kEaseQuadOut);
  RecordingControl* owner = Add("icon", RectF(0, 0, 16, 16));
  anim.SetOwner(owner);
  anim.Start(1);
  EXPECT_DOUBLE_EQ(anim.GetSegment(1).remainingDelay, 0.2);
  auto quadOut = [](double p) { return p * (2.0 - p); };
  for (int k = 1; k <= 24; ++k)
  {
    owner->SetClean();
    anim.Update();
    const double t = k * kFrame;
    const double want = t <= 0.2 + 1e-9 ? 0.5 * quadOut(std::min(1.0, t / 0.2))
                                        : 0.5 + 0.5 * quadOut(std::min(1.0, (t - 0.2) / 0.2));
    ASSERT_NEAR(anim.GetValue(), want, 1e-6) << "frame " << k;
    EXPECT_EQ(owner->IsDirty(), k < 24) << "frame " << k;
  }
  EXPECT_FALSE(anim.IsRunning());
  EXPECT_DOUBLE_EQ(anim.GetValue(), 1.0);
  EXPECT_EQ(anim.GetActiveSegment(), 1);
}

// Going back the last segment moves first: the value runs from the last keyframe down to the
// first one without a stall or a jump.
TEST_F(KeyframeTest, BackwardFromTheEndRunsTheChainInReverse)
{
  SetUpChain(kEaseLinear);
  anim.Start(1);
  Run(30);
  ASSERT_DOUBLE_EQ(anim.GetValue(), 1.0);
  anim.Start(0);
  EXPECT_DOUBLE_EQ(anim.GetSegment(1).remainingDelay, 0.0);
  EXPECT_DOUBLE_EQ(anim.GetSegment(0).remainingDelay, 0.2);
  const std::vector<double> values = Run(26);
  for (int k = 1; k <= 24; ++k)
  {
    const double t = k * kFrame;
    ASSERT_NEAR(values[k - 1], std::max(0.0, 1.0 - t / 0.4), 1e-6) << "frame " << k;
  }
  EXPECT_DOUBLE_EQ(values.back(), 0.0);
  EXPECT_EQ(anim.GetActiveSegment(), 0);
  EXPECT_LE(LargestStep(1.0, values), 0.5 / 12.0 + 1e-6);
}

TEST_F(KeyframeTest, BackwardFromHalfWayInTheFirstSegmentShortensItAndSkipsTheSecond)
{
  SetUpChain(kEaseLinear);
  anim.Start(1);
  Run(6); // 0.1 s: first segment at progress 0.5, second still at 0
  ASSERT_NEAR(anim.GetSegment(0).progress, 0.5, 1e-12);
  ASSERT_NEAR(anim.GetValue(), 0.25, 1e-6);
  anim.Start(0);
  EXPECT_NEAR(anim.GetSegment(0).duration, 0.1, 1e-12);
  EXPECT_DOUBLE_EQ(anim.GetSegment(1).duration, 0.0);
  EXPECT_DOUBLE_EQ(anim.GetSegment(0).remainingDelay, 0.0);
  const std::vector<double> values = Run(8);
  for (int k = 1; k <= 6; ++k)
    ASSERT_NEAR(values[k - 1], 0.25 * (1.0 - k / 6.0), 1e-6) << "frame " << k;
  EXPECT_DOUBLE_EQ(values.back(), 0.0);
}

TEST_F(KeyframeTest, ReversingMidSegmentBothWaysContinuesFromTheCurrentValue)
{
  SetUpChain(kEaseLinear);
  anim.Start(1);
  Run(18); // 0.3 s: second segment half-way, value 0.75
  ASSERT_NEAR(anim.GetValue(), 0.75, 1e-6);
  anim.Start(0);
  EXPECT_NEAR(anim.GetSegment(1).duration, 0.1, 1e-9);
  EXPECT_NEAR(anim.GetSegment(0).remainingDelay, 0.1, 1e-9); // waits only for what is left
  std::vector<double> back = Run(9); // 0.15 s back: 0.75 -> 0.5 in 0.1 s, then 0.05 s more
  ASSERT_NEAR(back.back(), 0.5 - 0.5 * 0.05 / 0.2, 1e-6);
  EXPECT_LE(LargestStep(0.75, back), 0.5 / 12.0 + 1e-6);
  const double mid = back.back();
  anim.Start(1);
  EXPECT_NEAR(anim.GetSegment(0).duration, 0.2 * 0.25, 1e-9);
  EXPECT_NEAR(anim.GetSegment(1).remainingDelay, 0.05, 1e-9);
  const std::vector<double> forward = Run(25);
  EXPECT_LE(LargestStep(mid, forward), 0.5 / 12.0 + 1e-6);
  // Rising all the way (3 frames, then 12): no frame repeats a value before the end.
  for (int k = 1; k < 15; ++k)
    EXPECT_GT(forward[k], forward[k - 1]) << "frame " << k;
  EXPECT_DOUBLE_EQ(forward.back(), 1.0);
}

TEST_F(KeyframeTest, DelaysAddUpAndAZeroDurationSegmentCompletesOnItsFirstFrameAfterIt)
{
  anim.Reset(anim.GetForwardGroup(), kEaseLinear);
  KeyframeGroup& g = anim.GetForwardGroup();
  g.delays = {0.05, 0.0};
  g.durations = {0.0, 0.1};
  anim.Start(1);
  EXPECT_DOUBLE_EQ(anim.GetSegment(1).remainingDelay, 0.05);
  Run(2);
  EXPECT_FALSE(anim.GetSegment(0).done);
  Run(1); // the third frame ends the delay: the zero-length segment is done at once
  EXPECT_TRUE(anim.GetSegment(0).done);
  EXPECT_DOUBLE_EQ(anim.GetSegment(0).progress, 1.0);
  EXPECT_DOUBLE_EQ(anim.GetValue(), 0.5);
  Run(7);
  EXPECT_DOUBLE_EQ(anim.GetValue(), 1.0);
}

TEST_F(KeyframeTest, WithoutFrameSteppingSegmentsFollowTheClock)
{
  SetUpChain(kEaseLinear);
  anim.SetSegmentCount(2);
  anim.GetSegment(0).frameStepping = false;
  anim.GetSegment(1).frameStepping = false;
  anim.Start(1);
  clock.AdvanceMs(50);
  anim.Update();
  EXPECT_NEAR(anim.GetValue(), 0.5 * 0.25, 1e-6);
  clock.AdvanceMs(250);
  anim.Update();
  EXPECT_NEAR(anim.GetValue(), 0.5 + 0.5 * 0.5, 1e-6);
}

TEST_F(KeyframeTest, ListsOfDifferentLengthsUseOnlyTheSegmentsThatHaveEveryEntry)
{
  KeyframeGroup& g = anim.GetForwardGroup();
  g.delays = {0.0, 0.0, 0.0};
  g.durations = {0.1, 0.1, 0.1};
  g.easingTypes = {0, 0, 0};
  g.keyframes = {0.0, 2.0, 4.0}; // enough for two segments only
  anim.Start(1);
  EXPECT_EQ(anim.NSegments(), 2);
  Run(20);
  EXPECT_DOUBLE_EQ(anim.GetValue(), 4.0);
  anim.GetForwardGroup().keyframes.clear();
  anim.Update(); // nothing to interpolate: the value stays
  EXPECT_DOUBLE_EQ(anim.GetValue(), 4.0);
}
