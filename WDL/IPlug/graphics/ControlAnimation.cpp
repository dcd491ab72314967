/*
 * Drives a two-way tween for a control or plug-in object and passes starts, settling and clock
 * changes on to its children. The setters only store durations and delays with their unit;
 * SetRunTiming converts them to milliseconds for one run. Register needs a reachable editor, and
 * Update then steps the phase, advances the current run and can ask for repaints while something
 * still moves.
 */
#include "WDL/IPlug/graphics/ControlAnimation.h"

#include <algorithm>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"

double AnimationRun::Ease(double x) const
{
  // The two shapes are chained: 0.25 becomes (3 - 0.5) * 0.0625 = 0.15625, and the easing curve is
  // applied to that.
  if (smoothstep)
    x = (3.0 - 2.0 * x) * x * x;
  return EaseProgress(easingType, x, bezier);
}

ControlAnimation::ControlAnimation(const AnimationClock& clock) : TwoWayTween(clock, kEaseLinear)
{
}

ControlAnimation::~ControlAnimation() = default;

void ControlAnimation::SetClock(const AnimationClock& clock)
{
  ResetClock(clock);
  for (auto& child : mChildren)
    child->SetClock(clock);
}

IGraphics* ControlAnimation::EditorOf(IControl* owner, IPlugBase* plugOwner)
{
  // An explicit plug-in owner wins over the control's own plug-in. The control's GetGUI is the
  // fallback when there is no plug-in or its graphics object is not an IGraphics.
  IPlugBase* plug = plugOwner ? plugOwner : (owner ? owner->GetPlug() : nullptr);
  if (plug)
    if (IGraphics* editor = dynamic_cast<IGraphics*>(plug->GetGraphics()))
      return editor;
  return owner ? owner->GetGUI() : nullptr;
}

bool ControlAnimation::Register(IControl* owner, IPlugBase* plugOwner, bool settle)
{
  // A repeated call changes nothing: the first owners stay and the animation is not settled again.
  if (mRegistered)
    return true;
  IGraphics* editor = EditorOf(owner, plugOwner);
  if (!editor)
    return false;
  mOwner = owner;
  mPlugOwner = plugOwner;
  editor->AddAnimation(this);
  if (settle)
  {
    // The order matters: the start selects the forward run, Settle moves its elapsed time to the
    // end, and Update carries that into the value and clears mActive.
    StartForward();
    Settle();
    Update(true);
  }
  mRegistered = true;
  return true;
}

void ControlAnimation::Settle()
{
  // Both runs are moved to their end, so the result does not depend on which direction is current.
  for (AnimationRun* run : {&mForwardRun, &mBackwardRun})
  {
    run->elapsedMs = run->durationMs;
    run->remainingDelayMs = 0.0;
  }
  for (auto& child : mChildren)
    child->Settle();
}

void ControlAnimation::SetForwardDuration(double seconds)
{
  // The last duration setter decides the unit for both runs: a backward duration of 30 given in
  // frames would count as 30 seconds after this call. Set both in the same unit.
  mForwardDuration = seconds;
  mDurationsInSeconds = true;
}

void ControlAnimation::SetBackwardDuration(double seconds)
{
  mBackwardDuration = seconds;
  mDurationsInSeconds = true;
}

void ControlAnimation::SetForwardDurationFrames(double frames)
{
  mForwardDuration = frames;
  mDurationsInSeconds = false;
}

void ControlAnimation::SetBackwardDurationFrames(double frames)
{
  mBackwardDuration = frames;
  mDurationsInSeconds = false;
}

void ControlAnimation::SetForwardDelay(double seconds)
{
  // Delays have a unit flag of their own, so a delay in seconds can go with durations in frames.
  mForwardDelay = seconds;
  mDelaysInSeconds = true;
}

void ControlAnimation::SetBackwardDelay(double seconds)
{
  mBackwardDelay = seconds;
  mDelaysInSeconds = true;
}

void ControlAnimation::SetForwardDelayFrames(double frames)
{
  mForwardDelay = frames;
  mDelaysInSeconds = false;
}

void ControlAnimation::SetBackwardDelayFrames(double frames)
{
  mBackwardDelay = frames;
  mDelaysInSeconds = false;
}

ControlAnimation* ControlAnimation::AddChild()
{
  mChildren.push_back(std::make_unique<ControlAnimation>(*mClock));
  return mChildren.back().get();
}

void ControlAnimation::SetRunTiming(AnimationRun& run, double duration, double delay)
{
  double d = std::max(0.0, duration);
  double seconds = d;
  std::int32_t frames;
  if (mDurationsInSeconds)
    frames = static_cast<std::int32_t>(d * kFramesPerSecond);
  else
  {
    // Frames are cut to whole ones: 30.7 becomes 30, which is 500 ms. In seconds the duration
    // keeps its fraction and only the frame count is cut, so 0.26 s gives 15 frames but still 260
    // ms.
    frames = static_cast<std::int32_t>(d);
    d = frames;
    seconds = frames / kFramesPerSecond;
  }
  run.duration = d;
  run.durationFrames = frames;
  run.durationMs = seconds * 1000.0;
  const double delaySeconds = mDelaysInSeconds ? delay : static_cast<std::int32_t>(delay) / kFramesPerSecond;
  run.delayMs = std::max(0.0, delaySeconds) * 1000.0;
}

void ControlAnimation::StartForward()
{
  StartForwardRun();
  for (auto& child : mChildren)
    child->StartForward();
}

void ControlAnimation::StartBackward()
{
  StartBackwardRun();
  for (auto& child : mChildren)
    child->StartBackward();
}

void ControlAnimation::RunForward()
{
  if (GetDirection() != kForward)
    StartForward();
}

void ControlAnimation::RunBackward()
{
  if (GetDirection() != kBackward)
    StartBackward();
}

void ControlAnimation::FinishRun()
{
  // Settle changes only the run times; Update has to follow to bring the value to its end. No
  // repaint is requested here.
  Settle();
  Update(false);
}

void ControlAnimation::Update(bool markOwnerDirty)
{
  StepPhase();
  AdvanceCurrentRun();

  // Children that are not registered themselves follow their parent's updates.
  for (auto& child : mChildren)
    if (!child->mRegistered)
      child->Update(false);

  if (markOwnerDirty)
    MarkOwnerDirty();
}

// Descends through unregistered children only. A registered child is left out together with its
// own children, just as Update passes it over.
bool ControlAnimation::AnyChildMoving() const
{
  for (const auto& child : mChildren)
    if (!child->mRegistered && (!child->IsFinished() || child->AnyChildMoving()))
      return true;
  return false;
}

void ControlAnimation::MarkOwnerDirty()
{
  if (IsFinished() && !AnyChildMoving())
  {
    mActive = false;
    return;
  }
  if (mOwner)
    mOwner->SetDirty(false);
  else if (IGraphics* editor = EditorOf(nullptr, mPlugOwner))
  {
    const int n = editor->GetControlCount();
    for (int i = 0; i < n; ++i)
      editor->GetControl(i)->SetDirty(false);
  }
  mActive = true;
}

void ControlAnimation::RunToward(bool forward)
{
  const Direction direction = forward ? kForward : kBackward;
  if (IsRunning() && GetDirection() == direction)
    return;
  if (forward)
    StartForward();
  else
    StartBackward();
}
