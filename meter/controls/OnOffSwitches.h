#pragma once
// The two on/off switches whose every click is also saved into the global settings:
// DisplaySwitch, a small round button with a one-letter label that turns a graph or an
// indicator on or off ("S", "M", "T", "D", "G"), and MaterialDesignSwitch, the sliding pill of
// the settings pages. Both show the control's value, which the editor sets from the parameter.
// GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

#include <string>

class DisplaySwitch : public IControl
{
public:
  static constexpr float kLabelSize = 15.f;

  DisplaySwitch(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label,
                const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // On only above 0.5.
  void Draw(IGraphics& graphics) override;

  const ControlAnimation& StateAnimation() const { return mState; }
  const ControlAnimation& HoverAnimation() const { return mHover; }

private:
  std::string mLabel;
  ControlAnimation mHover;
  ControlAnimation mState;
};

class MaterialDesignSwitch : public IControl
{
public:
  // The thumb's scale at rest and under the pointer.
  static constexpr double kThumbRestScale = 0.83;
  static constexpr double kThumbHoverScale = 0.9;

  MaterialDesignSwitch(IPlugBase* plug, const RectF& rect, int paramIdx,
                       const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // On from 0.5 up; greyed it fades to grey at 70 % brightness.
  void Draw(IGraphics& graphics) override;

  const ControlAnimation& ThumbAnimation() const { return mThumb; }
  const ControlAnimation& FillAnimation() const { return mFill; }
  const ControlAnimation& HoverAnimation() const { return mHover; }
  GrayOutControl& GreyedLook() { return mGreyed; }

private:
  ControlAnimation mThumb;
  ControlAnimation mFill;
  ControlAnimation mHover;
  GrayOutControl mGreyed;
};
