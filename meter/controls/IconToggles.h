#pragma once
// The drawn icon toggles of the meter panel: TrackingSwitch (parameter 8, the graphs follow the
// newest data; a play-to-end sign, orange when on), TrackingSyncPausedSwitch (parameter 218,
// the play position kept in step while the host is paused; a loop sign, greyed outside TIME
// CODE mode) and PlayPauseSwitch (parameter 56, 1 measuring; a disc with a pause sign while
// measuring and a resume sign while paused). GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

// Slate grey when off, orange when on, at on-animation value a: the colour of both tracking signs.
ColorARGB TrackingSignColor(double a);

class TrackingSwitch : public IControl
{
public:
  TrackingSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  const ControlAnimation& OnAnimation() const { return mOn; }

private:
  ControlAnimation mHover;
  ControlAnimation mOn;
};

class TrackingSyncPausedSwitch : public IControl
{
public:
  TrackingSyncPausedSwitch(IPlugBase* plug, const RectF& rect,
                           const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  const ControlAnimation& OnAnimation() const { return mOn; }
  GrayOutControl& GreyedLook() { return mGreyed; }

private:
  ControlAnimation mHover;
  ControlAnimation mOn;
  GrayOutControl mGreyed;
};

class PlayPauseSwitch : public IControl
{
public:
  PlayPauseSwitch(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  // 1 while measuring, 0 while paused.
  const ControlAnimation& RunningAnimation() const { return mRunning; }

private:
  ControlAnimation mHover;
  ControlAnimation mRunning;
};
