#pragma once
// Time as the editor's animations and the event loop's timers see it, in milliseconds from an
// arbitrary start. The programs use the steady clock; tests use ManualClock and advance it by hand.

#include <chrono>

class Clock
{
public:
  virtual ~Clock() = default;
  virtual double NowMs() const = 0;
};

class SteadyClock : public Clock
{
public:
  double NowMs() const override
  {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  }
};
