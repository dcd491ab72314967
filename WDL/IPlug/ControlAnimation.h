#pragma once
// Two-way tween of the editor: a value that moves from "from" to "to" (the forward run) and back
// (the backward run), each run with its own duration, delay and easing, either able to take over
// from the other half-way. Controls and the plug-in object embed one, set it up, then register it
// with the editor, which advances it at every redraw check and has its owner repainted while it
// moves. GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "AnimationClock.h"
#include "Easing.h"

class IControl;
class IGraphics;
class IPlugBase;

// One run of a tween: linear progress over its duration after its delay, eased, between a start
// and an end value.
struct AnimationRun
{
  double value = 0.0;    // the run's output
  double progress = 0.0; // 0-1, linear
  BezierPoints bezier;   // control points of easing type 40
  double startValue = 0.0;
  double endValue = 1.0;
  double duration = 1.0; // in the animation's unit (seconds or frames)
  std::int32_t durationFrames = 1;
  bool smoothstep = false; // progress x is first replaced by (3 - 2x)x²
  std::int32_t easingType = kEaseLinear;
  double startOffset = 0.0; // elapsed ms a start begins with; the progress shown while halted
  double durationMs = 1.0;
  double elapsedMs = 0.0;
  double delayMs = 0.0;
  double remainingDelayMs = 0.0;
  bool halted = true; // every start clears it

  // A halted run counts as finished.
  bool IsFinished() const { return halted || elapsedMs >= durationMs; }
  // The progress is taken before the time grows, so the end is reached one advance after the
  // time is up. Time left over when the delay runs out counts towards the run.
  void Advance(double elapsedStepMs);
  double Ease(double x) const;
};

class ControlAnimation
{
public:
  static constexpr double kDefaultDurationSeconds = 0.375;
  static constexpr double kFramesPerSecond = 60.0;

  enum Direction : std::uint8_t
  {
    kForward = 0,
    kBackward = 1
  };
  enum Phase : std::int32_t
  {
    kPhaseIdle = -1,
    kPhaseForward = 0, // set by an owner to play a forward-then-backward pulse
    kPhaseBackward = 1,
    kPhaseDone = 2
  };

  explicit ControlAnimation(const AnimationClock& clock = AnimationClock::Steady());
  ~ControlAnimation();
  ControlAnimation(const ControlAnimation&) = delete;
  ControlAnimation& operator=(const ControlAnimation&) = delete;

  // Adds the animation to the editor of `plug` (or, without one, of the owner control) once.
  // With settle it rests at the end of its forward run ("to"), inactive. Returns false, and stays
  // unregistered, when no editor is reachable yet.
  bool Register(IControl* owner, IPlugBase* plugOwner, bool settle);
  // The first call also puts the value on the resting side (1 = to, else from) and sets the runs'
  // ends; later calls only store the range for the next start.
  void SetRange(double from, double to, int restingSide);
  // Both runs.
  void SetEasing(int type, double p1 = 0.0, double p2 = 0.0, double p3 = 1.0, double p4 = 1.0);
  void SetForwardEasing(int type);
  void SetBackwardEasing(int type);
  void SetForwardDuration(double seconds);
  void SetBackwardDuration(double seconds);
  // Durations counted in frames at 60 per second (both runs share the unit).
  void SetForwardDurationFrames(double frames);
  void SetBackwardDurationFrames(double frames);
  void SetForwardDelay(double seconds);
  void SetBackwardDelay(double seconds);
  void SetForwardDelayFrames(double frames);
  void SetBackwardDelayFrames(double frames);
  // A new default animation, owned by this one and started with it.
  ControlAnimation* AddChild();

  void StartForward();
  void StartBackward();
  // The phase step, the advance by the time since the last update, then (when asked) the owner's
  // repaint.
  void Update(bool markOwnerDirty);
  // Repaints the owner (or, for a plug-in owner, every control of its editor) while the current
  // run is unfinished.
  void MarkOwnerDirty();

  // Readers take the current value.
  double GetValue() const { return mValue; }
  double GetFrom() const { return mFrom; }
  double GetTo() const { return mTo; }
  bool IsRegistered() const { return mRegistered; }
  bool IsRangeSet() const { return mRangeSet; }
  int GetDirection() const { return mDirection; }
  bool IsActive() const { return mActive; }
  bool IsRunning() const { return mRunning; }
  // True when the run of the current direction is over (or was never started).
  bool IsFinished() const;
  int GetPhase() const { return mPhase; }
  void SetPhase(int phase) { mPhase = phase; }
  bool IsOneShot() const { return mOneShot; }
  void SetOneShot(bool oneShot) { mOneShot = oneShot; }
  double GetForwardDuration() const { return mForwardDuration; }
  double GetBackwardDuration() const { return mBackwardDuration; }
  AnimationRun& GetForwardRun() { return mForwardRun; }
  AnimationRun& GetBackwardRun() { return mBackwardRun; }
  const AnimationRun& GetForwardRun() const { return mForwardRun; }
  const AnimationRun& GetBackwardRun() const { return mBackwardRun; }
  int NChildren() const { return static_cast<int>(mChildren.size()); }
  ControlAnimation* GetChild(int index) const { return mChildren[static_cast<std::size_t>(index)].get(); }
  IControl* GetOwner() const { return mOwner; }
  IPlugBase* GetPlugOwner() const { return mPlugOwner; }
  // Children use the same clock. The next advance measures from now.
  void SetClock(const AnimationClock& clock);

private:
  // Common part of both starts: share of the duration, frames, delay, restart of the run.
  void StartRun(AnimationRun& run, Direction direction, double startValue, double endValue, double share,
                double duration, double delay);
  void Settle();
  AnimationRun& CurrentRun() { return mDirection == kForward ? mForwardRun : mBackwardRun; }
  const AnimationRun& CurrentRun() const { return mDirection == kForward ? mForwardRun : mBackwardRun; }
  bool AnyChildMoving() const;
  static IGraphics* EditorOf(IControl* owner, IPlugBase* plugOwner);

  const AnimationClock* mClock;
  bool mRegistered = false;
  bool mRangeSet = false;
  std::uint8_t mDirection = kBackward; // a fresh animation counts as having run back: it rests at from
  bool mActive = false;
  bool mRunning = false;
  std::int32_t mPhase = kPhaseIdle;
  bool mOneShot = false;
  // Only whole milliseconds are handed to the runs; the fraction stays behind this point, so the
  // advances add up to the real elapsed time.
  AnimationClock::TimePoint mLastTime;
  double mFrom = 0.0;
  double mTo = 1.0;
  double mValue = 0.0;
  double mForwardDuration = kDefaultDurationSeconds;
  double mBackwardDuration = kDefaultDurationSeconds;
  double mForwardDelay = 0.0;
  double mBackwardDelay = 0.0;
  std::int32_t mForwardEasing = kEaseLinear;
  std::int32_t mBackwardEasing = kEaseLinear;
  std::int32_t mRestingSide = 0;
  bool mDurationsInSeconds = true;
  bool mDelaysInSeconds = true;
  IControl* mOwner = nullptr;      // not owned
  IPlugBase* mPlugOwner = nullptr; // not owned
  AnimationRun mForwardRun;
  AnimationRun mBackwardRun;
  std::vector<std::unique_ptr<ControlAnimation>> mChildren;
};
