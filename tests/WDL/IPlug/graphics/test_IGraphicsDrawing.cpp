// The editor's drawing operations on an offscreen image: fills, clipping to the control, text
// placement with rotation, and the font registry.

#include <gtest/gtest.h>

#include "resources/EmbeddedFonts.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cairo.h>

namespace
{
// Draws through the editor into a 200 by 200 offscreen image and judges the result from its
// pixels. Set-up joins image, context and editor and loads one font. A test then draws, scans the
// image for the box that encloses the ink and compares it with the rectangle it expects. Text
// measuring and the font records are checked through return values, without looking at pixels.
struct InkBox
{
  // The box starts inverted, so the first inked pixel replaces all four edges. With no ink, right
  // stays at -1, below left, and Empty reports true.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  // right is the last inked column, not the edge after it, hence the 1: columns 50 to 69 have
  // their centre at (50 + 69 + 1) / 2 = 60.
  double CenterX() const { return (left + right + 1) / 2.0; }
  double CenterY() const { return (top + bottom + 1) / 2.0; }
};

class DrawingTest : public ::testing::Test, public EditorFixture
{
protected:
  void SetUp() override
  {
    surface = qg_surface::create_image(200, 200, 1.0);
    ASSERT_EQ(surface->kind, qg_surface::kImage);
    context = qg_context::create_for_surface(surface);
    ASSERT_NE(context, nullptr);
    editor->SetDrawingTarget(context, surface);
    // Clipping works against the current control rectangle. Starting with the whole image means
    // only tests that narrow it see anything cut.
    editor->SetCurrentControlRect(RectF(0, 0, 200, 200));
    const EmbeddedFont* font = FindEmbeddedFont("OpenSans-SemiBold");
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(editor->RegisterMemoryFont("OpenSans-SemiBold", font->data, static_cast<int>(font->size)));
    // Registering puts the font into the editor's list; this call hands it to the context, so it
    // has to come after the registration.
    editor->LoadFontsIntoContext(*context);
  }
  void TearDown() override
  {
    // The editor is detached first, so it never holds pointers to destroyed objects. The context
    // draws on the surface and therefore goes before it.
    editor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(context);
    qg_surface::destroy(surface);
  }

  // Alpha of the pixel (x, y).
  int AlphaAt(int x, int y)
  {
    // Cairo may hold back drawing, so it is flushed before the pixel memory is read directly.
    cairo_surface_flush(surface->cairoSurface);
    const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
    const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
    // The stride is in bytes and can exceed four times the width, so the row is found by byte
    // offset before the cast. Alpha is the top byte of each 32-bit pixel.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    return static_cast<int>(row[x] >> 24);
  }

  // Pixels with alpha of 64 or less are left out, so faint antialiased fringes do not widen the
  // box.
  InkBox Ink()
  {
    InkBox box;
    for (int y = 0; y < surface->pixelHeight; ++y)
      for (int x = 0; x < surface->pixelWidth; ++x)
        if (AlphaAt(x, y) > 64)
        {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }

  qg_surface* surface = nullptr;
  qg_context* context = nullptr;
};
} // namespace

TEST_F(DrawingTest, PaintClipsEachControlToItsOwnRectangle)
{
  // A control whose drawing spills over its rectangle is cut at its edges.
  class Spilling : public RecordingControl
  {
  public:
    using RecordingControl::RecordingControl;
    void Draw(IGraphics& g) override { g.FillRect(ColorARGB(255, 0, 0, 255), RectF(0, 0, 200, 200)); }
  };
  // At scale 1 editor units and image pixels are the same, so edges can be compared with pixel
  // indices.
  editor->SetDpiScale(1.f);
  // With the background hidden, only the spilling control can leave ink.
  background->Hide(true);
  editor->AddControl(new Spilling(&log, "s", RectF(50, 60, 70, 90)));
  editor->Draw(RectF(50, 60, 70, 90));
  const InkBox ink = Ink();
  EXPECT_EQ(ink.left, 50);
  EXPECT_EQ(ink.top, 60);
  // The right edge 70 is exclusive, so the last inked column is 69; likewise 90 gives row 89.
  EXPECT_EQ(ink.right, 69);
  EXPECT_EQ(ink.bottom, 89);
}

TEST_F(DrawingTest, ClipToRectIntersectsWithTheControlRectangle)
{
  editor->SetCurrentControlRect(RectF(20, 20, 100, 100));
  // The overlap runs from max(20, 60) = 60 to min(100, 200) = 100 across and from max(20, 0) = 20
  // to min(100, 50) = 50 down.
  editor->ClipToRect(RectF(60, 0, 200, 50));
  editor->FillRect(ColorARGB(255, 255, 255, 255), RectF(0, 0, 200, 200));
  InkBox ink = Ink();
  EXPECT_EQ(ink.left, 60);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.right, 99);
  EXPECT_EQ(ink.bottom, 49);

  // Rectangles that do not meet clip everything away.
  context->reset_clip();
  cairo_t* cr = context->cairo();
  // Painting with CLEAR wipes the first fill, but only inside the clip, so the clip must be reset
  // beforehand. OVER is put back so that the next fill draws normally.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The control rectangle still ends at 100, so a clip that starts at 150 leaves no common area.
  editor->ClipToRect(RectF(150, 150, 160, 160));
  editor->FillRect(ColorARGB(255, 255, 255, 255), RectF(0, 0, 200, 200));
  EXPECT_TRUE(Ink().Empty());
}

TEST_F(DrawingTest, RotatedTextStaysCentredInItsRectangle)
{
  TextStyle style("OpenSans-SemiBold", 20.f, ColorARGB(255, 0, 0, 0));
  style.rotation = 90.f;
  const RectF rect(60, 20, 140, 180);
  editor->DrawText(style, "LOUDNESS", rect);
  const InkBox ink = Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << "the text runs vertically";
  // The rectangle's centre is ((60 + 140) / 2, (20 + 180) / 2) = (100, 100). The slack of 3 allows
  // for glyphs that do not fill their text box evenly.
  EXPECT_NEAR(ink.CenterX(), 100.0, 3.0);
  EXPECT_NEAR(ink.CenterY(), 100.0, 3.0);
  EXPECT_EQ(editor->GetTransform(), AffineMatrix()) << "the transform is restored";
}

TEST_F(DrawingTest, UnregisteredFontDrawsAndMeasuresNothing)
{
  TextStyle style("No-Such-Font", 20.f, ColorARGB(255, 0, 0, 0));
  editor->DrawText(style, "text", RectF(0, 0, 200, 200));
  EXPECT_TRUE(Ink().Empty());
  // Odd numbers show that a failed measurement leaves the caller's rectangle untouched.
  RectF rect(1, 2, 3, 4);
  EXPECT_EQ(editor->MeasureText(style, "text", rect), 0.f);
  EXPECT_EQ(rect, RectF(1, 2, 3, 4));
  const WrappedTextSize wrapped = editor->MeasureTextWrapped(style, "some text", RectF(0, 0, 50, 50), 1.2f);
  EXPECT_EQ(wrapped.width, 0.f);
  EXPECT_EQ(wrapped.height, 0.f);
}

TEST_F(DrawingTest, MeasureTextPlacesTheTextBoxByTheAlignments)
{
  TextStyle style("OpenSans-SemiBold", 20.f, ColorARGB(255, 0, 0, 0), TextStyle::kLeft, TextStyle::kTop);
  RectF rect(10, 30, 190, 90);
  const float width = editor->MeasureText(style, "-23.0 LUFS", rect);
  EXPECT_GT(width, 50.f);
  EXPECT_FLOAT_EQ(rect.left, 10.f) << "the box starts at the left edge, not at twice it";
  EXPECT_FLOAT_EQ(rect.top, 30.f);
  EXPECT_FLOAT_EQ(rect.right - rect.left, width);
  // The call shrinks rect to the text: 20 x 1.215 = 24.3 high, so the bottom moves from 90 to
  // about 54.3.
  EXPECT_NEAR(rect.bottom - rect.top, 20.f * 1.215f, 1e-3);
}

TEST_F(DrawingTest, FontRegistryKeepsOneRecordPerNameAndLinksFallbacks)
{
  const EmbeddedFont* pixel = FindEmbeddedFont("PressStart2P");
  ASSERT_NE(pixel, nullptr);
  // Null data passes because the name is already known from set-up.
  EXPECT_TRUE(editor->RegisterMemoryFont("OpenSans-SemiBold", nullptr, 0)) << "a known name is accepted at once";
  EXPECT_EQ(editor->NFonts(), 1);
  // The fallback's data is good here, but the font it should serve is not registered. The refusal
  // must not leave a record behind.
  EXPECT_FALSE(editor->AddFallbackFont("Unregistered", "PressStart2P", pixel->data, static_cast<int>(pixel->size),
                                       nullptr));
  EXPECT_FALSE(editor->AddFallbackFont("OpenSans-SemiBold", "Nowhere", nullptr, 0, nullptr));
  EXPECT_EQ(editor->NFonts(), 1);
  EXPECT_TRUE(editor->AddFallbackFont("OpenSans-SemiBold", "PressStart2P", pixel->data,
                                      static_cast<int>(pixel->size), nullptr));
  // The fallback's name is known by now, so no data is needed. Repeating the link adds neither a
  // second record nor a second name.
  EXPECT_TRUE(editor->AddFallbackFont("OpenSans-SemiBold", "PressStart2P", nullptr, 0, nullptr));
  ASSERT_EQ(editor->NFonts(), 2);
  EXPECT_TRUE(editor->GetFont(1).fallbackOnly);
  EXPECT_EQ(editor->GetFont(0).fallbackNames, (std::vector<std::string>{"PressStart2P"}));
  EXPECT_EQ(editor->FindFont("opensans-semibold"), -1) << "names compare case-sensitively";

  // Set-up loaded the fonts before the fallback existed, so they are loaded again.
  editor->LoadFontsIntoContext(*context);
  EXPECT_GE(context->find_font("PressStart2P"), 0) << "the fallback is loaded with its link";
}
