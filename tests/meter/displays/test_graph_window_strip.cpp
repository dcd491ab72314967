// The graph window strip: its geometry over empty, short, scrolled-back and future views (all
// coordinates finite), and on a measuring meter the empty and the short history, chevrons once
// the view lies before the history start, the click beside the window, the wheel (Ctrl scroll,
// zoom and its reversal), the window drag, and the live-edge marker's colour in TIME CODE.
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/LoggerDisplayControl.h"
#include "meter/editor/MeterDisplayLinks.h"
#include "meter/editor/MeterEditorLinks.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "tests/meter/displays/support_plugin_meter.h"
#include "tests/meter/displays/support_render.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
const RectF kStrip(780, 505, 1379, 545); // the builder's rect

// Rejects NaN as well as both infinities. A division by an empty history or an empty window would
// produce one of these, and a NaN does not always show up in the range checks of the other tests.
bool Finite(const GraphWindowGeometry& g)
{
  for (double v : {g.windowLeft, g.windowRight, g.leftShift, g.rightShift, g.remainderWidth, g.liveEdgeX,
                   static_cast<double>(g.overview.left), static_cast<double>(g.overview.right)})
    if (!std::isfinite(v))
      return false;
  return true;
}
} // namespace

TEST(GraphWindowGeometry, WindowOverviewAndLiveEdgeByView)
{
  const RectF control(0, 0, 600, 40);
  // One view per row with the expected geometry on a strip 600 wide. For N 4000, E 3999, L 1000
  // and offset 1000 the window spans positions 1999 to 2999; at 600 / 4000 = 0.15 pixels each that
  // gives 299.85 to 449.85. With offset 1500 and N 2000 the window would start at -501, so it is
  // held at 0 and the curve moves right by 501 x 0.3 = 150.3 instead.
  struct Row
  {
    const char* what;
    GraphWindowView view; // N, E, L, off, R
    // A liveEdgeX of -1 means the row does not check the live edge.
    double windowLeft, windowRight, overviewLeft, liveEdgeX;
    bool allLeft, allRight;
  } const rows[] = {
      {"empty history: everything at the left", {0, 0, 1000, 0, 0}, 0, 0, 600, 0, false, false},
      {"empty history and an empty window", {0, 0, 0, 0, 0}, 0, 0, 0, 0, false, false},
      {"empty history scrolled back", {0, 0, 1000, 700, 0}, 0, 0, 1020, 0, false, true},
      {"shorter than the window: the window covers the strip, the curve its right part",
       {500, 499, 1000, 0, 0}, 0, 600, 300.6, 600.0, false, false},
      {"longer history scrolled back", {4000, 3999, 1000, 1000, 0}, 299.85, 449.85, 0, 599.85, false, false},
      {"scrolled past the history start: the window stays at the left", {2000, 1999, 1000, 1500, 0}, 0, 300, 150.3,
       -1, false, false},
      {"scrolled far past the start: all data to the right", {2000, 1999, 1000, 3500, 0}, 0, 300, 750.3, -1, false,
       true},
      {"far into the future: the window stays at the right", {2000, 1999, 1000, -3000, 0}, 300, 600, -899.7, -1, true,
       false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const GraphWindowGeometry g = GraphWindowGeometry::Compute(control, row.view);
    EXPECT_TRUE(Finite(g));
    EXPECT_NEAR(g.windowLeft, row.windowLeft, 1e-9);
    EXPECT_NEAR(g.windowRight, row.windowRight, 1e-9);
    EXPECT_NEAR(g.overview.left, row.overviewLeft, 1e-3);
    if (row.liveEdgeX >= 0)
    {
      EXPECT_NEAR(g.liveEdgeX, row.liveEdgeX, 0.01);
    }
    EXPECT_EQ(g.AllDataLeft(control), row.allLeft);
    EXPECT_EQ(g.AllDataRight(control), row.allRight);
    // Holds for each row, even where the whole curve lies outside: the window is clamped to the
    // control and the overview takes up the rest of the shift.
    EXPECT_GE(g.windowLeft, control.left);
    EXPECT_LE(g.windowRight, control.right);
  }
}

namespace
{
constexpr int kBlock = 256;

class GraphWindowStrip : public ::testing::Test
{
protected:
  // Wires the display and the strip to a real meter. The hook captures a raw meter pointer, which
  // stays valid because mMeter is declared before mDisplay and so is destroyed after it.
  void SetUp() override
  {
    mMeter->GetEditorLinks().displayProperties = mDisplay.get();
    PluginMeter* m = mMeter.get();
    mDisplay->SetTickHook([m] { m->OnEditorTick(); });
    mStrip = static_cast<LoggerDisplayControl*>(mMeter->GetEditorWindow()->AddControl(new LoggerDisplayControl(
        &mMeter->GetEngine(), *mDisplay, &mMeter->GetTransport(), mMeter.get(), kStrip, &mWarmingUp)));
  }
  // The links hold a raw pointer, and mDisplay is destroyed before mMeter. Clearing it here keeps
  // the meter from being torn down with a dangling pointer.
  void TearDown() override { mMeter->GetEditorLinks().displayProperties = nullptr; }

  // The helper shares its name with the scope of the indices. Param::SelectionStart still
  // resolves, because lookup before :: considers only namespaces and types, not functions.
  void Param(int index, double value) { mMeter->GetParam(index)->Set(value); }
  double Value(int index) { return mMeter->GetParam(index)->Value(); }
  // One block of a 1 kHz tone, the host's play head moving while it plays, then one tick.
  void Tick()
  {
    std::vector<double> left(kBlock), right(kBlock);
    for (int i = 0; i < kBlock; ++i)
    {
      left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = 0.1 * std::sin(mPhase);
      // The phase is kept in a member so that the tone continues smoothly from block to block;
      // restarting it would put a jump at each block border.
      mPhase += 2.0 * std::numbers::pi * 1000.0 / mMeter->GetSampleRate();
    }
    // Only the first two channels get buffers; any further ones the meter declares stay null.
    std::vector<double*> in(static_cast<size_t>(mMeter->NInChannels()), nullptr);
    std::vector<double> o0(kBlock), o1(kBlock);
    std::vector<double*> out(static_cast<size_t>(mMeter->NOutChannels()), nullptr);
    in[0] = left.data();
    in[1] = right.data();
    out[0] = o0.data();
    out[1] = o1.data();
    mMeter->ProcessBlock(in.data(), out.data(), kBlock);
    // The play head moves on only after the block is processed, so the meter sees the position of
    // the block's first sample.
    if (mMeter->hostTime.mTransportIsRunning)
      mMeter->hostTime.mSamplePos += kBlock;
    mDisplay->OnTick();
  }
  void Seconds(double seconds)
  {
    // Whole blocks only, rounded down: at 48 kHz, 4 seconds are 4 x 48000 / 256 = 750 ticks. The
    // tests therefore bound the history length or read it back instead of assuming an exact count.
    const int ticks = static_cast<int>(seconds * mMeter->GetSampleRate() / kBlock);
    for (int t = 0; t < ticks; ++t)
      Tick();
    // The scroll state follows at once, whatever the refresh divider.
    mDisplay->ForceUpdate();
    mDisplay->OnTick();
  }
  // Draws the strip alone into the off-screen target, then detaches the target so the editor keeps
  // no pointer to it. The tests call this before they read Geometry(), so that it reflects the
  // current view.
  void Draw()
  {
    IGraphics& editor = *mMeter->GetEditorWindow();
    mTarget.Clear();
    editor.SetDrawingTarget(&mTarget.Ctx(), mTarget.Surface());
    mTarget.Ctx().save();
    mStrip->Draw(editor);
    mTarget.Ctx().restore();
    editor.SetDrawingTarget(nullptr, nullptr);
  }
  float Mid() const { return (kStrip.top + kStrip.bottom) / 2.f; }

  // Declared first, so it is constructed before the meter and destroyed after it.
  TempConfigDir mConfig;
  std::unique_ptr<PluginMeter> mMeter = MakePluginMeter();
  std::unique_ptr<DisplayProperties> mDisplay = std::make_unique<DisplayProperties>(MakeDisplayLinks(*mMeter));
  // The strip holds the address of this flag, so a test can change it between two draws.
  std::atomic<bool> mWarmingUp{false};
  LoggerDisplayControl* mStrip = nullptr; // owned by the editor
  // Large enough to contain kStrip at its editor position, so pixels are read with the same
  // coordinates as the mouse events.
  RenderTarget mTarget{1400, 560};
  double mPhase = 0.0;
};
} // namespace

TEST_F(GraphWindowStrip, EmptyHistoryShowsTheNarrowWindowAtTheLeftAndNoMarker)
{
  mDisplay->OnTick();
  mDisplay->SetLength(250); // scrolled back: a marker would show if there were history
  // Length() counts the positions in the history; SetLength() sets the scroll offset, which
  // AnimatedLength() reads back. The offset of 250 thus leaves the count at 0.
  ASSERT_EQ(mDisplay->Length(), 0);
  Draw();
  EXPECT_FALSE(mTarget.Ctx().in_error());
  EXPECT_TRUE(Finite(mStrip->Geometry()));
  EXPECT_FALSE(mStrip->LiveEdgeDrawn());
  const RectF inner = mStrip->InnerWindowRect();
  // Four pixels centred half a pixel inside the strip's left edge, so from 778.5 to 782.5.
  EXPECT_FLOAT_EQ(inner.W(), 4.f);
  EXPECT_NEAR((inner.left + inner.right) / 2.f, kStrip.left + 0.5f, 1e-3);
  EXPECT_LE(mStrip->HoverRect().right, mStrip->HoverRect().left) << "no hover area";
  mStrip->OnMouseOver(kStrip.left + 1, Mid(), MouseModifiers());
  EXPECT_FALSE(mStrip->Highlight().IsRunning());
  // The window is painted at the left edge and nothing far right of it.
  EXPECT_FALSE(ColorNear(mTarget.At(kStrip.left + 1.5, Mid()), 26, 28, 32, 3));
  EXPECT_TRUE(ColorNear(mTarget.At(kStrip.left + 300, Mid()), 26, 28, 32, 0));
}

TEST_F(GraphWindowStrip, HighlightFollowsThePointerOverTheWindowAndTheSelectionIsFilled)
{
  Seconds(20.0);
  Param(Param::SelectionStart, 200);
  Param(Param::SelectionEnd, 600);
  Draw();
  const RectF hover = mStrip->HoverRect();
  ASSERT_GT(hover.W(), 100);
  // Direction alone would not do, since it says nothing about whether the animation is running.
  const auto heading = [this](ControlAnimation::Direction d) {
    return mStrip->Highlight().IsRunning() && mStrip->Highlight().GetDirection() == d;
  };
  mStrip->OnMouseOver(hover.left - 2, Mid(), MouseModifiers()); // within the 6-pixel margin
  EXPECT_TRUE(heading(ControlAnimation::kForward));
  mStrip->OnMouseOver(hover.left - 20, Mid(), MouseModifiers());
  EXPECT_TRUE(heading(ControlAnimation::kBackward));
  // The pointer goes back over the window first, so that the backward run checked next comes from
  // leaving the control and not from the step before.
  mStrip->OnMouseOver((hover.left + hover.right) / 2, Mid(), MouseModifiers());
  mStrip->OnMouseOut();
  EXPECT_TRUE(heading(ControlAnimation::kBackward));

  // Positions 200 to 600 of the whole history take the selection's blue; the rest stays as drawn
  // without a selection.
  const double n = mDisplay->Length();
  // Position 400 lies in the middle of the selection and 800 beyond its end. With about 2000
  // positions on 599 pixels they fall near x = 900 and x = 1020.
  const double in = kStrip.left + 400.0 / n * kStrip.W();
  const double out = kStrip.left + 800.0 / n * kStrip.W();
  // Both probes must lie left of the window, or its own painting would enter the comparison.
  ASSERT_LT(out, hover.left);
  const SheetColor selectedIn = mTarget.At(in, kStrip.top + 3), selectedOut = mTarget.At(out, kStrip.top + 3);
  Param(Param::SelectionStart, -1);
  Param(Param::SelectionEnd, -1);
  Draw();
  const SheetColor plainIn = mTarget.At(in, kStrip.top + 3), plainOut = mTarget.At(out, kStrip.top + 3);
  // Blue minus red is compared with the same pixel drawn without a selection, so the check does
  // not depend on the exact shade beneath.
  EXPECT_GT(selectedIn.b - selectedIn.r, plainIn.b - plainIn.r + 20);
  EXPECT_TRUE(ColorNear(selectedOut, plainOut.r, plainOut.g, plainOut.b, 0));
}

TEST_F(GraphWindowStrip, HistoryShorterThanTheWindowFillsTheRightPart)
{
  Seconds(4.0);
  const int n = mDisplay->Length();
  ASSERT_GT(n, 350);
  ASSERT_LT(n, 500);
  Draw();
  const GraphWindowGeometry& g = mStrip->Geometry();
  EXPECT_DOUBLE_EQ(g.windowLeft, kStrip.left);
  EXPECT_DOUBLE_EQ(g.windowRight, kStrip.right);
  // The 10 s window holds about 4 s: the curve starts about 60 % in and ends at the live edge.
  EXPECT_NEAR(g.overview.left, kStrip.left + kStrip.W() * (1.0 - n / 1000.0), 2.0);
  EXPECT_NEAR(g.liveEdgeX, kStrip.right, 1.0);
  EXPECT_FALSE(mStrip->LiveEdgeDrawn()) << "the window is at the live edge";
}

TEST_F(GraphWindowStrip, WheelClickAndDragMoveTheSharedView)
{
  Seconds(20.0);
  // No audio is fed after this point, so n and e stay valid for the whole test.
  const int n = mDisplay->Length();
  const int e = mDisplay->End();
  ASSERT_GT(n, 1900);
  Draw();
  // The flags are left button, right button, a third one unused here, and Ctrl.
  const MouseModifiers ctrl(false, false, false, true);

  struct Row
  {
    const char* what;
    int notches;
    bool withCtrl;
    double reversed; // parameter 211
    double zoomAfter; // parameter 3, from 1
    // In positions: positive is back in time, negative lies beyond the live edge. A tenth of the
    // 1000-position window is 100.
    int offsetAfter;  // from 0
    double trackingAfter;
  } const rows[] = {
      {"a Ctrl notch scrolls a tenth of the window back", 1, true, 0, 1, 100, 0},
      {"three Ctrl notches at once", 3, true, 0, 1, 300, 0},
      {"a notch forward reaches into the future", -1, true, 0, 1, -100, 0},
      {"a plain notch of +1 shortens the window", 1, false, 0, 0, 0, 1},
      {"reversed, it lengthens it", 1, false, 1, 2, 0, 1},
      {"the zoom stays in its range", -200, false, 0, 72, 0, 1},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // Zoom, tracking, wheel direction and offset are all set again, so no row depends on the one
    // before.
    Param(Param::GraphWindowSize, 1);
    Param(Param::GraphTracking, 1);
    Param(Param::ReverseMouseWheel, row.reversed);
    mDisplay->SetLength(0);
    mStrip->OnMouseWheel(900, Mid(), row.withCtrl ? ctrl : MouseModifiers(), static_cast<float>(row.notches));
    EXPECT_EQ(Value(Param::GraphWindowSize), row.zoomAfter);
    EXPECT_EQ(mDisplay->AnimatedLength(), row.offsetAfter);
    EXPECT_EQ(Value(Param::GraphTracking), row.trackingAfter);
  }

  // A click left of the window centres it on the clicked position and stops tracking.
  Param(Param::GraphWindowSize, 1);
  Param(Param::GraphTracking, 1);
  mDisplay->SetLength(0);
  Draw();
  const float x = kStrip.left + 20;
  ASSERT_LT(x, mStrip->Geometry().windowLeft);
  mStrip->OnMouseDown(x, Mid(), MouseModifiers(true));
  EXPECT_FALSE(mStrip->IsDraggingWindow());
  EXPECT_EQ(Value(Param::GraphTracking), 0);
  // End minus offset is the window's right end, and half of its 1000 positions less is the centre.
  // The click 20 pixels in means position 2000 x 20 / 599, about 67, when n is 2000.
  const double windowCentre = (e - mDisplay->AnimatedLength()) - 500;
  EXPECT_NEAR(windowCentre, n * (x - kStrip.left) / kStrip.W(), 1.0);

  // A press on the window drags it: 30 pixels right move it 30 x N / W positions towards the
  // live edge.
  Draw();
  const float inside = static_cast<float>((mStrip->Geometry().windowLeft + mStrip->Geometry().windowRight) / 2);
  const int before = mDisplay->AnimatedLength();
  // The click has already switched tracking off; it is switched on again so that the drag can be
  // seen to clear it.
  Param(Param::GraphTracking, 1);
  mStrip->OnMouseDown(inside, Mid(), MouseModifiers(true));
  EXPECT_TRUE(mStrip->IsDraggingWindow());
  mStrip->OnMouseDrag(inside + 30, Mid(), 30, 0, MouseModifiers(true));
  // The product is truncated to whole positions: with n = 2000, 2000 / 599 x 30 = 100.2 lowers the
  // offset by 100.
  EXPECT_EQ(mDisplay->AnimatedLength(), before - static_cast<int>(static_cast<double>(n) / kStrip.W() * 30));
  EXPECT_EQ(Value(Param::GraphTracking), 0);
  mStrip->OnMouseUp(inside + 30, Mid(), MouseModifiers(true));
  EXPECT_FALSE(mStrip->IsDraggingWindow());
  // A right press does nothing.
  mStrip->OnMouseDown(x, Mid(), MouseModifiers(false, true));
  EXPECT_FALSE(mStrip->IsDraggingWindow());
}

TEST_F(GraphWindowStrip, ScrollingPastTheHistoryStartBringsTheRightChevrons)
{
  Seconds(20.0);
  const int n = mDisplay->Length();
  // With n = 2000 the offset is 1300 and the window would start near -300, so part of the history
  // is still in view.
  mDisplay->SetLength(n / 2 + 300); // the window lies partly before the start
  Draw();
  EXPECT_EQ(mStrip->Geometry().windowLeft, kStrip.left) << "kept inside the control";
  EXPECT_GT(mStrip->Geometry().overview.left, kStrip.left) << "the curve shifts right";
  EXPECT_FALSE(mStrip->Geometry().AllDataRight(kStrip));

  // Here the window would start near -2200, which moves the curve right by about 660 pixels, more
  // than the strip's 599.
  mDisplay->SetLength(n + 1200);
  Draw();
  EXPECT_TRUE(mStrip->Geometry().AllDataRight(kStrip));
  EXPECT_TRUE(Finite(mStrip->Geometry()));
  // The chevrons' tips at right - 5 and right - 12, at mid height, in translucent white.
  for (double tip : {5.0, 12.0})
  {
    const SheetColor c = mTarget.At(kStrip.right - tip - 0.5, Mid());
    EXPECT_GT(c.r, 120) << tip;
  }
  EXPECT_TRUE(ColorNear(mTarget.At(kStrip.right - 5.5, kStrip.top + 4), 26, 28, 32, 1)) << "above the chevrons";
}

TEST_F(GraphWindowStrip, LiveEdgeMarkerIsRedInTimeCodeWhileStoppedOrWarmingUp)
{
  mMeter->hostTime = TimeInfo();
  mMeter->hostTime.mSamplePos = 0.0;
  // The host must run before the history is built, since Tick() advances the play head only while
  // the transport runs.
  mMeter->hostTime.mTransportIsRunning = 1;
  mMeter->SetMode(MeasurementMode::TimeCode);
  Seconds(12.0);
  ASSERT_GT(mDisplay->Length(), 1000);

  struct Row
  {
    const char* what;
    MeasurementMode mode;
    bool playing;
    bool warmingUp;
    bool red;
  } const rows[] = {
      {"TIME CODE, host stopped", MeasurementMode::TimeCode, false, false, true},
      {"TIME CODE, warming up", MeasurementMode::TimeCode, true, true, true},
      {"TIME CODE, playing", MeasurementMode::TimeCode, true, false, false},
      {"ELAPSED, stopped and warming up", MeasurementMode::Elapsed, false, true, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    mMeter->hostTime.mTransportIsRunning = row.playing ? 1 : 0;
    mMeter->SetMode(row.mode);
    // The transport is updated directly, because a full Tick() would also feed audio and lengthen
    // the history.
    mMeter->GetTransport().Update(kBlock);
    mWarmingUp.store(row.warmingUp);
    // The window reaches a tenth into the future: the live edge lies inside the strip.
    mDisplay->SetLength(-100);
    // With about 1200 positions on 599 pixels, 100 positions into the future put the marker some
    // 50 pixels left of the strip's right edge.
    Draw();
    ASSERT_TRUE(mStrip->LiveEdgeDrawn());
    EXPECT_EQ(mStrip->LiveEdgeRed(), row.red);
    // The column the 1.5-pixel line covers most.
    const double x = mStrip->Geometry().liveEdgeX;
    // The edge falls between whole pixels, so the reddest of three neighbouring columns is taken.
    // That works for both colours, as each has a strong red channel; green tells them apart below.
    SheetColor c = mTarget.At(x - 1, Mid());
    for (double at : {x, x + 1})
      if (mTarget.At(at, Mid()).r > c.r)
        c = mTarget.At(at, Mid());
    if (row.red)
      EXPECT_TRUE(c.r > 150 && c.g < 90) << c.r << " " << c.g << " " << c.b;
    else
      EXPECT_TRUE(c.r > 180 && c.g > 130 && c.b < 120) << c.r << " " << c.g << " " << c.b;
  }
}
