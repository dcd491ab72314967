/*
 * Gives knobs their common editing defaults and text style, and hands mouse-up to the plug-in.
 */
#include "meter/controls/QKnobBase.h"

#include "meter/controls/ForwardMouseUpToPlug.h"

QKnobBase::QKnobBase(IPlugBase* plug, const RectF& rect, int paramIdx, double gearing)
    : IKnobControl(rect, paramIdx)
{
  mPlug = plug;
  mOrientation = 0;
  mGearing = gearing;
  mDragPosition = 0.0;
  mTextEntryEnabled = true;
  mRelativeDisplay = false;
  SetTextStyle(TextStyle(kFontName, kTextSize, ColorARGB(255, 29, 31, 35)));
}

// Position and modifiers are ignored; only the plug-in is passed on.
void QKnobBase::OnMouseUp(float x, float y, const MouseModifiers& mod) { ForwardMouseUpToPlug(mPlug); }
