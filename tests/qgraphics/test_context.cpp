// Drawing-context behaviour: recorded path, state stack, effective colours, stops, arcs,
// rounded rectangles, clips, and bad values that must not poison cairo.
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/qgraphics/support_sheet.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// These tests draw on a small image through qg_context and check two records of the same work: the
// element list and state stack the context keeps itself, and what cairo holds or has painted. Most
// start from the fixture's white 100 x 100 surface, so a pixel that is no longer pure white shows
// that something was drawn. Where the two records could drift apart, as with relative moves,
// normalised arcs, clips and restored operators, both are compared. The later tests feed unusable
// numbers, failed surfaces and unbalanced calls, and expect cairo to stay free of errors.
constexpr double kPi = 3.14159265358979323846;

class ContextTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    surface = qg_surface::create_image(100, 100, 1);
    ctx = qg_context::create_for_surface(surface);
    ctx->set_source_rgba(1, 1, 1, 1);
    ctx->rectangle(0, 0, 100, 100);
    // The fill also empties the recorded path; tests that expect exactly one element after their
    // first call rely on that.
    ctx->fill();
  }
  void TearDown() override
  {
    qg_context::destroy(ctx);
    qg_surface::destroy(surface);
  }
  SheetColor At(double x, double y) { return PixelAt(surface->cairoSurface, x, y, 1); }
  bool IsWhite(double x, double y)
  {
    // The match is exact, so even faint antialiased coverage counts as drawn.
    const SheetColor c = At(x, y);
    return c.r == 255 && c.g == 255 && c.b == 255;
  }

  qg_surface* surface = nullptr;
  qg_context* ctx = nullptr;
};

// The end angle cairo got for the last arc, from cairo's own path end point.
void CurrentPoint(qg_context& c, double& x, double& y)
{
  cairo_get_current_point(c.cairo(), &x, &y);
}
} // namespace

TEST_F(ContextTest, FillOrStrokeRightAfterNewPathDrawsNothing)
{
  ctx->set_source_rgba(0, 0, 0, 1);
  ctx->new_path();
  ctx->fill();
  ctx->stroke_preserve();
  // cairo still holds a path that was never recorded: clip_rect leaves it in cairo only.
  ctx->rectangle(10, 10, 20, 20);
  ctx->new_path();
  // This goes to cairo behind the context's back: cairo has a rectangle to fill while ctx->path is
  // empty. The fill must still leave the pixel white.
  cairo_rectangle(ctx->cairo(), 10, 10, 20, 20);
  ctx->fill();
  EXPECT_TRUE(IsWhite(20, 20));
}

TEST_F(ContextTest, FirstLineOrCurveStartsThePathAtItsEndPoint)
{
  ctx->line_to(10, 20);
  ASSERT_EQ(ctx->path.size(), 1u);
  EXPECT_EQ(ctx->path[0].type, qg_path_element::kMoveTo);
  EXPECT_EQ(ctx->path[0].v[0], 10);
  ctx->new_path();
  // With no current point there is nothing to curve from, so both control points are dropped and
  // one move to (50, 60) remains.
  ctx->curve_to(1, 2, 3, 4, 50, 60);
  ASSERT_EQ(ctx->path.size(), 1u);
  EXPECT_EQ(ctx->path[0].type, qg_path_element::kMoveTo);
  EXPECT_EQ(ctx->path[0].v[1], 60);
  double x, y;
  CurrentPoint(*ctx, x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  ctx->set_line_width(4);
  ctx->set_source_rgba(0, 0, 0, 1);
  ctx->stroke();
  EXPECT_TRUE(IsWhite(25, 30)); // no segment drawn
}

TEST_F(ContextTest, RelativeMovesAndLinesAreRecordedAbsolute)
{
  struct Row
  {
    const char* what;
    // Lambdas without captures convert to a plain function pointer, so each row gets the context
    // as an argument.
    void (*build)(qg_context&);
    double wantX, wantY;
  } rows[] = {
      {"after a line", [](qg_context& c) { c.move_to(10, 10); c.line_to(20, 30); c.rel_line_to(5, -5); }, 25, 25},
      {"after a curve", [](qg_context& c) { c.move_to(0, 0); c.curve_to(1, 1, 2, 2, 40, 50); c.rel_move_to(1, 1); }, 41, 51},
      {"on an empty path", [](qg_context& c) { c.rel_line_to(7, 8); }, 7, 8},
      {"after close: from the origin", [](qg_context& c) { c.move_to(30, 30); c.line_to(40, 30); c.close_path(); c.rel_move_to(3, 4); }, 3, 4},
      {"after a rectangle: from the origin", [](qg_context& c) { c.rectangle(50, 50, 10, 10); c.rel_line_to(2, 2); }, 2, 2},
  };
  for (const Row& r : rows)
  {
    ctx->new_path();
    r.build(*ctx);
    // The recorded element holds the absolute result: (20, 30) plus (5, -5) is (25, 25). After a
    // close, cairo's own relative move would start from the subpath's first point and give (33,
    // 34); the context starts from the origin and gives (3, 4), and cairo's current point has to
    // match.
    const qg_path_element& e = ctx->path.back();
    EXPECT_EQ(e.v[0], r.wantX) << r.what;
    EXPECT_EQ(e.v[1], r.wantY) << r.what;
    double x, y;
    CurrentPoint(*ctx, x, y);
    EXPECT_EQ(x, r.wantX) << r.what << " (cairo agrees)";
    EXPECT_EQ(y, r.wantY) << r.what << " (cairo agrees)";
  }
}

TEST_F(ContextTest, ArcEndAnglesAreNormalisedToLessThanOneTurnInTheirDirection)
{
  struct Row
  {
    const char* what;
    bool negative;
    double a1, a2;
    // Whole turns are added or removed until the end lies in the drawing direction, less than one
    // turn away. For example, 0 to -pi/2 becomes 3 pi / 2, where the sine is -1, so the arc ends
    // at y = 50 - 10 = 40. For arc_negative, 5 pi / 2 loses two turns and becomes -3 pi / 2, which
    // ends at y = 60.
    double endX, endY; // where cairo's arc ends, centre (50, 50), radius 10
  } rows[] = {
      {"arc pi -> 0 runs on to 2 pi", false, kPi, 0, 60, 50},
      {"arc 0 -> -pi/2 ends at 3 pi / 2", false, 0, -kPi / 2, 50, 40},
      {"arc_negative 0 -> pi runs back to -pi", true, 0, kPi, 40, 50},
      {"arc_negative 0 -> 5 pi / 2 ends at -3 pi / 2", true, 0, 5 * kPi / 2, 50, 60},
  };
  for (const Row& r : rows)
  {
    ctx->new_path();
    if (r.negative)
      ctx->arc_negative(50, 50, 10, r.a1, r.a2);
    else
      ctx->arc(50, 50, 10, r.a1, r.a2);
    ASSERT_EQ(ctx->path.size(), 1u);
    // The element keeps the caller's angle, so the normalising shows up in cairo's path alone.
    EXPECT_EQ(ctx->path[0].v[4], r.a2) << r.what << ": recorded as given";
    double x, y;
    CurrentPoint(*ctx, x, y);
    EXPECT_NEAR(x, r.endX, 1e-6) << r.what;
    EXPECT_NEAR(y, r.endY, 1e-6) << r.what;
  }
  // The arc from pi up to 2 pi passes over the top (y - 10), not under it.
  ctx->new_path();
  ctx->arc(50, 50, 10, kPi, 0);
  double x1, y1, x2, y2;
  cairo_path_extents(ctx->cairo(), &x1, &y1, &x2, &y2);
  EXPECT_NEAR(y1, 40, 1e-3);
  EXPECT_NEAR(y2, 50, 1e-3);
}

TEST_F(ContextTest, RoundedRectangleLimitsRadiiMirrorsNegativeSizesAndFallsBackToRectangle)
{
  ctx->rounded_rectangle(10, 10, 40, 20, 0, 0, 0, 0);
  ASSERT_EQ(ctx->path.size(), 1u);
  EXPECT_EQ(ctx->path[0].type, qg_path_element::kRectangle);

  ctx->new_path();
  ctx->rounded_rectangle(10, 10, 40, 20, 100, 100, 100, 100);
  // Each radius is cut to half the side it runs along, so the vertical one becomes 10 and the
  // straight part of the left edge shrinks to nothing: the move and the first line both end at
  // (10, 20).
  ASSERT_EQ(ctx->path.size(), 10u); // move, 4 x (line, curve), close
  EXPECT_EQ(ctx->path[0].v[1], 20); // y + min(100, 20 / 2)
  EXPECT_EQ(ctx->path[8].v[4], 10); // last curve ends at (x, y + ry)
  EXPECT_EQ(ctx->path[9].type, qg_path_element::kClosePath);
  // The outline runs down the left edge first.
  EXPECT_EQ(ctx->path[1].type, qg_path_element::kLineTo);
  EXPECT_EQ(ctx->path[1].v[0], 10);
  EXPECT_EQ(ctx->path[1].v[1], 20);

  ctx->new_path();
  // A width of -40 from x = 50 covers 10 to 50, which the extents below confirm.
  ctx->rounded_rectangle(50, 50, -40, 20, 5, 5, 5, 5);
  double x1, y1, x2, y2;
  cairo_path_extents(ctx->cairo(), &x1, &y1, &x2, &y2);
  EXPECT_NEAR(x1, 10, 1e-6);
  EXPECT_NEAR(x2, 50, 1e-6);
  ctx->set_source_rgba(0, 0, 0, 1);
  ctx->fill();
  EXPECT_FALSE(IsWhite(30, 60));
  EXPECT_TRUE(IsWhite(10.5, 50.5)); // mirrored corner still rounded
}

TEST_F(ContextTest, StateFactorsChangeTheEffectiveColourButNotTheStoredPaint)
{
  struct Row
  {
    const char* what;
    double opacity, saturation, brightness;
    double r, g, b;
    // Pure green at saturation 0 becomes 0.59 * 255 = 150 in all three channels. The two halving
    // rows both end near 127.5, hence the tolerance of 2 in the checks.
    SheetColor want; // over white
  } rows[] = {
      {"saturation 0 gives the 0.3/0.59/0.11 grey", 1, 0, 1, 0, 1, 0, {150, 150, 150, 255}},
      {"brightness 0.5 halves", 1, 1, 0.5, 1, 1, 1, {128, 128, 128, 255}},
      {"opacity 0.5 halves alpha", 0.5, 1, 1, 0, 0, 0, {128, 128, 128, 255}},
      {"values above 1 change nothing", 3, 2, 1.5, 1, 0, 0, {255, 0, 0, 255}},
  };
  int column = 0;
  for (const Row& r : rows)
  {
    ctx->save();
    // The factors are set inside a save and restore pair so that one row can't tint the next.
    ctx->top().opacity = r.opacity;
    ctx->top().saturation = r.saturation;
    ctx->top().brightness = r.brightness;
    ctx->set_source_rgba(r.r, r.g, r.b, 1);
    // The paint keeps the colour as it was given; the factors come in when the fill is drawn.
    EXPECT_EQ(ctx->paint.red, r.r) << r.what;
    EXPECT_EQ(ctx->paint.alpha, 1) << r.what;
    ctx->rectangle(column * 20, 0, 20, 20);
    ctx->fill();
    ctx->restore();
    const SheetColor c = At(column * 20 + 10, 10);
    EXPECT_NEAR(c.r, r.want.r, 2) << r.what;
    EXPECT_NEAR(c.g, r.want.g, 2) << r.what;
    EXPECT_NEAR(c.b, r.want.b, 2) << r.what;
    ++column;
  }
}

TEST_F(ContextTest, GradientStopsAreClampedSortedStableAndStopAfterOffsetOne)
{
  // Traced through the calls: red goes to 0.5, green is clamped from -0.2 to 0, blue follows red
  // at 0.5, the NaN stop lands at 0 behind green, and 1.7 is clamped to 1. Six calls leave five
  // stops: green, grey, red, blue, white.
  qg_paint p = qg_paint::create_linear(0, 0, 100, 0);
  p.add_color_stop(0.5, 1, 0, 0, 1);
  p.add_color_stop(-0.2, 0, 1, 0, 1);
  p.add_color_stop(0.5, 0, 0, 1, 1);
  p.add_color_stop(std::nan(""), 0.5, 0.5, 0.5, 1);
  p.add_color_stop(1.7, 1, 1, 1, 1);
  p.add_color_stop(0.3, 1, 1, 0, 1); // ignored: a stop at 1 exists
  ASSERT_EQ(p.stops.size(), 5u);
  EXPECT_EQ(p.stops[0].offset, 0.0);
  EXPECT_EQ(p.stops[0].green, 1.0); // -0.2 landed at 0 first
  EXPECT_EQ(p.stops[1].offset, 0.0);
  EXPECT_EQ(p.stops[1].red, 0.5);
  EXPECT_EQ(p.stops[2].red, 1.0); // equal offsets keep their order
  EXPECT_EQ(p.stops[3].blue, 1.0);
  EXPECT_EQ(p.stops[4].offset, 1.0);
}

TEST_F(ContextTest, GradientStopsGetTheOpacityOnly)
{
  ctx->save();
  ctx->top().opacity = 0.5;
  // If saturation reached the stops, red would turn into a grey of about 77 and the red channel
  // would fall well below 255.
  ctx->top().saturation = 0;
  qg_paint p = qg_paint::create_linear(0, 0, 100, 0);
  p.add_color_stop(0, 1, 0, 0, 1);
  p.add_color_stop(1, 1, 0, 0, 1);
  ctx->set_source(p);
  ctx->rectangle(0, 0, 100, 100);
  ctx->fill();
  ctx->restore();
  const SheetColor c = At(50, 50);
  EXPECT_EQ(c.r, 255); // red over white at alpha 0.5: saturation is not applied to stops
  EXPECT_NEAR(c.g, 128, 2);
}

TEST_F(ContextTest, SaveCopiesTheStateAndRestoreReappliesTheOperator)
{
  ctx->top().opacity = 0.25;
  ctx->set_operator(qg_context::kAdd);
  ctx->save();
  EXPECT_EQ(ctx->states.size(), 2u);
  EXPECT_EQ(ctx->top().opacity, 0.25);
  // These changes touch the saved copy. Restoring must also hand the older operator back to cairo,
  // or later drawing would go on with XOR although the state says ADD.
  ctx->set_operator(qg_context::kXor);
  ctx->top().opacity = 1;
  ctx->restore();
  EXPECT_EQ(ctx->states.size(), 1u);
  EXPECT_EQ(ctx->top().op, qg_context::kAdd);
  EXPECT_EQ(cairo_get_operator(ctx->cairo()), CAIRO_OPERATOR_ADD);
  ctx->restore(); // unmatched: the first state stays, cairo stays usable
  EXPECT_EQ(ctx->states.size(), 1u);
  EXPECT_FALSE(ctx->in_error());
  // An operator number without a cairo counterpart is stored as given, while cairo is set to OVER.
  ctx->set_operator(99);
  EXPECT_EQ(cairo_get_operator(ctx->cairo()), CAIRO_OPERATOR_OVER);
  EXPECT_EQ(ctx->top().op, 99);
}

TEST_F(ContextTest, ClipRectStoresNormalisedEdgesAndResetClipReappliesTheBaseClip)
{
  // A negative width isn't mirrored as it is for rounded rectangles: the right edge is max(30, 40)
  // = 40, which leaves a clip of zero width.
  ctx->clip_rect(40, 30, -10, 20);
  EXPECT_EQ(ctx->top().clipX1, 40);
  EXPECT_EQ(ctx->top().clipX2, 40); // max(x + w, x)
  EXPECT_EQ(ctx->top().clipY2, 50);
  ctx->reset_clip();
  EXPECT_EQ(ctx->top().clipX2, qg_state::kNoClip);

  ctx->top().baseClipX1 = 10;
  ctx->top().baseClipY1 = 10;
  ctx->top().baseClipX2 = 30;
  ctx->top().baseClipY2 = qg_state::kNoClip - 0.0; // only the width is set
  ctx->top().baseClipY2 = 30;
  // The base clip fields are plain data and take effect on this call, which copies them into the
  // current clip and narrows cairo to 10..30 on both axes.
  ctx->reset_clip();
  EXPECT_EQ(ctx->top().clipX1, 10);
  EXPECT_EQ(ctx->top().clipX2, 30);
  ctx->set_source_rgba(0, 0, 0, 1);
  ctx->rectangle(0, 0, 100, 100);
  ctx->fill();
  EXPECT_FALSE(IsWhite(20, 20));
  EXPECT_TRUE(IsWhite(50, 50));
}

TEST_F(ContextTest, ImageFillKeepsThePathAndTakesTheOpacity)
{
  qg_surface* img = qg_surface::create_image(10, 10, 1);
  qg_context* ic = qg_context::create_for_surface(img);
  ic->set_source_rgba(0, 0, 1, 1);
  ic->rectangle(0, 0, 10, 10);
  ic->fill();
  // The image outlives the context that drew it and serves as a source afterwards.
  qg_context::destroy(ic);

  ctx->save();
  ctx->top().opacity = 0.5;
  ctx->set_source_surface(img, 20, 20);
  EXPECT_EQ(ctx->paint.kind, qg_paint::kImage);
  ctx->rectangle(20, 20, 10, 10);
  ctx->fill_preserve();
  EXPECT_EQ(ctx->path.size(), 1u);
  double x1, y1, x2, y2;
  cairo_path_extents(ctx->cairo(), &x1, &y1, &x2, &y2);
  EXPECT_EQ(x2, 30); // the cairo path survived too
  ctx->restore();
  ctx->new_path();
  const SheetColor c = At(25, 25);
  // Blue at half opacity over white keeps blue at 255 and brings red to about 128.
  EXPECT_NEAR(c.r, 128, 2);
  EXPECT_EQ(c.b, 255);
  // Pad extend: the image's edge colour continues beyond it.
  ctx->set_source_surface(img, 20, 20);
  ctx->rectangle(60, 60, 10, 10);
  ctx->fill();
  EXPECT_EQ(At(65, 65).b, 255);
  EXPECT_EQ(At(65, 65).r, 0);
  qg_surface::destroy(img);
}

TEST_F(ContextTest, AppendPathReplaysAndRecordsAgain)
{
  ctx->move_to(10, 10);
  ctx->line_to(20, 10);
  ctx->arc(50, 50, 5, 0, 1);
  ctx->close_path();
  // This has to be a copy, since new_path empties the context's own list.
  const std::vector<qg_path_element> saved = ctx->path;
  ctx->new_path();
  ctx->append_path(saved);
  ASSERT_EQ(ctx->path.size(), saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(ctx->path[i].type, saved[i].type) << i;
  // Source and destination are the same vector here. Appending can reallocate it, so reading
  // elements through the argument while adding them would use freed memory.
  ctx->append_path(ctx->path); // its own path: doubled, not corrupted
  EXPECT_EQ(ctx->path.size(), 2 * saved.size());
}

TEST_F(ContextTest, NonFiniteAndSingularValuesAreIgnoredAndNeverPoisonCairo)
{
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Row
  {
    const char* what;
    // NaN and infinity come in as arguments because a lambda with captures couldn't be stored in
    // this pointer.
    void (*apply)(qg_context&, double, double);
  } rows[] = {
      {"move_to NaN", [](qg_context& c, double n, double) { c.move_to(n, 1); }},
      {"line_to inf", [](qg_context& c, double, double i) { c.move_to(1, 1); c.line_to(i, 1); }},
      {"curve_to NaN", [](qg_context& c, double n, double) { c.move_to(1, 1); c.curve_to(1, 1, n, 1, 1, 1); }},
      {"rectangle inf", [](qg_context& c, double, double i) { c.rectangle(0, 0, i, 1); }},
      {"arc NaN radius", [](qg_context& c, double n, double) { c.arc(1, 1, n, 0, 1); }},
      {"rounded rectangle NaN radius", [](qg_context& c, double n, double) { c.rounded_rectangle(0, 0, 5, 5, n, 1, 1, 1); }},
      {"scale 0", [](qg_context& c, double, double) { c.scale(0, 1); }},
      {"scale NaN", [](qg_context& c, double n, double) { c.scale(n, 1); }},
      {"translate inf", [](qg_context& c, double, double i) { c.translate(i, 0); }},
      {"rotate NaN", [](qg_context& c, double n, double) { c.rotate(n); }},
      {"singular transform", [](qg_context& c, double, double) { c.set_transform({1, 2, 2, 4, 0, 0}); }},
      {"NaN colour", [](qg_context& c, double n, double) { c.set_source_rgba(n, n, n, n); }},
      {"NaN gradient", [](qg_context& c, double n, double) { c.set_source(qg_paint::create_linear(0, n, 1, 1)); }},
      {"negative radial radius", [](qg_context& c, double, double) { c.set_source(qg_paint::create_radial(0, 0, -1, 0, 0, 1)); }},
      {"singular pattern matrix", [](qg_context& c, double, double) {
         qg_paint p = qg_paint::create_linear(0, 0, 1, 1);
         p.applyMatrix = true;
         p.matrix = AffineMatrix(0, 0, 0, 0, 0, 0);
         c.set_source(p); }},
      {"missing image", [](qg_context& c, double, double) { c.set_source_surface(nullptr, 0, 0); }},
      {"NaN line width", [](qg_context& c, double n, double) { c.set_line_width(n); }},
      {"NaN clip", [](qg_context& c, double n, double) { c.clip_rect(n, 0, 10, 10); }},
      {"unmatched restore", [](qg_context& c, double, double) { c.restore(); }},
  };
  for (const Row& r : rows)
  {
    ctx->new_path();
    ctx->set_source_rgba(0, 0, 1, 1);
    // A cairo context keeps its first error and ignores later drawing, so one bad value that gets
    // through makes this row and the rows after it fail. The first failure reported names the
    // cause.
    r.apply(*ctx, nan, inf);
    EXPECT_FALSE(ctx->in_error()) << r.what << ": " << cairo_status_to_string(cairo_status(ctx->cairo()));
  }
  // The rows run without save and restore. A full-size blue fill therefore also shows that no
  // transform, clip or paint from them stuck: a clip of 10 units, for instance, would leave the
  // centre unpainted.
  ctx->new_path();
  ctx->set_source_rgba(0, 0, 1, 1);
  ctx->rectangle(0, 0, 100, 100);
  ctx->fill();
  EXPECT_EQ(At(50, 50).b, 255);
  EXPECT_EQ(At(50, 50).r, 0);
}

TEST(ContextKinds, ContextOnAFailedOrPixelSurfaceIgnoresEverything)
{
  // 40000 pixels exceeds cairo's limit of 32767 per side for image surfaces. The result is still
  // an object, with its kind set to kFailed, and a context made for it accepts calls and records
  // nothing.
  qg_surface* failed = qg_surface::create_image(40000, 10, 1);
  EXPECT_EQ(failed->kind, qg_surface::kFailed);
  qg_context* c = qg_context::create_for_surface(failed);
  EXPECT_EQ(c->kind, qg_context::kNone);
  c->move_to(1, 1);
  c->save();
  c->rectangle(0, 0, 1, 1);
  c->fill();
  EXPECT_TRUE(c->path.empty());
  // The first state exists even without cairo, and save adds none, so the stack is never empty
  // here.
  EXPECT_EQ(c->states.size(), 1u);
  EXPECT_EQ(c->cairo(), nullptr);
  qg_context::destroy(c);
  qg_surface::destroy(failed);

  qg_context* none = qg_context::create_for_surface(nullptr);
  EXPECT_EQ(none->kind, qg_context::kNone);
  qg_context::destroy(none);
}

TEST_F(ContextTest, AlphaVariantKeepsTheColourAndPatternMatrixMapsUserSpaceOntoTheGradient)
{
  ctx->set_source_rgba(1, 0, 0, 1);
  ctx->set_source_alpha(0.5);
  EXPECT_EQ(ctx->paint.red, 1.0);
  EXPECT_EQ(ctx->paint.alpha, 0.5);
  ctx->rectangle(0, 0, 10, 10);
  ctx->fill();
  EXPECT_NEAR(At(5, 5).g, 128, 2);

  // A gradient over 0..1 in pattern space, stretched over 0..100 user units by its matrix.
  qg_paint p = qg_paint::create_linear(0, 0, 1, 0);
  p.add_color_stop(0, 0, 0, 0, 1);
  p.add_color_stop(1, 1, 1, 1, 1);
  p.applyMatrix = true;
  // The matrix maps user space to pattern space: x = 50 becomes 0.5, the middle grey, and x = 5
  // becomes 0.05, about 13 of 255.
  p.matrix = AffineMatrix(0.01, 0, 0, 1, 0, 0);
  ctx->set_source(p);
  EXPECT_FALSE(ctx->paint.applyMatrix); // applied once
  ctx->rectangle(0, 20, 100, 10);
  ctx->fill();
  EXPECT_NEAR(At(50, 25).r, 128, 4);
  EXPECT_LT(At(5, 25).r, 20);
  EXPECT_GT(At(95, 25).r, 235);
}

// A group collects what is drawn inside it and lands shifted and at its alpha when popped; the
// state stack and cairo stay balanced, also for a pop without a push.
TEST_F(ContextTest, GroupPaintsItsContentShiftedAtItsAlphaAndKeepsTheStateBalanced)
{
  ctx->pop_group(0, 0, 1); // unmatched
  EXPECT_FALSE(ctx->in_error());
  // The depth is taken after the unmatched pop, which must not have removed a state; both later
  // pops have to return to it.
  const std::size_t depth = ctx->states.size();
  ctx->push_group();
  EXPECT_EQ(ctx->group_depth(), 1);
  ctx->top().opacity = 0.25; // a state change inside the group ends with it
  ctx->set_source_rgba(0, 0, 0, 1);
  ctx->rectangle(10, 10, 20, 20);
  ctx->fill();
  EXPECT_TRUE(IsWhite(15, 15)); // nothing reaches the surface until the pop
  // The square from 10 to 30 moves by 40 to 50..70, so x = 55 is inside it and x = 75 is beyond
  // it.
  ctx->pop_group(40, 0, 0.5);
  EXPECT_EQ(ctx->group_depth(), 0);
  EXPECT_EQ(ctx->states.size(), depth);
  EXPECT_EQ(ctx->top().opacity, 1.0);
  EXPECT_TRUE(IsWhite(15, 15));
  const SheetColor shifted = At(55, 15);
  // Black at 0.25 (the state's opacity inside the group) painted at 0.5 over white.
  EXPECT_NEAR(shifted.r, 255 * (1 - 0.125), 3);
  EXPECT_TRUE(IsWhite(75, 15));

  // A clip reset inside a group, as a page group's end does, leaves cairo usable.
  ctx->push_group();
  ctx->clip_rect(0, 0, 5, 5);
  ctx->reset_clip();
  // The NaN offset can't be used for painting, yet the pop still has to close the group and drop
  // its state.
  ctx->pop_group(std::numeric_limits<double>::quiet_NaN(), 0, 1);
  EXPECT_FALSE(ctx->in_error());
  EXPECT_EQ(ctx->states.size(), depth);
}
