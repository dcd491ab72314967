// The push buttons, toggles and switches on the meter's headless editor: the shared hover, the
// press effects, the toggle rule with its host report and handler call, the greyed toggles
// that take no press, and the settings saved after a switch.
#include "tests/meter/editor/support_control_editor.h"

#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/WindowButtons.h"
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

TEST_F(ButtonsAndSwitches, ResetWindowSizeWaitsForItsFirstDrawThenRestoresTheDefaultSize)
{
  auto* resize = new IGraphicsResize(mMeter.get(), mEditor);
  mMeter->SetResizeControl(resize);
  mEditor->AttachResizeControl(resize);
  resize->SetSizeLimits(1050, 630, 10500, 6300);
  resize->SetWindowSize(1400, 800);
  resize->StoreSize();
  auto* reset = Add(new ResetWindowSize(mMeter.get(), RectF(20, 20, 140, 60), mClock));

  reset->OnMouseDown(50, 30, MouseModifiers(true));
  EXPECT_EQ(resize->GetBaseWidth(), 1400.f) << "no press before the first draw";
  EXPECT_FALSE(reset->RippleFade().IsRunning());

  mEditor->OnExpose(0, 0, 1400, 800);
  ASSERT_FALSE(reset->GetClickRect().IsAllZero());
  reset->OnMouseDown(150, 30, MouseModifiers(true));
  EXPECT_EQ(resize->GetBaseWidth(), 1400.f) << "outside the drawn rectangle";

  Click(50, 30);
  EXPECT_EQ(resize->GetBaseWidth(), 1050.f);
  EXPECT_EQ(resize->GetBaseHeight(), 630.f);
  EXPECT_EQ(resize->GetGuiSizeValue(IGraphicsResize::kGuiSizeBaseWidth)->Value(), 1050.0) << "stored";
  EXPECT_EQ(resize->GetGuiSizeValue(IGraphicsResize::kGuiSizeBaseHeight)->Value(), 630.0);
  EXPECT_EQ(mEditor->GetWindowPixelWidth(), 1050);
  EXPECT_EQ(reset->GetClickX(), 50.0) << "the ripple starts at the press";
  EXPECT_TRUE(reset->RippleFade().IsRunning());
}
} // namespace
