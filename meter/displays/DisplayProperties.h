#pragma once
// The invisible 1 x 1 control every graph links to. At each editor tick it saves the settings
// stores, paces the graph redraws (parameter 73), keeps the display copies (DisplayBuffers) and
// the scroll state of the time graphs (window, offset with its 0.3 s glide, end, visible range),
// carries out the A/B swap and the display resets, and registers the fallback fonts once a
// frame met characters the embedded fonts lack.
//
// GUI thread, except the window length and the request flags, which the parameter handler sets
// from any thread (whole atomic values).

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/DisplayBuffers.h"

#include <atomic>
#include <cstdint>
#include <functional>

class DisplayProperties : public IControl, public DisplayBuffers
{
public:
  DisplayProperties();
  explicit DisplayProperties(const DisplayLinks& links);
  DisplayProperties(const DisplayProperties&) = delete;
  DisplayProperties& operator=(const DisplayProperties&) = delete;

  // The window length in 100 Hz positions (GraphTimeSpan of parameters 3 and 209).
  double WindowLength() const { return mWindowLength.load(std::memory_order_acquire); }
  // Replaces the length and marks it changed when it differs; true when it did.
  bool SetWindowLength(double length);
  // The graphs redraw at the next tick.
  void MarkChanged() { mChanged.store(true, std::memory_order_release); }
  bool TakeChanged() { return mChanged.exchange(false, std::memory_order_acq_rel); }
  bool IsChanged() const { return mChanged.load(std::memory_order_acquire); }

  // The display copies are rebuilt at the next tick.
  void RequestFullRecompute() { mFullRecompute.store(true, std::memory_order_release); }
  bool TakeFullRecompute() { return mFullRecompute.exchange(false, std::memory_order_acq_rel); }
  bool IsFullRecomputeRequested() const { return mFullRecompute.load(std::memory_order_acquire); }
  // The A/B graph memories are swapped at the next tick.
  void MarkABSwitched() { mABSwitched.store(true, std::memory_order_release); }
  bool TakeABSwitched() { return mABSwitched.exchange(false, std::memory_order_acq_rel); }
  bool IsABSwitched() const { return mABSwitched.load(std::memory_order_acquire); }

  // Returns the view to the live position: offset 0, or a tenth of the window before the end in
  // TIME CODE mode. With tracking on the offset glides there (0.3 s); otherwise it jumps.
  void ResetGraphPosition(bool timeCodeMode, bool tracking);
  // The same with the transport's mode and parameter 8.
  void ResetGraphPosition();
  // What a measurement reset asks of the displays (EditorEffectQueue::kResetGraphPosition, the
  // reset switch): the graph position, the visible range, lengths and ends back to their start,
  // and the copies cleared at the next sync.
  void ResetDisplays();
  // The view offset (in positions) as shown at the given time in seconds since the glide began
  // (a glide that is not running shows its target).
  double ViewOffsetAt(double secondsSinceReset) const;
  double TargetViewOffset() const { return mTargetOffset; }
  bool IsGliding() const { return mGliding; }
  // Ends a glide (the view is at its target).
  void FinishGlide() { mGliding = false; mFromOffset = mTargetOffset; }
  // The offset shown now (truncated); the target once the glide has run its time.
  int AnimatedLength();
  // Ends a glide and sets the offset: the view jumps.
  void SetLength(int offset);
  // The glide's time source (the steady clock unless a test gives its own; not owned).
  void SetClock(const AnimationClock& clock) { mClock = &clock; }

  // Runs at every tick, first thing (the plug-in drains its posted editor work here).
  void SetTickHook(std::function<void()> hook) { mTickHook = std::move(hook); }

  // ---- the control
  void OnTick() override;
  bool IsDirty() override { return false; }
  // Draws nothing; registers the fallback fonts when the last frame's text lacked glyphs.
  void Draw(IGraphics& graphics) override;
  // Rebuilds the copies from the history start.
  void OnWindowOpen() override;

  // Paced scroll-state update and the visible range it derives.
  void UpdateScroll();
  void ComputeVisibleRange();
  // Divider of parameter 73 for a window of `window` positions: 0 updates at every tick.
  static int RefreshDivider(int parameterValue, int window);

  // ---- what the graphs read
  // Every graph reports dirty during the one tick after a request.
  bool GraphsDirty() const { return mGraphsDirty; }
  void RequestGraphChange() { mGraphChangeRequest = true; }
  // The next tick updates the scroll state whatever the divider.
  void ForceUpdate() { mForce = true; }
  int First() const { return mFirst; }
  int Count() const { return mCount; }
  int Remainder() const { return mRemainder; }
  int StartRemainder() const { return mStartRemainder; }
  int End() const { return mEnd; }
  int Length() const { return mLength; }
  int Window() const { return mWindow; }
  int Divider() const { return mDivider; }
  bool Tracking() const { return mTracking; }

  static constexpr double kGlideSeconds = 0.3;

private:
  double Param(int index) const;
  // The window of parameters 3 and 209.
  int ParamWindow() const;

  std::atomic<double> mWindowLength{0.0};
  std::atomic<bool> mChanged{false};
  std::atomic<bool> mFullRecompute{false};
  std::atomic<bool> mABSwitched{false};
  double mFromOffset = 0.0;
  double mTargetOffset = 0.0;
  bool mGliding = false;
  AnimationClock::TimePoint mGlideStart{};
  const AnimationClock* mClock = &AnimationClock::Steady();
  std::function<void()> mTickHook;

  int mTickCounter = 1;
  int mDivider = 100;
  int mWindow = 0;
  int mFirst = 0;
  int mCount = 0;
  int mLength = 0;
  int mPreviousLength = 0;
  int mEnd = 0;
  int mPreviousEnd = 0;
  bool mTracking = false;
  bool mGraphChangeRequest = true;
  bool mGraphsDirty = false;
  bool mForce = false;
  int mRemainder = 0;
  int mStartRemainder = 0;
};
