// The page switchers, dots, tab rows, the histogram view switch and the A/B tabs on a recording
// plug-in and the manual clock: stepping with wrap-around, values outside the page list shown and
// stepped from the nearest page, the dots' spans, the tab row's slide, the icon replays, the A/B
// marks and theme, and a picture of every kind at GUI scale 1 and 2 probed at its accent colours.
#include "WDL/IPlug/StateChunk.h"
#include "meter/controls/ABTabs.h"
#include "meter/controls/HistogramViewSwitch.h"
#include "meter/controls/MultiTabs.h"
#include "meter/controls/PageSwitcher.h"
#include "meter/core/ParameterIndex.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Param;

// The position of a name is the parameter value that selects it, so the order matters.
const std::vector<std::string> kSettingsPages = {"LOUDNESS", "DYNAMICS",  "PEAK METER", "TARGETS",
                                                 "ANALYZE",  "NORMALIZE", "ADVANCED",   "HELP"};
const std::vector<std::string> kViewPages = {"VIEW", "INTERFACE", "GRAPHICS"};
const RectF kSwitcherRect(0, 0, 280, 35);
const RectF kTabsRect(0, 0, 280, 30);

// A bystander that draws nothing; it shows whether a press on another control marks the whole
// editor for repainting.
class Plain : public IControl
{
public:
  Plain() : IControl(RectF(0, 0, 10, 10)) {}
  void Draw(IGraphics&) override {}
};

// Runs the editor's animations over `ms` (a run shows the progress of the update before it).
void Advance(DisplayBench& bench, double ms)
{
  // IsDirty wants a rectangle to fill, but it is called here for its side effect of updating the
  // animations. The first call takes in the new time and the second makes it visible.
  RectF dirty;
  bench.clock.AdvanceMs(ms);
  bench.editor->IsDirty(dirty);
  bench.editor->IsDirty(dirty);
}

double Value(DisplayBench& bench, int paramIdx)
{
  return bench.plug.GetParam(paramIdx)->Value();
}

// Pixels of the logical rect within `tolerance` per channel of the colour.
int CountNear(const RenderTarget& target, const RectF& rect, int r, int g, int b, int tolerance)
{
  int count = 0;
  for (double y = rect.top + 0.5 / target.scale; y < rect.bottom; y += 1.0 / target.scale)
    for (double x = rect.left + 0.5 / target.scale; x < rect.right; x += 1.0 / target.scale)
    {
      const SheetColor c = target.At(x, y);
      if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
        ++count;
    }
  return count;
}

TEST(PageSwitcher, StepsWithWrapAroundFromTheShownPage)
{
  struct Case
  {
    int param;
    double value;
    // The pointer position alone decides the direction: below 140, the middle of the switcher, it
    // steps back; from 140 on it steps forward.
    float x;
    int expected;
  };
  const float left = 40, centre = 140, right = 240;
  // Stepping starts from the page that is shown, not from the raw value. 1000 shows page 7, so
  // left gives 6 and right wraps to 0; -1 shows page 0, so left wraps to 2 and right gives 1.
  const Case cases[] = {
      {SettingsPage, 0, left, 7}, {SettingsPage, 7, right, 0},   {SettingsPage, 3, centre, 4},
      {SettingsPage, 3, left, 2}, {SettingsPage, 1000, left, 6}, {SettingsPage, 1000, right, 0},
      {ViewPage, -1, left, 2},    {ViewPage, -1, right, 1},      {ViewPage, 2, right, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.param << " at " << c.value << ", x " << c.x);
    DisplayBench bench(280, 35);
    const auto& names = c.param == SettingsPage ? kSettingsPages : kViewPages;
    auto* pages = bench.Add(new PageSwitcher(&bench.plug, kSwitcherRect, c.param, names, bench.clock));
    bench.plug.Set(c.param, c.value);
    bench.Draw(*pages); // a value past the names draws the nearest page
    pages->OnMouseDown(c.x, 17, MouseModifiers(true));
    EXPECT_EQ(Value(bench, c.param), c.expected);
    // The trailing 2 is the same whichever page is chosen, so it is not the page number. The full
    // comparison also shows that one press makes one commit.
    const std::vector<std::string> commit = {"host " + std::to_string(c.param),
                                             "change " + std::to_string(c.param) + " 2"};
    EXPECT_EQ(bench.plug.calls, commit);
  }
}

TEST(PageSwitcher, ShowsTheNearestPageForAValueOutsideItsList)
{
  DisplayBench bench(280, 35);
  auto* settings =
      bench.Add(new PageSwitcher(&bench.plug, kSwitcherRect, SettingsPage, kSettingsPages, bench.clock));
  auto* view = bench.Add(new PageSwitcher(&bench.plug, kSwitcherRect, ViewPage, kViewPages, bench.clock));
  bench.plug.Set(SettingsPage, 1000);
  bench.plug.Set(ViewPage, -1);
  // The raw values 1000 and -1 are clamped when the page is read, with no draw or press needed
  // first.
  EXPECT_EQ(settings->CurrentPage(), 7);
  EXPECT_EQ(view->CurrentPage(), 0);
}

TEST(PageSwitcher, HoverLightsTheArrowOfTheHalfUnderThePointer)
{
  DisplayBench bench(280, 35);
  auto* pages =
      bench.Add(new PageSwitcher(&bench.plug, kSwitcherRect, SettingsPage, kSettingsPages, bench.clock));
  pages->OnMouseOver(140, 17, MouseModifiers());
  // 350 ms is enough for an arrow to light up fully. The 650 ms used below also covers the fade of
  // the arrow that was left.
  Advance(bench, 350);
  EXPECT_DOUBLE_EQ(pages->RightHover().GetValue(), 1.0) << "the centre counts as the right half";
  EXPECT_DOUBLE_EQ(pages->LeftHover().GetValue(), 0.0);
  // One unit further left crosses the middle: the lit arrow goes out while the other comes on,
  // without the pointer leaving the control.
  pages->OnMouseOver(139, 17, MouseModifiers());
  Advance(bench, 650);
  EXPECT_DOUBLE_EQ(pages->LeftHover().GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(pages->RightHover().GetValue(), 0.0);
  pages->OnMouseOut();
  Advance(bench, 650);
  EXPECT_DOUBLE_EQ(pages->LeftHover().GetValue(), 0.0);
}

TEST(PageSwitcherIndicator, DotsSpanTheirRowAndLightTheShownPage)
{
  struct Case
  {
    int dots;
    double span;
  };
  // The span between the outer centres fits 7.5 * dots - 1.5: 8 dots give 58.5, 4 give 28.5 and 3
  // give 21. The second check keeps the row centred in the 280 wide control.
  for (const Case& c : {Case{8, 58.5}, Case{4, 28.5}, Case{3, 21.0}})
  {
    DisplayBench bench(280, 15);
    PageSwitcherIndicator dots(&bench.plug, RectF(0, 0, 280, 15), SettingsPage, c.dots, bench.clock);
    EXPECT_DOUBLE_EQ(dots.DotCentreX(c.dots - 1) - dots.DotCentreX(0), c.span) << c.dots;
    EXPECT_DOUBLE_EQ((dots.DotCentreX(c.dots - 1) + dots.DotCentreX(0)) / 2, 140.0) << c.dots;
  }
  DisplayBench bench(280, 15);
  // With one dot there is no gap to spread over, and it sits in the middle.
  PageSwitcherIndicator single(&bench.plug, RectF(0, 0, 280, 15), SettingsPage, 1, bench.clock);
  EXPECT_DOUBLE_EQ(single.DotCentreX(0), 140.0);

  // A value past the pages lights the last dot, at full brightness only there.
  auto* dots =
      bench.Add(new PageSwitcherIndicator(&bench.plug, RectF(0, 0, 280, 15), SettingsPage, 8, bench.clock));
  bench.plug.Set(SettingsPage, 1000);
  // The tick lets the indicator notice the new value; the time after it completes the fade between
  // dots.
  dots->OnTick();
  Advance(bench, 650);
  // On black, with a draw that leaves the ground as it is, a dot's brightness shows its opacity
  // directly: 250 * 51 / 255 = 50 for a dot that is not lit.
  bench.target.Clear(0, 0, 0);
  bench.Draw(*dots, false);
  EXPECT_TRUE(ColorNear(bench.target.At(dots->DotCentreX(7), 7.5), 250, 250, 250, 3));
  EXPECT_TRUE(ColorNear(bench.target.At(dots->DotCentreX(0), 7.5), 50, 50, 50, 3)) << "51/255 of white";
}

TEST(MultiTabs, ChoosingATabCommitsItAndSlidesThePillInItsDirection)
{
  DisplayBench bench(280, 30);
  auto* tabs = bench.Add(
      new MultiTabs(&bench.plug, kTabsRect, LoudnessSettingsTab, {"ALGO", "COLORS", "OPTIONS"}, bench.clock));
  // The tab rectangles are laid out by the first draw, so a press before it hits nothing and must
  // not commit.
  tabs->OnMouseDown(250, 15, MouseModifiers(true));
  EXPECT_TRUE(bench.plug.calls.empty()) << "no tab before the first draw";
  bench.Draw(*tabs);
  Advance(bench, 500);
  // Three tabs share the 280 units equally, 93.33 each, so the third starts at 186.67 and holds
  // both 200 and 250.
  EXPECT_NEAR(tabs->TabRect(1).W(), 93.33, 0.01);
  EXPECT_EQ(tabs->SlideDirection(), 0);

  tabs->OnMouseDown(250, 15, MouseModifiers(true));
  EXPECT_EQ(Value(bench, LoudnessSettingsTab), 2);
  EXPECT_EQ(tabs->SlideDirection(), 1);
  const std::vector<std::string> commit = {"host 172", "change 172 2"};
  EXPECT_EQ(bench.plug.calls, commit);
  // The press commits and sets the direction, and this draw starts the slide; the pill has to
  // begin where it was and not jump.
  bench.Draw(*tabs);
  EXPECT_DOUBLE_EQ(tabs->PillLeft(), tabs->TabRect(0).left) << "the pill starts on the previous tab";
  Advance(bench, 200);
  EXPECT_GT(tabs->PillLeft(), tabs->TabRect(0).left);
  EXPECT_LT(tabs->PillLeft(), tabs->TabRect(2).left);
  // 460 ms in total, just past the end of the slide.
  Advance(bench, 260);
  EXPECT_NEAR(tabs->PillLeft(), tabs->TabRect(2).left, 1e-9) << "there after 0.45 s";
  EXPECT_NEAR(tabs->PillRight(), tabs->TabRect(2).right, 1e-9);

  bench.plug.calls.clear();
  tabs->OnMouseDown(200, 15, MouseModifiers(true));
  EXPECT_TRUE(bench.plug.calls.empty()) << "the chosen tab again changes nothing";
  // Back to the first tab: the direction is the sign of the move, now negative.
  tabs->OnMouseDown(10, 15, MouseModifiers(true));
  EXPECT_EQ(tabs->SlideDirection(), -1);
  EXPECT_EQ(Value(bench, LoudnessSettingsTab), 0);
}

TEST(MultiTabs, AValuePastTheLabelsShowsTheLastTab)
{
  DisplayBench bench(280, 30);
  auto* tabs =
      bench.Add(new MultiTabs(&bench.plug, kTabsRect, TruePeakSettingsTab, {"ALGO", "OPTIONS"}, bench.clock));
  bench.plug.Set(TruePeakSettingsTab, 1000);
  // No press is involved here: the draw finds the changed parameter, clamps it to the last of the
  // two tabs and starts the slide from tab 0.
  bench.Draw(*tabs);
  EXPECT_EQ(tabs->CurrentTab(), 1);
  EXPECT_EQ(tabs->SlideDirection(), 1);
  Advance(bench, 500);
  EXPECT_NEAR(tabs->PillLeft(), tabs->TabRect(1).left, 1e-9);
  bench.plug.calls.clear();
  // The press is compared with the shown tab and not with the raw 1000; otherwise it would commit
  // 1 over a value that looks the same.
  tabs->OnMouseDown(200, 15, MouseModifiers(true));
  EXPECT_TRUE(bench.plug.calls.empty()) << "the shown last tab counts as chosen";
}

TEST(HistogramViewSwitch, ReplaysAnIconOnlyWhenItsTabIsEntered)
{
  DisplayBench bench(100, 40);
  auto* view = bench.Add(new HistogramViewSwitch(&bench.plug, RectF(0, 0, 100, 40), bench.clock));
  // Starting at 1 matters because the progress shapes the icon: at 0 an icon that was never
  // hovered would be missing its drawn part.
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(view->Wave(i).GetValue(), 1.0) << "icons rest at their full shape";
  EXPECT_DOUBLE_EQ(view->Waveform().GetValue(), 1.0);
  view->OnMouseOver(16, 20, MouseModifiers());
  EXPECT_EQ(view->HoveredTab(), -1) << "no tab before the first draw";
  bench.Draw(*view);

  view->OnMouseOver(50, 20, MouseModifiers()); // dynamics
  EXPECT_EQ(view->HoveredTab(), 1);
  // Entering the tab sets the progress back to 0 at once, before time passes.
  EXPECT_DOUBLE_EQ(view->Waveform().GetValue(), 0.0);
  Advance(bench, 700);
  EXPECT_DOUBLE_EQ(view->Waveform().GetValue(), 1.0);
  view->OnMouseOver(52, 22, MouseModifiers());
  EXPECT_DOUBLE_EQ(view->Waveform().GetValue(), 1.0) << "moving within the tab replays nothing";

  view->OnMouseOver(16, 20, MouseModifiers()); // loudness
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(view->Wave(i).GetValue(), 0.0);
  // At 150 ms the first arc is under way, while the third is still inside its delay.
  Advance(bench, 150);
  EXPECT_GT(view->Wave(0).GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(view->Wave(2).GetValue(), 0.0) << "the third arc waits 0.2 s";
  // Kept to show that another move within the tab neither restarts nor advances the arc.
  const double first = view->Wave(0).GetValue();
  view->OnMouseOver(18, 21, MouseModifiers());
  EXPECT_DOUBLE_EQ(view->Wave(0).GetValue(), first);
  // 750 ms after entry, enough for the delayed third arc to finish as well.
  Advance(bench, 600);
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(view->Wave(i).GetValue(), 1.0);

  view->OnMouseOut();
  EXPECT_EQ(view->HoveredTab(), -1);
}

TEST(HistogramViewSwitch, HoverRaisesTheTruePeakWaveAndAPressChoosesTheView)
{
  DisplayBench bench(100, 40);
  auto* other = bench.Add(new Plain);
  auto* view = bench.Add(new HistogramViewSwitch(&bench.plug, RectF(0, 0, 100, 40), bench.clock));
  bench.Draw(*view);
  const double span = view->TruePeakSpan();
  EXPECT_GT(span, 0.0);
  // The amplitude rests at 0.4 of the span and rises to 0.6 on hover. The span itself must not
  // react, or the wave's limits would move with it.
  EXPECT_DOUBLE_EQ(view->TruePeakAmplitude(), 0.4 * span);
  view->OnMouseOver(84, 20, MouseModifiers());
  Advance(bench, 350);
  EXPECT_DOUBLE_EQ(view->TruePeakAmplitude(), 0.6 * span);
  EXPECT_DOUBLE_EQ(view->TruePeakSpan(), span) << "the limits stay put";

  // Made clean just before the press, so being dirty afterwards can only come from that press.
  other->SetClean();
  view->OnMouseDown(84, 20, MouseModifiers(true));
  EXPECT_EQ(Value(bench, HistogramView), 2);
  EXPECT_TRUE(other->IsDirty()) << "every control is repainted";
  const std::vector<std::string> commit = {"host 29", "change 29 2"};
  EXPECT_EQ(bench.plug.calls, commit);
  bench.plug.calls.clear();
  // A press in the margin chooses no view and commits nothing, yet still leaves the control dirty.
  view->OnMouseDown(1, 1, MouseModifiers(true));
  EXPECT_TRUE(bench.plug.calls.empty()) << "outside the tabs";
  EXPECT_TRUE(view->IsDirty());
}

TEST(ABTabs, MarksTheOtherTabWhenItsMemoryHoldsAMeasurement)
{
  DisplayBench bench(90, 40);
  StateChunk memoryA;
  StateChunk memoryB;
  auto* ab = bench.Add(new ABTabs(&bench.plug, memoryA, memoryB, RectF(0, 0, 90, 40), bench.clock));
  // Tells whether a mark is drawn on a tab by looking at a 4 by 4 area near its top right corner.
  // On a black ground an unmarked area has all 16 samples near black; fewer means something was
  // painted. The tab rectangles are read after the draw because the draw lays them out.
  const auto markPixels = [&](bool tabB)
  {
    bench.target.Clear(0, 0, 0);
    bench.Draw(*ab, false);
    const RectF& tab = tabB ? ab->TabB() : ab->TabA();
    const RectF around(tab.right - 9, 8.5f, tab.right - 5, 12.5f);
    return CountNear(bench.target, around, 0, 0, 0, 8) < 16;
  };
  struct Case
  {
    int state;
    bool storedA, storedB;
    bool markA, markB;
  };
  // A mark needs two things: the tab is not the chosen one, and its memory is not empty. In the
  // second row A holds a state but is chosen, so it stays unmarked; the third row has B stored and
  // not chosen.
  const Case cases[] = {
      {0, false, false, false, false}, {0, true, false, false, false}, {0, false, true, false, true},
      {1, true, false, true, false},   {1, true, true, true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " memories " << c.storedA << c.storedB);
    memoryA.Clear();
    memoryB.Clear();
    if (c.storedA)
      memoryA.Put(1);
    if (c.storedB)
      memoryB.Put(1);
    bench.plug.Set(StateAB, c.state);
    // The result is ignored: this draw lets the control see the new state and memories and start
    // its fades, which the next line completes.
    markPixels(false);
    Advance(bench, 350);
    EXPECT_EQ(markPixels(false), c.markA);
    EXPECT_EQ(markPixels(true), c.markB);
    // Lets what is still running settle before the next row changes the state.
    Advance(bench, 700);
  }
}

TEST(ABTabs, APressSwitchesAtOnceAndTheThemeFades)
{
  DisplayBench bench(90, 40);
  StateChunk memoryA;
  StateChunk memoryB;
  auto* ab = bench.Add(new ABTabs(&bench.plug, memoryA, memoryB, RectF(0, 0, 90, 40), bench.clock));
  ab->OnMouseDown(70, 20, MouseModifiers(true));
  EXPECT_TRUE(bench.plug.calls.empty()) << "no tab before the first draw";
  bench.Draw(*ab);
  ab->OnMouseDown(70, 20, MouseModifiers(true));
  EXPECT_EQ(Value(bench, StateAB), 1);
  EXPECT_EQ(ab->State(), 1);
  // Unlike the tab row, pressing the chosen tab is not ignored, so the log ends up with two equal
  // commits.
  ab->OnMouseDown(70, 20, MouseModifiers(true));
  const std::vector<std::string> commits = {"host 80", "change 80 2", "host 80", "change 80 2"};
  EXPECT_EQ(bench.plug.calls, commits) << "the chosen state is committed again";

  const auto themeColor = [&] { return ab->ThemeColor(); };
  // The theme colour at its light end, the start of the fade. It must stay there until a draw has
  // seen the dark theme parameter.
  EXPECT_EQ(themeColor().r, 29);
  EXPECT_EQ(themeColor().b, 35);
  bench.plug.Set(PluginDarkTheme, 1);
  bench.Draw(*ab);
  // Half-way the red value must lie strictly between both ends, which tells a fade from a jump;
  // 310 ms in total then reach the other end.
  Advance(bench, 150);
  EXPECT_GT(themeColor().r, 29);
  EXPECT_LT(themeColor().r, 250);
  Advance(bench, 160);
  EXPECT_EQ(themeColor().r, 250);
  EXPECT_EQ(themeColor().g, 250);
  EXPECT_EQ(themeColor().b, 250);
}

// Every kind on one panel, the pointer over the switcher's right arrow; probed at the tab pill's
// blue, the lit arrow's blue, the chosen histogram's disc and the chosen letter's red.
TEST(SelectionControlsPicture, AccentColoursAtGuiScaleOneAndTwo)
{
  for (double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(scale);
    DisplayBench bench(300, 200, scale);
    StateChunk memoryA;
    StateChunk memoryB;
    auto* pages = bench.Add(
        new PageSwitcher(&bench.plug, RectF(10, 10, 290, 45), SettingsPage, kSettingsPages, bench.clock));
    auto* dots = bench.Add(
        new PageSwitcherIndicator(&bench.plug, RectF(10, 45, 290, 60), SettingsPage, 8, bench.clock));
    auto* tabs = bench.Add(new MultiTabs(&bench.plug, RectF(10, 70, 290, 100), LoudnessSettingsTab,
                                         {"ALGO", "COLORS", "OPTIONS"}, bench.clock));
    auto* view = bench.Add(new HistogramViewSwitch(&bench.plug, RectF(10, 120, 110, 160), bench.clock));
    auto* ab = bench.Add(new ABTabs(&bench.plug, memoryA, memoryB, RectF(150, 120, 240, 160), bench.clock));
    bench.plug.Set(SettingsPage, 2);
    // 280 lies in the right half of the switcher, which spans 10 to 290.
    pages->OnMouseOver(280, 27, MouseModifiers());
    dots->OnTick();
    Advance(bench, 700);
    bench.target.Clear();
    // The first pass lays out the tabs and lets the controls pick up their values and start their
    // animations. After 700 ms more, the second pass on a cleared target paints the settled
    // picture that is probed.
    for (IControl* control : std::vector<IControl*>{pages, dots, tabs, view, ab})
      bench.Draw(*control, false);
    Advance(bench, 700);
    bench.target.Clear();
    for (IControl* control : std::vector<IControl*>{pages, dots, tabs, view, ab})
      bench.Draw(*control, false);
    // The scale is part of the file name, so the second run does not overwrite the picture of the
    // first.
    ASSERT_TRUE(
        bench.target.WritePng("selection_controls_x" + std::to_string(static_cast<int>(scale)) + ".png"));

    // 15 units inside the left edge and at half the row's height, within the first tab.
    EXPECT_TRUE(ColorNear(bench.target.At(10 + 15, 85), 101, 148, 245)) << "the pill on tab 0";
    EXPECT_TRUE(ColorNear(bench.target.At(290 - 17.5, 39.5), 101, 148, 245)) << "the lit right arrow";
    const RectF& loudness = view->TabRect(0);
    // The disc is as wide as the tab, so its bottom edge is half a width below the middle; 2 units
    // back from it the probe is still on the disc.
    const double rim = (loudness.top + loudness.bottom) / 2 + loudness.W() / 2 - 2;
    EXPECT_TRUE(ColorNear(bench.target.At((loudness.left + loudness.right) / 2, rim), 201, 120, 120, 3))
        << "the chosen histogram's disc";
    // The count is in device pixels, so the minimum grows with the area: 10 at scale 1 and 40 at
    // scale 2. The other letter must have none of this red.
    EXPECT_GT(CountNear(bench.target, ab->TabA(), 191, 86, 73, 6), 10 * scale * scale) << "the chosen letter";
    EXPECT_EQ(CountNear(bench.target, ab->TabB(), 191, 86, 73, 6), 0);
  }
}
} // namespace
