#pragma once
// The two push buttons of the window's own size and chrome, drawn with QKnobDesignQG:
// ResetWindowSize ("RESET") gives the window its default size, HideTopBottomBarsButton (the
// small tab on the window's top edge) toggles the top and bottom bars (parameter 183).
// GUI thread only.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class ResetWindowSize : public IControl, public QKnobDesignQG
{
public:
  static constexpr const char* kLabel = "RESET";
  static constexpr float kLabelSize = 15.f;

  ResetWindowSize(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  // Inside the rectangle of the last draw: the window at the resize control's lower size
  // limits, stored, and the ripple from the press point. Before the first draw nothing.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  const RectF& GetClickRect() const { return mClickRect; }
  GrayOutControl& GreyedLook() { return mGreyed; }

private:
  RectF mClickRect; // all zero until the first draw
  GrayOutControl mGreyed;
};

class HideTopBottomBarsButton : public IControl, public QKnobDesignQG
{
public:
  HideTopBottomBarsButton(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // A grey box inset by 5, light or dark with the theme; its state is not drawn.
  void Draw(IGraphics& graphics) override;

  const ControlAnimation& ThemeAnimation() const { return mTheme; }

private:
  ControlAnimation mTheme; // 1 in the dark theme
};
