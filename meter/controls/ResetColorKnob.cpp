/*
 * Draws a small labelled button and hands each press straight to the colour knob it was given,
 * keeping no thresholds of its own.
 */
#include "meter/controls/ResetColorKnob.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ColorKnobBase.h"
#include "meter/controls/ControlDrawing.h"
#include "qgraphics/qg_context.h"

namespace
{
// Alpha comes first: 76 of 255 is about 30 % opaque.
const ColorARGB kFill(76, 200, 200, 200);
const ColorARGB kWhite(255, 250, 250, 250);
} // namespace

ResetColorKnob::ResetColorKnob(const RectF& rect, ColorKnobBase* knob, const AnimationClock& clock)
    : IControl(rect, -1), mKnob(knob)
{
  // A null knob is accepted: the plug pointer is then null too, and a press does nothing.
  mPlug = knob != nullptr ? knob->GetPlug() : nullptr;
  Init();
  SetDesignClock(*this, clock);
  // The second press of a quick pair arrives as an ordinary mouse-down.
  SetDblAsSingleClick(true);
}

void ResetColorKnob::OnMouseDown(float, float, const MouseModifiers&)
{
  if (mKnob != nullptr)
    mKnob->ResetThresholdsToDefaults();
}

void ResetColorKnob::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void ResetColorKnob::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void ResetColorKnob::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // Painted back to front, so the label must come last.
  DrawBox(*ctx, mDrawRect, ThroughColorStack(kFill), false, true, kWhite);
  DrawButtonBackground(*ctx, mDrawRect);
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, ThroughColorStack(kWhite)), kLabel, mDrawRect);
}
