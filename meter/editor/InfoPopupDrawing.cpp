/*
 * Shared drawing for the info icons and their popups, built from plain graphics calls without any
 * state of its own.
 */
#include "meter/editor/InfoPopupDrawing.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qgraphics_shadow.h"

#include <algorithm>

void DrawInfoIcon(IGraphics& graphics, const RectF& r, const ColorARGB& color)
{
  const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  graphics.DrawCircle(color, cx, cy, std::min(r.W(), r.H()) / 2, 1.5f);
  // The letter scales with the height alone: at height 20, u is 2 and the stem runs from 8 to 16.
  const float u = r.H() / 10;
  graphics.DrawLine(color, cx, r.top + 2 * u, cx, r.top + 3 * u, 2.f);
  graphics.DrawLine(color, cx, r.top + 4 * u, cx, r.bottom - 2 * u, 2.f);
}

void DrawPopupBox(IGraphics& graphics, const RectF& box, const ColorARGB& fill, double shadowOpacity)
{
  // Drawn first, so that the fill covers whatever falls inside the box.
  ShadowStyle shadow;
  shadow.opacity = static_cast<float>(shadowOpacity);
  shadow.size = 20.f;
  shadow.distance = 0.f;
  shadow.angle = 135.f;
  shadow.DrawRectShadow(graphics, box, 3.f);
  graphics.FillRoundRect(fill, box, 3.f);
}
