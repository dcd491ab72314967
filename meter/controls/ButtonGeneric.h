#pragma once
// A labelled push button that calls the function its creator gives it, drawn as a rounded box
// (accent blue when highlighted, translucent grey otherwise) with the shared hover glow and
// click ripple. Also the hover that every push button drawn with QKnobDesignQG shares.
// GUI thread only.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

#include <functional>
#include <string>

class ButtonGeneric : public IControl, public QKnobDesignQG
{
public:
  using Callback = std::function<void(ButtonGeneric*)>;
  static constexpr float kLabelSize = 12.f;

  // The parameter is only the control's binding; the button never reads it.
  ButtonGeneric(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label, Callback callback,
                bool highlighted, const AnimationClock& clock = AnimationClock::Steady());

  // The callback (when there is one), then the ripple from the press point.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  const std::string& GetLabel() const { return mLabel; }
  bool IsHighlighted() const { return mHighlighted; }
  GrayOutControl& GreyedLook() { return mGreyed; }

private:
  std::string mLabel;
  float mLabelSize = kLabelSize;
  bool mHighlighted;
  Callback mCallback;
  GrayOutControl mGreyed;
};

// The hover of the push buttons: the hand cursor and the design's hover animation toward 1;
// out, the arrow and back toward 0. The animation is registered with the button's editor at
// the first of either, so a mouse-out that comes first leaves it at rest.
void ButtonHoverIn(IControl& button, QKnobDesignQG& design);
void ButtonHoverOut(IControl& button, QKnobDesignQG& design);
// Every animation of the design on one clock (tests drive it by hand).
void SetDesignClock(QKnobDesignQG& design, const AnimationClock& clock);
