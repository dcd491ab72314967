#pragma once
// A clock that moves only when told: tests and the manual loop advance it by hand.

#include "platform/Clock.h"

class ManualClock : public Clock
{
public:
  double NowMs() const override { return mNowMs; }
  void SetMs(double nowMs) { mNowMs = nowMs; }
  void AdvanceMs(double ms) { mNowMs += ms; }

private:
  double mNowMs = 0.0;
};
