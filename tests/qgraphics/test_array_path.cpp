// The curve and band path builder: point selection, mapping, thinning, end extensions, bands
// and the bounding box.
#include "qgraphics/qg_array_path.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
// The tests point a qg_array_path at a rectangle, let it append to a real drawing context and
// compare the elements recorded there instead of pixels. A table drives the curve builder through
// thinning, an empty value range, a vertical layout and end extensions; two more tests cover bands
// over runs of flags and the growth of the bounds. A fresh fixture per recorded case keeps
// elements of one case out of the next. Its destructor releases the context before the surface it
// draws on.
struct PathFixture
{
  PathFixture() : surface(qg_surface::create_image(100, 100, 1)), ctx(qg_context::create_for_surface(surface)) {}
  ~PathFixture()
  {
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }
  // Members are initialised in declaration order, so surface has to stay above ctx, which is
  // created from it.
  qg_surface* surface;
  qg_context* ctx;
};

struct Point
{
  int type;
  double x, y;
  bool operator==(const Point&) const = default;
};

std::vector<Point> Points(const qg_context& ctx)
{
  std::vector<Point> points;
  // Just the first coordinate pair is kept; a close element reads as 0, 0 in the expected lists.
  for (const qg_path_element& e : ctx.path)
    points.push_back({e.type, e.v[0], e.v[1]});
  return points;
}

constexpr int M = qg_path_element::kMoveTo;
constexpr int L = qg_path_element::kLineTo;
constexpr int C = qg_path_element::kClosePath;
} // namespace

TEST(ArrayPath, Table)
{
  std::vector<float> thousand(1000);
  std::iota(thousand.begin(), thousand.end(), 0.0f);
  std::vector<Point> limited;
  // 1000 values at a limit of 250 give a step of 4, so point k sits at x = 4k * 0.1 and y = 100 -
  // 4k * 0.1. The final value 999 is then added at the right edge, which makes 251 points.
  for (int k = 0; k < 250; ++k)
    limited.push_back({k == 0 ? M : L, k * 0.4, 100.0 - k * 4 * 0.1});
  limited.push_back({L, 100.0, 100.0 - 99.9});

  struct Case
  {
    const char* what;
    std::vector<float> values;
    int limit;
    double valueMin, valueMax, tolerance;
    bool vertical;
    float extendBottom;
    std::vector<Point> expected;
  } const cases[] = {
      {"n = 1: a single move", {5.0f}, 10, 0, 10, 0, false, 0, {{M, 0, 50}}},
      {"1000 samples, limit 250: every fourth, then the end", thousand, 250, 0, 1000, 0, false, 0, limited},
      {"an empty value range lies on valueMin's side", {1, 2, 3}, 10, 4, 4, 0, false, 0,
       {{M, 0, 100}, {L, 100.0 / 3, 100}, {L, 200.0 / 3, 100}}},
      {"a flat run keeps its first and last point", {5, 5, 5, 5, 5, 9}, 10, 0, 10, 0.01, false, 0,
       {{M, 0, 50}, {L, 400.0 / 6, 50}, {L, 500.0 / 6, 10}}},
      {"vertical, only extendBottom", {0, 10}, 10, 0, 10, 0, true, 3,
       {{M, 0, 0}, {L, 0, 0}, {L, 100, 50}, {L, 100, 103}}},
  };
  for (const Case& c : cases)
  {
    PathFixture f;
    qg_array_path path;
    path.SetRect(0, 0, 100, 100);
    path.valueMin = c.valueMin;
    path.valueMax = c.valueMax;
    path.tolerance = c.tolerance;
    path.vertical = c.vertical;
    path.extendBottom = c.extendBottom;
    // Without thinning x is index * width / n, not / (n - 1): three values over 100 units land at
    // 0, 33.3 and 66.7. In the vertical row the axes swap, and the extension adds an end point at
    // 100 + 3 = 103.
    path.BuildPath(*f.ctx, c.values.data(), static_cast<int>(c.values.size()), c.limit);
    const std::vector<Point> got = Points(*f.ctx);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
      EXPECT_EQ(got[i].type, c.expected[i].type) << c.what << " point " << i;
      EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-9) << c.what << " point " << i;
      EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-9) << c.what << " point " << i;
    }
  }
}

TEST(ArrayPath, BandsOverRuns)
{
  // Five columns over 50 units are 10 wide, so the set run starting at index 2 opens at x = 20.
  const std::vector<std::uint8_t> flags = {0, 0, 1, 1, 0};
  PathFixture set;
  qg_array_path path;
  path.SetRect(0, 10, 50, 20);
  path.AppendBandsWhereSet(*set.ctx, flags, 5, 5);
  EXPECT_EQ(Points(*set.ctx), (std::vector<Point>{{M, 20, 20}, {L, 20, 10}, {L, 50, 10}, {L, 50, 20}, {C, 0, 0}}))
      << "the last column is not tested: the band closes at B.x";

  PathFixture zero;
  path.SetRect(0, 10, 50, 20);
  path.AppendBandsWhereZero(*zero.ctx, flags, 5, 5);
  EXPECT_EQ(Points(*zero.ctx), (std::vector<Point>{{M, 0, 20}, {L, 0, 10}, {L, 20, 10}, {L, 20, 20}, {C, 0, 0}}));

  PathFixture lastOnly;
  const std::vector<std::uint8_t> late = {0, 0, 0, 200};
  path.AppendBandsWhereSetAt(*lastOnly.ctx, late, 0, 4, 4);
  EXPECT_TRUE(lastOnly.ctx->path.empty()) << "a run starting in the last column draws nothing";

  PathFixture shortSeries;
  // Start 2 plus 4 columns needs 6 entries, and the series has 4.
  path.AppendBandsWhereSetAt(*shortSeries.ctx, late, 2, 4, 4);
  EXPECT_TRUE(shortSeries.ctx->path.empty()) << "a range past the series end draws nothing";
}

TEST(ArrayPath, BoundsWidenKeepingOrientation)
{
  PathFixture f;
  qg_array_path path;
  path.SetRect(10, 10, 90, 90);
  path.extendLeft = path.extendRight = 4;
  const std::vector<float> values = {-1.0f, 2.0f};
  path.BuildPath(*f.ctx, values.data(), 2, 10);
  EXPECT_EQ(path.bounds.ax, 6.0f);
  EXPECT_EQ(path.bounds.bx, 94.0f);
  // With the default value range y is 90 - value * 80, so 2 gives -70 and -1 gives 170.
  EXPECT_EQ(path.bounds.ay, -70.0f) << "value 2 maps above the rect";
  EXPECT_EQ(path.bounds.by, 170.0f);

  // A mirrored box (B above A) keeps B as its minimum.
  qg_array_path mirrored;
  mirrored.SetRect(0, 50, 10, 0);
  ASSERT_TRUE(mirrored.bounds.yBackwards);
  mirrored.ExtendBounds(5, -7);
  mirrored.ExtendBounds(5, 60);
  EXPECT_EQ(mirrored.bounds.by, -7.0f);
  EXPECT_EQ(mirrored.bounds.ay, 60.0f);
}
