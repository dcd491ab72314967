// The box, glow and ripple of knobs and push buttons, drawn into an image and read back.
#include "meter/controls/QKnobDesignQG.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "qgraphics/qg_context.h"
#include "tests/meter/support_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr int kWidth = 200;
constexpr int kHeight = 100;
// The values are left, top, right and bottom: 120 by 40 px with its centre at (80, 40).
const RectF kRect(20, 20, 140, 60);
const ColorARGB kRed(255, 200, 0, 0);
const ColorARGB kWhite(255, 250, 250, 250);

struct Image : TestImage
{
  Image() : TestImage(kWidth, kHeight) {}
};

// Column 21 tells the two shapes apart. At 97 % the width of 120 shrinks to 116.4, or 1.8 px less
// on each side, so the box stays clear of a column that the pill covers.
TEST(QKnobDesignQG, BoxShapesAtRest)
{
  struct Case
  {
    const char* name;
    bool pill;
    bool filled;
    ColorARGB color;
    int x, y;
    bool painted;
  };
  // At rest a box is drawn at 97 % of its rectangle about the centre, a pill at full size.
  const Case cases[] = {
      {"box: the left edge stays clear", false, true, kRed, 21, 40, false},
      {"box: inside is filled", false, true, kRed, 30, 40, true},
      {"pill: reaches the left edge", true, true, kRed, 21, 40, true},
      {"outline of a transparent colour still shows", false, false, ColorARGB(0, 200, 0, 0), 22, 40, true},
      {"outline leaves the inside empty", false, false, ColorARGB(0, 200, 0, 0), 80, 30, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QKnobDesignQG design;
    design.Init();
    Image image;
    image.Draw([&](qg_context& ctx) { design.DrawBox(ctx, kRect, c.color, c.pill, c.filled, kWhite); });
    // A painted pixel needs only more than half cover, which leaves room for smoothed edges and a
    // translucent outline. An unpainted one must be exactly empty.
    if (c.painted)
      EXPECT_GT(image.Alpha(c.x, c.y), 128);
    else
      EXPECT_EQ(image.Alpha(c.x, c.y), 0);
    EXPECT_EQ(design.IsPill(), c.pill);
    // The alpha passed in is replaced: the outline cases hand over 0 and get 178, which is why a
    // transparent colour still shows.
    EXPECT_EQ(design.GetBoxColor().a, c.filled ? 255 : 178) << "the box colour keeps its alpha by kind";
  }
}

TEST(QKnobDesignQG, RippleShowsOnlyAfterAClickAndRestartsAtTheNextClick)
{
  const ColorARGB blue(255, 0, 0, 250);
  QKnobDesignQG design;
  design.Init();
  ManualAnimationClock clock;
  // Both animations share the manual clock, so time moves only where the test advances it and the
  // fade and growth stay in step.
  design.RippleFade().SetClock(clock);
  design.RippleGrowth().SetClock(clock);
  const auto draw = [&](Image& image)
  {
    image.Draw(
        [&](qg_context& ctx)
        {
          // An outline box leaves (40, 40) empty, so any paint found there comes from the ripple.
          // Its blue is the colour handed over here.
          design.DrawBox(ctx, kRect, blue, false, false, kWhite);
          design.DrawButtonBackground(ctx, kRect);
        });
  };

  Image before;
  draw(before);
  EXPECT_EQ(before.Alpha(40, 40), 0) << "no hover, no ripple: the inside stays empty";

  design.StartClickAnimation(nullptr, 40, 40);
  EXPECT_EQ(design.GetClickX(), 40.0);
  clock.AdvanceMs(100);
  // A run shows the progress of the previous advance: the second update shows the 100 ms.
  for (int i = 0; i < 2; ++i)
  {
    design.RippleFade().Update(false);
    design.RippleGrowth().Update(false);
  }
  const double faded = design.RippleFade().GetValue();
  EXPECT_GT(faded, 0.0);
  EXPECT_LT(faded, 1.0);
  EXPECT_GT(design.RippleGrowth().GetValue(), 0.0);
  Image after;
  draw(after);
  EXPECT_GT(after.Alpha(40, 40), 0) << "the ripple at the click point";
  EXPECT_GT(after.Blue(40, 40), 0);

  design.StartClickAnimation(nullptr, 100, 30);
  // The clock has not moved since the second click, so this update shows the start of the new run
  // and not the progress of the first one.
  design.RippleFade().Update(false);
  EXPECT_EQ(design.GetClickX(), 100.0);
  EXPECT_EQ(design.GetClickY(), 30.0);
  EXPECT_GT(design.RippleFade().GetValue(), faded)
      << "a second click starts the ripple again at full strength";

  // Once the fade is over nothing of the ripple is left.
  clock.AdvanceMs(1000);
  // 1000 ms is well past the growth time of 0.375 s. As an update lags one advance behind, a
  // single one would still show the earlier state.
  for (int i = 0; i < 3; ++i)
  {
    design.RippleFade().Update(false);
    design.RippleGrowth().Update(false);
  }
  EXPECT_EQ(design.RippleFade().GetValue(), 0.0);
  Image done;
  draw(done);
  EXPECT_EQ(done.Alpha(40, 40), 0);
}

TEST(QKnobDesignQG, InitRestsTheArrowsAndHoverAtTheirStart)
{
  QKnobDesignQG design;
  design.Init();
  EXPECT_DOUBLE_EQ(design.ArrowAngle().GetValue(), -3.14159265358979323846 / 2.0);
  EXPECT_DOUBLE_EQ(design.ArrowScale().GetValue(), 0.7);
  EXPECT_EQ(design.Hover().GetValue(), 0.0);
  EXPECT_EQ(design.RippleFade().GetValue(), 0.0);
  EXPECT_EQ(design.ArrowAngle().GetForwardDuration(), 0.3);
  // The way back takes twice as long as the way forward.
  EXPECT_EQ(design.ArrowAngle().GetBackwardDuration(), 0.6);
  EXPECT_EQ(design.RippleGrowth().GetForwardDuration(), 0.375);
}
} // namespace

TEST(QKnobDesignQG, HoverGlowAtFullHoverIsOneFifthOfTheBoxColour)
{
  QKnobDesignQG design;
  design.Init();
  ManualAnimationClock clock;
  design.Hover().SetClock(clock);
  design.Hover().StartForward();
  clock.AdvanceMs(1000);
  // The first update takes in the 1000 ms and the second shows them. With only one, the hover
  // would not yet stand at 1.0.
  design.Hover().Update(false);
  design.Hover().Update(false);
  ASSERT_EQ(design.Hover().GetValue(), 1.0);
  Image image;
  image.Draw([&](qg_context& ctx) { design.DrawButtonBackground(ctx, kRect); });
  // One fifth of 255 is 51.
  EXPECT_EQ(image.Alpha(80, 40), 51) << "the glow of an opaque box colour at full hover";
}
