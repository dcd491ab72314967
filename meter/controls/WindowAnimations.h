#pragma once

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <deque>
#include <memory>
#include <vector>

// The markers that bracket an in-editor window's controls (StartWindowAnimation ...
// EndWindowAnimation) and a page group's controls (StartTabsAnimation ... EndTabsAnimation)
// in the editor's control list. The end markers' operations are driven by the plug-in's
// parameter changes; the ticks keep the slides and the window's visibility moving. Never hit
// by the mouse. GUI thread only.

// What both start markers keep: the slide direction and the queue of slides, the newest last.
class SlideQueue
{
public:
  static constexpr double kSlideSeconds = 0.45;
  static constexpr int kSlideEasing = 11; // quintic ease-out

  explicit SlideQueue(IControl* owner, const AnimationClock& clock = AnimationClock::Steady());
  // A new slide (0 to 1) started toward 1 behind the others.
  void PushSlide();
  // Every slide ends at once.
  void CompleteAll();
  // Advances the slides and drops finished ones (at least one stays); true while the newest
  // still moves.
  bool Tick();
  double NewestValue() const;
  int Size() const { return static_cast<int>(mSlides.size()); }

  int direction = -1;

private:
  IControl* mOwner;
  const AnimationClock* mClock;
  std::deque<std::unique_ptr<ControlAnimation>> mSlides;
};

// Ends a run at once: its time is up and the value is updated to its end.
void CompleteAnimationRun(ControlAnimation& animation);

// What a start marker draws with: the controls up to its end marker go to an offscreen group
// that the end marker paints back shifted and faded. While nothing is shifted or faded they
// are drawn straight, which gives the same picture.
class MarkerGroup
{
public:
  // Opens the group unless the content is drawn straight (offset 0, alpha 1) or the end
  // marker will not draw to close it.
  void Begin(IGraphics& graphics, IControl* end, double offset, double alpha);
  // Paints the group opened by Begin (if any) back at the offset and alpha given there.
  void End(IGraphics& graphics);
  bool IsOpen() const { return mOpen; }

private:
  bool mOpen = false;
  double mOffset = 0.0;
  double mAlpha = 1.0;
};

class StartWindowAnimation : public IControl
{
public:
  // side 0 or more: a window at the right edge; negative: at the left edge.
  StartWindowAnimation(IPlugBase* plug, const RectF& rect, int side,
                       const AnimationClock& clock = AnimationClock::Steady());

  void OnTick() override;
  void Draw(IGraphics& graphics) override;

  int Side() const { return mSide; }
  SlideQueue& Slides() { return mSlides; }
  ControlAnimation& Fade() { return mFade; }
  // The horizontal offset of the window's content now, in logical units.
  double SlideOffset() const;
  MarkerGroup& Group() { return mGroup; }
  // Set by the end marker when it is made.
  void SetEnd(IControl* end) { mEnd = end; }

private:
  int mSide;
  SlideQueue mSlides;
  ControlAnimation mFade;
  MarkerGroup mGroup;
  IControl* mEnd = nullptr;
};

class EndWindowAnimation : public IControl
{
public:
  EndWindowAnimation(StartWindowAnimation* start, IPlugBase* plug, const RectF& rect,
                     const AnimationClock& clock = AnimationClock::Steady());

  // The window opens: the hide record is dropped, visibility and fade run toward 1.
  void Open();
  // The window closes: which of its controls are hidden now is recorded; visibility and fade
  // run toward 0, at once when instant.
  void Close(bool instant);
  void SlideForward();
  void SlideBackward();
  // Every queued slide of the window ends at once.
  void ResetAnimations();

  void OnTick() override;
  void Draw(IGraphics& graphics) override;

  ControlAnimation& Visibility() { return mVisibility; }
  StartWindowAnimation* Start() const { return mStart; }
  int HideRecordSize() const { return static_cast<int>(mHideRecord.size()); }

private:
  void Slide(int direction);

  StartWindowAnimation* mStart;
  std::vector<bool> mHideRecord;
  ControlAnimation mVisibility;
  bool mWasZero = true;
  bool mFullyOpen = false;
};

class StartTabsAnimation : public IControl
{
public:
  StartTabsAnimation(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnTick() override;
  void Draw(IGraphics& graphics) override;

  SlideQueue& Slides() { return mSlides; }
  // +1: the new page enters from the left; -1: from the right.
  double SlideOffset() const;
  MarkerGroup& Group() { return mGroup; }
  void SetEnd(IControl* end) { mEnd = end; }

private:
  SlideQueue mSlides;
  MarkerGroup mGroup;
  IControl* mEnd = nullptr;
};

class EndTabsAnimation : public IControl
{
public:
  EndTabsAnimation(StartTabsAnimation* start, IPlugBase* plug, const RectF& rect);

  void SlideForward();
  void SlideBackward();
  void Draw(IGraphics& graphics) override;

  StartTabsAnimation* Start() const { return mStart; }

private:
  StartTabsAnimation* mStart;
};
