/*
 * Handles press, hover and painting of a callback button, and supplies the hover and clock helpers
 * for other buttons. The helpers take the control and its design separately, because the cursor
 * and the registration belong to the control and the animations to the design. A class that is
 * both, as here, passes itself twice.
 */
#include "meter/controls/ButtonGeneric.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "qgraphics/qg_context.h"

namespace
{
const ColorARGB kHighlightedFill(255, 101, 148, 245);
const ColorARGB kPlainFill(76, 200, 200, 200);
const ColorARGB kLabelColor(255, 250, 250, 250);
} // namespace

ButtonGeneric::ButtonGeneric(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label,
                             Callback callback, bool highlighted, const AnimationClock& clock)
    : IControl(rect, paramIdx), mLabel(label), mHighlighted(highlighted), mCallback(std::move(callback))
{
  mPlug = plug;
  Init();
  SetDesignClock(*this, clock);
  // The greyed look's fade is not among the design's animations, so SetDesignClock does not reach
  // it and it needs the clock separately.
  mGreyed.Fade().SetClock(clock);
  RegisterOnce(mGreyed.Fade(), this);
  SetDblAsSingleClick(true);
}

void ButtonGeneric::OnMouseDown(float x, float y, const MouseModifiers&)
{
  // Calling an empty std::function throws, hence the test. The ripple starts on this button
  // afterwards, so the callback must not destroy it.
  if (mCallback)
    mCallback(this);
  StartClickAnimation(this, x, y);
}

void ButtonGeneric::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void ButtonGeneric::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void ButtonGeneric::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // The greyed look applies to what is drawn after this call and is ended below only when it was
  // really applied, so the drawing has to stay between the two.
  const bool greyed = mGreyed.ApplyFade(this, *ctx);
  DrawBox(*ctx, mDrawRect, mHighlighted ? kHighlightedFill : kPlainFill, false, true, kLabelColor);
  DrawButtonBackground(*ctx, mDrawRect);
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), mLabelSize, kLabelColor), mLabel.c_str(), mDrawRect);
  if (greyed)
    EndGreyedLook(*ctx);
}

void ButtonHoverIn(IControl& button, QKnobDesignQG& design)
{
  // Without an editor only the cursor change is skipped; the animation still gets its new target.
  if (IGraphics* graphics = button.GetGUI())
    graphics->SetCursorKind(kCursorHandKind);
  RegisterOnce(design.Hover(), &button);
  HeadToward(design.Hover(), true);
}

void ButtonHoverOut(IControl& button, QKnobDesignQG& design)
{
  if (IGraphics* graphics = button.GetGUI())
    graphics->SetCursorKind(kCursorArrowKind);
  RegisterOnce(design.Hover(), &button);
  HeadToward(design.Hover(), false);
}

void SetDesignClock(QKnobDesignQG& design, const AnimationClock& clock)
{
  // An animation added to the design has to be listed here too, or it stays on its previous clock.
  for (ControlAnimation* animation :
       {&design.Hover(), &design.RippleFade(), &design.RippleGrowth(), &design.ArrowAngle(), &design.ArrowScale()})
    animation->SetClock(clock);
}
