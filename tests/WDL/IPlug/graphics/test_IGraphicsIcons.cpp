// The shared vector icons rendered into images at several sizes and probed.

#include <gtest/gtest.h>

#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace
{
// Renders icons into fresh square images and measures the ink they leave. Each render replaces the
// last image, lends the editor a short-lived context for the drawing and leaves only the image
// behind for the pixel readers. Size tests subtract the scaled shape from the ink's extent, so
// that what remains is the outline. An image must be read, or copied, before the next render
// destroys it.
constexpr int kSide = 240;
const FillPattern kBlack = FillPattern::MakeSolid(ColorARGB(255, 0, 0, 0));

class IconTest : public ::testing::Test, public EditorFixture
{
protected:
  struct Ink
  {
    // left and top start past the last pixel and right and bottom before the first, so the first
    // inked pixel sets all four.
    int left = kSide, top = kSide, right = -1, bottom = -1, pixels = 0;
  };

  // A fresh transparent image, drawn into by draw.
  void Render(const std::function<void()>& draw)
  {
    // Tear-down frees only the last image, so earlier ones have to be freed here.
    if (surface != nullptr)
      qg_surface::destroy(surface);
    surface = qg_surface::create_image(kSide, kSide, 1.0);
    qg_context* context = qg_context::create_for_surface(surface);
    editor->SetDrawingTarget(context, surface);
    editor->SetCurrentControlRect(RectF(0, 0, kSide, kSide));
    draw();
    // The editor lets go of the context before it is destroyed. The image stays for reading.
    editor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(context);
    // Flushing once here lets Alpha read the memory directly for each pixel.
    cairo_surface_flush(surface->cairoSurface);
  }
  int Alpha(int x, int y) const
  {
    const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
    const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
    return static_cast<int>(reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24);
  }
  // Any alpha above 0 counts, so the faint rim of an outline is part of the measured extent.
  Ink InkOf() const
  {
    Ink ink;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (Alpha(x, y) > 0)
        {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
          ++ink.pixels;
        }
    return ink;
  }
  void TearDown() override
  {
    if (surface != nullptr)
      qg_surface::destroy(surface);
  }

  qg_surface* surface = nullptr;
};
} // namespace

TEST_F(IconTest, StarOutlineStaysOnePixelWideAtAnySize)
{
  // The star spans 40 of its 48 grid units, drawn at 65 % at rest: 26/48 of the height, plus
  // half the outline on either side.
  for (float h : {24.f, 48.f, 96.f, 192.f})
  {
    Render([&] { editor->DrawStarIcon(RectF(20, 20, 20 + h, 20 + h), kBlack, 0.f); });
    const Ink ink = InkOf();
    // 40 units at 65 % make 26 of 48, so the bare star is 26 pixels wide at h = 48 and 104 at h =
    // 192.
    const double filled = 26.0 * h / 48.0;
    // right is inclusive, hence the 1. The rest is half an outline on each side plus antialiasing;
    // an outline that scaled with the icon would be eight times wider at 192 than at 24.
    const double outline = (ink.right - ink.left + 1) - filled;
    EXPECT_GE(outline, 0.5) << h;
    EXPECT_LE(outline, 2.5) << h << ": the outline must not grow with the icon";
  }
}

TEST_F(IconTest, CurvedArrowOutlineStaysOnePixelWideAtAnySize)
{
  // The arrow spans its whole 8-unit grid across and 6.5 units down, drawn at 45 % at rest; the
  // outline adds the same width at every size.
  for (float h : {16.f, 48.f, 96.f, 192.f})
  {
    SCOPED_TRACE(h);
    Render([&] { editor->DrawCurvedArrowIcon(RectF(20, 20, 20 + h, 20 + h), kBlack, 0.f); });
    const Ink ink = InkOf();
    // At h = 96 the bare arrow is 0.45 x 96 = 43.2 across and 6.5 / 8 of that, 35.1, down.
    const double across = (ink.right - ink.left + 1) - 0.45 * h;
    const double down = (ink.bottom - ink.top + 1) - 6.5 * 0.45 * h / 8.0;
    EXPECT_GE(across, 0.0);
    EXPECT_LE(across, 2.5) << "the outline must not grow with the icon";
    EXPECT_GE(down, 0.0);
    EXPECT_LE(down, 2.5);
  }
}

TEST_F(IconTest, ImportIconIsASquareOfTheRectsHeightAtItsLeftEdge)
{
  for (float h : {16.f, 40.f, 100.f})
  {
    // The rectangle is three times as wide as it is high, so an icon stretched over it or centred
    // in it would miss the square at the left.
    Render([&] { editor->DrawImportIcon(RectF(30, 30, 30 + 3 * h, 30 + h), kBlack, 1.f); });
    const Ink ink = InkOf();
    EXPECT_GT(ink.pixels, 0) << h;
    // For h = 40 the square spans 30 to 70, with its centre at 50.
    const double cx = 30 + h / 2.0;
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, cx, 1.5) << h << ": centred on the square";
    EXPECT_LE(ink.right, 30 + h + 2) << h << ": nothing beyond the square";
    EXPECT_GE(ink.top, 28) << h;
    EXPECT_LE(ink.bottom, 30 + h + 2) << h;
  }
}

TEST_F(IconTest, SyncIconAtAQuarterTurnIsTheUnturnedIconRotatedBy90Degrees)
{
  const RectF square(60, 60, 180, 180); // centred in the image
  Render([&] { editor->DrawSyncIcon(square, kBlack, 0.f); });
  // The alphas are copied out because the next render destroys this image.
  std::vector<int> still(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      still[static_cast<std::size_t>(y * kSide + x)] = Alpha(x, y);
  Render([&] { editor->DrawSyncIcon(square, kBlack, 0.25f); });
  int inked = 0, differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
    {
      // Clockwise by 90 degrees about the image centre: (x, y) comes from (y, N - 1 - x).
      const int expected = still[static_cast<std::size_t>((kSide - 1 - x) * kSide + y)];
      // For example, (239, 0) is compared with the unturned (0, 0): the top left corner moves to
      // the top right.
      const int got = Alpha(x, y);
      inked += got > 0 ? 1 : 0;
      // Turning shifts the antialiasing a little, so differences up to 40 of 255 are accepted.
      differing += std::abs(got - expected) > 40 ? 1 : 0;
    }
  // Two blank images would match perfectly, so there must be enough ink before the comparison
  // means anything.
  ASSERT_GT(inked, 200);
  EXPECT_LT(differing, inked / 50) << "only edge pixels may differ";
}

TEST_F(IconTest, SpinnerOfOpacityZeroDrawsNothing)
{
  for (float phase : {0.f, 0.7f, 1.9f})
  {
    Render(
        [&]
        {
          editor->DrawSpinner(RectF(40, 40, 200, 200), ColorARGB(255, 200, 200, 200), ColorARGB(255, 0, 0, 0),
                              4.f, 0.f, phase);
        });
    EXPECT_EQ(InkOf().pixels, 0) << phase;
  }
  // The same spinner at opacity 1 rules out that the blank images above came from one that never
  // draws.
  Render(
      [&]
      {
        editor->DrawSpinner(RectF(40, 40, 200, 200), ColorARGB(255, 200, 200, 200), ColorARGB(255, 0, 0, 0),
                            4.f, 1.f, 0.f);
      });
  EXPECT_GT(InkOf().pixels, 0) << "the same spinner at full opacity shows";
}
