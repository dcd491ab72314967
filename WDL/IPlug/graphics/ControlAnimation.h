#pragma once
// Two-way tween of the editor: a value that moves from "from" to "to" (the forward run) and back
// (the backward run), each run with its own duration, delay and easing, either able to take over
// from the other half-way. Controls and the plug-in object embed one, set it up, then register it
// with the editor, which advances it at every redraw check and has its owner repainted while it
// moves. GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/TwoWayTween.h"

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
  // See AdvanceTweenRun.
  void Advance(double elapsedStepMs) { AdvanceTweenRun(*this, elapsedStepMs); }
  double Ease(double x) const;
};

class ControlAnimation : public TwoWayTween<ControlAnimation, double, AnimationRun>
{
public:
  static constexpr double kFramesPerSecond = 60.0;

  explicit ControlAnimation(const AnimationClock& clock = AnimationClock::Steady());
  ~ControlAnimation();
  ControlAnimation(const ControlAnimation&) = delete;
  ControlAnimation& operator=(const ControlAnimation&) = delete;

  // Adds the animation to the editor of `plug` (or, without one, of the owner control) once.
  // With settle it rests at the end of its forward run ("to"), inactive. Returns false, and stays
  // unregistered, when no editor is reachable yet.
  bool Register(IControl* owner, IPlugBase* plugOwner, bool settle);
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
  // Start unless the last start already went that way: a finished run keeps its direction, and
  // starting it again would replay it from its start.
  void RunForward();
  void RunBackward();
  // Completes the current run at once: the value jumps to its end.
  void FinishRun();
  // Starts toward "to" (forward) or "from" unless a run that way is still going: after a finished
  // run it starts again from its beginning.
  void RunToward(bool forward);
  // The phase step, the advance by the time since the last update, then (when asked) the owner's
  // repaint.
  void Update(bool markOwnerDirty);
  // Repaints the owner (or, for a plug-in owner, every control of its editor) while the current
  // run is unfinished.
  void MarkOwnerDirty();

  bool IsRegistered() const { return mRegistered; }
  bool IsRangeSet() const { return mRangeSet; }
  bool IsOneShot() const { return mOneShot; }
  double GetForwardDuration() const { return mForwardDuration; }
  double GetBackwardDuration() const { return mBackwardDuration; }
  using TwoWayTween::GetBackwardRun;
  using TwoWayTween::GetForwardRun;
  const AnimationRun& GetForwardRun() const { return mForwardRun; }
  const AnimationRun& GetBackwardRun() const { return mBackwardRun; }
  int NChildren() const { return static_cast<int>(mChildren.size()); }
  ControlAnimation* GetChild(int index) const { return mChildren[static_cast<std::size_t>(index)].get(); }
  IControl* GetOwner() const { return mOwner; }
  IPlugBase* GetPlugOwner() const { return mPlugOwner; }
  // Children use the same clock. The next advance measures from now.
  void SetClock(const AnimationClock& clock);

private:
  friend class TwoWayTween<ControlAnimation, double, AnimationRun>;
  // A run's duration (seconds, or whole frames) and delay in milliseconds.
  void SetRunTiming(AnimationRun& run, double duration, double delay);
  void Settle();
  bool AnyChildMoving() const;
  static IGraphics* EditorOf(IControl* owner, IPlugBase* plugOwner);

  bool mRegistered = false;
  bool mDurationsInSeconds = true;
  bool mDelaysInSeconds = true;
  IControl* mOwner = nullptr;      // not owned
  IPlugBase* mPlugOwner = nullptr; // not owned
  std::vector<std::unique_ptr<ControlAnimation>> mChildren;
};
