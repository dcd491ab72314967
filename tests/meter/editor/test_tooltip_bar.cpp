// The tooltip bar on the meter's headless editor and the manual clock: the topmost control under
// the pointer gives the text, the same text does not restart the bar, a text too wide for the
// strip waits and slides, and leaving the window redraws the strip empty.
#include "tests/meter/editor/support_control_editor.h"
#include "tests/meter/editor/support_control_image.h"

#include "meter/controls/ToolTipControl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class Probe : public IControl
{
public:
  Probe(const RectF& rect, const char* tooltip) : IControl(rect)
  {
    if (tooltip != nullptr)
      SetTooltip(tooltip);
  }
  void Draw(IGraphics&) override {}
};

const char* const kLongText = "A tooltip long enough to be wider than the strip that shows it, so that it slides";

class TooltipBar : public ControlEditorTest
{
protected:
  Probe* AddProbe(const RectF& rect, const char* tooltip) { return Add(new Probe(rect, tooltip)); }
  ToolTipControl* AddBar(float width)
  {
    return Add(new ToolTipControl(mMeter.get(), RectF(0, 175, width, 200), mClock));
  }
};

TEST_F(TooltipBar, TheTopmostControlThatIsNotHiddenGivesTheText)
{
  AddProbe(RectF(0, 0, 50, 50), "LOWER");
  AddProbe(RectF(0, 0, 50, 50), nullptr);
  AddProbe(RectF(60, 0, 110, 50), "LOWER");
  AddProbe(RectF(60, 0, 110, 50), "HIDDEN")->Hide(true);
  AddProbe(RectF(120, 0, 170, 50), "LOWER");
  AddProbe(RectF(120, 0, 170, 50), "GREYED")->GrayOut(true);
  ToolTipControl* bar = AddBar(400);
  struct Case
  {
    float x;
    float y;
    const char* text;
  };
  const Case cases[] = {
      {85, 25, "LOWER"},  // a hidden control is skipped
      {145, 25, "GREYED"}, // a greyed one is not
      {25, 25, ""},       // a control without a tooltip above one with a tooltip
      {300, 100, ""},     // nothing under the pointer
  };
  for (const Case& c : cases)
  {
    Move(c.x, c.y);
    EXPECT_EQ(bar->GetCurrentText(), c.text) << c.x;
  }
}

TEST_F(TooltipBar, ATextTooWideWaitsOneSecondAndSlidesWithoutRestartingForTheSameText)
{
  ControlImage image(*mEditor, 400, 200);
  const double width = image.TextWidth("OpenSans-SemiBold", ToolTipControl::kTextSize, kLongText);
  ASSERT_GT(width, 200.0);
  AddProbe(RectF(0, 0, 50, 50), kLongText);
  AddProbe(RectF(50, 0, 100, 50), kLongText);
  // The room for the text is the strip less 30, so this strip leaves it 100 too wide.
  ToolTipControl* bar = AddBar(static_cast<float>(width - 70.0));
  Move(25, 25);
  image.Render(*bar);
  EXPECT_NEAR(bar->GetOverflow(), 100.0, 0.01);
  struct Step
  {
    double ms;
    double slide;
  };
  const Step before[] = {{500, 0.0}, {490, 0.0}, {1000, 0.5}};
  for (const Step& s : before)
  {
    Advance(s.ms);
    EXPECT_NEAR(bar->Slide().GetValue(), s.slide, 0.01) << s.ms;
  }
  // Another control with the same text: nothing restarts.
  bar->SetClean();
  Move(75, 25);
  EXPECT_FALSE(bar->IsDirty());
  image.Render(*bar);
  EXPECT_NEAR(bar->Slide().GetValue(), 0.5, 0.01);
  const Step after[] = {{1020, 1.0}, {2000, 1.0}};
  for (const Step& s : after)
  {
    Advance(s.ms);
    EXPECT_EQ(bar->Slide().GetValue(), s.slide) << "2 s at 50 units per second, then it stays";
  }

  // A text that fits does not slide.
  Move(300, 100);
  image.Render(*bar);
  Advance(300);
  EXPECT_EQ(bar->GetOverflow(), 0.0);
  EXPECT_EQ(bar->Slide().GetValue(), 0.0);
}

TEST_F(TooltipBar, LeavingTheWindowRedrawsTheStripEmpty)
{
  AddProbe(RectF(0, 0, 50, 50), "SHOWN");
  ToolTipControl* bar = AddBar(400);
  ControlImage image(*mEditor, 400, 200);
  Move(25, 25);
  image.Render(*bar);
  Advance(400);
  image.Render(*bar);
  ASSERT_GT(image.LightPixels(0, 176, 400, 200, 150), 10) << "the text shows";
  bar->SetClean();
  mEditor->OnMouseLeaveWindow();
  EXPECT_TRUE(bar->IsDirty());
  EXPECT_EQ(bar->GetCurrentText(), "");
  image.Render(*bar);
  EXPECT_EQ(image.LightPixels(0, 176, 400, 200, 150), 0);
  EXPECT_EQ(image.Red(200, 190), 26) << "the strip's own colour";
}
} // namespace
