/*
 * Drives the scroll and its overshoot clamp with a hand-advanced clock, so each run is repeatable.
 * Positions inside the list run from 0 to 1. A fling moves the position by shrinking steps, the
 * clamp damps whatever goes past an end, and a timed spring-back then takes the remaining excess
 * to zero. The Fling fixture advances the clock before each update and records the output after
 * it.
 */
#include "WDL/IPlug/graphics/KineticScroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(OvershootClamp, DampsTheExcessBeyondEitherEndAndPassesTheInside)
{
  // Just the part outside 0 to 1 is scaled: 1.2 has an excess of 0.2, halved to 0.1, and 3.0 has
  // an excess of 2, halved to 1.
  struct Row
  {
    double in, out;
  } rows[] = {{1.2, 1.1}, {-0.4, -0.2}, {0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {3.0, 2.0}};
  for (const Row& r : rows)
  {
    // The clamp remembers its last amount and can be frozen, so each row gets a new one.
    OvershootClamp clamp;
    clamp.SetDampingFactor(0.5);
    EXPECT_DOUBLE_EQ(clamp.Apply(r.in), r.out) << "in " << r.in;
  }
}

TEST(OvershootClamp, WhileFrozenTheStoredAmountIsWhatComesOut)
{
  OvershootClamp clamp;
  clamp.SetDampingFactor(0.5);
  // Stores (1.4 - 1) * 0.5 = 0.2, which the bounce-back records as its starting amount. SetAmount
  // then changes the current amount and leaves that record alone. Unfrozen, the last Apply would
  // give 1.4.
  clamp.Apply(1.4);
  clamp.StartBounceBack(AnimationClock::TimePoint{});
  clamp.SetAmount(0.05);
  EXPECT_DOUBLE_EQ(clamp.Apply(1.8), 1.05); // the new excess is ignored while frozen
  EXPECT_DOUBLE_EQ(clamp.GetAmountAtBounceBackStart(), 0.2);
}

namespace
{
struct Fling
{
  ManualAnimationClock clock;
  // Constructed from clock, so it has to stay declared after it.
  KineticScroll scroll{clock};
  static constexpr double kTickMs = 6.0;

  // Runs updates until the scroll goes inactive (or a safety limit); returns the outputs seen.
  std::vector<double> Run(int maxTicks = 1000)
  {
    std::vector<double> outputs;
    // Activity is tested before each tick, so an inactive scroll yields an empty vector. Callers
    // that read back() or a peak rely on at least one tick having run.
    for (int i = 0; i < maxTicks && scroll.IsActive(); ++i)
    {
      clock.AdvanceMs(kTickMs);
      scroll.Update();
      outputs.push_back(scroll.OutputPosition());
    }
    return outputs;
  }
};
} // namespace

TEST(KineticScroll, AFlingInsideTheListDecaysAndStopsWhereItEnds)
{
  Fling f;
  f.scroll.SetPosition(0.2);
  f.scroll.StartFling(0.01, 2.0, 200.0, 300.0);
  // Each update steps by (1 - t / 200 ms)^2 x 0.01, t measured from the fling's start.
  double want = 0.2;
  // Covers 33 ticks, from 6 to 198 ms. The first adds 0.97^2 * 0.01 = 0.009409 and the last just
  // 0.000001. The sum ends near 0.306, well inside the list, so the clamp plays no part.
  for (double t = Fling::kTickMs; t < 200.0; t += Fling::kTickMs)
    want += std::pow(1.0 - t / 200.0, 2.0) * 0.01;
  const std::vector<double> outputs = f.Run();
  ASSERT_FALSE(f.scroll.IsActive());
  EXPECT_NEAR(f.scroll.OutputPosition(), want, 1e-12);
  EXPECT_NEAR(f.scroll.GetPosition(), want, 1e-12);
  EXPECT_TRUE(std::is_sorted(outputs.begin(), outputs.end()));
  // It stays active through the (empty) bounce-back after the fling time.
  EXPECT_NEAR(outputs.size() * Fling::kTickMs, 200.0 + 300.0, Fling::kTickMs);
}

TEST(KineticScroll, AFlingPastTheBottomOvershootsDampedAndSpringsBackToTheEdge)
{
  Fling f;
  f.scroll.GetClamp().SetDampingFactor(0.5);
  f.scroll.SetPosition(0.9);
  f.scroll.StartFling(0.03, 1.0, 300.0, 240.0);
  const std::vector<double> outputs = f.Run();
  ASSERT_FALSE(f.scroll.IsActive());
  // The upper bound below works out at 1.375: 50 ticks of 0.03 make 1.5, the linear decay halves
  // that to 0.75 and the damping halves it again.
  const auto peak = std::max_element(outputs.begin(), outputs.end());
  EXPECT_GT(*peak, 1.0);
  // The shown overshoot is damped: less than half the distance the fling would have covered.
  EXPECT_LT(*peak, 1.0 + 0.5 * 0.03 * 300.0 / Fling::kTickMs / 2.0);
  // After the peak it only comes back, and it ends exactly on the edge.
  EXPECT_TRUE(std::is_sorted(peak, outputs.end(), [](double a, double b) { return a > b; }));
  EXPECT_DOUBLE_EQ(outputs.back(), 1.0);
  EXPECT_DOUBLE_EQ(f.scroll.GetPosition(), 1.0);
  EXPECT_FALSE(f.scroll.IsOvershooting());
}

TEST(KineticScroll, AFlingPastTheTopSpringsBackToZero)
{
  Fling f;
  f.scroll.SetPosition(0.05);
  // A negative step moves towards the top. Damping keeps its default here, so the test checks the
  // sign of the overshoot and the exact end but not its size.
  f.scroll.StartFling(-0.02, 1.0, 200.0, 180.0);
  const std::vector<double> outputs = f.Run();
  ASSERT_FALSE(f.scroll.IsActive());
  EXPECT_LT(*std::min_element(outputs.begin(), outputs.end()), 0.0);
  EXPECT_DOUBLE_EQ(outputs.back(), 0.0);
}

TEST(KineticScroll, TheSpringBackEasesOutOverTheBounceDuration)
{
  Fling f;
  f.scroll.GetClamp().SetDampingFactor(0.5);
  // Starting on the edge makes the movement overshoot from the first step.
  f.scroll.SetPosition(1.0);
  f.scroll.StartFling(0.04, 1.0, 60.0, 300.0);
  // Run until the clamp freezes, then follow the amount: (1 - quintic out) of the frozen amount.
  for (int i = 0; i < 200 && !f.scroll.GetClamp().IsFrozen(); ++i)
  {
    f.clock.AdvanceMs(Fling::kTickMs);
    f.scroll.Update();
  }
  ASSERT_TRUE(f.scroll.GetClamp().IsFrozen());
  const double amount0 = f.scroll.GetClamp().GetAmountAtBounceBackStart();
  ASSERT_GT(amount0, 0.0);
  // Taken from the clamp rather than from the clock, so the expected curve is timed from the
  // moment the clamp itself recorded.
  const AnimationClock::TimePoint start = f.scroll.GetClamp().GetBounceBackStart();
  while (f.scroll.IsActive())
  {
    f.clock.AdvanceMs(Fling::kTickMs);
    f.scroll.Update();
    // The last tick can pass 300 ms, and the min then holds t at 1, where the expected output is
    // exactly the edge. Halfway, at t = 0.5, u is already 0.96875 and about 3% of the amount
    // remains.
    const double t = std::min(1.0, AnimationClock::MsBetween(start, f.clock.Now()) / 300.0);
    const double u = std::pow(t - 1.0, 5.0) + 1.0;
    EXPECT_NEAR(f.scroll.OutputPosition(), 1.0 + (1.0 - u) * amount0, 1e-12) << "t " << t;
  }
  EXPECT_NEAR(AnimationClock::MsBetween(start, f.clock.Now()), 300.0, Fling::kTickMs);
}

TEST(KineticScroll, HaltedOrInactiveScrollDoesNotMove)
{
  Fling f;
  f.scroll.SetPosition(0.3);
  f.scroll.Update(); // never started
  EXPECT_DOUBLE_EQ(f.scroll.OutputPosition(), 0.3);
  f.scroll.StartFling(0.05, 1.0, 100.0, 100.0);
  f.scroll.SetHalted(true);
  // 20 ms is well inside the 100 ms fling, so it is the halt that holds the position. Without it
  // this update would add 0.8 * 0.05 = 0.04.
  f.clock.AdvanceMs(20);
  f.scroll.Update();
  EXPECT_DOUBLE_EQ(f.scroll.OutputPosition(), 0.3);
  EXPECT_DOUBLE_EQ(f.scroll.GetPosition(), 0.3);
}

TEST(KineticScroll, ASecondFlingAfterASpringBackMovesAgain)
{
  Fling f;
  f.scroll.SetPosition(0.95);
  f.scroll.StartFling(0.05, 1.0, 100.0, 120.0);
  f.Run();
  ASSERT_DOUBLE_EQ(f.scroll.OutputPosition(), 1.0);
  // Sixteen ticks with linear decay move about 7.84 * -0.02 = -0.157, from 1.0 to roughly 0.843.
  // The limit of 0.9 therefore fails if state left by the first spring-back holds the output.
  f.scroll.StartFling(-0.02, 1.0, 100.0, 120.0);
  f.Run();
  EXPECT_LT(f.scroll.OutputPosition(), 0.9);
  EXPECT_GT(f.scroll.OutputPosition(), 0.0);
}

TEST(KineticScroll, ZeroDurationsEndAtOnceInsteadOfDividingByZero)
{
  Fling f;
  f.scroll.SetPosition(0.5);
  f.scroll.StartFling(0.1, 1.0, 0.0, 0.0);
  // back() below needs one recorded output, so the scroll must still be active right after
  // StartFling. The result stays at 0.5 because a fling of zero length adds no step.
  const std::vector<double> outputs = f.Run(5);
  EXPECT_FALSE(f.scroll.IsActive());
  EXPECT_DOUBLE_EQ(outputs.back(), 0.5);
}
