// Soft panel shadows, drawn straight on a context and through the editor's drawing operations.

#include "qgraphics/qgraphics_shadow.h"
#include "tests/qgraphics/text_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A transparent canvas: the shadow's own alpha can be read back.
struct ShadowCanvas
{
  ShadowCanvas()
  {
    surface = qg_surface::create_image(200, 200, 1.0);
    ctx = qg_context::create_for_surface(surface);
  }
  ~ShadowCanvas()
  {
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }
  // Alpha of the pixel whose centre is (x + 0.5, y + 0.5).
  int Alpha(int x, int y) const
  {
    cairo_surface_flush(surface->cairoSurface);
    const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
    const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
    return static_cast<int>(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24);
  }
  qg_surface* surface;
  qg_context* ctx;
};

// Expected alpha on a side gradient at `inset` units outside the rectangle's edge.
double SideAlpha(int alphaByte, double inset, double size)
{
  return alphaByte * (size - inset) / size;
}

} // namespace

TEST(PanelShadow, SmallPanelsGetAFainterShadowCentredUnderThem)
{
  ShadowCanvas c;
  qgraphics_panel_shadow shadow; // opacity 0.3, size 20, distance 0, angle 90
  shadow.draw(*c.ctx, RectF(80, 50, 110, 150), 0);
  const int attenuated = static_cast<int>(0.3f * 0.75 * 255);          // 30 / 2 / 20
  EXPECT_NEAR(c.Alpha(79, 100), SideAlpha(attenuated, 0.5, 20), 1.5);  // left of the panel
  EXPECT_NEAR(c.Alpha(110, 100), SideAlpha(attenuated, 0.5, 20), 1.5); // right
  EXPECT_NEAR(c.Alpha(95, 49), SideAlpha(attenuated, 0.5, 20), 1.5);   // above
  EXPECT_NEAR(c.Alpha(95, 150), SideAlpha(attenuated, 0.5, 20), 1.5);  // below
  EXPECT_NEAR(c.Alpha(69, 100), SideAlpha(attenuated, 10.5, 20), 1.5); // halfway out
  EXPECT_EQ(c.Alpha(95, 100), 0);                                      // the middle is not painted
  EXPECT_EQ(c.Alpha(59, 100), 0);                                      // beyond the soft edge
  EXPECT_EQ(shadow.offset_x, std::cos(M_PI / 2) * 0);
}

TEST(PanelShadow, TheAngleAndDistanceMoveTheShadow)
{
  struct Row
  {
    double angle;
    double dx, dy;
  };
  const Row rows[] = {{90, 0, 10}, {0, -10, 0}, {180, 10, 0}};
  for (const Row& row : rows)
  {
    ShadowCanvas c;
    qgraphics_panel_shadow shadow;
    shadow.opacity = 1;
    shadow.distance = 10;
    shadow.angle = row.angle;
    shadow.draw(*c.ctx, RectF(60, 60, 140, 140), 0);
    EXPECT_NEAR(shadow.offset_x, row.dx, 1e-9) << row.angle;
    EXPECT_NEAR(shadow.offset_y, row.dy, 1e-9) << row.angle;
    // The unpainted middle moved with the offset: the pixel just inside the moved edge is clear,
    // the one just outside it carries nearly the full alpha.
    const int mx = static_cast<int>(100 + row.dx), my = static_cast<int>(100 + row.dy);
    EXPECT_EQ(c.Alpha(mx, my), 0) << row.angle;
    if (row.dy > 0)
    {
      EXPECT_GT(c.Alpha(100, 60 + 10 - 1), 240) << row.angle;
      EXPECT_EQ(c.Alpha(100, 60 + 10 + 1), 0) << row.angle;
    }
    else
    {
      const int edge = row.dx < 0 ? 60 - 10 - 1 : 140 + 10;
      EXPECT_GT(c.Alpha(edge, 100), 240) << row.angle;
    }
  }
}

TEST(PanelShadow, CornersFadeFromTheCornerPointOverTheShadowSize)
{
  ShadowCanvas c;
  qgraphics_panel_shadow shadow;
  shadow.opacity = 1;
  shadow.draw(*c.ctx, RectF(60, 60, 140, 140), 0);
  // Pixel centre (49.5, 49.5) lies 10.5 * sqrt(2) from the corner (60, 60).
  const double r = 10.5 * std::sqrt(2.0);
  EXPECT_NEAR(c.Alpha(49, 49), 255 * (1 - r / 20), 2.0);
  EXPECT_EQ(c.Alpha(44, 44), 0); // farther than the size from the corner

  // With a corner value, the corner gradient is solid up to its inner radius.
  ShadowCanvas rounded;
  shadow.draw(*rounded.ctx, RectF(60, 60, 140, 140), 20); // w = 10
  EXPECT_GT(rounded.Alpha(66, 66), 250);                  // inside the inner radius around (70, 70)
  EXPECT_EQ(rounded.Alpha(100, 100), 0);
}

TEST(PanelShadow, NothingIsDrawnForAnEmptyRectangleOrNoSize)
{
  ShadowCanvas c;
  qgraphics_panel_shadow shadow;
  shadow.draw(*c.ctx, RectF(60, 60, 60, 140), 0);
  shadow.draw(*c.ctx, RectF(60, 140, 140, 60), 0);
  shadow.size = 0;
  shadow.draw(*c.ctx, RectF(60, 60, 140, 140), 0);
  int painted = 0;
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 200; x += 3)
      painted += c.Alpha(x, y) != 0;
  EXPECT_EQ(painted, 0);
  EXPECT_EQ(c.ctx->states.size(), 1u);
}

TEST(ShadowStyle, DrawsThroughTheEditorWithoutAttenuationAndRestoresTheTransform)
{
  ShadowCanvas c;
  text_test::ContextGraphics graphics(*c.ctx);
  const AffineMatrix before(1, 0, 0, 1, 3, 4);
  graphics.SetTransform(before);
  ShadowStyle style; // 0.3, 20, 0, 90
  style.distance = 6;
  style.DrawRectShadow(graphics, RectF(77, 46, 107, 146), 5); // drawn at +3, +4 and moved 6 down
  EXPECT_EQ(graphics.GetTransform(), before);
  EXPECT_TRUE(graphics.transforms.empty());
  EXPECT_NEAR(style.offsetY, 6, 1e-5);
  EXPECT_NEAR(style.offsetX, 0, 1e-5);
  const int full = static_cast<int>(0.3f * 255); // no attenuation of the 30-unit-wide panel
  // Left side, level with the middle: x = 80 - 0.5 in canvas space.
  EXPECT_NEAR(c.Alpha(79, 110), SideAlpha(full, 0.5, 20), 1.5);
  EXPECT_EQ(c.Alpha(95, 110), 0);
  // A corner radius of 5 keeps the shadow solid inside the rounded part.
  EXPECT_NEAR(c.Alpha(82, 58), full, 1.5);

  ShadowCanvas empty;
  text_test::ContextGraphics none(*empty.ctx);
  style.DrawRectShadow(none, RectF(10, 10, 10, 50), 5);
  EXPECT_TRUE(none.transforms.empty());
  EXPECT_EQ(empty.Alpha(8, 30), 0);
}

TEST(PanelShadow, BadValuesDrawNothingHarmful)
{
  ShadowCanvas c;
  struct Row
  {
    double opacity, size, distance, angle;
  };
  const Row rows[] = {{NAN, 20, 0, 90},       {0.3, HUGE_VAL, 0, 90}, {0.3, 20, NAN, 90},
                      {0.3, 20, 5, HUGE_VAL}, {-4, 20, 0, 90},        {7, 1e300, 1e300, 90}};
  for (const Row& row : rows)
  {
    qgraphics_panel_shadow shadow;
    shadow.opacity = row.opacity;
    shadow.size = row.size;
    shadow.distance = row.distance;
    shadow.angle = row.angle;
    shadow.draw(*c.ctx, RectF(60, 60, 140, 140), 10);
    EXPECT_FALSE(c.ctx->in_error()) << row.opacity << " " << row.size << " " << row.distance;
    EXPECT_EQ(c.ctx->states.size(), 1u);
  }
  // The context still draws.
  qgraphics_panel_shadow shadow;
  shadow.opacity = 1;
  shadow.draw(*c.ctx, RectF(60, 60, 140, 140), 0);
  EXPECT_GT(c.Alpha(59, 100), 200);
}
