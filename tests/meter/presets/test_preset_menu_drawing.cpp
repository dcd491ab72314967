// The preset menu in the open pop-up on a headless editor: its bar and row buttons as drawn,
// their hovers on a manual clock, the theme colours, and the name entries over the bar and over
// a row after scrolling.
#include "tests/meter/presets/support_preset_menu.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <cairo.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr float kWidth = 600.f;
constexpr float kHeight = 500.f;
constexpr float kRow = 26.f; // list text 13

class Backdrop : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

// The clock of the menus' animations outlives the editor, which the base fixture destroys.
struct AnimationClockHolder
{
  ManualAnimationClock clock;
};

class PresetMenuPopupTest : public AnimationClockHolder, public PresetMenuTest
{
protected:
  // A second preset menu, owned by the editor as the editor builder places it, and the pop-up
  // above it; nPresets custom presets exist before the first opening.
  void Build(int nPresets)
  {
    for (int i = 0; i < nPresets; ++i)
      SavePresetNow(i, "Preset " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    OpenWindow();
    mEditor->SetWindowPixelSize(static_cast<int>(kWidth), static_cast<int>(kHeight));
    mEditor->SetLogicalSize(kWidth, kHeight);
    // Control 0 is the background, which the redraw check never examines.
    mEditor->AddControl(new Backdrop(RectF(0, 0, kWidth, kHeight)));
    mEditor->SetMouseOverTracking(true);
    shown = new StandardDropDownMenu(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(),
                                     GlobalSettingsExcludedParams(), RectF(200, 440, 380, 470));
    mEditor->AddControl(shown);
    popup = new QuorvanDropDownMenuGlobal(RectF(0, 0, kWidth, kHeight));
    mEditor->AddControl(popup);
    shown->SetAnimationClock(clock);
    popup->SetAnimationClock(clock);
  }
  void OpenPopup()
  {
    Press(290, 455);
    Settle();
    ASSERT_TRUE(popup->IsOpen());
    ASSERT_EQ(popup->GetOpenAmount(), 1.f);
  }
  void ScrollToTheEnd()
  {
    for (int notch = 0; notch < 80; ++notch)
      popup->OnMouseWheel(300, 200, MouseModifiers(), -1.f);
    ASSERT_GT(popup->GetScrollOffset(), 0.f);
  }
  // Time passes by a second, with the redraw checks of the editor in between.
  void Settle(double seconds = 1.0)
  {
    for (int i = 0; i < 4; ++i)
    {
      clock.AdvanceSeconds(seconds / 4.0);
      RectF dirty;
      mEditor->IsDirty(dirty);
      mEditor->IsDirty(dirty);
    }
  }
  void Press(float x, float y)
  {
    Graphics().OnMouseDown(x, y, MouseModifiers(true));
    Graphics().OnMouseUp(x, y, MouseModifiers(true));
  }
  void Move(float x, float y) { Graphics().OnMouseOver(x, y, MouseModifiers()); }
  IGraphics& Graphics() { return *mEditor; }
  // The centre of row button b of the entry's row as the pop-up draws it (a quarter row in from
  // the row's right end, each button one row wide).
  static float ButtonCentreX(const RectF& row, int b)
  {
    return row.right - kRow / 4.f - (2 - b) * kRow - kRow / 2.f;
  }

  // The pop-up drawn into an image.
  struct Drawn
  {
    qg_surface* surface = qg_surface::create_image(static_cast<int>(kWidth), static_cast<int>(kHeight), 1.0);
    ~Drawn() { qg_surface::destroy(surface); }
    uint32_t Pixel(float x, float y) const
    {
      if (x < 0.f || y < 0.f || x >= kWidth || y >= kHeight)
      {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the image";
        return 0;
      }
      cairo_surface_flush(surface->cairoSurface);
      const unsigned char* data = cairo_image_surface_get_data(surface->cairoSurface);
      const int stride = cairo_image_surface_get_stride(surface->cairoSurface);
      return reinterpret_cast<const uint32_t*>(data + static_cast<int>(y) * stride)[static_cast<int>(x)];
    }
    int Alpha(float x, float y) const { return static_cast<int>(Pixel(x, y) >> 24); }
  };
  void Draw(Drawn& image)
  {
    qg_context* context = qg_context::create_for_surface(image.surface);
    mEditor->SetDrawingTarget(context, image.surface);
    mEditor->SetCurrentControlRect(popup->GetDrawRect());
    popup->Draw(*mEditor);
    mEditor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(context);
    if (const char* dump = std::getenv("QV_DUMP_PNG"))
      cairo_surface_write_to_png(image.surface->cairoSurface, dump);
  }

  StandardDropDownMenu* shown = nullptr;      // owned by the editor
  QuorvanDropDownMenuGlobal* popup = nullptr; // owned by the editor
};
} // namespace

TEST_F(PresetMenuPopupTest, BarButtonsAndRowButtonsAsDrawnWithTheirHovers)
{
  Build(2);
  OpenPopup();
  ScrollToTheEnd();
  const RectF bar = popup->GetBarRect();
  ASSERT_FALSE(bar.IsAllZero());
  Drawn image;
  Draw(image);

  // The bar's buttons sit on the layout's rects: thirds of the bar, 25 high, centred.
  const float third = bar.W() / 3.f, middle = (bar.top + bar.bottom) / 2.f;
  const float centres[3] = {bar.left + third / 2.f, bar.left + 1.5f * third, bar.left + 2.5f * third};
  const RectF expected[3] = {RectF(centres[0] - 50, middle - 12.5f, centres[0] + 60, middle + 12.5f),
                             RectF(centres[1] - 42, middle - 12.5f, centres[1] + 42, middle + 12.5f),
                             RectF(centres[2] - 60, middle - 12.5f, centres[2] + 50, middle + 12.5f)};
  for (int b = 0; b < 3; ++b)
  {
    const RectF& r = shown->GetBarButtonRect(static_cast<StandardDropDownMenu::BarButton>(b));
    EXPECT_EQ(r, expected[b]) << b;
    // The icon square at the button's left end carries ink, the gap before the label none.
    const float inset = 0.175f * r.H() + 1.f;
    const float iconSide = r.H() - 2.f * inset;
    int inked = 0;
    for (float x = r.left + inset; x < r.left + inset + iconSide; x += 1.f)
      for (float y = r.top + inset; y < r.bottom - inset; y += 1.f)
        inked += image.Pixel(x, y) != image.Pixel(bar.left + 2.f, bar.top + 2.f) ? 1 : 0;
    EXPECT_GT(inked, 10) << "icon of button " << b;
  }

  // Row buttons only on custom rows: the delete disc's pixel differs from the panel on a custom
  // row and not on a built-in one.
  const RectF custom = shown->GetItemRectInPopup(500);
  const RectF builtIn = shown->GetItemRectInPopup(34); // the last built-in row
  ASSERT_FALSE(custom.IsAllZero());
  ASSERT_FALSE(builtIn.IsAllZero());
  const float discX = ButtonCentreX(custom, 2) + 0.3f * kRow;
  const float customY = (custom.top + custom.bottom) / 2.f, builtInY = (builtIn.top + builtIn.bottom) / 2.f;
  EXPECT_NE(image.Pixel(discX, customY), image.Pixel(discX, custom.top + 1.f)) << "the disc of a custom row";
  EXPECT_EQ(image.Pixel(discX, builtInY), image.Pixel(discX, builtIn.top + 1.f))
      << "nothing on a built-in row";

  // Hovering the delete button runs its hover on the manual clock; the others stay.
  Move(ButtonCentreX(custom, 2), customY);
  ASSERT_NE(shown->RowButtonHover(500, 2), nullptr);
  EXPECT_EQ(shown->RowButtonHover(500, 2)->GetValue(), 0.f);
  Settle(0.3);
  EXPECT_EQ(shown->RowButtonHover(500, 2)->GetValue(), 1.f);
  EXPECT_EQ(shown->RowButtonHover(500, 1)->GetValue(), 0.f);
  EXPECT_EQ(shown->RowButtonHover(501, 2)->GetValue(), 0.f);
  Drawn hovered;
  Draw(hovered);
  EXPECT_NE(hovered.Pixel(discX, customY), image.Pixel(discX, customY)) << "the disc darkens";
  EXPECT_EQ(shown->RowButtonHover(1, 2), nullptr);

  // Over a bar button: the hand cursor, that button's hover runs; the row button's runs back.
  const RectF& save = shown->GetBarButtonRect(StandardDropDownMenu::kBarSavePreset);
  Move((save.left + save.right) / 2.f, (save.top + save.bottom) / 2.f);
  EXPECT_EQ(mEditor->GetCursorKind(), 11);
  Settle();
  EXPECT_EQ(shown->BarButtonDesign(StandardDropDownMenu::kBarSavePreset).Hover().GetValue(), 1.0);
  EXPECT_EQ(shown->BarButtonDesign(StandardDropDownMenu::kBarImport).Hover().GetValue(), 0.0);
  EXPECT_EQ(shown->RowButtonHover(500, 2)->GetValue(), 0.f);
  // Off the buttons but on the bar: arrow, all back.
  Move(bar.left + 2.f, bar.top + 2.f);
  EXPECT_EQ(mEditor->GetCursorKind(), 0);
  Settle();
  EXPECT_EQ(shown->BarButtonDesign(StandardDropDownMenu::kBarSavePreset).Hover().GetValue(), 0.0);
}

TEST_F(PresetMenuPopupTest, ColoursFollowTheTheme)
{
  Build(0);
  const struct
  {
    double dark;
    ColorARGB panel, text, entryText, entryBackground;
  } rows[] = {
      {1.0, ColorARGB(255, 49, 51, 53), ColorARGB(255, 250, 250, 250), ColorARGB(255, 250, 250, 250),
       ColorARGB(255, 29, 31, 35)},
      {0.0, ColorARGB(255, 250, 250, 250), ColorARGB(255, 29, 31, 35), ColorARGB(255, 49, 51, 53),
       ColorARGB(255, 250, 250, 250)},
  };
  for (const auto& row : rows)
  {
    mMeter->GetParam(Param::PluginDarkTheme)->Set(row.dark);
    RectF dirty;
    mEditor->IsDirty(dirty);
    EXPECT_EQ(shown->Style().panelFill, row.panel) << row.dark;
    EXPECT_EQ(shown->Style().itemTextColor, row.text) << row.dark;
    EXPECT_EQ(shown->GetNameEntryStyle().entryText, row.entryText) << row.dark;
    EXPECT_EQ(shown->GetNameEntryStyle().entryBackground, row.entryBackground) << row.dark;
    EXPECT_STREQ(shown->GetNameEntryStyle().fontName, "OpenSans-SemiBold");
    EXPECT_EQ(shown->GetNameEntryStyle().size, 13.f);
  }
}

TEST_F(PresetMenuPopupTest, RenameEntryOpensOverItsRowAfterAScrollAndAScrollClosesTheSaveEntry)
{
  Build(30);
  OpenPopup();
  ASSERT_TRUE(popup->IsScrolling());
  // The custom rows are at the end of the list: scroll them into view.
  ScrollToTheEnd();
  const int id = 500 + 29;
  const RectF row = shown->GetItemRectInPopup(id);
  ASSERT_FALSE(row.IsAllZero());
  ASSERT_GE(row.top, popup->GetPanelRect().top);
  ASSERT_LE(row.bottom, popup->GetPanelRect().bottom);

  Press(ButtonCentreX(row, StandardDropDownMenu::kRowRename), (row.top + row.bottom) / 2.f);
  EXPECT_EQ(shown->GetRenameId(), id);
  EXPECT_EQ(mEditor->GetTextEntryControl() != nullptr, true);
  const RectF entry = shown->GetNameEntryRect();
  EXPECT_EQ(entry, RectF(row.left + 20.f, row.top + 3.25f, row.right - 65.f, row.bottom - 3.25f));
  // The pointer at the entry's centre is over the same row of the scrolled list.
  mEditor->CancelTextEntry();
  Move((entry.left + entry.right) / 2.f, (entry.top + entry.bottom) / 2.f);
  ASSERT_GE(popup->GetHoveredRow(), 0);
  EXPECT_EQ(shown->ItemAt(popup->GetHoveredRow()).id, id);

  // SAVE PRESET opens the save entry over the bar (laid out by the bar's drawing); the next
  // scroll closes it.
  Drawn frame;
  Draw(frame);
  const RectF& save = shown->GetBarButtonRect(StandardDropDownMenu::kBarSavePreset);
  ASSERT_FALSE(save.IsAllZero());
  Press((save.left + save.right) / 2.f, (save.top + save.bottom) / 2.f);
  EXPECT_TRUE(shown->IsSaveEntryOpen());
  Graphics().OnMouseWheel(300, 200, MouseModifiers(), 1.f);
  EXPECT_FALSE(shown->IsSaveEntryOpen());
  mEditor->CancelTextEntry();
  // So does a drag of the scroll thumb.
  Draw(frame);
  Press((save.left + save.right) / 2.f, (save.top + save.bottom) / 2.f);
  ASSERT_TRUE(shown->IsSaveEntryOpen());
  const RectF thumb = popup->GetThumbRect();
  ASSERT_FALSE(thumb.IsAllZero());
  popup->HandleClick((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2, MouseModifiers(true));
  popup->OnMouseDrag(0, 0, 0, 40.f, MouseModifiers(true));
  EXPECT_FALSE(shown->IsSaveEntryOpen());
  mEditor->CancelTextEntry();
}
