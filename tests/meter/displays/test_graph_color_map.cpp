// Graph colour maps: interpolation between stops, equal stops with and without normalising,
// the lookup table's rebuild, the column and gradient images and the painted surfaces.
#include "meter/displays/GraphColorMap.h"
#include "tests/meter/displays/support_render.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Alpha comes first, then red, green and blue.
const ColorARGB kRed{255, 255, 0, 0};
const ColorARGB kBlue{255, 0, 0, 255};

// Reads a whole pixel as a native 32-bit word, comparable with what Pack returns. x and y are
// device pixels, not logical units. The copy through memcpy avoids reading the byte buffer through
// a pointer of another type.
std::uint32_t PixelOf(const qg_surface* image, int x, int y = 0)
{
  std::uint32_t v;
  std::memcpy(&v, image->pixelData + y * image->stride + x * 4, 4);
  return v;
}
} // namespace

TEST(GraphColorMap, EdgeCases)
{
  RenderTarget target(100, 100);
  {
    GraphColorMap map;
    map.AddStop(0.0, kRed);
    map.AddStop(1.0, kBlue);
    // The truncation applies to the change, not to the result: red goes 255 - 127 = 128 and blue 0
    // + 127 = 127, where the exact value is 127.5 for both.
    EXPECT_EQ(map.ColorAt(0.5), (ColorARGB{255, 128, 0, 127})) << "halfway, each channel truncated";
    EXPECT_EQ(map.ColorAt(-3.0), kRed);
    EXPECT_EQ(map.ColorAt(7.0), kBlue);
  }
  {
    // A hard edge: two stops at 0.5.
    const ColorARGB lower{255, 10, 20, 30}, upper{255, 200, 100, 50};
    // Two stops may share a position, and the order of adding decides which is lower. The
    // normalising flag then chooses which of them answers exactly at 0.5.
    GraphColorMap map;
    map.AddStop(0.0, lower);
    map.AddStop(0.5, lower);
    map.AddStop(0.5, upper);
    map.AddStop(1.0, upper);
    EXPECT_EQ(map.StopCount(), 4u);
    map.normalising = true;
    EXPECT_EQ(map.ColorAt(0.5), lower) << "normalising on: the lower band's colour";
    map.normalising = false;
    EXPECT_EQ(map.ColorAt(0.5), upper) << "normalising off: the upper band's colour";
    EXPECT_EQ(map.OpaqueColorAt(0.75, {77, 0, 0, 0}), (ColorARGB{77, 200, 100, 50})) << "alpha stays the preset's";
    // Inserted among equal values, a stop goes first.
    map.AddStop(0.5, kRed);
    map.normalising = true;
    EXPECT_EQ(map.ColorAt(0.5), kRed);
  }
  {
    GraphColorMap map;
    // The table covers the span of the stops, 0 to 2 here. Lookups outside it take the nearest
    // end, and NaN, which has no nearest end, takes the first entry.
    map.AddStop(0.0, kRed);
    map.AddStop(2.0, kBlue);
    EXPECT_TRUE(map.RebuildLookup(target.Ctx()));
    EXPECT_FALSE(map.RebuildLookup(target.Ctx())) << "unchanged stops: no work";
    ASSERT_EQ(map.Table().size(), static_cast<std::size_t>(GraphColorMap::kTableSize));
    EXPECT_EQ(map.LookupColor(target.Ctx(), -1.0), GraphColorMap::Pack(target.Ctx(), kRed));
    EXPECT_EQ(map.LookupColor(target.Ctx(), 5.0), GraphColorMap::Pack(target.Ctx(), kBlue));
    EXPECT_EQ(map.LookupColor(target.Ctx(), std::numeric_limits<double>::quiet_NaN()), map.Table().front());
    map.ClearStops();
    EXPECT_EQ(map.LookupColor(target.Ctx(), 5.0), GraphColorMap::Pack(target.Ctx(), kBlue))
        << "clearing the stops keeps the table";
    // The same positions with swapped colours: the rebuild must notice a change of colour as well
    // as of position.
    map.AddStop(0.0, kBlue);
    map.AddStop(2.0, kRed);
    EXPECT_TRUE(map.RebuildLookup(target.Ctx()));
    EXPECT_EQ(map.LookupColor(target.Ctx(), 5.0), GraphColorMap::Pack(target.Ctx(), kRed));

    // Samples are rounded to 0.1 before the lookup.
    const std::vector<float> near = {1.04f, 0.96f};
    const qg_surface* image = map.ColumnImage(target.Ctx(), near, 2, 2, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelOf(image, 0), PixelOf(image, 1));
    EXPECT_EQ(PixelOf(image, 0), map.LookupColor(target.Ctx(), 1.0));

    // Cairo image surfaces cannot be wider than 32767 pixels, so a wider request gets fewer pixels
    // and is stretched to the width asked for.
    const std::vector<float> wide(50000, 1.0f);
    image = map.ColumnImage(target.Ctx(), wide, 50000, 40000, 40000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth, 32000);
    EXPECT_DOUBLE_EQ(image->width, 40000.0) << "device scale 1.25: 32000 pixels cover 40000 units";
    map.ReleaseSurfaces();
    // The second call finds the surfaces already gone and must not free them again.
    map.ReleaseSurfaces();
  }
  {
    // A zero-width value range gives entry 0 for every lookup.
    GraphColorMap map;
    // Both stops at 3.0 leave a span of 0, by which a lookup position cannot be divided.
    map.AddStop(3.0, kRed);
    map.AddStop(3.0, kBlue);
    map.RebuildLookup(target.Ctx());
    EXPECT_EQ(map.LookupColor(target.Ctx(), 9.0), map.Table().front());
  }
}

TEST(GraphColorMap, TranslucentStopsArePremultipliedAndDrawCorrectly)
{
  RenderTarget target(40, 10);
  target.Clear(255, 255, 255);
  GraphColorMap map;
  const ColorARGB halfRed{128, 255, 0, 0};
  map.AddStop(0.0, halfRed);
  map.AddStop(1.0, halfRed);
  map.RebuildLookup(target.Ctx());
  // Premultiplied: alpha 128 is 0x80, and red 255 scaled by 128 / 255 is 0x80 too. Without the
  // scaling Cairo would add too much red when blending.
  EXPECT_EQ(GraphColorMap::Pack(target.Ctx(), halfRed), 0x80800000u);
  const std::vector<float> values(40, 0.5f);
  const qg_surface* image = map.ColumnImage(target.Ctx(), values, 40, 40, 40);
  qg_context& ctx = target.Ctx();
  ctx.set_source_surface(image, 0, 0);
  ctx.rectangle(0, 0, 40, 10);
  ctx.fill();
  // Half red over white.
  EXPECT_TRUE(ColorNear(target.At(20, 5), 255, 127, 127, 2));
}

TEST(GraphColorMap, GradientImageAndPaintedSurfaces)
{
  RenderTarget target(20, 20);
  GraphColorMap map;
  map.AddStop(0.0, kRed);
  map.AddStop(10.0, kBlue);
  map.RebuildLookup(target.Ctx());
  // Eleven rows over 0 to 10 give one whole value per row, so the first and last rows hit the end
  // stops exactly.
  const qg_surface* gradient = map.GradientImage(target.Ctx(), 10.0, 11);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->pixelHeight, 11);
  EXPECT_EQ(PixelOf(gradient, 0, 0), GraphColorMap::Pack(target.Ctx(), kRed)) << "value 0 in the top row";
  EXPECT_EQ(PixelOf(gradient, 0, 10), GraphColorMap::Pack(target.Ctx(), kBlue));

  const std::vector<float> values = {0.0f, 0.0f, 10.0f, 10.0f};
  qg_surface* columns = map.PaintColumnsSurface(target.Ctx(), values, 4, 4, 5, 4);
  ASSERT_NE(columns, nullptr);
  EXPECT_TRUE(ColorNear(PixelAt(columns->cairoSurface, 0.5, 3, 1), 255, 0, 0));
  EXPECT_TRUE(ColorNear(PixelAt(columns->cairoSurface, 3.5, 3, 1), 0, 0, 255));
  // The map keeps the surface and paints into it again, so the earlier pointer now shows the
  // latest picture. ReleaseSurfaces ends its life, not the caller.
  EXPECT_EQ(map.PaintColumnsSurface(target.Ctx(), values, 4, 4, 5, 4), columns) << "same size: reused";

  // The vertical direction is opposite to the gradient image above: there value 0 is the top row,
  // here the maximum is.
  qg_surface* rows = map.PaintRowsSurface(target.Ctx(), 10.0, 3, 10);
  ASSERT_NE(rows, nullptr);
  // The bottom row is value 1 of 0 .. 10 (row i covers y = height - i), a tenth of the way to blue.
  EXPECT_TRUE(ColorNear(PixelAt(rows->cairoSurface, 1, 9.5, 1), 229, 0, 25)) << "low values sit at the bottom";
  EXPECT_TRUE(ColorNear(PixelAt(rows->cairoSurface, 1, 0.5, 1), 0, 0, 255)) << "the maximum at the top";
  map.ReleaseSurfaces();
  map.ReleaseSurfaces();
}
