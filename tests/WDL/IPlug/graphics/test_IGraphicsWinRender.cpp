// An editor with a few controls rendered through the headless window at GUI scale 1 and 1.5 and
// saved as PNG (kept in $QV_RENDER_OUT when set, else in the test's temporary folder).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "resources/EmbeddedFonts.h"
#include "meter/editor/QGraphicsBackground.h"
#include "tests/WDL/IPlug/graphics/win_fixture.h"

namespace
{
// A labelled panel: a rounded fill, an outline and a centred caption.
class LabelPanel : public IControl
{
public:
  LabelPanel(const RectF& rect, ColorARGB fill, const char* text)
      : IControl(rect), mFill(fill), mCaption(text)
  {
  }
  // The order matters: the outline goes over the edge of the fill, and the caption comes last so
  // that neither covers it.
  void Draw(IGraphics& graphics) override
  {
    graphics.FillRoundRect(mFill, mDrawRect, 6.f);
    graphics.DrawRoundRect(ColorARGB(255, 230, 230, 230), mDrawRect, 6.f, 1.f);
    // This name must match one registered with the editor; RenderAt registers the embedded fonts
    // under their own names before the window opens.
    TextStyle style("OpenSans-SemiBold", 16.f, ColorARGB(255, 255, 255, 255));
    graphics.DrawText(style, mCaption.c_str(), mDrawRect);
  }

private:
  ColorARGB mFill;
  std::string mCaption;
};

struct Rendered
{
  unsigned int backgroundPixel;
  unsigned int panelPixel;
  unsigned int entryPixel;
  int width;
  int height;
};

unsigned int Rgb(unsigned int argb)
{
  // Drops the alpha byte, so 0xFF286EC8 compares as 0x286EC8.
  return argb & 0xFFFFFFu;
}

Rendered RenderAt(float guiScale, const std::string& pngPath)
{
  WinEditorFixture fixture;
  IGraphicsWin* editor = fixture.editor;
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor->GetBackend()->SetDefaultFontName("OpenSans-Regular");
  editor->SetGuiScale(guiScale);
  // Pixel size grows with the scale while the logical size stays fixed: at 1.5 the window is 720 x
  // 360 pixels for the same 480 x 240 layout.
  editor->SetWindowPixelSize(static_cast<int>(480 * guiScale), static_cast<int>(240 * guiScale));
  editor->SetLogicalSize(480.f, 240.f);

  // Control 0 of the fixture is a recorder; paint the frame with the meter's own background.
  fixture.background->Hide(true);
  // Added before the panels so that it is painted beneath them.
  editor->AddControl(new QGraphicsBackground(editor, ColorARGB(255, 24, 28, 36)));
  editor->AddControl(new LabelPanel(RectF(20, 20, 220, 100), ColorARGB(255, 40, 110, 200), "Integrated"));
  editor->AddControl(new LabelPanel(RectF(260, 20, 460, 100), ColorARGB(255, 200, 70, 40), "True Peak"));
  WinControl* field = fixture.Add("field", RectF(20, 140, 220, 170));
  // The field paints itself dark grey, so the near-white entry pixel can only come from the text
  // entry on top of it.
  field->fill = true;
  field->fillColor = ColorARGB(255, 60, 60, 60);

  HeadlessWindow* window = fixture.Open();
  EXPECT_NE(window, nullptr);
  TextStyle entryStyle("OpenSans-Regular", 15.f, ColorARGB(255, 0, 0, 0), TextStyle::kLeft);
  entryStyle.entryBackground = ColorARGB(255, 250, 250, 240);
  entryStyle.entryText = ColorARGB(255, 10, 10, 10);
  editor->CreateTextEntry(field, entryStyle, field->GetTargetRect(), 16, "-23.0");
  editor->OnTextInput("-18.5 LUFS"); // replaces the selected text; leaves the caret at the end
  fixture.Tick();
  EXPECT_TRUE(window->SavePng(pngPath));

  // Takes logical coordinates and truncates after scaling: (215,145) at 1.5 reads pixel (322,217).
  const auto px = [&](float x, float y)
  { return window->PixelAt(static_cast<int>(x * guiScale), static_cast<int>(y * guiScale)); };
  // The sample points avoid text and edges. (240,200) lies below the panels and right of the
  // field, (30,90) is inside the first panel past its 6-unit corner and away from the centred
  // caption, and (215,145) is at the right end of the entry, clear of its left-aligned text.
  return Rendered{px(240, 200), px(30, 90), px(215, 145), window->Width(), window->Height()};
}

std::string OutputFolder()
{
  const char* env = std::getenv("QV_RENDER_OUT");
  // A variable that is set but empty counts as unset.
  std::string folder = env != nullptr && env[0] != '\0' ? env : ::testing::TempDir();
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(IGraphicsWinRender, EditorRendersThroughTheHeadlessWindowAtGuiScales)
{
  const std::string folder = OutputFolder();
  for (float scale : {1.f, 1.5f})
  {
    const std::string path = folder + "/editor_scale_" + (scale == 1.f ? "1" : "1.5") + ".png";
    const Rendered r = RenderAt(scale, path);
    EXPECT_EQ(r.width, static_cast<int>(480 * scale));
    // The expected values are the colours given in RenderAt written in hex: 24, 28, 36 is 18 1C
    // 24, the panel's 40, 110, 200 is 28 6E C8, and the entry's 250, 250, 240 is FA FA F0.
    EXPECT_EQ(Rgb(r.backgroundPixel), 0x181C24u) << "scale " << scale;
    EXPECT_EQ(Rgb(r.panelPixel), 0x286EC8u) << "scale " << scale;
    EXPECT_EQ(Rgb(r.entryPixel), 0xFAFAF0u) << "the entry is drawn over its control, scale " << scale;
    EXPECT_TRUE(std::filesystem::file_size(path) > 1000) << path;
    std::printf("rendered %s\n", path.c_str());
  }
}
} // namespace
