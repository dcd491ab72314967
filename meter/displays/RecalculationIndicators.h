#pragma once
// The two controls that show a re-measurement of the selected range: the orange pill with the
// range's time ("00:01:05 - 00:02:00", "DISMISS" under the pointer; a click returns to live
// metering), whose tick also hands the selection to the engine, and the spinner that fades in
// while the re-measurement runs. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <string>

class GraphSelection;

class RecalculateSelectionIndicator : public IControl
{
public:
  RecalculateSelectionIndicator(IPlugBase* plug, GraphSelection& selection, const RectF& rect,
                                const AnimationClock& clock = AnimationClock::Steady());

  // Hands a changed selection to the engine. A run the engine refuses to queue clears the
  // selection (the readouts go live again) and shows the engine's message once.
  void OnTick() override;
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsHit(float x, float y) override;
  void Draw(IGraphics& graphics) override;

  // "hh:mm:ss - hh:mm:ss" of two 100 Hz positions (negative ones as 00:00:00).
  static std::string RangeText(int first, int last);
  const ControlAnimation& ShowAnimation() const { return mShow; }
  const ControlAnimation& HoverAnimation() const { return mHover; }

private:
  void RegisterAnimations();

  GraphSelection& mSelection;
  ControlAnimation mShow;
  ControlAnimation mHover;
};

class RecalculateLoadingAnimation : public IControl
{
public:
  RecalculateLoadingAnimation(const RectF& rect, GraphSelection& selection,
                              const AnimationClock& clock = AnimationClock::Steady());

  void OnAttached() override;
  // Fades in while a selection exists and its re-measurement runs, out otherwise.
  void OnTick() override;
  void Draw(IGraphics& graphics) override;

  double Phase() const { return mPhase; }
  const ControlAnimation& Fade() const { return mFade; }

private:
  GraphSelection& mSelection;
  double mPhase = 0.0;
  ControlAnimation mFade;
};
