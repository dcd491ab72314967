#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// The editor's display settings shared by the graphs: the graph window length, the
// recomputation and A/B-switch requests and the graph's position values. The parameter
// changes set the window length and the request flags from any thread (whole atomic values);
// the graphs take them on the GUI thread.
class DisplayProperties
{
public:
  DisplayProperties() = default;
  DisplayProperties(const DisplayProperties&) = delete;
  DisplayProperties& operator=(const DisplayProperties&) = delete;

  double WindowLength() const { return mWindowLength.load(std::memory_order_acquire); }
  // Replaces the length and marks it changed when it differs; true when it did.
  bool SetWindowLength(double lengthMs);
  // The graphs resample at their next draw.
  void MarkChanged() { mChanged.store(true, std::memory_order_release); }
  bool TakeChanged() { return mChanged.exchange(false, std::memory_order_acq_rel); }
  bool IsChanged() const { return mChanged.load(std::memory_order_acquire); }

  void RequestFullRecompute() { mFullRecompute.store(true, std::memory_order_release); }
  bool TakeFullRecompute() { return mFullRecompute.exchange(false, std::memory_order_acq_rel); }
  bool IsFullRecomputeRequested() const { return mFullRecompute.load(std::memory_order_acquire); }
  void MarkABSwitched() { mABSwitched.store(true, std::memory_order_release); }
  bool TakeABSwitched() { return mABSwitched.exchange(false, std::memory_order_acq_rel); }
  bool IsABSwitched() const { return mABSwitched.load(std::memory_order_acquire); }

  // GUI thread. Returns the view to the live position: offset 0, or a tenth of the window
  // before the end in TIME CODE mode. With tracking on the offset glides there (0.3 s);
  // otherwise it jumps.
  void ResetGraphPosition(bool timeCodeMode, bool tracking);
  // The view offset (in the unit of the window length) as currently shown, at the given time in seconds
  // since the glide began (a glide that is not running shows its target).
  double ViewOffsetAt(double secondsSinceReset) const;
  double TargetViewOffset() const { return mTargetOffset; }
  bool IsGliding() const { return mGliding; }
  // GUI thread: ends a glide (the view is at its target).
  void FinishGlide() { mGliding = false; mFromOffset = mTargetOffset; }

  // The graph end and start indices (100 Hz positions) carried by the measurement state.
  int32_t graphEndIndex = 0;
  int32_t graphStartIndex = 0;

  // Runs at every GUI tick, first thing (the plug-in drains its posted editor work here).
  void SetTickHook(std::function<void()> hook) { mTickHook = std::move(hook); }
  void OnTick();

  static constexpr double kGlideSeconds = 0.3;

private:
  std::atomic<double> mWindowLength{0.0};
  std::atomic<bool> mChanged{false};
  std::atomic<bool> mFullRecompute{false};
  std::atomic<bool> mABSwitched{false};
  double mFromOffset = 0.0;
  double mTargetOffset = 0.0;
  bool mGliding = false;
  std::function<void()> mTickHook;
};
