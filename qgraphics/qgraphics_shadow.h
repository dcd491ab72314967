#pragma once
// Soft drop shadows under panels, pop-up windows, menus and message boxes: four gradient sides
// and four radial corners around the rectangle, the middle left unpainted.

#include "qgraphics/qg_types.h"

struct qg_context;
class IGraphicsDrawing;

// Shadow drawn straight on a drawing context; a base of every control.
class qgraphics_panel_shadow
{
public:
  virtual ~qgraphics_panel_shadow() = default;

  // `corner` is twice the inner corner allowance. Nothing is drawn for an empty rectangle or a
  // size of 0 or less. Small rectangles get a fainter shadow (alpha x min(1, w / 2 / size, h / 2 / size)).
  void draw(qg_context& ctx, const RectF& rect, double corner);

  double opacity = static_cast<double>(0.3f);
  double size = 20.0; // width of the soft edge
  double distance = 0.0;
  double angle = 90.0;   // degrees; 90 moves the shadow down by the distance
  double offset_x = 0.0; // computed by draw
  double offset_y = 0.0;
};

// The same shadow through the editor's drawing operations, in single precision: the corner
// radius is used as it is, there is no attenuation, and anti-aliasing is off.
struct ShadowStyle
{
  float opacity = 0.3f;
  float size = 20.f;
  float distance = 0.f;
  float angle = 90.f;
  float offsetX = 0.f;
  float offsetY = 0.f;

  void DrawRectShadow(IGraphicsDrawing& graphics, const RectF& rect, float cornerRadius);
};
