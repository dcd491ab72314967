#pragma once
// Single-precision twin of ControlAnimation for the drop-down menus: the same two runs, phases and
// take-over rules, durations and delays always in seconds, no children and no registration. Its
// owning control advances it from its own redraw hooks and is repainted while it runs and on the
// two updates after. GUI thread only.

#include <cstdint>

#include "AnimationClock.h"
#include "Easing.h"

class IControl;

struct FloatAnimationRun
{
  float value = 0.f;
  float progress = 0.f;
  BezierPoints bezier; // control points of easing type 40
  float startValue = 0.f;
  float endValue = 1.f;
  float duration = 1.f; // seconds
  std::int32_t easingType = kEaseQuintOut;
  float startOffset = 0.f;
  float durationMs = 1.f;
  float elapsedMs = 0.f;
  float delayMs = 0.f;
  float remainingDelayMs = 0.f;
  bool halted = true;

  bool IsFinished() const { return halted || elapsedMs >= durationMs; }
  void Advance(float elapsedStepMs);
  float Ease(float x) const { return EaseProgress(easingType, x, bezier); }
};

class FloatAnimation
{
public:
  static constexpr float kDefaultDurationSeconds = 0.375f;

  enum Direction : std::uint8_t
  {
    kForward = 0,
    kBackward = 1
  };
  enum Phase : std::int32_t
  {
    kPhaseIdle = -1,
    kPhaseForward = 0,
    kPhaseBackward = 1,
    kPhaseDone = 2
  };

  explicit FloatAnimation(const AnimationClock& clock = AnimationClock::Steady());

  void SetOwner(IControl* owner) { mOwner = owner; }
  IControl* GetOwner() const { return mOwner; }
  void SetRange(float from, float to, int restingSide);
  void SetEasing(int type, double p1 = 0.0, double p2 = 0.0, double p3 = 1.0, double p4 = 1.0);
  void SetForwardEasing(int type);
  void SetBackwardEasing(int type);
  void SetForwardDuration(float seconds) { mForwardDuration = seconds; }
  void SetBackwardDuration(float seconds) { mBackwardDuration = seconds; }
  void SetForwardDelay(float seconds) { mForwardDelay = seconds; }
  void SetBackwardDelay(float seconds) { mBackwardDelay = seconds; }

  void StartForward();
  void StartBackward();
  // Phase step, advance, then the owner's repaint countdown.
  void Update();

  float GetValue() const { return mValue; }
  float GetFrom() const { return mFrom; }
  float GetTo() const { return mTo; }
  int GetDirection() const { return mDirection; }
  bool IsRunning() const { return mRunning; }
  bool IsActive() const { return mActive; }
  bool IsFinished() const { return CurrentRun().IsFinished(); }
  int GetPhase() const { return mPhase; }
  void SetPhase(int phase) { mPhase = phase; }
  void SetOneShot(bool oneShot) { mOneShot = oneShot; }
  FloatAnimationRun& GetForwardRun() { return mForwardRun; }
  FloatAnimationRun& GetBackwardRun() { return mBackwardRun; }
  void SetClock(const AnimationClock& clock);

private:
  void StartRun(FloatAnimationRun& run, Direction direction, float startValue, float endValue, float share,
                float duration, float delay);
  FloatAnimationRun& CurrentRun() { return mDirection == kForward ? mForwardRun : mBackwardRun; }
  const FloatAnimationRun& CurrentRun() const { return mDirection == kForward ? mForwardRun : mBackwardRun; }

  std::int32_t mRepaintCountdown = 0;
  const AnimationClock* mClock;
  bool mRangeSet = false;
  std::uint8_t mDirection = kBackward;
  bool mActive = false;
  bool mRunning = false;
  std::int32_t mPhase = kPhaseIdle;
  bool mOneShot = false;
  AnimationClock::TimePoint mLastTime; // whole ms are handed on; the fraction stays behind it
  float mFrom = 0.f;
  float mTo = 1.f;
  float mValue = 0.f;
  float mForwardDuration = kDefaultDurationSeconds;
  float mBackwardDuration = kDefaultDurationSeconds;
  float mForwardDelay = 0.f;
  float mBackwardDelay = 0.f;
  std::int32_t mForwardEasing = kEaseQuintOut;
  std::int32_t mBackwardEasing = kEaseQuintOut;
  std::int32_t mRestingSide = 0;
  IControl* mOwner = nullptr; // not owned
  FloatAnimationRun mForwardRun;
  FloatAnimationRun mBackwardRun;
};
