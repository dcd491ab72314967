// The buttons of the top bar on the meter's headless editor. The three window switches: the
// start-up hop once after the first tick, each after its own delay; the press through the editor
// path that closes the other windows; the icon colour per theme and window state, and the drawn
// icons. The "FILES" button: the press that opens the file-browse page, its colour and hover.
#include "tests/meter/editor/support_control_editor.h"
#include "tests/meter/editor/support_control_image.h"

#include "meter/controls/BrowseFile.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using TopBarButtons = ControlEditorTest;

struct SwitchKind
{
  const char* name;
  int param;
  double delayMs;
  std::function<WindowSwitch*(IPlugBase*, const RectF&, double, const AnimationClock&)> make;
};

const SwitchKind kKinds[] = {
    {"view", Param::ViewWindowOpen, 100,
     [](IPlugBase* p, const RectF& r, double h, const AnimationClock& c) {
       return new ViewSelectorButton(p, r, Param::ViewWindowOpen, h, c);
     }},
    {"export", Param::ExportWindowOpen, 200,
     [](IPlugBase* p, const RectF& r, double h, const AnimationClock& c) {
       return new ExportSwitch(p, r, Param::ExportWindowOpen, h, c);
     }},
    {"settings", Param::SettingsWindowOpen, 250,
     [](IPlugBase* p, const RectF& r, double h, const AnimationClock& c) {
       return new SettingsSwitch(p, r, Param::SettingsWindowOpen, h, c);
     }},
};

TEST_F(TopBarButtons, TopBarSwitchesHopOnceAfterTheirDelaysAndHeaderSwitchesNever)
{
  WindowSwitch* top[3];
  WindowSwitch* header[3];
  for (int i = 0; i < 3; ++i)
  {
    top[i] = Add(kKinds[i].make(mMeter.get(), RectF(10 + 50 * i, 10, 50 + 50 * i, 50), 1.0, mClock));
    header[i] = Add(kKinds[i].make(mMeter.get(), RectF(10 + 50 * i, 100, 50 + 50 * i, 140), 0.0, mClock));
  }
  double peak[3] = {0, 0, 0};
  double firstMove[3] = {-1, -1, -1};
  for (double t = 0; t < 2000; t += IGraphicsWin::kTimerPeriodMs)
  {
    Advance(IGraphicsWin::kTimerPeriodMs);
    for (int i = 0; i < 3; ++i)
    {
      const double v = top[i]->Hop().GetValue();
      if (v > 0 && firstMove[i] < 0)
        firstMove[i] = t;
      peak[i] = std::max(peak[i], v);
      ASSERT_EQ(header[i]->Hop().GetValue(), 0.0) << kKinds[i].name;
    }
  }
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(kKinds[i].name);
    EXPECT_NEAR(firstMove[i], kKinds[i].delayMs, 2 * IGraphicsWin::kTimerPeriodMs);
    EXPECT_GT(peak[i], 0.99);
    EXPECT_EQ(top[i]->Hop().GetValue(), 0.0) << "back down";
    EXPECT_EQ(top[i]->Hop().GetPhase(), ControlAnimation::kPhaseDone);
  }
  Advance(1000);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(top[i]->Hop().GetValue(), 0.0) << kKinds[i].name << ": it plays once";
}

TEST_F(TopBarButtons, APressTogglesItsWindowAndClosesTheOthers)
{
  for (int i = 0; i < 3; ++i)
    Add(kKinds[i].make(mMeter.get(), RectF(10 + 50 * i, 10, 50 + 50 * i, 50), 1.0, mClock));
  P(Param::SettingsWindowOpen).Set(0);
  P(Param::ViewWindowOpen).Set(0);
  P(Param::ExportWindowOpen).Set(0);

  Click(130, 30); // settings
  EXPECT_EQ(Value(Param::SettingsWindowOpen), 1.0);
  Click(30, 30); // view
  EXPECT_EQ(Value(Param::ViewWindowOpen), 1.0);
  EXPECT_EQ(Value(Param::SettingsWindowOpen), 0.0) << "opening the view window closed the settings";
  Click(80, 30); // export
  EXPECT_EQ(Value(Param::ExportWindowOpen), 1.0);
  EXPECT_EQ(Value(Param::ViewWindowOpen), 0.0);
  DoubleClick(80, 30);
  EXPECT_EQ(Value(Param::ExportWindowOpen), 1.0) << "a double click is two presses";
  Click(80, 30);
  EXPECT_EQ(Value(Param::ExportWindowOpen), 0.0);
  EXPECT_EQ(Value(Param::SettingsWindowOpen) + Value(Param::ViewWindowOpen), 0.0);
}

TEST_F(TopBarButtons, HoverShowsTheHandAndRunsTheHalo)
{
  auto* settings = Add(kKinds[2].make(mMeter.get(), RectF(10, 10, 50, 50), 1.0, mClock));
  Move(30, 30);
  EXPECT_EQ(Cursor(), 11);
  Advance(310);
  EXPECT_EQ(settings->Hover().GetValue(), 1.0);
  Move(300, 150);
  EXPECT_EQ(Cursor(), 0);
  Advance(610);
  EXPECT_EQ(settings->Hover().GetValue(), 0.0);
}

TEST_F(TopBarButtons, IconColourFollowsTheThemeAndTheWindowState)
{
  struct Case
  {
    double dark, open;
    int rgb[3];
  } cases[] = {
      {0, 0, {29, 31, 35}}, {0, 1, {29, 31, 35}}, {1, 0, {210, 210, 210}}, {1, 1, {250, 250, 250}}};
  for (const SwitchKind& kind : kKinds)
  {
    WindowSwitch* control = Add(kind.make(mMeter.get(), RectF(0, 0, 40, 40), 0.0, mClock));
    for (const Case& c : cases)
    {
      P(Param::PluginDarkTheme).Set(c.dark);
      P(kind.param).Set(c.open);
      const ColorARGB color = control->IconColor();
      EXPECT_EQ(color.r, c.rgb[0]) << kind.name << " dark " << c.dark << " open " << c.open;
      EXPECT_EQ(color.g, c.rgb[1]);
      EXPECT_EQ(color.b, c.rgb[2]);
    }
  }
}

// Pixels of the icons at rest (90 %, no halo), in the light theme's colour.
TEST_F(TopBarButtons, IconsAreDrawnWhereTheirShapesLie)
{
  P(Param::PluginDarkTheme).Set(0);
  struct Probe
  {
    int kind, x, y;
    bool inked;
  } probes[] = {
      {2, 20, 20, false}, // gear: the hole
      {2, 29, 20, true},  // the ring between hole and tooth roots
      {2, 20, 2, false},  // outside the teeth
      {1, 11, 20, true},  // export: the box's left side
      {1, 21, 18, true},  // the arrow's start by the box's centre
      {1, 25, 14, true},  // the arrow's shaft
      {1, 4, 4, false},   // outside the inset box
      {0, 20, 10, true},  // view: the frame's top bar (grid y 3 to 5)
      {0, 18, 20, true},  // the contrast square's left half
      {0, 22, 20, false}, // the cut-out right half of its disc
      {0, 15, 14, false}, // between the frame and the square
  };
  ControlImage image(*mEditor, 40, 40);
  std::unique_ptr<WindowSwitch> controls[3];
  for (int i = 0; i < 3; ++i)
    controls[i].reset(kKinds[i].make(mMeter.get(), RectF(0, 0, 40, 40), 0.0, mClock));
  for (int i = 0; i < 3; ++i)
  {
    image.Render(*controls[i]);
    for (const Probe& p : probes)
    {
      if (p.kind != i)
        continue;
      const int alpha = static_cast<int>(image.Pixel(p.x, p.y) >> 24);
      if (p.inked)
      {
        EXPECT_GT(alpha, 200) << kKinds[i].name << " at " << p.x << "," << p.y;
        EXPECT_LT(image.Red(p.x, p.y), 60) << kKinds[i].name << " dark ink";
      }
      else
        EXPECT_LT(alpha, 40) << kKinds[i].name << " at " << p.x << "," << p.y;
    }
  }
}
TEST_F(TopBarButtons, FilesButtonOpensTheFileBrowsePage)
{
  Add(new BrowseFile(mMeter.get(), RectF(20, 10, 105, 40), mClock));
  P(Param::FileBrowsePageOpen).Set(0);
  const double before = Value(Param::ImportButton);
  Click(60, 25);
  EXPECT_EQ(Value(Param::FileBrowsePageOpen), 1.0);
  EXPECT_EQ(Value(Param::ImportButton), before) << "its own parameter stays";
  EXPECT_EQ(Cursor(), 0);
  Click(60, 25);
  EXPECT_EQ(Value(Param::FileBrowsePageOpen), 1.0) << "a press only opens";
}

TEST_F(TopBarButtons, FilesButtonColourFollowsTheThemeAndRisesToOpaqueWhenHovered)
{
  auto* files = Add(new BrowseFile(mMeter.get(), RectF(20, 10, 105, 40), mClock));
  struct Case
  {
    double dark;
    int restAlpha, rgb;
  } cases[] = {{0, 229, 29}, {1, 216, 250}};
  for (const Case& c : cases)
  {
    P(Param::PluginDarkTheme).Set(c.dark);
    Move(300, 150);
    Advance(400);
    EXPECT_EQ(files->LabelColor().a, c.restAlpha) << "dark " << c.dark;
    EXPECT_EQ(files->LabelColor().r, c.rgb);
    Move(60, 25);
    EXPECT_EQ(Cursor(), 11);
    Advance(320);
    EXPECT_EQ(files->LabelColor().a, 255) << "hovered, dark " << c.dark;
  }
}
} // namespace
