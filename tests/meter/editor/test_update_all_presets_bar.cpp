// The bar "UPDATE IN ALL PRESETS" on the meter's headless editor and the manual clock: when it
// shows, a press that pushes the change into every preset, the timeout that keeps it in the
// global settings only, a second change that restarts the 6 seconds, and its theme colours.
#include "tests/meter/editor/support_control_editor.h"
#include "tests/meter/editor/support_control_image.h"

#include "meter/controls/UpdateAllPresetsControl.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Param;

const RectF kBarRect(0, 100, 320, 150); // panel 10..310 x 110..140, button 210..300 x 115..135

// Each test drives the bar in the same order: a file in the presets folder, a changed global
// setting, then time on the manual clock, during which the bar picks up the request. The bar is
// bound to SettingsWindowOpen, which is set to 1 here, so a test starts with the window open.
class UpdateAllPresetsBar : public ControlEditorTest
{
protected:
  void SetUp() override
  {
    ControlEditorTest::SetUp();
    mBar = Add(new UpdateAllPresetsControl(mMeter.get(), kBarRect, SettingsWindowOpen, mClock));
    P(SettingsWindowOpen).Set(1);
    // Only the path is built here. The file appears when a test calls WritePreset, which the
    // empty-folder case depends on.
    mPresetPath = CustomPresets(mMeter.get(), false).GetPresetsFolderPath() + "/0";
  }
  void WritePreset(const std::string& path = "")
  {
    ASSERT_TRUE(SavePresetFile(*mMeter, "MINE", path.empty() ? mPresetPath : path));
  }
  std::string PresetBytes(const std::string& path = "") const
  {
    std::ifstream in(path.empty() ? mPresetPath : path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // A global setting changed: stored with its pending mark, and 215 set.
  void ChangeSetting(double value)
  {
    // The value goes in before SaveParameter, which is given only the index and so has to find the
    // new value in the parameter.
    P(ShowHistogramGraph).Set(value);
    ASSERT_TRUE(GlobalSettings(*mMeter, GlobalSettingsExcludedParams()).SaveParameter(ShowHistogramGraph));
  }
  // Reads the records through a new GlobalSettings on each call and returns the flag of
  // ShowHistogramGraph, or -1 when no record has that index.
  int Mark() const
  {
    for (const GlobalRecord& record : GlobalSettings(*mMeter, GlobalSettingsExcludedParams()).ReadRecords())
      if (record.paramIdx == ShowHistogramGraph)
        return record.flag;
    return -1;
  }

  UpdateAllPresetsControl* mBar = nullptr;
  std::string mPresetPath;
};

TEST_F(UpdateAllPresetsBar, ShowsWhileItsWindowIsOpenAndThePresetsFolderHoldsAFile)
{
  ChangeSetting(0);
  Advance(12);
  EXPECT_EQ(Value(GlobalSettingsChanged), 0.0) << "with an empty folder the request is consumed";
  EXPECT_FALSE(mBar->IsPending());
  Advance(700);
  EXPECT_TRUE(mBar->IsHidden());

  WritePreset();
  // The window closes before the change. The folder now holds a file, so only the closed window
  // can keep the request waiting.
  P(SettingsWindowOpen).Set(0);
  ChangeSetting(1);
  Advance(12);
  EXPECT_EQ(Value(GlobalSettingsChanged), 1.0) << "a closed window leaves the request waiting";
  EXPECT_TRUE(mBar->IsHidden());

  P(SettingsWindowOpen).Set(1);
  Advance(12);
  EXPECT_EQ(Value(GlobalSettingsChanged), 0.0);
  EXPECT_TRUE(mBar->IsPending());
  Advance(100);
  EXPECT_FALSE(mBar->IsHidden());
}

TEST_F(UpdateAllPresetsBar, PressOnUpdatePushesIntoEveryPresetAndClearsTheMarks)
{
  // The presets are written with 1, so the 0 pushed later can be told apart from what they held.
  P(ShowHistogramGraph).Set(1);
  const std::string second = CustomPresets(mMeter.get(), false).GetPresetsFolderPath() + "/1";
  WritePreset();
  WritePreset(second);
  ChangeSetting(0);
  Advance(700);
  ControlImage image(*mEditor, 400, 200);
  // Drawn before the button rect is read; the assert ends the test if there is no button to press.
  image.Render(*mBar);
  ASSERT_FALSE(mBar->GetButtonRect().IsAllZero());
  const std::string before = PresetBytes();

  Click(100, 125); // on the text, not the button
  EXPECT_EQ(PresetBytes(), before);
  EXPECT_TRUE(mBar->IsPending());
  EXPECT_EQ(Mark(), GlobalSettings::kFlagPending);

  Click(255, 125);
  EXPECT_FALSE(mBar->IsPending());
  EXPECT_EQ(Mark(), GlobalSettings::kFlagStored);
  for (const std::string& path : {mPresetPath, second})
  {
    // Back to 1 before each load, so the 0 read afterwards can only come from the preset file.
    P(ShowHistogramGraph).Set(1);
    ASSERT_TRUE(LoadPresetFile(*mMeter, path, 2));
    EXPECT_EQ(Value(ShowHistogramGraph), 0.0) << path << " holds the pushed value";
  }
  Advance(12);
  EXPECT_EQ(mBar->Countdown().GetValue(), 0.0);
  Advance(700);
  EXPECT_TRUE(mBar->IsHidden());
}

TEST_F(UpdateAllPresetsBar, OnlyTheButtonTakesTheHover)
{
  WritePreset();
  ChangeSetting(0);
  Advance(700);
  ControlImage image(*mEditor, 400, 200);
  image.Render(*mBar);
  struct Step
  {
    float x;
    float y;
    int cursor;
    int direction;
  };
  const Step steps[] = {
      {255, 125, 11, ControlAnimation::kForward},  // on "UPDATE"
      {100, 125, 0, ControlAnimation::kBackward},  // on the text
      {255, 125, 11, ControlAnimation::kForward},
      {350, 180, 0, ControlAnimation::kBackward},  // off the bar
  };
  // Directions are compared rather than values, so no time has to pass between the moves. The
  // third step enters the button again after the text has turned the hover back.
  for (const Step& s : steps)
  {
    Move(s.x, s.y);
    EXPECT_EQ(Cursor(), s.cursor) << s.x << "," << s.y;
    EXPECT_EQ(mBar->Hover().GetDirection(), s.direction) << s.x << "," << s.y;
  }
}

TEST_F(UpdateAllPresetsBar, TimeoutClearsTheMarksAndLeavesThePresets)
{
  WritePreset();
  const std::string before = PresetBytes();
  ChangeSetting(0);
  // 5900 ms and then 200 more make 6100, so the two checks lie on either side of the 6 seconds.
  Advance(5900);
  EXPECT_TRUE(mBar->IsPending());
  EXPECT_EQ(Mark(), GlobalSettings::kFlagPending);
  Advance(200);
  EXPECT_FALSE(mBar->IsPending());
  EXPECT_EQ(Mark(), GlobalSettings::kFlagStored);
  EXPECT_EQ(PresetBytes(), before);
  Advance(700);
  EXPECT_TRUE(mBar->IsHidden()) << "faded out in 0.6 s";
}

TEST_F(UpdateAllPresetsBar, ASecondChangeKeepsTheBarForSixSecondsAfterIt)
{
  WritePreset();
  ChangeSetting(0);
  Advance(3000);
  ChangeSetting(1);
  // This is 3000 + 5900 = 8900 ms after the first change, well past its 6 seconds, but only 5900
  // after the second. Without the restart the bar would no longer be pending.
  Advance(5900);
  EXPECT_TRUE(mBar->IsPending());
  EXPECT_FALSE(mBar->IsHidden());
  Advance(200);
  EXPECT_FALSE(mBar->IsPending());
}

TEST_F(UpdateAllPresetsBar, PanelAndStripFollowTheTheme)
{
  WritePreset();
  ChangeSetting(0);
  Advance(700);
  ControlImage image(*mEditor, 400, 200);
  struct Case
  {
    double theme;
    int panel[3];
    int strip[3];
  };
  const Case cases[] = {{0, {71, 79, 85}, {38, 41, 46}}, {1, {58, 60, 64}, {36, 38, 43}}};
  for (const Case& c : cases)
  {
    // No time passes between the switch and the drawing, so the new colours have to show at once,
    // without a fade.
    P(PluginDarkTheme).Set(c.theme);
    image.Render(*mBar);
    // (150, 112) is in the panel, above the button's top at 115 and left of its edge at 210. (100,
    // 139) is in the panel's last pixel row, as the panel ends at 140.
    EXPECT_EQ(image.Red(150, 112), c.panel[0]) << c.theme;
    EXPECT_EQ(image.Green(150, 112), c.panel[1]);
    EXPECT_EQ(image.Blue(150, 112), c.panel[2]);
    EXPECT_EQ(image.Red(100, 139), c.strip[0]) << c.theme;
    EXPECT_EQ(image.Green(100, 139), c.strip[1]);
    EXPECT_EQ(image.Blue(100, 139), c.strip[2]);
  }
}
} // namespace
