/*
 * Paints one flat colour across whatever part of the window is being redrawn; the control's own
 * rectangle is worked out once, at construction, from the window's pixel size and both scales.
 */
#include "meter/editor/QGraphicsBackground.h"

#include "WDL/IPlug/graphics/IGraphics.h"

RectF QGraphicsBackground::WindowRect(const IGraphics* graphics)
{
  if (graphics == nullptr)
    return RectF();
  const float s = graphics->GetGuiScale() * graphics->GetDpiScale();
  if (s <= 0.f)
    return RectF();
  // The casts drop fractions: 1001 pixels at a combined scale of 2 give 500 units.
  const float width = static_cast<float>(static_cast<int>(graphics->GetWindowPixelWidth() / s));
  const float height = static_cast<float>(static_cast<int>(graphics->GetWindowPixelHeight() / s));
  return RectF(0.f, 0.f, width, height);
}

QGraphicsBackground::QGraphicsBackground(IGraphics* graphics, const ColorARGB& color)
    : IControl(WindowRect(graphics), -1), mColor(color)
{
}

void QGraphicsBackground::Draw(IGraphics& graphics)
{
  const ColorARGB opaque(255, mColor.r, mColor.g, mColor.b);
  for (const RectF& rect : graphics.GetRedrawRects())
    graphics.FillRect(opaque, rect);
}
