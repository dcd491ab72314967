// The frame of a sliding window (shadow, panel with its header, close strip) and the markers
// that slide and fade a window and its page group, drawn on a headless editor and a manual
// clock as the editor draws them: each control clipped to its rect, in creation order.
#include "meter/controls/WindowAnimations.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/OverlayPageFrame.h"
#include "qgraphics/qg_context.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A solid block, the stand-in for a window's controls.
struct Block : IControl
{
  Block(const RectF& r, int red, int green, int blue) : IControl(r), r(red), g(green), b(blue) {}
  void Draw(IGraphics& graphics) override
  {
    qg_context* ctx = graphics.GetContext();
    ctx->set_source_rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
    ctx->rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H());
    ctx->fill();
  }
  int r, g, b;
};

// Every shown control, as the editor draws them.
void DrawAll(DisplayBench& bench)
{
  bench.target.Clear();
  DrawAsTheEditorDoes(*bench.editor, bench.target.Ctx(), 0, bench.editor->GetControlCount() - 1);
}

// The editor's ticks, every 6 ms, for at least the given time.
void Tick(DisplayBench& bench, double ms)
{
  for (double t = 0; t < ms; t += 6.0)
  {
    bench.clock.AdvanceMs(6.0);
    RectF dirty;
    bench.editor->IsDirty(dirty);
  }
}

// A right-hand window 320 wide (draw rects 400 wide) with a page group inside it; the window's
// block lies outside the page group, the page's block inside it.
struct SlideBench
{
  static constexpr int kBg = 26; // the surface's clear colour (26, 28, 32)
  SlideBench() : display(400, 200)
  {
    const RectF window(40, 0, 360, 200);
    start = display.Add(new StartWindowAnimation(&display.plug, window, 1, display.clock));
    display.Add(new Block(RectF(100, 20, 200, 60), 255, 0, 0));
    pageStart = display.Add(new StartTabsAnimation(&display.plug, window, display.clock));
    display.Add(new Block(RectF(100, 100, 200, 140), 0, 0, 255));
    pageEnd = display.Add(new EndTabsAnimation(pageStart, &display.plug, window));
    end = display.Add(new EndWindowAnimation(start, &display.plug, window, display.clock));
    // Settle the slides that construction started.
    start->Slides().CompleteAll();
    pageStart->Slides().CompleteAll();
  }
  DisplayBench display;
  StartWindowAnimation* start;
  StartTabsAnimation* pageStart;
  EndTabsAnimation* pageEnd;
  EndWindowAnimation* end;
};
} // namespace

// Opening the window as the handler does (Open, SlideBackward, the page's SlideBackward): it
// enters 20 units right of its place and transparent, moves in with quintic ease-out, and after
// 0.45 s is drawn straight at its place; the page group slides 16 units and fades with it.
TEST(WindowSlideDrawing, OpeningShiftsAndFadesTheWindowAndItsPageUntilItIsInPlace)
{
  SlideBench b;
  b.end->Open();
  b.end->SlideBackward();
  b.pageEnd->SlideBackward();

  struct Row
  {
    double ms;         // ticked before the draw
    double lowOffset;  // bounds of the window's offset; the page's is 16/20 of it
    double highOffset;
  };
  const std::vector<Row> rows = {
      {0.0, 20.0, 20.0},
      {48.0, 6.0, 15.0},
      {60.0, 0.5, 6.0},
      {360.0, 0.0, 0.0}, // past 0.45 s
  };
  double lastOffset = 21.0;
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.ms);
    Tick(b.display, row.ms);
    const double offset = b.start->SlideOffset();
    EXPECT_GE(offset, row.lowOffset);
    EXPECT_LE(offset, row.highOffset);
    EXPECT_LT(offset, lastOffset);
    lastOffset = offset;
    // Both slides started together and run alike: the page's 16-unit slide keeps pace.
    const double pageOffset = b.pageStart->SlideOffset();
    EXPECT_NEAR(pageOffset, offset * 16.0 / 20.0, 1e-9);
    DrawAll(b.display);
    qg_context& ctx = b.display.target.Ctx();
    EXPECT_FALSE(ctx.in_error());
    EXPECT_EQ(ctx.group_depth(), 0);
    EXPECT_EQ(ctx.states.size(), 1u);

    const double fade = b.start->Fade().GetValue();
    const double pageFade = b.pageStart->Slides().NewestValue();
    // The red block's left edge moved by the window's offset; its colour is the fade's share.
    const double redLeft = 100 + offset;
    if (offset > 2)
    {
      EXPECT_EQ(b.display.target.At(redLeft - 1.5, 40).r, SlideBench::kBg) << "left of the shifted block";
    }
    const SheetColor red = b.display.target.At(redLeft + 5, 40);
    EXPECT_NEAR(red.r, SlideBench::kBg + (255 - SlideBench::kBg) * fade, 3);
    const double blueLeft = 100 + offset + pageOffset;
    const SheetColor blue = b.display.target.At(blueLeft + 5, 120);
    EXPECT_NEAR(blue.b, 32 + (255 - 32) * fade * pageFade, 3);
    if (offset + pageOffset > 2)
    {
      EXPECT_EQ(b.display.target.At(blueLeft - 1.5, 120).b, 32);
    }
  }
  EXPECT_EQ(b.start->Fade().GetValue(), 1.0);
}

// A hidden end marker is never drawn, so its start opens no group that nobody closes; a closed
// window hides every member once its visibility reaches 0.
TEST(WindowSlideDrawing, ClosingFadesOutAndHidesTheWindowWithoutLeavingAGroupOpen)
{
  SlideBench b;
  b.end->Open();
  Tick(b.display, 500);
  b.end->Close(false);
  b.end->SlideForward();
  Tick(b.display, 100);
  EXPECT_GT(b.start->SlideOffset(), 0.0); // leaves to the right
  DrawAll(b.display);
  EXPECT_EQ(b.display.target.Ctx().group_depth(), 0);
  b.end->Hide(true);
  DrawAll(b.display);
  EXPECT_EQ(b.display.target.Ctx().group_depth(), 0);
  EXPECT_FALSE(b.display.target.Ctx().in_error());
  b.end->Hide(false);
  Tick(b.display, 400);
  Tick(b.display, 6);
  for (int i = 0; i < b.display.editor->GetControlCount(); ++i)
    EXPECT_TRUE(b.display.editor->GetControl(i)->IsHidden()) << i;
}

namespace
{
constexpr int kWindowParam = Param::ExportWindowOpen;

struct FrameBench
{
  FrameBench() : display(400, 605)
  {
    display.plug.Set(kWindowParam, 1);
    shadow = display.Add(new WindowBackgroundShadow(&display.plug, kPanel));
    panel = display.Add(new WindowBackground(&display.plug, kPanel, kWindowParam, display.clock));
    exit = display.Add(new WindowBackgroundExit(&display.plug, RectF(40, 0, 360, 50), kWindowParam, display.clock));
  }
  void Press(IControl& control, float x, float y)
  {
    display.plug.calls.clear();
    control.OnMouseDown(x, y, MouseModifiers(true));
  }
  bool Closed() const
  {
    const std::string closed = "change " + std::to_string(kWindowParam) + " 2";
    bool seen = false;
    for (const std::string& call : display.plug.calls)
      seen = seen || call == closed;
    return seen;
  }
  static inline const RectF kPanel{40, 0, 360, 605};
  DisplayBench display;
  WindowBackgroundShadow* shadow;
  WindowBackground* panel;
  WindowBackgroundExit* exit;
};
} // namespace

TEST(OverlayPageFrame, HeaderAndExitPressesCloseTheWindowAndThePanelBelowDoesNot)
{
  FrameBench f;
  // Before its first draw the panel knows no header.
  f.Press(*f.panel, 200, 20);
  EXPECT_FALSE(f.Closed());
  f.display.Draw(*f.panel);
  EXPECT_TRUE(f.panel->HeaderRect() == RectF(40, 0, 360, 50));

  struct Row
  {
    const char* what;
    bool exitControl;
    float x, y;
    double windowValue;
    bool closes;
  } rows[] = {
      {"header", false, 200, 20, 1, true},
      {"header edge", false, 41, 49, 1, true},
      {"panel below the header", false, 200, 300, 1, false},
      {"header of a closed window", false, 200, 20, 0, false},
      {"exit strip", true, 60, 10, 1, true},
      {"exit strip, centre", true, 200, 25, 1, true},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    f.display.plug.Set(kWindowParam, row.windowValue);
    f.Press(row.exitControl ? static_cast<IControl&>(*f.exit) : *f.panel, row.x, row.y);
    EXPECT_EQ(f.Closed(), row.closes);
    if (row.closes)
    {
      EXPECT_EQ(f.display.plug.GetParam(kWindowParam)->Value(), 0.0);
    }
  }
  // The shadow is wider than the panel and never hit.
  EXPECT_TRUE(f.shadow->GetDrawRect() == RectF(0, 0, 400, 605));
  EXPECT_FALSE(f.shadow->IsHit(20, 300));
  EXPECT_FALSE(f.shadow->IsHit(200, 300));
}

// A dark first frame is dark at once; a later switch fades the panel over 0.6 s while the exit
// strip's header switches at once.
TEST(OverlayPageFrame, PanelFadesBetweenThemesAfterTheFirstFrameAndTheExitStripSwitchesAtOnce)
{
  FrameBench f;
  f.display.plug.Set(Param::PluginDarkTheme, 1);
  DrawAll(f.display);
  EXPECT_TRUE(ColorNear(f.display.target.At(200, 300), 75, 78, 81));
  EXPECT_TRUE(ColorNear(f.display.target.At(60, 25), 97, 101, 104)); // exit strip, away from the cross

  f.display.plug.Set(Param::PluginDarkTheme, 0);
  DrawAll(f.display); // starts the fade back to light
  EXPECT_TRUE(ColorNear(f.display.target.At(60, 25), 250, 250, 250));
  Tick(f.display, 60);
  DrawAll(f.display);
  const double a = f.panel->Theme().GetValue(); // the dark share, on its way to 0
  EXPECT_GT(a, 0.05);
  EXPECT_LT(a, 0.95);
  EXPECT_TRUE(ColorNear(f.display.target.At(200, 300), int(97 - 22 * a), int(109 - 31 * a), int(116 - 35 * a), 3));
  Tick(f.display, 600);
  DrawAll(f.display);
  EXPECT_TRUE(ColorNear(f.display.target.At(200, 300), 97, 109, 116));
  // The cross: 7.5 units each way about the strip's centre, grown by 15 % under the pointer.
  EXPECT_TRUE(f.exit->CrossRect() == RectF(192.5f, 17.5f, 207.5f, 32.5f));
  EXPECT_FALSE(ColorNear(f.display.target.At(200, 25), 250, 250, 250, 20)); // the cross's ink
}

TEST(OverlayPageFrame, ExitHoverStaysOffAfterHidingUntilThePointerHasLeft)
{
  FrameBench f;
  f.exit->Hide(true);
  f.exit->IsDirty();
  EXPECT_TRUE(f.exit->HoverSuppressed());
  Tick(f.display, 400);
  EXPECT_EQ(f.exit->Visibility().GetValue(), 0.0);
  f.exit->Hide(false);
  Tick(f.display, 6);
  f.exit->OnMouseOver(200, 25, MouseModifiers());
  Tick(f.display, 400);
  EXPECT_EQ(f.exit->Hover().GetValue(), 0.0);
  EXPECT_EQ(f.exit->Visibility().GetValue(), 1.0);
  f.exit->OnMouseOut();
  EXPECT_FALSE(f.exit->HoverSuppressed());
  f.exit->OnMouseOver(200, 25, MouseModifiers());
  Tick(f.display, 400);
  EXPECT_EQ(f.exit->Hover().GetValue(), 1.0);
  f.display.Draw(*f.exit);
  const float e = float(7.5 * 1.15);
  EXPECT_NEAR(f.exit->CrossRect().left, 200 - e, 1e-4);
}
