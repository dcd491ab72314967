#include "WDL/IPlug/graphics/KeyframeAnimation.h"

#include <algorithm>

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IControl.h"

namespace
{
// Sums of 1/60 s frames miss round durations by a few ulps (12 frames are not exactly 0.2 s);
// what is left below this counts as nothing, so a segment ends on the frame its time is up.
constexpr double kTimeEpsilonSeconds = 1e-9;
} // namespace

int KeyframeGroup::NUsableSegments() const
{
  const std::size_t n = std::min({delays.size(), durations.size(), easingTypes.size(),
                                  keyframes.empty() ? std::size_t(0) : keyframes.size() - 1});
  return static_cast<int>(n);
}

void KeyframeAnimation::Reset(KeyframeGroup& group, int easingType)
{
  mEasingType = easingType;
  group.delays.resize(2, 0.0);
  group.durations.resize(2, 0.0);
  group.easingTypes.resize(2, easingType);
  group.keyframes = {0.0, 0.5, 1.0};
}

void KeyframeAnimation::SetSegmentCount(int count)
{
  mSegments.resize(static_cast<std::size_t>(std::max(0, count)));
  mActiveSegment = std::clamp(mActiveSegment, 0, std::max(0, count - 1));
}

bool KeyframeAnimation::IsRunning() const
{
  return std::any_of(mSegments.begin(), mSegments.end(), [](const KeyframeSegment& s) { return !s.done; });
}

void KeyframeAnimation::Start(int direction)
{
  mDirection = direction;
  const bool forward = direction == 1;
  const KeyframeGroup& group = forward ? mForward : mBackward;
  if (NSegments() != group.NUsableSegments())
    SetSegmentCount(group.NUsableSegments());
  const int n = NSegments();
  const AnimationClock::TimePoint now = mClock->Now();
  double sum = 0.0;
  for (int k = 0; k < n; ++k)
  {
    // Going back, the last segment is the first to move.
    const int i = forward ? k : n - 1 - k;
    KeyframeSegment& segment = mSegments[static_cast<std::size_t>(i)];
    const double delay = group.delays[static_cast<std::size_t>(i)];
    const double full = group.durations[static_cast<std::size_t>(i)];
    segment.direction = direction;
    segment.remainingDelay = std::max(0.0, sum + delay);
    // A segment caught half-way runs only the part that is left.
    const double d = std::max(0.0, forward ? full * (1.0 - segment.progress) : full * segment.progress);
    segment.duration = segment.remaining = d;
    segment.startProgress = segment.progress;
    segment.lastTime = now;
    segment.done = false;
    // The next segment waits for what is left of this one, not for its full length: a chain
    // reversed mid-way moves on without a pause.
    sum += delay + d;
  }
}

void KeyframeAnimation::AdvanceSegment(KeyframeSegment& segment)
{
  if (segment.done)
    return;
  const AnimationClock::TimePoint now = mClock->Now();
  double dt = kFrameSeconds;
  if (!segment.frameStepping)
    dt = std::max(0.0, AnimationClock::MsBetween(segment.lastTime, now) / 1000.0);
  segment.lastTime = now;
  if (segment.remainingDelay > 0.0)
  {
    segment.remainingDelay -= dt;
    if (segment.remainingDelay > kTimeEpsilonSeconds)
      return;
    dt = std::max(0.0, -segment.remainingDelay); // the part of the frame after the delay ran out
    segment.remainingDelay = 0.0;
  }
  segment.remaining -= dt;
  if (segment.remaining <= kTimeEpsilonSeconds)
    segment.remaining = 0.0;
  const double p = segment.duration > 0.0 ? std::min(1.0, 1.0 - segment.remaining / segment.duration) : 1.0;
  if (segment.direction == 1)
    segment.progress = (1.0 - p) * segment.startProgress + p;
  else
    segment.progress = (1.0 - p) * segment.startProgress;
  if (p == 1.0)
    segment.done = true;
}

void KeyframeAnimation::Update()
{
  for (KeyframeSegment& segment : mSegments)
    AdvanceSegment(segment);
  const int n = NSegments();
  if (n == 0)
    return;

  auto notDone = [](const KeyframeSegment& s) { return !s.done; };
  if (mDirection == 1)
  {
    const auto it = std::find_if(mSegments.begin(), mSegments.end(), notDone);
    mActiveSegment = it == mSegments.end() ? n - 1 : static_cast<int>(it - mSegments.begin());
  }
  else
  {
    const auto it = std::find_if(mSegments.rbegin(), mSegments.rend(), notDone);
    mActiveSegment = it == mSegments.rend() ? 0 : static_cast<int>(mSegments.rend() - it) - 1;
  }

  const KeyframeSegment& active = mSegments[static_cast<std::size_t>(mActiveSegment)];
  const KeyframeGroup& group = active.direction == 1 ? mForward : mBackward;
  // Lists shorter than the segment chain (changed after the start) leave the value where it is.
  if (mActiveSegment < group.NUsableSegments())
  {
    const auto a = static_cast<std::size_t>(mActiveSegment);
    const double x = AnimationEasing(group.easingTypes[a], static_cast<float>(active.progress));
    mValue = (1.0 - x) * group.keyframes[a] + x * group.keyframes[a + 1];
  }

  if (mOwner && IsRunning())
    mOwner->SetDirty(false);
}
