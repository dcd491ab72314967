// The shared looks the editor's controls embed: the knob's hover arrows and cursor, the grey-out
// fade, and the editable field's pencil and highlight, on a headless meter editor.
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/support_image.h"
#include "tests/meter/support_state.h"
#include "tests/support/HeadlessPlatform.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/controls/QKnobDesignQG.h"
#include "meter/controls/TextEditBase.h"
#include "qgraphics/qg_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{
// Rows of column x with any paint.
int PaintedRows(const TestImage& image, int x)
{
  int n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(image.surface); ++y)
    n += image.Alpha(x, y) > 0 ? 1 : 0;
  return n;
}

struct Image : TestImage
{
  Image() : TestImage(120, 60) {}
};

class Plain : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

class ControlLooks : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // An editor over the headless platform, whose window can hold a text entry.
    mEditor = new IGraphicsWin(mMeter.get(), mPlatform.Services());
    // The builder's objects go with the meter's own editor.
    mMeter->GetEditorLinks() = MeterEditorLinks();
    mMeter->SetGraphics(mEditor);
    mOwner = new Plain(RectF(10, 10, 110, 40));
    mEditor->AddControl(mOwner);
  }
  // A run shows the progress of the update before: two updates show the whole step.
  void Step(ControlAnimation& a, double ms)
  {
    mClock.AdvanceMs(ms);
    a.Update(false);
    a.Update(false);
  }

  ManualAnimationClock mClock;
  HeadlessPlatform mPlatform; // outlives the meter and its editor
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphicsWin* mEditor = nullptr;
  Plain* mOwner = nullptr; // owned by the editor
};
} // namespace

TEST_F(ControlLooks, KnobHoverStraightensTheArrowsAndHoverOutReversesFromWhereTheyAre)
{
  QKnobDesignQG design;
  design.Init();
  design.ArrowAngle().SetClock(mClock);
  design.ArrowScale().SetClock(mClock);
  const double rest = -std::numbers::pi / 2.0;
  EXPECT_EQ(design.ArrowAngle().GetValue(), rest);

  design.HoverIn(mOwner);
  EXPECT_EQ(mEditor->GetCursorKind(), QKnobDesignQG::kCursorResizeNorthSouth);
  EXPECT_TRUE(design.ArrowAngle().IsRegistered());
  Step(design.ArrowAngle(), 100);
  Step(design.ArrowScale(), 0);
  const double midAngle = design.ArrowAngle().GetValue();
  const double midScale = design.ArrowScale().GetValue();
  EXPECT_GT(midAngle, rest);
  EXPECT_LT(midAngle, 0.0);
  EXPECT_GT(midScale, 0.7);
  EXPECT_LT(midScale, 1.0);

  // Out during the forward run: back from the current value, not from upright.
  design.HoverOut(mOwner);
  EXPECT_EQ(mEditor->GetCursorKind(), QKnobDesignQG::kCursorArrow);
  design.ArrowAngle().Update(false);
  EXPECT_NEAR(design.ArrowAngle().GetValue(), midAngle, 1e-9);
  Step(design.ArrowAngle(), 30);
  EXPECT_LT(design.ArrowAngle().GetValue(), midAngle);
  Step(design.ArrowAngle(), 1000);
  EXPECT_EQ(design.ArrowAngle().GetValue(), rest);

  // Upright arrows stay upright at a second HoverIn; only the cursor is set again.
  design.HoverIn(mOwner);
  Step(design.ArrowAngle(), 1000);
  EXPECT_EQ(design.ArrowAngle().GetValue(), 0.0);
  mEditor->SetCursorKind(0);
  design.HoverIn(mOwner);
  design.ArrowAngle().Update(false);
  EXPECT_EQ(design.ArrowAngle().GetValue(), 0.0);
  EXPECT_EQ(mEditor->GetCursorKind(), QKnobDesignQG::kCursorResizeNorthSouth);
}

TEST_F(ControlLooks, GreyOutLeavesAnUngreyedControlAloneAndDrawsAGreyedOneColourlessAt70Percent)
{
  GrayOutControl fade;
  fade.Fade().SetClock(mClock);
  const auto draw = [&](Image& image)
  {
    image.Draw(
        [&](qg_context& ctx)
        {
          fade.ApplyFade(mOwner, ctx);
          ctx.set_source_rgba(1.0, 0.0, 0.0, 1.0);
          ctx.rectangle(0, 0, 120, 60);
          ctx.fill();
        });
  };
  Image never;
  draw(never);
  EXPECT_EQ(never.Red(5, 5), 255);
  EXPECT_EQ(never.Green(5, 5), 0);

  mOwner->GrayOut(true);
  Image first;
  draw(first); // starts the fade
  Step(fade.Fade(), 1000);
  Image greyed;
  draw(greyed);
  EXPECT_EQ(fade.Fade().GetValue(), 1.0);
  // No colour left: the three channels agree; brightness 70 % of the pure red's grey.
  EXPECT_EQ(greyed.Red(5, 5), greyed.Green(5, 5));
  EXPECT_EQ(greyed.Green(5, 5), greyed.Blue(5, 5));
  Image reference;
  reference.Draw(
      [](qg_context& ctx)
      {
        ctx.top().saturation = 0.0;
        ctx.top().brightness = 0.7;
        ctx.set_source_rgba(1.0, 0.0, 0.0, 1.0);
        ctx.rectangle(0, 0, 120, 60);
        ctx.fill();
      });
  EXPECT_EQ(greyed.Pixel(5, 5), reference.Pixel(5, 5));

  mOwner->GrayOut(false);
  Image back;
  draw(back);
  Step(fade.Fade(), 1000);
  Image restored;
  draw(restored);
  EXPECT_EQ(restored.Red(5, 5), 255);
  EXPECT_EQ(restored.Green(5, 5), 0);
}

TEST_F(ControlLooks, EditFieldPencilHighlightAndTheEntryItOpens)
{
  TextEditBase edit;
  edit.Init(mMeter.get(), mOwner);
  for (ControlAnimation* a : {&edit.PencilAnimation(), &edit.HoverHighlight(), &edit.EditingHighlight()})
  {
    EXPECT_TRUE(a->IsRegistered());
    a->SetClock(mClock);
  }
  EXPECT_NEAR(edit.PencilAnimation().GetValue(), TextEditBase::kPencilRestAngle, 1e-12);

  // A 30 px field with the pencil upright: body 10 long and 3 wide, tip 2.5 deep below it.
  {
    TextEditBase upright; // without Init every animation is at 0: no tilt, no highlight
    Image image;
    image.Draw([&](qg_context& ctx) { upright.DrawEditIndicator(ctx, RectF(10, 10, 110, 40), 0.f); });
    // px = 104: the body spans x 104..107, y 20..30; the tip from 31.5 to 34.
    EXPECT_EQ(PaintedRows(image, 105), 10 + 3) << "body rows 20-29 and the tip's rows 31-33";
    EXPECT_EQ(image.Alpha(105, 25), 255);
    EXPECT_EQ(image.Alpha(103, 25), 0);
    EXPECT_EQ(image.Alpha(107, 25), 0);
    EXPECT_EQ(image.Alpha(105, 30), 0) << "the gap of 1.5 above the tip";
    EXPECT_GT(image.Alpha(105, 32), 0);
    EXPECT_EQ(image.Alpha(105, 34), 0) << "the tip ends 2.5 below its base";
  }

  // Hovered, then clicked: the highlight stays while typing after the pointer left, and fades
  // over 0.6 s after the commit.
  edit.HoverHighlight().StartForward();
  Step(edit.HoverHighlight(), 400);
  EXPECT_NEAR(edit.HoverHighlight().GetValue(), 0.1, 1e-12);
  edit.EditingHighlight().StartForward();
  Step(edit.EditingHighlight(), 0);
  edit.HoverHighlight().StartBackward();
  Step(edit.HoverHighlight(), 700);
  Step(edit.EditingHighlight(), 0);
  EXPECT_EQ(edit.HoverHighlight().GetValue(), 0.0);
  EXPECT_NEAR(edit.EditingHighlight().GetValue(), 0.1, 1e-12);
  edit.EditingHighlight().StartBackward();
  Step(edit.EditingHighlight(), 300);
  EXPECT_GT(edit.EditingHighlight().GetValue(), 0.0);
  Step(edit.EditingHighlight(), 300);
  EXPECT_EQ(edit.EditingHighlight().GetValue(), 0.0);

  // Widen 5 on the text rect (the field inset by 5 at both ends) covers the whole field.
  edit.HoverHighlight().StartForward();
  Step(edit.HoverHighlight(), 400);
  Image box;
  box.Draw([&](qg_context& ctx) { edit.DrawEditIndicator(ctx, RectF(15, 10, 105, 40), 5.f); });
  EXPECT_GT(box.Alpha(11, 25), 0);
  EXPECT_GT(box.Alpha(109, 25), 0);
  EXPECT_EQ(box.Alpha(9, 25), 0);
  EXPECT_EQ(box.Alpha(110, 25), 0);
  EXPECT_NEAR(box.Alpha(11, 25), 0.1 * 255, 1.0);

  // The entry opens over the rect with the field's style and the owner's length limit.
  mEditor->SetWindowPixelSize(200, 100);
  mEditor->SetLogicalSize(200.f, 100.f);
  mEditor->OpenWindow(nullptr);
  mOwner->SetTextEntryLength(128);
  mOwner->SetClean();
  edit.BeginTextEntry(16.f, RectF(15, 10, 105, 40), "Report 1");
  EXPECT_TRUE(mOwner->IsDirty());
  EXPECT_STREQ(mOwner->GetTextStyle().fontName, "OpenSans-SemiBold");
  EXPECT_EQ(mOwner->GetTextStyle().size, 16.f);
  EXPECT_EQ(mEditor->GetTextEntryControl(), mOwner);
  mEditor->CancelTextEntry();
}
