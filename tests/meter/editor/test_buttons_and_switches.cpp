// The push buttons, toggles and switches on the meter's headless editor: the shared hover, the
// press effects, the toggle rule with its host report and handler call, the greyed toggles
// that take no press, and the settings saved after a switch.
#include "tests/meter/editor/support_control_editor.h"

#include "meter/controls/ButtonGeneric.h"
#include "meter/core/ParameterIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const RectF kRect(20, 20, 180, 45);

using ButtonsAndSwitches = ControlEditorTest;

TEST_F(ButtonsAndSwitches, PushButtonHoverRunsInAndOutWithTheCursor)
{
  auto* button = Add(new ButtonGeneric(mMeter.get(), kRect, Param::ChangelogButton, "CHANGELOG", nullptr, true,
                                       mClock));
  ControlAnimation& hover = button->Hover();
  // A mouse-out before any hover registers the animation and leaves it at rest.
  button->OnMouseOut();
  EXPECT_TRUE(hover.IsRegistered());
  Advance(100);
  EXPECT_EQ(hover.GetValue(), 0.0);

  Move(100, 30);
  EXPECT_EQ(Cursor(), 11);
  Advance(150);
  EXPECT_GT(hover.GetValue(), 0.5);
  EXPECT_LT(hover.GetValue(), 1.0);
  Move(120, 30); // still over it: the run goes on
  Advance(160);
  EXPECT_EQ(hover.GetValue(), 1.0) << "0.3 s in";

  Move(100, 150);
  EXPECT_EQ(Cursor(), 0);
  Advance(300);
  EXPECT_GT(hover.GetValue(), 0.0);
  Advance(310);
  EXPECT_EQ(hover.GetValue(), 0.0) << "0.6 s out";
}

TEST_F(ButtonsAndSwitches, PushButtonCallsItsCallbackOnEveryPressAndRipplesFromThePress)
{
  std::vector<ButtonGeneric*> calls;
  auto* button = Add(new ButtonGeneric(mMeter.get(), kRect, Param::ResetAllSettingsButton, "RESET ALL SETTINGS",
                                       [&](ButtonGeneric* b) { calls.push_back(b); }, false, mClock));
  auto* plain = Add(new ButtonGeneric(mMeter.get(), RectF(20, 60, 180, 85), -1, "PLAIN", nullptr, false, mClock));
  Click(50, 30);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], button);
  EXPECT_EQ(button->GetClickX(), 50.0);
  EXPECT_EQ(button->GetClickY(), 30.0);
  EXPECT_TRUE(button->RippleFade().IsRunning());

  DoubleClick(60, 35);
  EXPECT_EQ(calls.size(), 3u) << "a double click is a second press";

  Click(40, 70);
  EXPECT_TRUE(plain->RippleFade().IsRunning()) << "without a callback only the ripple";
  EXPECT_EQ(calls.size(), 3u);

  button->GrayOut(true);
  Click(50, 30);
  EXPECT_EQ(calls.size(), 3u) << "a greyed button takes no press";
}
} // namespace
