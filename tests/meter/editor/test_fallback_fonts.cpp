// The system fonts behind the embedded ones: looked up once, a missing family skipped, and text
// in scripts the embedded fonts lack drawn through them once a frame met it.
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/EditorFonts.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <stdexcept>

namespace
{
// Tests that text the embedded fonts cannot draw gets drawn through system fonts. SetUp gives the
// editor a 600 by 60 cairo image as its drawing target, then registers the embedded fonts and
// loads them, in that order. Drawing text in another script raises the context's missingGlyph
// flag, and the next DisplayProperties draw answers it by filling the registry and clearing the
// flag. LoadFontsOnce has to run again before the same text leaves ink on the surface.
class FallbackFontTest : public ::testing::Test, public EditorFixture
{
protected:
  void SetUp() override
  {
    surface = qg_surface::create_image(600, 60, 1.0);
    context = qg_context::create_for_surface(surface);
    ASSERT_NE(context, nullptr);
    editor->SetDrawingTarget(context, surface);
    editor->SetCurrentControlRect(RectF(0, 0, 600, 60));
    FontSetup setup;
    RegisterEmbeddedFonts(*editor, setup);
    editor->LoadFontsOnce(*context);
  }
  void TearDown() override
  {
    // Detaches the target first, so the editor keeps no pointer to the context and surface
    // destroyed next.
    editor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(context);
    qg_surface::destroy(surface);
  }
  // Pixels with ink inside a column range.
  int InkIn(int left, int right)
  {
    // Cairo may still hold drawing back, so it is flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(surface->cairoSurface);
    const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
    const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
    int ink = 0;
    // The text is black, so only the top byte, alpha, tells ink from the cleared surface. A pixel
    // counts from alpha 65 up, which leaves out faint edges.
    for (int y = 0; y < surface->pixelHeight; ++y)
      for (int x = left; x < right; ++x)
        ink += (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24) > 64 ? 1 : 0;
    return ink;
  }
  void Clear()
  {
    cairo_t* cr = cairo_create(surface->cairoSurface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  qg_surface* surface = nullptr;
  qg_context* context = nullptr;
};

// Japanese, Korean and Thai, each in a box of its own.
const char* const kRuns[] = {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
                             "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2"};
} // namespace

TEST_F(FallbackFontTest, TextInOtherScriptsIsDrawnOnceAFrameMetItAndTheFontsAreLookedUpOnce)
{
  FallbackFontRegistry registry;
  DisplayLinks links;
  links.fallbackFonts = &registry;
  DisplayProperties display(links);
  const TextStyle style("OpenSans-Regular", 24.f, ColorARGB(255, 0, 0, 0), TextStyle::kLeft, TextStyle::kTop);
  const auto drawRuns = [&] {
    Clear();
    for (int i = 0; i < 3; ++i)
      editor->DrawText(style, kRuns[i], RectF(200.f * i, 0.f, 200.f * i + 200.f, 60.f));
  };
  // This pass only has to raise missingGlyph; the ink is checked on the second pass, once the
  // fallback fonts are loaded.
  drawRuns();
  EXPECT_TRUE(context->missingGlyph);
  display.Draw(*editor); // the frame met missing glyphs
  EXPECT_FALSE(context->missingGlyph);
  EXPECT_TRUE(registry.registered);
  ASSERT_FALSE(registry.found.empty()) << "fonts-noto-cjk and fonts-thai-tlwg are installed by tools/setup.sh";
  const int lookups = registry.lookups;
  editor->LoadFontsOnce(*context);
  drawRuns();
  for (int i = 0; i < 3; ++i)
    EXPECT_GT(InkIn(200 * i, 200 * i + 200), 30) << "run " << i;
  // Raised by hand to give the next draw the same cause for a lookup as before; the count must
  // stay put all the same.
  context->missingGlyph = true;
  display.Draw(*editor);
  EXPECT_EQ(registry.lookups, lookups) << "the system fonts are looked up once";
}

TEST_F(FallbackFontTest, AMissingFamilyLeavesTheOthersRegistered)
{
  FallbackFontRegistry registry;
  registry.families = {"No Such Family Anywhere", "DejaVu Sans"};
  RegisterFallbackFonts(*editor, registry);
  ASSERT_EQ(registry.found.size(), 1u);
  EXPECT_EQ(registry.found[0].familyName, "DejaVu Sans");
  const int font = editor->FindFont("OpenSans-Bold");
  ASSERT_GE(font, 0);
  EXPECT_EQ(editor->GetFont(font).fallbackNames, std::vector<std::string>{"DejaVu Sans"});
  EXPECT_LT(editor->FindFont("No Such Family Anywhere"), 0);
}
