/*
 * Moves a value between two ends as a clock runs and has its owner repainted while it moves. A
 * start fills one of the two runs through StartRun, which also sets the direction and restarts the
 * time measurement. Update then steps the pulse phase, hands the elapsed whole milliseconds to the
 * run of the current direction and copies its output to mValue. Starts pass down to the children,
 * and so do updates, except to children registered themselves. Durations and delays are read only
 * when a run starts, so a change waits for the next start.
 */
#include "ControlAnimation.h"

#include <algorithm>
#include <cmath>

#include "IControl.h"
#include "IGraphics.h"
#include "IPlugBase.h"

void AnimationRun::Advance(double elapsedStepMs)
{
  if (halted)
    progress = startOffset;
  else if (elapsedMs < durationMs)
  {
    // A zero-length run with no offset never gets here: 0 < 0 fails, so it takes the last branch
    // and stands at its end on the first advance, whatever its delay.
    progress = elapsedMs / durationMs;
    if (remainingDelayMs <= 0.0)
      elapsedMs += elapsedStepMs;
    else
    {
      // The output stands still while the delay lasts, as elapsedMs does not grow. With 10 ms
      // left, a 16 ms step brings the delay to -6, and subtracting that adds 6 ms to elapsedMs.
      remainingDelayMs -= elapsedStepMs;
      if (remainingDelayMs < 0.0)
      {
        elapsedMs -= remainingDelayMs; // the part of the step after the delay ran out
        remainingDelayMs = 0.0;
      }
    }
  }
  else
    progress = 1.0;
  const double e = Ease(progress);
  value = (1.0 - e) * startValue + e * endValue;
}

// Smoothstep reshapes the progress before the curve sees it: 0.25 becomes 2.5 * 0.0625 = 0.15625,
// while 0, 0.5 and 1 stay where they are.
double AnimationRun::Ease(double x) const
{
  if (smoothstep)
    x = (3.0 - 2.0 * x) * x * x;
  return EaseProgress(easingType, x, bezier);
}

// Only the clock's address is kept, so the clock must outlive the animation.
ControlAnimation::ControlAnimation(const AnimationClock& clock) : mClock(&clock), mLastTime(clock.Now())
{
}

ControlAnimation::~ControlAnimation() = default;

void ControlAnimation::SetClock(const AnimationClock& clock)
{
  mClock = &clock;
  mLastTime = clock.Now();
  for (auto& child : mChildren)
    child->SetClock(clock);
}

// The plug-in's editor is tried first, taking the owner's plug-in when none is given. The owner's
// own GUI is the fallback when that yields no editor; without an owner the result is then null.
IGraphics* ControlAnimation::EditorOf(IControl* owner, IPlugBase* plugOwner)
{
  IPlugBase* plug = plugOwner ? plugOwner : (owner ? owner->GetPlug() : nullptr);
  if (plug)
    if (IGraphics* editor = dynamic_cast<IGraphics*>(plug->GetGraphics()))
      return editor;
  return owner ? owner->GetGUI() : nullptr;
}

bool ControlAnimation::Register(IControl* owner, IPlugBase* plugOwner, bool settle)
{
  if (mRegistered)
    return true;
  IGraphics* editor = EditorOf(owner, plugOwner);
  if (!editor)
    return false;
  // Nothing is stored before an editor is found, so a failed call can simply be repeated later.
  mOwner = owner;
  mPlugOwner = plugOwner;
  editor->AddAnimation(this);
  if (settle)
  {
    // The order matters: StartForward resets elapsed time and delay, Settle then moves both to
    // their end, and Update turns that into the value. Settling first would be undone by the
    // start.
    StartForward();
    Settle();
    Update(true);
  }
  mRegistered = true;
  return true;
}

void ControlAnimation::Settle()
{
  for (AnimationRun* run : {&mForwardRun, &mBackwardRun})
  {
    run->elapsedMs = run->durationMs;
    run->remainingDelayMs = 0.0;
  }
  for (auto& child : mChildren)
    child->Settle();
}

void ControlAnimation::SetRange(double from, double to, int restingSide)
{
  if (mRangeSet && from == mFrom && to == mTo && restingSide == mRestingSide)
    return;
  mFrom = from;
  mTo = to;
  mRestingSide = restingSide;
  // From here on the runs keep the ends they were started with, so a new range does not make a
  // moving value jump.
  if (mRangeSet)
    return;
  if (restingSide == 1)
  {
    mValue = to;
    // Resting at "to" means having run forward; otherwise the next update, seeing an animation
    // that never ran, would put the value back on "from".
    mDirection = kForward;
  }
  else
    mValue = from;
  mForwardRun.startValue = from;
  mForwardRun.endValue = to;
  mBackwardRun.startValue = to;
  mBackwardRun.endValue = from;
  mRangeSet = true;
}

void ControlAnimation::SetEasing(int type, double p1, double p2, double p3, double p4)
{
  mForwardEasing = mBackwardEasing = type;
  // Starting a run leaves its easing alone, so the curve lasts across starts; a run under way uses
  // the new one from its next advance.
  for (AnimationRun* run : {&mForwardRun, &mBackwardRun})
  {
    run->easingType = type;
    run->bezier = BezierPoints{p1, p2, p3, p4};
  }
}

void ControlAnimation::SetForwardEasing(int type)
{
  mForwardEasing = type;
  mForwardRun.easingType = type;
}

void ControlAnimation::SetBackwardEasing(int type)
{
  mBackwardEasing = type;
  mBackwardRun.easingType = type;
}

void ControlAnimation::SetForwardDuration(double seconds)
{
  mForwardDuration = seconds;
  mDurationsInSeconds = true;
}

void ControlAnimation::SetBackwardDuration(double seconds)
{
  mBackwardDuration = seconds;
  mDurationsInSeconds = true;
}

// The unit flag covers the backward duration too, and that number is not converted: 0.5 set as
// seconds would then be read as 0.5 frames and cut to 0.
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

// Delays have a unit flag of their own, so they may be in seconds while durations are in frames.
void ControlAnimation::SetForwardDelay(double seconds)
{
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
  // The child lives on the heap, so the returned pointer stays valid when the vector grows, for as
  // long as the parent exists.
  mChildren.push_back(std::make_unique<ControlAnimation>(*mClock));
  return mChildren.back().get();
}

void ControlAnimation::StartRun(AnimationRun& run, Direction direction, double startValue, double endValue,
                                double share, double duration, double delay)
{
  // Past-the-end values of overshooting curves (elastic, back) must not give a negative or
  // longer-than-full duration.
  share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 1.0;
  double d = std::max(0.0, share * duration);
  double seconds = d;
  std::int32_t frames;
  if (mDurationsInSeconds)
    frames = static_cast<std::int32_t>(d * kFramesPerSecond);
  else
  {
    // Frames are cut to whole ones after the share is applied: 20 frames at a share of 0.33 give
    // 6.6, so 6 frames, or 100 ms.
    frames = static_cast<std::int32_t>(d);
    d = frames;
    seconds = frames / kFramesPerSecond;
  }
  run.startValue = startValue;
  run.endValue = endValue;
  run.duration = d;
  run.durationFrames = frames;
  run.durationMs = seconds * 1000.0;
  // The delay is not scaled by the share, so a take-over half-way still waits the full delay.
  const double delaySeconds = mDelaysInSeconds ? delay : static_cast<std::int32_t>(delay) / kFramesPerSecond;
  run.delayMs = std::max(0.0, delaySeconds) * 1000.0;
  run.remainingDelayMs = run.delayMs;
  // Measuring restarts here; otherwise the idle time before the start would be charged to the
  // run's first advance.
  mLastTime = mClock->Now();
  run.elapsedMs = run.startOffset;
  run.halted = false;
  mDirection = direction;
  mRunning = true;
}

void ControlAnimation::StartForward()
{
  if (mRunning && mDirection == kBackward)
  {
    // Only the remaining distance is timed: on a 0 to 1 range, a backward run caught at 0.25
    // leaves a share of 0.75, so 0.375 s becomes 0.28125 s. Equal ends would divide by zero and
    // count as a full share.
    const double share = mTo == mFrom ? 1.0 : (mTo - mValue) / (mTo - mFrom);
    StartRun(mForwardRun, kForward, mValue, mTo, share, mForwardDuration, mForwardDelay);
  }
  else
    StartRun(mForwardRun, kForward, mFrom, mTo, 1.0, mForwardDuration, mForwardDelay);
  for (auto& child : mChildren)
    child->StartForward();
}

void ControlAnimation::StartBackward()
{
  // mRunning stays set after a run ends, so this also handles a start after a finished forward
  // run. With the value on mTo, the share is 1 and the full duration applies. A start in the
  // direction already taken goes to the other branch and begins again at mTo.
  if (mRunning && mDirection == kForward)
  {
    const double share = mTo == mFrom ? 1.0 : (mValue - mFrom) / (mTo - mFrom);
    StartRun(mBackwardRun, kBackward, mValue, mFrom, share, mBackwardDuration, mBackwardDelay);
  }
  else
    StartRun(mBackwardRun, kBackward, mTo, mFrom, 1.0, mBackwardDuration, mBackwardDelay);
  for (auto& child : mChildren)
    child->StartBackward();
}

bool ControlAnimation::IsFinished() const
{
  return CurrentRun().IsFinished();
}

void ControlAnimation::Update(bool markOwnerDirty)
{
  // A pulse needs several updates: the first starts the forward run, later ones wait for its end.
  // The update that sees the end falls through to the next block and starts the backward run at
  // once.
  if (mPhase == kPhaseForward)
  {
    if (mDirection == kBackward)
      StartForward();
    else if (mForwardRun.IsFinished())
      mPhase = kPhaseBackward;
  }
  if (mPhase == kPhaseBackward)
  {
    if (mDirection == kForward)
      StartBackward();
    else if (mBackwardRun.IsFinished())
      mPhase = kPhaseDone;
  }
  if (mPhase == kPhaseDone && mOneShot)
    mPhase = kPhaseIdle;

  if (mRunning)
  {
    const AnimationClock::TimePoint now = mClock->Now();
    const double elapsedMs = AnimationClock::MsBetween(mLastTime, now);
    double stepMs = 0.0;
    if (elapsedMs < 0.0)
      mLastTime = now; // a clock that was replaced by an earlier one
    else
    {
      // Whole milliseconds go to the run; the fraction is kept for the next update, so the
      // advances never fall behind the clock.
      stepMs = std::floor(elapsedMs);
      mLastTime += std::chrono::milliseconds(static_cast<std::int64_t>(stepMs));
    }
    // Picked only after the phase step, since a start there may have changed the direction.
    AnimationRun& run = CurrentRun();
    run.Advance(stepMs);
    mValue = run.value;
  }
  else
    mValue = mDirection == kForward ? mTo : mFrom;

  // Children that are not registered themselves follow their parent's updates.
  for (auto& child : mChildren)
    if (!child->mRegistered)
      child->Update(false);

  if (markOwnerDirty)
    MarkOwnerDirty();
}

bool ControlAnimation::AnyChildMoving() const
{
  // A registered child is skipped with its whole subtree, because it is updated and repainted
  // through its own registration.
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
  // An owner control takes precedence, and then only that control is marked, even if a plug-in
  // owner was given as well.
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
