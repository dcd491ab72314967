// The labels and text pages: the speech caption, the unit caption changing only at a tick that
// changes it, the text page's scrolling by wheel and track, and the scrolled page's thumb.
#include "meter/controls/PageScrollControl.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/TextLabels.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

namespace
{
using namespace Param;
const ColorARGB kWhite(255, 250, 250, 250);

std::string Lines(int n)
{
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "Line " + std::to_string(i) + (i + 1 < n ? "\n" : "");
  return text;
}

// A stand-alone page that notes where its rect was while it was being drawn. The scroll control
// moves the page only for the length of a draw, so the shift can't be read from the rect
// afterwards.
class PlainPage : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics& graphics) override
  {
    graphics.FillRect(ColorARGB(255, 0, 200, 0), mDrawRect);
    drawnTop = mDrawRect.top;
  }
  float drawnTop = 0.f;
};
} // namespace

TEST(TextLabels, SpeechCaption)
{
  // The fraction is cut off, not rounded: 99.9 reads 99%, so 100% can't appear before the dial is
  // complete.
  EXPECT_EQ(TextDrawPercentageDI::Caption(99.9), "INTEGRATED DIAL 99%");
  EXPECT_EQ(TextDrawPercentageDI::Caption(45.0), "INTEGRATED DIAL 45%");
  EXPECT_EQ(TextDrawPercentageDI::Caption(0.0), "INTEGRATED DIAL 0%");
}

TEST(TextLabels, UnitCaptionChangesAtTheNextTickOnlyWhenItChanges)
{
  // The two switches are independent: one picks the LUFS or LKFS family, the other its relative
  // form, which gives four captions.
  struct Case
  {
    bool lkfs, relative;
    const char* text;
  } const cases[] = {{false, false, "LUFS"}, {true, false, "LKFS"}, {false, true, "LU"}, {true, true, "LK"}};
  for (const Case& c : cases)
    EXPECT_STREQ(TextDrawBelowMeter::UnitFor(c.lkfs, c.relative), c.text);

  DisplayBench bench;
  auto* caption = bench.Add(new TextDrawBelowMeter(&bench.plug, 15, kWhite, RectF(0, 0, 60, 20), bench.clock));
  bench.plug.Set(UseLkfsUnit, 1);
  caption->OnTick();
  EXPECT_EQ(caption->Text(), "LKFS");
  // Drawn between the ticks so that the dirty check below sees only what the second tick did, not
  // the change to LKFS before it.
  bench.Draw(*caption);
  caption->OnTick();
  EXPECT_FALSE(caption->IsDirty()) << "nothing changed";
  bench.plug.Set(RelativeScale, 1);
  EXPECT_EQ(caption->Text(), "LKFS") << "not before the tick";
  caption->OnTick();
  EXPECT_EQ(caption->Text(), "LK");
  EXPECT_TRUE(caption->IsDirty());
  EXPECT_FALSE(caption->IsHit(10, 10));
}

TEST(TextLabels, TextPageScrollsByWheelAndTrack)
{
  DisplayBench bench(700, 600);
  auto* page = bench.Add(new MultilineTextPageDraw(&bench.plug, RectF(0, 0, 400, 200), Lines(30), 0, bench.clock));
  bench.Draw(*page);
  ASSERT_TRUE(page->IsBarShown());
  EXPECT_EQ(page->LineCount(), 30);
  // A negative wheel delta scrolls down. One notch is 3 of the 30 lines, so the position, a share
  // from 0 to 1, moves by 3 / 30 = 0.1.
  page->OnMouseWheel(100, 100, MouseModifiers(), -1.f);
  EXPECT_NEAR(page->ScrollPosition(), 0.1, 1e-12) << "3 lines of 30 per notch";
  page->OnMouseWheel(100, 100, MouseModifiers(), 1.f);
  EXPECT_NEAR(page->ScrollPosition(), 0.0, 1e-12);

  // A track click below the thumb centres the thumb on the pointer.
  const ScrollBarGeometry& bar = page->Bar();
  // The thumb can travel over the track length less its own height, and the position is the share
  // of that travel above the thumb. With a track of 200 starting at 0 and a thumb of 40, a click
  // at 150 puts the thumb's top at 130 and the position at 130 / 160 = 0.8125.
  const double length = bar.track.H(), thumb = bar.thumb.H();
  page->OnMouseDown(390, 150, MouseModifiers(true));
  EXPECT_NEAR(page->ScrollPosition(), (150 - (bar.track.top + thumb / 2)) / (length - thumb), 1e-6);
  bench.Draw(*page);
  EXPECT_NEAR((page->Bar().thumb.top + page->Bar().thumb.bottom) / 2, 150, 0.5);

  // Two lines in 60 px still overflow. A notch of 3 lines out of 2 would be 1.5, so the position
  // has to stop at exactly 1.
  auto* two = bench.Add(new MultilineTextPageDraw(&bench.plug, RectF(0, 300, 400, 360), Lines(2), 0, bench.clock));
  bench.Draw(*two);
  ASSERT_TRUE(two->IsBarShown());
  two->OnMouseWheel(100, 330, MouseModifiers(), -1.f);
  EXPECT_EQ(two->ScrollPosition(), 1.0) << "to an end";

  // The same two lines in 200 px fit, so the wheel must leave the position at 0.
  auto* fits = bench.Add(new MultilineTextPageDraw(&bench.plug, RectF(0, 400, 400, 600), Lines(2), 0, bench.clock));
  bench.Draw(*fits);
  EXPECT_FALSE(fits->IsBarShown());
  fits->OnMouseWheel(100, 450, MouseModifiers(), -1.f);
  EXPECT_EQ(fits->ScrollPosition(), 0.0) << "nothing to scroll";

  // The fourth argument is the spacing width: a page 300 wide is under 400 and gets each line
  // break doubled, while a width of 0 leaves the text as given.
  MultilineTextPageDraw narrow(&bench.plug, RectF(0, 0, 300, 200), "a\nb", 400, bench.clock);
  EXPECT_EQ(narrow.ShownText(), "a\n\nb") << "narrower than the spacing width";
  MultilineTextPageDraw plain(&bench.plug, RectF(0, 0, 300, 200), "a\nb", 0, bench.clock);
  EXPECT_EQ(plain.ShownText(), "a\nb");
}

TEST(PageScrollControl, ThumbShareIsTheHeightRatio)
{
  DisplayBench bench(400, 800);
  PlainPage page(RectF(0, 115, 300, 715)); // 600 tall under a 360 px view
  auto* scroll = bench.Add(new PageScrollControl(RectF(0, 115, 300, 475), &page, 30, bench.clock));
  bench.Draw(*scroll);
  EXPECT_NEAR(scroll->VisibleFraction(), 0.6, 1e-9);
  // Twelve notches in one event run past the end, so this also checks that the position is held at
  // 1.
  scroll->OnMouseWheel(10, 200, MouseModifiers(), -12.f);
  EXPECT_NEAR(scroll->ScrollPosition(), 1.0, 1e-9);
  bench.Draw(*scroll);
  // At position 1 the page is shifted up by its hidden part, 600 - 360 = 240 px, hence the
  // negative offset.
  EXPECT_EQ(scroll->ContentOffset(), -240.f) << "the part below the view";
  EXPECT_EQ(page.drawnTop, 115.f - 240.f);
  EXPECT_EQ(page.GetDrawRect().top, 115.f) << "put back after the draw";
  EXPECT_EQ(page.GetDrawRect().right, 300.f);

  // 285 px of page under a 360 px view: the plain ratio would exceed 1, so the share is capped at
  // 1 and nothing is shifted.
  PlainPage shortPage(RectF(0, 115, 300, 400));
  auto* fits = bench.Add(new PageScrollControl(RectF(0, 115, 300, 475), &shortPage, 30, bench.clock));
  bench.Draw(*fits);
  EXPECT_EQ(fits->VisibleFraction(), 1.0);
  EXPECT_EQ(fits->ContentOffset(), 0.f);
}
