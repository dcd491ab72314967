// The drop-down button and the pop-up drawn into images on a headless meter editor: the hover's
// chevron and text shift, a text cut to the button, the greyed look, the theme colours, the
// pop-up growing out of its button, scrolling and folding a group.
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/controls/MeasurementOptionMenus.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/controls/SetGUIScaleDropDownMenu.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "resources/EmbeddedFonts.h"
#include "tests/support/TempConfigDir.h"

#include <cairo.h>
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The image size in pixels. Pictures are drawn at scale 1, so a control's coordinates are also the
// pixel coordinates the tests read.
constexpr int kWidth = 600;

// An editor that measures every character 10 units wide and records what it was asked to measure,
// so a test knows exactly which prefix of a text fits a width.
class FixedWidthEditor : public IGraphics
{
public:
  static constexpr float kCharWidth = 10.f;
  using IGraphics::IGraphics;
  // Ignores the style and leaves the rectangle untouched; the width is the return value alone.
  // Five characters give 50, whatever the font size.
  float MeasureText(const TextStyle&, const char* text, RectF&) override
  {
    measured.emplace_back(text);
    return kCharWidth * static_cast<float>(std::string(text).size());
  }
  std::vector<std::string> measured;
};
constexpr int kHeight = 400;

// Draws one control at a time into an image and reads its pixels back. The pixel readers look at
// the picture of the last Render, so a test has to call Render before any of them.
class DropDownDrawing : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mEditor = mMeter->GetEditorWindow();
    ASSERT_NE(mEditor, nullptr);
    // Fonts are registered with one particular editor, so a test that puts another editor in place
    // has to run SetUp again.
    for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
      mEditor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  }
  ~DropDownDrawing() override
  {
    if (mSurface != nullptr)
      qg_surface::destroy(mSurface);
  }
  void Render(IControl& control)
  {
    // A new surface for each picture keeps the previous one from showing through. Pixels needed
    // after the next Render must therefore be copied out first.
    if (mSurface != nullptr)
      qg_surface::destroy(mSurface);
    mSurface = qg_surface::create_image(kWidth, kHeight, 1.0);
    qg_context* context = qg_context::create_for_surface(mSurface);
    mEditor->LoadFontsIntoContext(*context);
    mEditor->SetDrawingTarget(context, mSurface);
    mEditor->SetCurrentControlRect(control.GetDrawRect());
    control.Draw(*mEditor);
    // The editor lets go of the target before the context is destroyed, so that it keeps no
    // pointer to a dead object.
    mEditor->SetDrawingTarget(nullptr, nullptr);
    qg_context::destroy(context);
    // Cairo requires a flush before the image data is read directly.
    cairo_surface_flush(mSurface->cairoSurface);
  }
  uint32_t Pixel(int x, int y) const
  {
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast to
    // 32-bit pixels. Alpha is in the top eight bits, then red, green and blue.
    const unsigned char* data = cairo_image_surface_get_data(mSurface->cairoSurface);
    return reinterpret_cast<const uint32_t*>(data +
                                             y * cairo_image_surface_get_stride(mSurface->cairoSurface))[x];
  }
  int Alpha(int x, int y) const { return static_cast<int>(Pixel(x, y) >> 24); }
  // The first column from the left with a nearly opaque pixel between rows top and bottom.
  int FirstSolidColumn(int left, int right, int top, int bottom) const
  {
    // Columns are the outer loop, so the first hit is the leftmost one. The threshold of 200
    // passes over the faint antialiased edges of the glyphs.
    for (int x = left; x < right; ++x)
      for (int y = top; y < bottom; ++y)
        if (Alpha(x, y) > 200)
          return x;
    // No solid pixel in the area; a caller has to rule out -1 before computing with the column.
    return -1;
  }
  int SolidPixels(int left, int right, int top, int bottom) const
  {
    int n = 0;
    for (int x = left; x < right; ++x)
      for (int y = top; y < bottom; ++y)
        n += Alpha(x, y) > 200 ? 1 : 0;
    return n;
  }
  // Time passes with the button's redraw checks (a run shows the progress of the check before).
  void Settle(QuorvanDropDownMenu& menu, double seconds)
  {
    mClock.AdvanceSeconds(seconds);
    menu.IsDirty();
    menu.IsDirty();
  }

  // Declared ahead of the meter, so it is constructed before it and destroyed after it.
  TempConfigDir mConfig;
  ManualAnimationClock mClock; // outlives the editor's controls
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphics* mEditor = nullptr; // owned by the meter
  // Owned by the fixture: replaced in Render, freed in the destructor, null until the first
  // picture.
  qg_surface* mSurface = nullptr;
};
} // namespace

TEST_F(DropDownDrawing, HoverTurnsTheChevronDownAndShiftsTheTextByAFifthOfTheSize)
{
  auto* menu = new TextSizeDropDownMenu(mMeter.get(), RectF(20, 20, 260, 50));
  mEditor->AddControl(menu);
  menu->SetAnimationClock(mClock);
  menu->Style().showSideLabel = false;
  const float size = menu->Style().buttonTextSize;
  // The last 30 pixels, from 230 on, count as the chevron's area. The text search stops there, so
  // the chevron is not mistaken for text.
  const int chevronLeft = 260 - 30;
  Render(*menu);
  const int restText = FirstSolidColumn(20, chevronLeft, 20, 50);
  const int restChevron = SolidPixels(chevronLeft, 260, 20, 50);
  ASSERT_GE(restText, 0) << "the text is drawn";
  // The rest angle is remembered rather than written as a number; the test needs it to differ from
  // 0 and to come back after the hover.
  const float restTurn = menu->ChevronAnimation().GetValue();

  menu->OnMouseOver(100, 35, MouseModifiers());
  Settle(*menu, 1.0);
  EXPECT_EQ(menu->HoverAnimation().GetValue(), 1.f);
  EXPECT_EQ(menu->ChevronAnimation().GetValue(), 0.f) << "pointing down";
  EXPECT_NE(restTurn, 0.f);
  Render(*menu);
  // Columns are whole pixels while the shift is a fraction of the text size, hence the tolerance
  // of one. A size of 18 would move the text by 3.6.
  EXPECT_NEAR(FirstSolidColumn(20, chevronLeft, 20, 50) - restText, 0.2f * size, 1.0f);
  EXPECT_NE(SolidPixels(chevronLeft, 260, 20, 50), 0);

  menu->OnMouseOut();
  Settle(*menu, 1.0);
  EXPECT_EQ(menu->ChevronAnimation().GetValue(), restTurn);
  Render(*menu);
  // With both animations back at rest the picture has to match the first one exactly, without a
  // tolerance.
  EXPECT_EQ(FirstSolidColumn(20, chevronLeft, 20, 50), restText);
  EXPECT_EQ(SolidPixels(chevronLeft, 260, 20, 50), restChevron);
}

TEST_F(DropDownDrawing, TextLongerThanTheButtonIsCutToItsLongestFittingPrefixWithoutAnEllipsis)
{
  auto* editor = new FixedWidthEditor(mMeter.get());
  // The builder's objects go with the meter's own editor.
  mMeter->GetEditorLinks() = MeterEditorLinks();
  mMeter->SetGraphics(editor);
  mEditor = editor;
  // Runs a second time to register the fonts with the new editor; it also fetches mEditor from the
  // meter again.
  SetUp();
  auto* menu = new TextSizeDropDownMenu(mMeter.get(), RectF(20, 20, 260, 50));
  mEditor->AddControl(menu);
  menu->SetAnimationClock(mClock);
  DropDownMenuStyle& style = menu->Style();
  style.showSideLabel = false;
  // Without the side label and the chevron, the text has the width between the two insets to
  // itself, which is what the formula below assumes.
  style.showChevron = false;
  const float size = style.buttonTextSize;
  // The text runs from 0.7 sizes inside the left edge to the right inset before the end.
  const float available = (260 - (0.7f * size - size / 3.6f) - style.rightInset) - (20 + 0.7f * size);
  // With a size of 18 and a right inset of 0, the text would run from 32.6 to 252.4. That leaves
  // 219.8 units, and so 21 whole characters of 10.
  const std::size_t fits = static_cast<std::size_t>(std::floor(available / FixedWidthEditor::kCharWidth));
  const std::string text = "TRUEPEAKLOUDNESSRANGEDIALOGUEGATEMOMENTARY";
  // The text has 42 characters and measures 420 units, against a button 240 wide.
  ASSERT_LT(fits, text.size());
  // Keeps the subtractions of 1 and 3 below from wrapping around, as the count is unsigned.
  ASSERT_GT(fits, 3u);
  // The button shows the item that matches the parameter's current value, so this is the item
  // whose text gets replaced.
  const int id = static_cast<int>(mMeter->GetParam(Param::TextScaling)->Value());
  const auto picture = [&](const std::string& shown)
  {
    menu->SetItemText(id, shown);
    Render(*menu);
    // The pixels are copied because the next call destroys the surface they came from.
    std::vector<uint32_t> pixels;
    for (int y = 20; y < 50; ++y)
      for (int x = 20; x < 260; ++x)
        pixels.push_back(Pixel(x, y));
    return pixels;
  };
  const std::vector<uint32_t> cut = picture(text);
  // The full text must have been measured by this editor; otherwise the fixed character width
  // would not explain where the cut falls.
  EXPECT_NE(std::find(editor->measured.begin(), editor->measured.end(), text), editor->measured.end());
  EXPECT_EQ(cut, picture(text.substr(0, fits))) << "the longest prefix that fits, drawn whole";
  EXPECT_NE(cut, picture(text.substr(0, fits - 1)));
  // Three characters fewer plus three dots is as long as the fitting prefix, so an ellipsis would
  // have had room.
  EXPECT_NE(cut, picture(text.substr(0, fits - 3) + "...")) << "no ellipsis";
}

TEST_F(DropDownDrawing, GreyedButtonIsDrawnWithoutColourAt70PercentBrightness)
{
  auto* menu = new TextSizeDropDownMenu(mMeter.get(), RectF(20, 20, 260, 50));
  mEditor->AddControl(menu);
  menu->SetAnimationClock(mClock);
  // Three different channel values, so that a loss of colour shows as the channels becoming equal.
  menu->Style().buttonFill = ColorARGB(255, 200, 40, 0);
  Render(*menu);
  // Two rows below the button's top edge, where the sample meets the fill and not the text.
  const uint32_t colour = Pixel(140, 22);
  EXPECT_NE((colour >> 16) & 0xFF, colour & 0xFF) << "red before greying";
  menu->GrayOut(true);
  Render(*menu); // the fade starts in the draw
  Settle(*menu, 1.0);
  // Drawn again because the surface still holds the picture from the start of the fade.
  Render(*menu);
  const uint32_t grey = Pixel(140, 22);
  const int r = static_cast<int>((grey >> 16) & 0xFF), g = static_cast<int>((grey >> 8) & 0xFF),
            b = static_cast<int>(grey & 0xFF);
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);
  EXPECT_GT(r, 0);
  // The exact value checked next is about 58.5: 0.3 * 200 + 0.59 * 40 gives 83.6, and 70 % of that
  // is 58.52.
  EXPECT_LT(r, 200) << "darker than the brightest channel of the colour";
  // Exactly: the colour's grey (0.3 R + 0.59 G + 0.11 B) at 70 % brightness.
  EXPECT_NEAR(r, 0.7 * (0.3 * 200 + 0.59 * 40 + 0.11 * 0), 1.0);
}

TEST_F(DropDownDrawing, GuiScaleAndOptionMenusTakeTheThemeColours)
{
  // These two menus live on the stack and are never added to the editor, so neither may be handed
  // to it.
  SetGUIScaleDropDownMenu scale(mMeter.get(), RectF(0, 0, 200, 30));
  TextSizeDropDownMenu text(mMeter.get(), RectF(0, 40, 200, 70));
  // Dark first, then light on the same objects: the colours have to follow a change, not just be
  // right once.
  for (double dark : {1.0, 0.0})
  {
    mMeter->GetParam(Param::PluginDarkTheme)->Set(dark);
    for (QuorvanDropDownMenu* menu :
         {static_cast<QuorvanDropDownMenu*>(&scale), static_cast<QuorvanDropDownMenu*>(&text)})
    {
      // Called for its side effect: the redraw check is where the menu brings its style in line
      // with the theme parameter.
      menu->IsDirty();
      EXPECT_EQ(menu->Style().panelFill,
                dark > 0.5 ? ColorARGB(255, 49, 51, 53) : ColorARGB(255, 250, 250, 250));
      EXPECT_EQ(menu->Style().itemTextColor,
                dark > 0.5 ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35));
      EXPECT_EQ(menu->Style().selectedFill,
                dark > 0.5 ? ColorARGB(255, 75, 86, 102) : ColorARGB(255, 220, 220, 220));
    }
  }
}

TEST_F(DropDownDrawing, PopupGrowsOutOfItsButton)
{
  auto* menu = new TextSizeDropDownMenu(mMeter.get(), RectF(100, 150, 300, 180));
  mEditor->AddControl(menu);
  auto* popup = new QuorvanDropDownMenuGlobal(RectF(0, 0, kWidth, kHeight));
  mEditor->AddControl(popup);
  menu->SetAnimationClock(mClock);
  // Both controls get the manual clock before the press, so the opening animation runs on test
  // time from its start.
  popup->SetAnimationClock(mClock);
  menu->OnMouseDown(200, 165, MouseModifiers(true));
  ASSERT_TRUE(popup->IsOpen());
  // The rectangle of the fully open panel, available at once although the picture still has to
  // grow to it.
  const RectF panel = popup->GetPanelRect();
  auto inkRows = [&]
  {
    // Column 200 is the middle of the button. If it holds no solid pixel the result is 400 and -1.
    int top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
      if (Alpha(200, y) > 200)
      {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    return std::make_pair(top, bottom);
  };
  popup->IsDirty();
  Render(*popup);
  const auto closed = inkRows();
  EXPECT_GT(closed.first, panel.top + 20) << "just opened: little more than the button";
  // Short enough to catch the panel between closed and open; its top edge must lie strictly
  // between the two.
  mClock.AdvanceSeconds(0.05);
  popup->IsDirty();
  popup->IsDirty();
  Render(*popup);
  const auto growing = inkRows();
  mClock.AdvanceSeconds(1.0);
  popup->IsDirty();
  popup->IsDirty();
  Render(*popup);
  const auto open = inkRows();
  EXPECT_LT(growing.first, closed.first);
  EXPECT_LT(open.first, growing.first);
  EXPECT_NEAR(open.first, panel.top, 1.5);
  // inkRows returns the last painted row, while the panel's bottom is the edge after it: a bottom
  // of 380 means row 379.
  EXPECT_NEAR(open.second, panel.bottom - 1, 1.5);
}

// Compares pop-up pictures by how much ink each pixel row holds, so the tests need not recognise
// any text. OpenChannelMenu opens the list, OpenFully settles and draws it, and Profile then reads
// that picture.
class PopupPictures : public DropDownDrawing
{
protected:
  int Channel(uint32_t pixel, int shift) const { return static_cast<int>((pixel >> shift) & 0xFFu); }
  // Per pixel row of the panel, the pixels of the list area that differ clearly from the row's
  // own fill at its left edge: the text and marks the row shows.
  std::vector<int> Profile(const RectF& panel, float right) const
  {
    std::vector<int> profile;
    for (int y = static_cast<int>(panel.top); y < static_cast<int>(panel.bottom); ++y)
    {
      // The fill is sampled anew for each pixel row, so a row with a background of its own, such
      // as the selected one, does not count as ink.
      const uint32_t fill = Pixel(static_cast<int>(panel.left) + 3, y);
      int ink = 0;
      for (int x = static_cast<int>(panel.left) + 10; x < static_cast<int>(right) - 2; ++x)
      {
        const uint32_t p = Pixel(x, y);
        for (int shift : {16, 8, 0})
          if (std::abs(Channel(p, shift) - Channel(fill, shift)) > 60)
          {
            ++ink;
            // One differing channel is enough; leaving the loop here counts the pixel once instead
            // of up to three times.
            break;
          }
      }
      profile.push_back(ink);
    }
    return profile;
  }
  // Rows (of the row height) from the panel top that show any ink.
  static int InkedRows(const std::vector<int>& profile, float rowHeight)
  {
    int rows = 0;
    // The step drops any fraction of the height, so the bands match the rows for whole heights. A
    // height below 1 would give a step of 0 and an endless loop.
    for (std::size_t start = 0; start < profile.size(); start += static_cast<std::size_t>(rowHeight))
    {
      int ink = 0;
      for (std::size_t y = start; y < std::min(profile.size(), start + static_cast<std::size_t>(rowHeight)); ++y)
        ink += profile[y];
      rows += ink > 0 ? 1 : 0;
    }
    return rows;
  }
  // Opaque rows of the panel's middle column.
  int PaintedHeight(const RectF& panel) const
  {
    int rows = 0;
    // Scans the full image height instead of the panel's own range, so paint above or below the
    // reported panel would show up in the count.
    for (int y = 0; y < kHeight; ++y)
      rows += Alpha(static_cast<int>((panel.left + panel.right) / 2), y) > 200 ? 1 : 0;
    return rows;
  }
  // The channel menu (104 entries) opened from a button near the bottom.
  void OpenChannelMenu()
  {
    mMenu = new ChannelDropDownMenu(mMeter.get(), RectF(20, 340, 140, 370), Param::ChannelConfiguration, -1);
    mEditor->AddControl(mMenu);
    mPopup = new QuorvanDropDownMenuGlobal(RectF(0, 0, kWidth, kHeight));
    mEditor->AddControl(mPopup);
    mMenu->SetAnimationClock(mClock);
    mPopup->SetAnimationClock(mClock);
    mMenu->OnMouseDown(50, 355, MouseModifiers(true));
  }
  void OpenFully(QuorvanDropDownMenuGlobal& popup)
  {
    // One second takes the running animation to its end. The tests also call this after scrolling
    // or folding, because the pixel readers need a new picture.
    mClock.AdvanceSeconds(1.0);
    popup.IsDirty();
    popup.IsDirty();
    Render(popup);
  }

  ChannelDropDownMenu* mMenu = nullptr;      // owned by the editor
  QuorvanDropDownMenuGlobal* mPopup = nullptr; // owned by the editor
};

TEST_F(PopupPictures, AWheelNotchMovesTheRowsUpByTheScrollOffset)
{
  OpenChannelMenu();
  QuorvanDropDownMenuGlobal* popup = mPopup;
  ChannelDropDownMenu* menu = mMenu;
  ASSERT_TRUE(popup->IsOpen());
  // 104 entries in an image 400 high would leave less than 4 pixels each, so the list has to
  // scroll.
  ASSERT_TRUE(popup->IsScrolling());
  OpenFully(*popup);
  const RectF panel = popup->GetPanelRect();
  // The list ends where the scroll track begins; the track is left out because its marks do not
  // move with the rows.
  const float listRight = popup->GetTrackRect().left;
  const std::vector<int> before = Profile(panel, listRight);

  popup->OnMouseWheel(200, 200, MouseModifiers(), -1.f);
  // Rounded to whole pixels, since the profiles can only be compared row by row.
  const int offset = static_cast<int>(std::lround(popup->GetScrollOffset()));
  ASSERT_GT(offset, 10);
  OpenFully(*popup);
  const std::vector<int> after = Profile(panel, listRight);
  // Inside the panel (clear of its edges) the rows show what stood `offset` pixels lower.
  const auto mismatch = [&](int shift)
  {
    long sum = 0;
    // For an offset of 30 and a panel 360 high, y runs from 40 to 289 and row 40 is compared with
    // the earlier row 70. The bounds do not depend on the shift, so both sums cover the same rows.
    for (std::size_t y = 40; y + 40 + static_cast<std::size_t>(offset) < before.size(); ++y)
      sum += std::abs(after[y] - before[y + static_cast<std::size_t>(shift)]);
    return sum;
  };
  long ink = 0;
  for (int v : before)
    ink += v;
  ASSERT_GT(ink, 1000);
  // The shifted comparison must fit at least ten times better than the unshifted one. The next
  // check also limits it to 5 % of the ink, which leaves room for small drawing differences.
  EXPECT_LT(mismatch(offset) * 10, mismatch(0)) << "the picture moved up by the offset";
  EXPECT_LT(mismatch(offset), ink / 20);
}

TEST_F(PopupPictures, FoldingAGroupShortensThePanelByItsRows)
{
  OpenChannelMenu();
  QuorvanDropDownMenuGlobal* popup = mPopup;
  ChannelDropDownMenu* menu = mMenu;
  ASSERT_TRUE(popup->IsOpen());
  // One entry for each of the six groups, 0 meaning folded. The Relayout that follows makes the
  // open pop-up take over the new states.
  menu->SetGroupStates(std::vector<int16_t>(6, 0));
  popup->Relayout(popup->GetRowHeight(), menu->GetDrawRect());
  ASSERT_EQ(popup->VisibleRowCount(), 7);
  OpenFully(*popup);
  const float row = popup->GetRowHeight();
  // Copied before the group is opened, because the click changes the panel.
  const RectF folded = popup->GetPanelRect();
  const int foldedHeight = PaintedHeight(folded);
  EXPECT_NEAR(foldedHeight, 7 * row, 3.0) << "AUTO and six folded headers";
  EXPECT_EQ(InkedRows(Profile(folded, folded.right), row), 7);

  // Opening the first group (two layouts) lengthens the picture by two rows.
  const RectF header = popup->GetRowRect(menu->Entries(), 1, row);
  // A click in the middle of the header toggles its group. Row 1 is the first header, as AUTO
  // takes row 0, and the count goes from 7 to 9.
  popup->OnMouseDown((header.left + header.right) / 2, (header.top + header.bottom) / 2, MouseModifiers(true));
  ASSERT_EQ(popup->VisibleRowCount(), 9);
  OpenFully(*popup);
  const RectF opened = popup->GetPanelRect();
  EXPECT_NEAR(PaintedHeight(opened) - foldedHeight, 2 * row, 3.0);
  // Counting inked bands as well as the height shows that the two added rows really hold text and
  // are not just empty panel.
  EXPECT_EQ(InkedRows(Profile(opened, opened.right), row), 9);
}
