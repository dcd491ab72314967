#pragma once
// A control that draws nothing and reacts to nothing: lying on top, it takes the presses away
// from the controls below it.

#include "WDL/IPlug/graphics/IControl.h"

class BlankControl : public IControl
{
public:
  BlankControl(IPlugBase* plug, const RectF& rect) : IControl(rect) { mPlug = plug; }
  void Draw(IGraphics&) override {}
};
