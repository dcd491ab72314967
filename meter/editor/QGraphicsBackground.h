#pragma once
// The editor's background, control 0: it fills the area being repainted with one colour, so the
// controls above it are always drawn on a clean ground.

#include "WDL/IPlug/graphics/IControl.h"

class QGraphicsBackground : public IControl
{
public:
  // The rectangle covers the editor's window in logical units (truncated to whole units).
  QGraphicsBackground(IGraphics* graphics, const ColorARGB& color);

  // Fills every redraw rectangle of the frame with the colour at full opacity (its alpha is not used).
  void Draw(IGraphics& graphics) override;

  const ColorARGB& GetColor() const { return mColor; }

private:
  static RectF WindowRect(const IGraphics* graphics);

  ColorARGB mColor;
};
