#pragma once
// Moves a value through a chain of keyframes, one eased segment after another, forward or
// backward, and can reverse in the middle of any segment. Each direction has its own group of
// delays, durations, easing types and keyframes. The owning control advances it from its redraw
// hooks and is repainted while a segment runs. GUI thread only.

#include <cstdint>
#include <vector>

#include "WDL/IPlug/graphics/AnimationClock.h"

class IControl;

struct KeyframeSegment
{
  AnimationClock::TimePoint lastTime{};
  std::int32_t direction = 1; // 1 forward, anything else backward
  double startProgress = 0.0;
  double progress = 0.0; // 0-1
  double duration = 0.0; // seconds
  double remaining = 0.0;
  double remainingDelay = 0.0;
  bool done = true;
  // Each advance counts one frame of 1/60 s instead of the time on the clock.
  bool frameStepping = true;
};

// Segment i runs from keyframes[i] to keyframes[i + 1] after delays[i], over durations[i]
// seconds, eased by easingTypes[i] (the keyframe easing: types 1-30, others linear).
struct KeyframeGroup
{
  std::vector<double> delays;
  std::vector<double> durations;
  std::vector<std::int32_t> easingTypes;
  std::vector<double> keyframes;

  // Segments that have every list entry they need.
  int NUsableSegments() const;
};

class KeyframeAnimation
{
public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  explicit KeyframeAnimation(const AnimationClock& clock = AnimationClock::Steady()) : mClock(&clock) {}

  void SetOwner(IControl* owner) { mOwner = owner; }
  IControl* GetOwner() const { return mOwner; }
  KeyframeGroup& GetForwardGroup() { return mForward; }
  KeyframeGroup& GetBackwardGroup() { return mBackward; }
  // Two segments: delays and durations resized to two (new entries 0), easing types to two (new
  // entries = easingType), keyframes 0, 0.5 and 1.
  void Reset(KeyframeGroup& group, int easingType);

  // Starts every segment towards `direction` (1 forward, else backward) from its present
  // progress. The segments run in the order of the way taken (the last one first when going
  // back), each waiting for what is left of the ones before it.
  void Start(int direction);
  void Update();
  void AdvanceSegment(KeyframeSegment& segment);

  double GetValue() const { return mValue; }
  int GetDirection() const { return mDirection; }
  void SetDirection(int direction) { mDirection = direction; }
  int GetActiveSegment() const { return mActiveSegment; }
  int NSegments() const { return static_cast<int>(mSegments.size()); }
  KeyframeSegment& GetSegment(int index) { return mSegments[static_cast<std::size_t>(index)]; }
  // Makes the segment list `count` long; new segments are done, at progress 0, frame stepping.
  void SetSegmentCount(int count);
  bool IsRunning() const;
  int GetEasingType() const { return mEasingType; }
  void SetClock(const AnimationClock& clock) { mClock = &clock; }

private:
  const AnimationClock* mClock;
  IControl* mOwner = nullptr; // not owned
  std::int32_t mEasingType = 0;
  double mValue = 0.0;
  std::int32_t mDirection = 1;
  KeyframeGroup mForward;
  KeyframeGroup mBackward;
  std::vector<KeyframeSegment> mSegments;
  std::int32_t mActiveSegment = 0;
};
