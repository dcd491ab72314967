/*
 * Draws three line icons as stroked paths on a 16-unit grid. Each function skips a rect without
 * height, then builds a local Grid, which pushes a transform from grid units to pixels. It adds
 * its subpaths in those units and strokes them together; the Grid's destructor restores the
 * transform on return.
 */
#include "meter/presets/menu/PresetMenuIcons.h"

#include "WDL/IPlug/graphics/IGraphics.h"

namespace
{
// Units of a 16 grid over the square centred in rect, scaled about its centre: (u, v) -> pixels.
class Grid
{
public:
  Grid(IGraphics& graphics, const RectF& rect, float scale) : mGraphics(graphics)
  {
    const float side = rect.H();
    const float cx = (rect.left + rect.right) / 2.f, cy = (rect.top + rect.bottom) / 2.f;
    graphics.PushTransform();
    // Starting from the current transform keeps one already set by the caller in effect.
    AffineMatrix m = graphics.GetTransform();
    m.Multiply(AffineMatrix::Translation(cx, cy));
    // With scale 1 and a rect 40 wide and 32 high at the origin, the factor is 2 and the centre
    // (20, 16), so grid (0, 0) lands on (4, 0) and (16, 16) on (36, 32).
    m.Multiply(AffineMatrix(scale * side / 16.0, 0, 0, scale * side / 16.0, 0, 0));
    m.Multiply(AffineMatrix::Translation(-8.0, -8.0));
    graphics.SetTransform(m);
  }
  ~Grid() { mGraphics.PopTransform(); }
  // A copy would pop the transform a second time.
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  // Strokes are 1.5 grid units wide: they grow with the icon.
  static constexpr float kLine = 1.5f;

private:
  IGraphics& mGraphics;
};
} // namespace

void DrawSavePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale)
{
  if (rect.H() <= 0.f)
    return;
  // This must be a named local: a temporary would pop the transform before the path is drawn.
  const Grid grid(graphics, rect, scale);
  graphics.PathMoveTo(1.5f, 1.5f);
  graphics.PathLineTo(11.5f, 1.5f);
  graphics.PathLineTo(14.5f, 4.5f);
  graphics.PathLineTo(14.5f, 14.5f);
  graphics.PathLineTo(1.5f, 14.5f);
  graphics.PathClose();
  graphics.PathMoveTo(4.5f, 1.5f);
  graphics.PathLineTo(4.5f, 5.5f);
  graphics.PathLineTo(10.5f, 5.5f);
  graphics.PathLineTo(10.5f, 1.5f);
  graphics.PathMoveTo(4.5f, 14.5f);
  graphics.PathLineTo(4.5f, 9.5f);
  graphics.PathLineTo(11.5f, 9.5f);
  graphics.PathLineTo(11.5f, 14.5f);
  graphics.StrokePath(pattern, Grid::kLine, StrokeOptions::Rounded());
}

void DrawRenamePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale)
{
  if (rect.H() <= 0.f)
    return;
  const Grid grid(graphics, rect, scale);
  // Body from the tip's base up to the cap, then the tip.
  graphics.PathMoveTo(4.f, 9.5f);
  graphics.PathLineTo(11.f, 2.5f);
  graphics.PathLineTo(13.5f, 5.f);
  graphics.PathLineTo(6.5f, 12.f);
  graphics.PathClose();
  graphics.PathMoveTo(4.f, 9.5f);
  graphics.PathLineTo(2.5f, 13.5f);
  graphics.PathLineTo(6.5f, 12.f);
  // The cap's line ends on the body's two long edges: u + v is 13.5 along one and 18.5 along the
  // other.
  graphics.PathMoveTo(9.5f, 4.f);
  graphics.PathLineTo(12.f, 6.5f);
  graphics.StrokePath(pattern, Grid::kLine, StrokeOptions::Rounded());
}

void DrawDeletePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale)
{
  if (rect.H() <= 0.f)
    return;
  const Grid grid(graphics, rect, scale);
  graphics.PathMoveTo(1.5f, 3.5f);
  graphics.PathLineTo(14.5f, 3.5f);
  graphics.PathMoveTo(6.f, 3.5f);
  graphics.PathLineTo(6.f, 1.5f);
  graphics.PathLineTo(10.f, 1.5f);
  graphics.PathLineTo(10.f, 3.5f);
  // Left open at the top, where the lid's line closes it.
  graphics.PathMoveTo(3.f, 3.5f);
  graphics.PathLineTo(4.f, 14.5f);
  graphics.PathLineTo(12.f, 14.5f);
  graphics.PathLineTo(13.f, 3.5f);
  graphics.PathMoveTo(6.5f, 6.5f);
  graphics.PathLineTo(6.5f, 11.5f);
  graphics.PathMoveTo(9.5f, 6.5f);
  graphics.PathLineTo(9.5f, 11.5f);
  graphics.StrokePath(pattern, Grid::kLine, StrokeOptions::Rounded());
}
