#pragma once
// The time source of every tween: a steady clock. Animations hold a reference to one so that
// tests (and the headless editor) can drive them by hand, and a platform clock can feed them
// through a small adapter. GUI thread only.

#include <chrono>

class AnimationClock
{
public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~AnimationClock() = default;
  virtual TimePoint Now() const = 0;

  // The process's steady clock; lives for the whole process.
  static const AnimationClock& Steady();

  // Milliseconds from `from` to `to` (negative when `to` is earlier), with the fraction.
  static double MsBetween(TimePoint from, TimePoint to)
  {
    return std::chrono::duration<double, std::milli>(to - from).count();
  }
};

// A clock that moves only when told to.
class ManualAnimationClock : public AnimationClock
{
public:
  TimePoint Now() const override { return mNow; }
  // Negative steps are ignored: a steady clock never goes back.
  void AdvanceMs(double ms);
  void AdvanceSeconds(double seconds) { AdvanceMs(seconds * 1000.0); }

private:
  TimePoint mNow{};
};
