/*
 * Supplies the shared steady clock and the stepping of a clock moved by hand.
 */
#include "WDL/IPlug/graphics/AnimationClock.h"

#include <cmath>

namespace
{
class SteadyClock final : public AnimationClock
{
public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};
} // namespace

const AnimationClock& AnimationClock::Steady()
{
  static const SteadyClock clock;
  return clock;
}

void ManualAnimationClock::AdvanceMs(double ms)
{
  // The negated test also turns away NaN, which a plain ms <= 0 would let through.
  if (!(ms > 0.0))
    return;
  const double ns = std::round(ms * 1e6);
  mNow += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::nano>(ns));
}
