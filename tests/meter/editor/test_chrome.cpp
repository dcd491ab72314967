// The editor's chrome on a headless editor: the version text's hidden-game clicks on a manual
// clock and a fake date, the compact title, the theme fade of the bars, the focus row, the
// rounded panel's corners and the resize corner's colours.
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/GUIResizeCustomized.h"
#include "meter/editor/VersionInfoText.h"

#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kThemeParam = 68;
constexpr int kFocusParam = 57;

struct Game : IControl
{
  Game() : IControl(RectF(0, 0, 10, 10)) { mHidden = true; }
  void Draw(IGraphics&) override {}
};

struct VersionBench
{
  VersionBench() : display(400, 100)
  {
    game = display.Add(new Game());
    text = display.Add(new VersionInfoText(&display.plug, &version, 12, ColorARGB(), RectF(10, 10, 210, 40), display.clock));
    text->SetGameControl(game);
    SetDate(2026, 12, 19);
  }
  void SetDate(int y, int m, int d)
  {
    text->SetDateSource([y, m, d](int& year, int& month, int& day) {
      year = y;
      month = m;
      day = d;
      return true;
    });
  }
  void Click() { text->OnMouseDown(50, 20, MouseModifiers(true)); }
  // Redraws as the editor does at each 6 ms check while the text asks for it.
  void Wait(double ms)
  {
    for (double t = 0; t < ms; t += 6)
    {
      display.clock.AdvanceMs(6);
      if (text->IsDirty())
        display.Draw(*text);
    }
  }

  std::string version = "Version 2.5.14";
  DisplayBench display;
  Game* game = nullptr;
  VersionInfoText* text = nullptr;
};
} // namespace

TEST(VersionText, FiveQuickClicksOpenTheGameAndSpacedClicksNeverDo)
{
  {
    VersionBench b;
    for (int i = 0; i < 5; ++i)
      b.Click();
    EXPECT_FALSE(b.game->IsHidden());
    EXPECT_EQ(b.text->GetProgress(), 0.0);
    b.display.Draw(*b.text);
    EXPECT_FALSE(b.text->IsDirty()); // no more redraws asked for once the game is open
  }
  {
    // A third of a second drains a full step: at any redraw rate, these never add up.
    VersionBench b;
    for (int i = 0; i < 30; ++i)
    {
      b.Click();
      b.Wait(1000.0 / 3);
    }
    EXPECT_TRUE(b.game->IsHidden());
  }
  {
    // Clicks at the rate of a quick hand (every 100 ms) still get there.
    VersionBench b;
    for (int i = 0; i < 12 && b.game->IsHidden(); ++i)
    {
      b.Click();
      b.Wait(100);
    }
    EXPECT_FALSE(b.game->IsHidden());
  }
}

TEST(VersionText, ClicksCountFromTheFirstOfApril2018)
{
  const struct
  {
    int year, month;
    bool counts;
  } rows[] = {{2017, 12, false}, {2018, 3, false}, {2018, 4, true}, {2019, 1, true}};
  for (const auto& row : rows)
  {
    VersionBench b;
    b.SetDate(row.year, row.month, row.month == 3 ? 31 : 1);
    for (int i = 0; i < 5; ++i)
      b.Click();
    EXPECT_EQ(!b.game->IsHidden(), row.counts) << row.year << "-" << row.month;
  }
}

TEST(EditorChrome, TheTitleCompactsWhenItsRectLeavesNoRoom)
{
  DisplayBench display(1400, 60);
  auto* wide = display.Add(new TitleDraw(&display.plug, RectF(0, 0, 1390, 50)));
  auto* narrow = display.Add(new TitleDraw(&display.plug, RectF(0, 0, 620, 50)));
  display.Draw(*wide);
  EXPECT_EQ(wide->MakerPiece() + wide->ProductPiece(), "QUORVAN METER 2");
  display.Draw(*narrow);
  EXPECT_EQ(narrow->MakerPiece() + narrow->ProductPiece(), "QM 2");
}

TEST(EditorChrome, BarsOpenInTheirThemeAndFadeInSixTenthsOnAChange)
{
  DisplayBench display(200, 100);
  display.plug.Set(kThemeParam, 1.0);
  auto* bar = display.Add(new BottomRoundedRect(&display.plug, RectF(0, 50, 200, 100), 0.0, display.clock));
  display.Draw(*bar);
  EXPECT_TRUE(ColorNear(display.target.At(100, 75), 41, 43, 45)); // no fade at the first draw
  display.plug.Set(kThemeParam, 0.0);
  const auto step = [&](double ms) {
    for (double t = 0; t < ms; t += 6)
    {
      display.clock.AdvanceMs(6);
      RectF dirty;
      display.editor->IsDirty(dirty);
      display.Draw(*bar);
    }
  };
  step(300);
  const SheetColor halfway = display.target.At(100, 75);
  EXPECT_GT(halfway.r, 41);
  EXPECT_LT(halfway.r, 229);
  step(330);
  EXPECT_TRUE(ColorNear(display.target.At(100, 75), 229, 229, 229));
}

TEST(EditorChrome, FocusRowFollowsItsParameterAndIgnoresValuesBeyondTheFiveRows)
{
  const struct
  {
    double value;
    int row;
  } rows[] = {{0, -1}, {1, 0}, {3, 2}, {5, 4}, {6, -1}, {1000, -1}, {-2, -1}};
  for (const auto& row : rows)
    EXPECT_EQ(FocusRect::RowOf(row.value), row.row) << row.value;

  DisplayBench display(200, 300);
  auto* focus = display.Add(new FocusRect(&display.plug, RectF(0, 0, 160, 280), ColorARGB(255, 94, 104, 119), 2));
  display.plug.Set(kFocusParam, 5);
  display.Draw(*focus);
  EXPECT_TRUE(ColorNear(display.target.At(80, 250), 94, 104, 119)); // the bottom row
  EXPECT_TRUE(ColorNear(display.target.At(80, 30), 26, 28, 32));
  display.plug.Set(kFocusParam, 0);
  display.Draw(*focus);
  EXPECT_EQ(display.target.CountNot(0, 0, 160, 280, 26, 28, 32), 0);
}

TEST(EditorChrome, RoundedPanelPaintsItsCornersInTheEditorBackground)
{
  DisplayBench display(200, 200);
  display.target.Clear(255, 0, 0);
  auto* panel = display.Add(new RoundedRect(RectF(20, 20, 180, 180), ColorARGB(255, 54, 60, 69), 10));
  display.Draw(*panel, false);
  EXPECT_TRUE(ColorNear(display.target.At(21, 21), 26, 28, 32));   // a corner area
  EXPECT_TRUE(ColorNear(display.target.At(100, 100), 54, 60, 69)); // the panel
  EXPECT_TRUE(ColorNear(display.target.At(10, 10), 255, 0, 0));    // outside: untouched
}

TEST(EditorChrome, ResizeCornerIsWhiteInTheDarkThemeOrOverTheTooltipBar)
{
  const struct
  {
    double theme;
    bool tooltipBar;
    int grey;
  } rows[] = {{0, false, 29}, {1, false, 250}, {0, true, 250}};
  for (const auto& row : rows)
  {
    DisplayBench display(100, 100);
    display.plug.Set(kThemeParam, row.theme);
    auto* corner = new GUIResizeCustomized(&display.plug, display.editor, display.clock);
    display.editor->AddControl(corner);
    corner->SetTooltipBarFlag(row.tooltipBar);
    display.target.Clear(128, 128, 128);
    display.editor->SetCurrentControlRect(RectF(0, 0, 100, 100));
    corner->DrawHandle(*display.editor, RectF(60, 60, 100, 100));
    // Near the corner the gradient is opaque.
    const SheetColor c = display.target.At(98, 98);
    EXPECT_NEAR(c.r, row.grey, 3) << row.theme << " " << row.tooltipBar;
    // Above the diagonal nothing is drawn.
    EXPECT_TRUE(ColorNear(display.target.At(62, 62), 128, 128, 128));
  }
}
