/*
 * Prepares the graphics state for a control's drawing: the old clip goes first, the top view-state
 * entry is then multiplied into the current transform step by step, and the control's own
 * rectangle becomes the clip last.
 */
#include "meter/controls/QuorvanDropDownMenuBase.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

void QuorvanDropDownMenuBase::ApplyViewState(IGraphics& graphics)
{
  // Without a context only this reset is skipped.
  if (qg_context* ctx = graphics.GetContext())
    ctx->reset_clip();
  if (const ColorAdjustStack* stack = GetColorAdjustStack())
  {
    const ColorAdjust& top = stack->Top();
    AffineMatrix m = graphics.GetTransform();
    m.Multiply(AffineMatrix::Translation(top.pivotX, top.pivotY));
    graphics.SetTransform(m);
    m.Multiply(AffineMatrix(top.scaleX, 0, 0, top.scaleY, 0, 0));
    graphics.SetTransform(m);
    m.Multiply(AffineMatrix::Translation(-top.pivotX, -top.pivotY));
    graphics.SetTransform(m);
    m.Multiply(AffineMatrix::Translation(top.translateX, top.translateY));
    graphics.SetTransform(m);
  }
  graphics.ClipToRect(mDrawRect);
}
