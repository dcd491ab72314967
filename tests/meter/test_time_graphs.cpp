// The loudness, true-peak and dynamics graphs on a measured programme: the pointer gestures
// they share, their level drags, the hover values and texts, and the drawn panel.
#include "tests/meter/support_graph_bench.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/LoggerDisplayControl.h"
#include "meter/displays/TimelineDraw.h"
#include "meter/editor/MeterEditorLinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The left and right edges of the graphs in panel pixels, and the height at which most gestures
// happen. The 600 px between the edges make the sums below easy: 6000 positions on them are 10
// positions a pixel.
constexpr float kLeft = 780.f, kRight = 1380.f, kMiddleY = 260.f;
// The first flag is the left button and the fourth is Ctrl. kNone, with no button down, serves for
// hovering and the plain wheel.
const MouseModifiers kPlain(true);
const MouseModifiers kCtrl(true, false, false, true);
const MouseModifiers kNone(false);

// 20 s at -20 LUFS then 20 s at -30 LUFS, on a 60-second window (6000 positions on 600 px).
struct MeasuredGraphs : GraphBench
{
  MeasuredGraphs()
  {
    // With no custom length, index 4 gives the 60-second window. At 100 positions a second the
    // loud part covers positions 0 to 1999 and the quiet part 2000 to 3999, so 1000 and 3000 lie
    // in the middle of each.
    SetParam(Param::GraphWindowSize, 4);
    SetParam(Param::CustomWindowLength, 0);
    Feed(Programme({{20.0, -20.0}, {20.0, -30.0}}));
  }
  // The state every gesture row starts from: live, tracking, no selection, drawn once.
  void Restart(TimeGraphControl& graph)
  {
    // The rows run one after another on the same meter, so whatever a row changes has to be put
    // back here or by the row itself. The tick and the draw come last, so the graph has taken in
    // the restored window and offset before the first pointer event.
    selection->Clear();
    SetParam(Param::GraphTracking, 1);
    SetParam(Param::LoudnessScaleOffset, 0);
    SetParam(Param::PeakMeterScaleOffset, 0);
    SetParam(Param::DynamicsScaleRange, 24);
    SetParam(Param::GraphWindowSize, 4);
    display->SetLength(0);
    Tick();
    Draw(graph);
  }
  // The view's distance from the live edge in positions: 0 is live, positive looks back into the
  // history, negative leaves room to the right of the newest data.
  int Offset() { return display->AnimatedLength(); }
  // The three level parameters together: any level drag changes the sum.
  double Levels() const
  {
    return Param(Param::LoudnessScaleOffset) + Param(Param::PeakMeterScaleOffset) + Param(Param::DynamicsScaleRange);
  }
  // Parameters hold doubles, while the rows compare whole positions; -1 at both ends means no
  // selection.
  int Start() const { return static_cast<int>(Param(Param::SelectionStart)); }
  int End() const { return static_cast<int>(Param(Param::SelectionEnd)); }
};

struct GraphUnderTest
{
  const char* name;
  // A function rather than a pointer, because the table exists before any test has built its
  // graphs.
  std::function<TimeGraphControl*(MeasuredGraphs&)> pick;
};
const GraphUnderTest kGraphs[] = {
    {"loudness", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.loudness; }},
    {"true_peak", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.truePeak; }},
    {"dynamics", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.dynamics; }},
};

// A whole selection gesture in one step at constant height; a `to` left of `from` gives a negative
// delta and drags backwards.
void CtrlDrag(TimeGraphControl& g, float from, float to)
{
  g.OnMouseDown(from, kMiddleY, kCtrl);
  g.OnMouseDrag(to, kMiddleY, to - from, 0, kCtrl);
  g.OnMouseUp(to, kMiddleY, kCtrl);
}

struct GestureRow
{
  const char* name;
  std::function<void(MeasuredGraphs&, TimeGraphControl&)> run;
};

const GestureRow kGestures[] = {
    {"ctrl_drag_selects_the_positions_under_the_pointer_and_keeps_tracking_off",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       // The drag covers 200 px for 2000 positions. Each end may be off by 1, as a pixel is 10
       // positions wide and the pointer's place is rounded to one of them.
       CtrlDrag(g, b.XOf(1000), b.XOf(3000));
       EXPECT_NEAR(b.Start(), 1000, 1);
       EXPECT_NEAR(b.End(), 3000, 1);
       EXPECT_EQ(b.Param(Param::GraphTracking), 0.0);
       // A finished selection also forgets that tracking was on, so tracking stays off after the
       // release.
       EXPECT_FALSE(b.selection->TrackingWasOn());
     }},
    {"press_and_release_within_3px_clears_and_gives_tracking_back",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       CtrlDrag(g, b.XOf(1000), b.XOf(3000));
       // The drag before switched tracking off. It is switched on again here, so that the row can
       // check that the short click gives it back.
       b.SetParam(Param::GraphTracking, 1);
       const float x = b.XOf(2000);
       // 3 px are 30 positions, so the two ends do differ; it is the small pointer movement that
       // makes this a click that clears.
       CtrlDrag(g, x, x + 3.f);
       EXPECT_EQ(b.Start(), -1);
       EXPECT_EQ(b.End(), -1);
       // The recalculation has to drop its range too, not just the two parameters.
       EXPECT_EQ(b.meter->GetRecalculation().SelectionFirst(), -1);
       EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
     }},
    {"equal_ends_leave_no_selection",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       // 0.02 px is a fifth of a position, so both ends fall on the same one. The extra 0.01 px
       // keeps the start just inside that position despite float rounding.
       const float x = b.XOf(2000) + 0.01f;
       g.OnMouseDown(x, kMiddleY, kCtrl);
       g.OnMouseDrag(x + 0.02f, kMiddleY, 0.02f, 0, kCtrl);
       // Checked with the button still down: the selection is already absent during the drag, and
       // the release then gives tracking back.
       EXPECT_EQ(b.Start(), -1);
       EXPECT_EQ(b.End(), -1);
       g.OnMouseUp(x, kMiddleY, kCtrl);
       EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
     }},
    {"drag_past_the_newest_data_stops_at_the_last_position_and_left_of_it_at_the_first",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       CtrlDrag(g, b.XOf(2000), kRight + 80.f);
       // The end is inclusive, hence the length minus one.
       EXPECT_EQ(b.End(), b.display->Length() - 1);
       CtrlDrag(g, b.XOf(2000), kLeft - 80.f);
       // Dragged to the left, the pointer's end becomes the start of the selection: the ends are
       // stored in order, not as pressed and released.
       EXPECT_EQ(b.Start(), b.display->First());
     }},
    {"a_move_of_1px_neither_scrolls_nor_changes_the_level",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       const double level = b.Levels();
       g.OnMouseDown(1000, 200, kPlain);
       // One pixel each way is too little to choose a direction. Had it counted as a scroll, the
       // offset would have moved by about 10 positions.
       g.OnMouseDrag(1001, 201, 1, 1, kPlain);
       EXPECT_EQ(b.Offset(), 0);
       EXPECT_EQ(b.Levels(), level);
       g.OnMouseUp(1001, 201, kPlain);
     }},
    {"horizontal_lock_scrolls_and_ignores_vertical_motion",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       const double level = b.Levels();
       g.OnMouseDown(1000, 200, kPlain);
       g.OnMouseDrag(1005, 200, 5, 0, kPlain); // 10 positions a pixel; the lock takes one more
       // 5 px times 10 positions is 50, less the one that the lock takes.
       EXPECT_EQ(b.Offset(), 49);
       EXPECT_EQ(b.Param(Param::GraphTracking), 0.0);
       // Still the same press, so the horizontal lock holds and 60 px downwards change neither the
       // offset nor the level.
       g.OnMouseDrag(1005, 260, 0, 60, kPlain);
       EXPECT_EQ(b.Offset(), 49);
       EXPECT_EQ(b.Levels(), level);
       g.OnMouseUp(1005, 260, kPlain);
     }},
    {"vertical_lock_ignores_horizontal_motion",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       g.OnMouseDown(1000, 200, kPlain);
       // The first 10 px choose the vertical direction. The 60 px sideways that follow would
       // otherwise scroll by about 600 positions and switch tracking off.
       g.OnMouseDrag(1000, 210, 0, 10, kPlain);
       g.OnMouseDrag(1060, 210, 60, 0, kPlain);
       EXPECT_EQ(b.Offset(), 0);
       EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
       g.OnMouseUp(1060, 210, kPlain);
     }},
    {"wheel_zoom_at_the_left_edge_moves_the_offset_by_the_whole_difference",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       // Tracking has to be off: while it is on, the zoom scales the offset instead of holding the
       // position under the pointer, as a later row shows.
       b.SetParam(Param::GraphTracking, 0);
       b.display->SetLength(1000);
       b.Draw(g);
       g.OnMouseWheel(kLeft, kMiddleY, kNone, -1); // one notch out: index 4 -> 5
       EXPECT_EQ(b.Param(Param::GraphWindowSize), 5);
       // The position at the left edge stays where it is, so all the added time appears on the
       // right. The right edge moves toward newer data by the difference of the two spans, and the
       // offset shrinks by as much.
       EXPECT_EQ(b.Offset(), 1000 - (GraphTimeSpan(5, 0) - GraphTimeSpan(4, 0)));
     }},
    {"wheel_zoom_at_the_right_edge_keeps_the_offset",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       b.SetParam(Param::GraphTracking, 0);
       b.display->SetLength(1000);
       b.Draw(g);
       g.OnMouseWheel(kRight, kMiddleY, kNone, -1);
       // Here the right edge is the fixed point and the added time appears on the left, so the
       // distance to the live edge stays 1000 whatever the new span is.
       EXPECT_EQ(b.Offset(), 1000);
     }},
    {"wheel_zoom_while_tracking_scales_a_negative_offset_and_reverse_wheel_turns_it_round",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       // -600 leaves 60 px of room after the live edge. Scaling the offset with the span keeps
       // that room equally wide on the screen after the zoom.
       b.display->SetLength(-600);
       b.Draw(g);
       g.OnMouseWheel(1000, kMiddleY, kNone, 1); // one notch in: index 4 -> 3
       EXPECT_EQ(b.Param(Param::GraphWindowSize), 3);
       EXPECT_EQ(b.Offset(), -600 * GraphTimeSpan(3, 0) / GraphTimeSpan(4, 0));
       b.SetParam(Param::ReverseMouseWheel, 1);
       // The same wheel direction now zooms out, from index 3 back to 4. The setting is switched
       // off right after, because Restart does not reset it.
       g.OnMouseWheel(1000, kMiddleY, kNone, 1);
       b.SetParam(Param::ReverseMouseWheel, 0);
       EXPECT_EQ(b.Param(Param::GraphWindowSize), 4);
     }},
    {"ctrl_wheel_scrolls_a_tenth_of_the_window_and_stops_tracking",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       g.OnMouseWheel(1000, kMiddleY, kCtrl, 1);
       // A tenth of the window's 6000 positions, which is 6 seconds back into the history.
       EXPECT_EQ(b.Offset(), 600);
       EXPECT_EQ(b.Param(Param::GraphTracking), 0.0);
     }},
    {"double_click_clears_and_goes_back_to_live",
     [](MeasuredGraphs& b, TimeGraphControl& g) {
       CtrlDrag(g, b.XOf(1000), b.XOf(3000));
       // Moves the view away from live as well, so the double click has both a selection and an
       // offset to undo.
       b.display->SetLength(800);
       g.OnMouseDblClick(1000, kMiddleY, kPlain);
       EXPECT_EQ(b.Start(), -1);
       EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
       // The target is checked rather than the animated offset, since no tick runs after the
       // double click to move the view there.
       EXPECT_EQ(b.display->TargetViewOffset(), 0.0);
     }},
};
} // namespace

TEST(TimeGraphs, PointerGesturesOfEveryGraph)
{
  // One measured programme serves every pairing of graph and gesture; Restart is what keeps the
  // rows independent of each other.
  MeasuredGraphs b;
  for (const GraphUnderTest& graph : kGraphs)
    for (const GestureRow& row : kGestures)
    {
      SCOPED_TRACE(std::string(graph.name) + ": " + row.name);
      TimeGraphControl& g = *graph.pick(b);
      b.Restart(g);
      row.run(b, g);
    }
}

TEST(TimeGraphs, LevelDragLimitsOfEachGraph)
{
  struct Row
  {
    const char* name;
    std::function<TimeGraphControl*(MeasuredGraphs&)> pick;
    int param;
    double span; // the loudness range, else unused
    double lowest, highest;
  };
  // For the loudness graph the lowest offset depends on the range: in both rows it is the range
  // minus 70, so 60 gives -10 and 70 gives 0. The highest stays 30.
  const Row rows[] = {
      {"loudness_span_60", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.loudness; }, Param::LoudnessScaleOffset,
       60, -10, 30},
      {"loudness_span_70", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.loudness; }, Param::LoudnessScaleOffset,
       70, 0, 30},
      {"true_peak_any_span", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.truePeak; },
       Param::PeakMeterScaleOffset, 60, -70, 30},
      {"dynamics_range", [](MeasuredGraphs& b) -> TimeGraphControl* { return b.dynamics; }, Param::DynamicsScaleRange,
       60, 10, 70},
  };
  MeasuredGraphs b;
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    TimeGraphControl& g = *row.pick(b);
    b.Restart(g);
    // Set after Restart, which leaves this range alone, and followed by a draw so that the drag
    // works with the new scale.
    b.SetParam(Param::LoudnessScaleRange, row.span);
    b.Draw(g);
    for (const double dy : {-5000.0, 5000.0})
    {
      // 20 lies strictly between the limits of every row, so a drag has to move the value in
      // either direction to reach one.
      b.meter->GetParam(row.param)->Set(20);
      b.Draw(g);
      g.OnMouseDown(1000, 200, kPlain);
      // The first 3 px choose the vertical direction. The 5000 px after them go far beyond any
      // limit, so the value must stop exactly at it: the lowest when dragging up, the highest when
      // dragging down.
      g.OnMouseDrag(1000, 203, 0, 3, kPlain);
      g.OnMouseDrag(1000, 203, 0, static_cast<float>(dy), kPlain);
      g.OnMouseUp(1000, 203, kPlain);
      EXPECT_EQ(b.Param(row.param), dy < 0 ? row.lowest : row.highest) << "dy " << dy;
    }
  }
}

TEST(TimeGraphs, DynamicsRangeDragFollowsTheRangeAndReachesTheHost)
{
  MeasuredGraphs b;
  b.Restart(*b.dynamics);
  b.dynamics->SetTargetRect(RectF(kLeft, 60, kRight, 460)); // 400 high
  b.SetParam(Param::DynamicsScaleRange, 50);
  b.dynamics->OnMouseDown(1000, 200, kPlain);
  b.dynamics->OnMouseDrag(1000, 210, 0, 10, kPlain);
  // 10 px add 2.0 to a range of 50, which is 0.2 a pixel on this height.
  EXPECT_NEAR(b.Param(Param::DynamicsScaleRange), 52.0, 1e-9);
  // Near 10 a pixel still moves it by 0.05.
  b.dynamics->OnMouseUp(1000, 210, kPlain);
  b.SetParam(Param::DynamicsScaleRange, 10);
  // The first gesture was released before the range was set to 10, so this press starts from the
  // new value.
  b.dynamics->OnMouseDown(1000, 200, kPlain);
  b.dynamics->OnMouseDrag(1000, 202, 0, 2, kPlain);
  EXPECT_NEAR(b.Param(Param::DynamicsScaleRange), 10.1, 1e-9);
}

TEST(TimeGraphs, HoverValuesUnderThePointer)
{
  MeasuredGraphs b;
  b.Restart(*b.loudness);
  struct Row
  {
    const char* name;
    int position;
    double lufs;
  };
  // Both positions lie 10 s into their part of the programme, long after the change of level, so
  // the short-term and momentary windows contain one level only.
  const Row rows[] = {{"loud_part", 1000, -20.0}, {"quiet_part", 3000, -30.0}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    b.loudness->OnMouseOver(b.XOf(row.position), kMiddleY, kNone);
    // The hover values are read after a draw with the pointer in place.
    b.Draw(*b.loudness);
    EXPECT_NEAR(b.loudness->HoverShortTerm(), row.lufs, 0.15);
    EXPECT_NEAR(b.loudness->HoverMomentary(), row.lufs, 0.15);
    // The meter is fed a programme given in LUFS, so the expected peak is worked out from the
    // level of a 1 kHz sine on two channels.
    EXPECT_NEAR(b.loudness->HoverTruePeak(), testsignals::SinePeakDbForLufsOnChannels(row.lufs, 1000.0, 2), 0.15);
  }
  b.dynamics->OnMouseOver(b.XOf(1000), kMiddleY, kNone);
  b.Draw(*b.dynamics);
  // The tolerance is just over half of 0.1, which leaves room for a cursor value rounded to one
  // decimal.
  EXPECT_NEAR(b.dynamics->CursorValue(), b.meter->GetEngine().dynamicsDb.Get(1000), 0.051);

  // Right of the newest data (a view with room after the live edge) there is no value.
  b.display->SetLength(-1000);
  b.Tick();
  // 1000 positions leave 100 px after the live edge, so a pointer 5 px from the right edge is
  // about 95 px past the newest data. -120 stands for "no value" there.
  b.loudness->OnMouseOver(kRight - 5.f, kMiddleY, kNone);
  b.Draw(*b.loudness);
  EXPECT_EQ(b.loudness->HoverShortTerm(), -120.0);
  EXPECT_EQ(b.loudness->HoverTruePeak(), -120.0);
}

TEST(TimeGraphs, HoverTexts)
{
  struct LoudnessRow
  {
    double value;
    bool units, relative, lkfs;
    const char* text;
  };
  // Relative values are taken against -23: -20 gives 3.0 LU. The dash is decided on the value
  // itself, before the subtraction; otherwise -70 would read -47.0 LU. Without units the relative
  // flag has no effect, so -1.5 stays -1.5 dB.
  const LoudnessRow loudness[] = {
      {-70.0, true, false, false, "- LUFS"},  {-70.0, false, false, false, "- dB"},
      {-23.04, true, false, false, "-23.0 LUFS"}, {-23.0, true, false, true, "-23.0 LKFS"},
      {-20.0, true, true, false, "3.0 LU"},   {-20.0, true, true, true, "3.0 LK"},
      {-70.0, true, true, false, "- LU"},     {-1.5, false, true, false, "-1.5 dB"},
  };
  for (const LoudnessRow& r : loudness)
    EXPECT_EQ(LoggerDisplay::ValueText(r.value, r.units, r.relative, -23.0, r.lkfs), r.text);
  EXPECT_EQ(GraphDisplayBase::PeakValueText(-70.0), "-");
  EXPECT_EQ(GraphDisplayBase::PeakValueText(-0.96), "-1.0 dB");
  EXPECT_EQ(PLRDisplayHorizontal::ValueText(-70.0), "- LU");
  EXPECT_EQ(PLRDisplayHorizontal::ValueText(8.26), "8.3 LU");

  struct PositionRow
  {
    int seconds;
    bool clock;
    const char* text;
  };
  // Elapsed time drops parts that are zero, and drops the seconds once there are hours: 3661 s is
  // 1h 1m. The clock form keeps every field, puts the sign in front and does not wrap after a day:
  // 90000 s is 25 hours.
  const PositionRow positions[] = {
      {59, false, "59s"},       {90, false, "1m 30s"},        {120, false, "2m"},         {3661, false, "1h 1m"},
      {3600, false, "1h"},      {-5, false, "-5s"},           {3725, true, "01:02:05"},   {-5, true, "-00:00:05"},
      {90000, true, "25:00:00"},
  };
  for (const PositionRow& r : positions)
    EXPECT_EQ(TimelineDraw::PositionText(r.clock ? MeasurementMode::TimeCode : MeasurementMode::Elapsed, r.seconds),
              r.text)
        << r.seconds;
}

TEST(TimeGraphs, HoverColours)
{
  const ColorARGB white(255, 250, 250, 250), red(255, 255, 0, 0), orange(255, 255, 127, 0);
  struct Row
  {
    double value;
    ColorARGB color;
  };
  // Alerts at -18.04 and -27.96: bounds -18.0 and -28.0 after rounding.
  const Row shortTerm[] = {{-17.9, red}, {-18.0, white}, {-23.0, white}, {-28.0, white},
                           {-28.1, orange}, {-70.0, white}, {-120.0, white}};
  // A value equal to the rounded bound stays white; it has to pass the bound to be coloured. -70
  // and -120 lie below the low bound and still stay white, as they mean that nothing was measured.
  for (const Row& r : shortTerm)
    EXPECT_EQ(LoggerDisplay::ShortTermColor(r.value, -18.04, -27.96), r.color) << r.value;
  // The limit -1.04 rounds to -1.0, so -0.9 is over it and -1.0 is just on it.
  EXPECT_EQ(GraphDisplayBase::TruePeakColor(-0.9, -1.04), red);
  EXPECT_EQ(GraphDisplayBase::TruePeakColor(-1.0, -1.04), white);
  // Unlike the colours above, reaching the bound is enough here: 20.04 rounds to 20.0, and a value
  // of 20.0 is already red.
  EXPECT_EQ(PLRDisplayHorizontal::ValueColor(20.0, 20.04, 5.0), red);
  EXPECT_EQ(PLRDisplayHorizontal::ValueColor(4.0, 20.0, 5.0), orange);
  EXPECT_EQ(PLRDisplayHorizontal::ValueColor(-120.0, 20.0, 5.0), white);
}

TEST(TimeGraphs, HoverBoxPlacement)
{
  // Near the left edge the box starts 25 px right of the pointer, further in 5 px right of it, and
  // well inside the graph 125 px left of it.
  EXPECT_EQ(TimeGraphControl::HoverBoxLeft(kLeft + 20.f, kLeft), kLeft + 45.f);
  EXPECT_EQ(TimeGraphControl::HoverBoxLeft(kLeft + 100.f, kLeft), kLeft + 105.f);
  EXPECT_EQ(TimeGraphControl::HoverBoxLeft(kLeft + 300.f, kLeft), kLeft + 175.f);
}

namespace
{
// Ten minutes of programme on a 10-minute window, with room after the live edge (10 px) so its
// line shows, and a selection over the second minute.
void MeasureTenMinutes(GraphBench& b)
{
  b.SetParam(Param::GraphWindowSize, 13); // 10 minutes
  b.SetParam(Param::CustomWindowLength, 0);
  b.SetParam(Param::LoudnessColoredBackground, 0);
  // The parts add up to 600 s, or 60000 positions, which is 100 positions a pixel on 600 px. The
  // offset of -1000 set next therefore gives the 10 px of room.
  b.Feed(b.Programme({{120, -23}, {60, -16}, {60, -30}, {120, -20}, {60, -12}, {180, -24}}));
  b.display->SetLength(-1000);
  b.Tick();
  // At 100 positions a second, 6000 to 12000 is the time from 60 s to 120 s.
  b.SetParam(Param::SelectionStart, 6000);
  b.SetParam(Param::SelectionEnd, 12000);
}

// The controls drawn with the selection into `image` (also written as `png`) and without it
// into `unselected`; the selection stays.
void DrawWithAndWithoutSelection(GraphBench& b, std::initializer_list<IControl*> controls, RenderTarget& image,
                                 RenderTarget& unselected, const std::string& png)
{
  image.Clear();
  unselected.Clear();
  for (IControl* c : controls)
    b.DrawInto(image, *c, false);
  // ASSERT_TRUE returns from the function it stands in, so this helper has to return void; the
  // pictures come back through the references.
  ASSERT_TRUE(image.WritePng(png));
  // Nothing but the selection changes between the two passes, so a difference between the pictures
  // comes from its fill.
  b.SetParam(Param::SelectionStart, -1);
  b.SetParam(Param::SelectionEnd, -1);
  for (IControl* c : controls)
    b.DrawInto(unselected, *c, false);
  // Put back because the callers draw again at the next scale.
  b.SetParam(Param::SelectionStart, 6000);
  b.SetParam(Param::SelectionEnd, 12000);
}
} // namespace

TEST(TimeGraphs, PanelPictureAfterTenMinutes)
{
  GraphBench b;
  MeasureTenMinutes(b);
  // The rectangles are in the same order as the graphs below and share their left and right edges,
  // so one XOf fits all three graphs.
  const RectF rects[] = {GraphBench::kGraphRect, RectF(780, 480, 1380, 885), RectF(780, 900, 1380, 1305)};
  TimeGraphControl* graphs[] = {b.loudness, b.dynamics, b.truePeak};
  for (int i = 0; i < 3; ++i)
    graphs[i]->SetRects(rects[i]);
  b.loudness->OnMouseOver(1000, 200, kNone);

  for (const double scale : {1.0, 1.5})
  {
    SCOPED_TRACE(scale);
    RenderTarget image(1400, 1320, scale), unselected(1400, 1320, scale);
    DrawWithAndWithoutSelection(b, {graphs[0], graphs[1], graphs[2]}, image, unselected,
                                scale == 1.0 ? "time_graphs_panel_scale1.png" : "time_graphs_panel_scale1_5.png");
    for (int i = 0; i < 3; ++i)
    {
      SCOPED_TRACE(i);
      const RectF& r = rects[i];
      // Taken from the geometry of the last draw, so it has to be read after the pictures are
      // made.
      const float liveX = static_cast<float>(graphs[i]->LastGeometry().liveX);
      EXPECT_NEAR(liveX, r.right - 10.f, 0.1f);
      EXPECT_TRUE(ColorNear(image.At(std::floor(liveX) + 0.5, r.top + 20), 246, 182, 64, 3));
      // The selection's fill (alpha 76 of 120, 152, 203) over what lies there without it.
      for (const float y : {r.top + 12.f, r.bottom - 12.f})
      {
        // Position 9000 is the middle of the selection, well away from its edges.
        const SheetColor under = unselected.At(b.XOf(9000), y);
        // Ordinary alpha blending, rounded to the nearest whole number: a channel of 28 under a
        // fill of 120 gives 28 + 92 * 76 / 255, about 55.4, so 55.
        const auto blend = [](int below, int fill) { return static_cast<int>(below + (fill - below) * 76 / 255.0 + 0.5); };
        EXPECT_TRUE(ColorNear(image.At(b.XOf(9000), y), blend(under.r, 120), blend(under.g, 152), blend(under.b, 203), 3));
      }
    }
  }
}

// The whole graph panel as the editor stacks it, with the time axis and the strip between the
// loudness graph and the other two graphs.
TEST(TimeGraphs, WholePanelWithStripAndAxisAfterTenMinutes)
{
  GraphBench b;
  MeasureTenMinutes(b);
  auto* axis = new LoggerText(*b.display, b.meter->GetTransport(), b.meter.get(), RectF(780, 475, 1380, 495));
  auto* strip = new LoggerDisplayControl(&b.meter->GetEngine(), *b.display, &b.meter->GetTransport(), b.meter.get(),
                                         RectF(780, 505, 1379, 545), &b.meter->GetProcessingState().graphsWarmingUp,
                                         b.clock);
  b.editor->AddControl(axis);
  b.editor->AddControl(strip);
  // The axis and the strip have just been added; this tick runs before they are drawn for the
  // first time.
  b.Tick();
  const RectF rects[] = {GraphBench::kGraphRect, RectF(780, 560, 1380, 965), RectF(780, 980, 1380, 1385)};
  TimeGraphControl* graphs[] = {b.loudness, b.dynamics, b.truePeak};
  for (int i = 0; i < 3; ++i)
    graphs[i]->SetRects(rects[i]);
  const auto blend = [](int below, int fill) { return static_cast<int>(below + (fill - below) * 76 / 255.0 + 0.5); };

  for (const double scale : {1.0, 1.5})
  {
    SCOPED_TRACE(scale);
    RenderTarget image(1400, 1400, scale), unselected(1400, 1400, scale);
    DrawWithAndWithoutSelection(b, {b.loudness, axis, strip, b.dynamics, b.truePeak}, image, unselected,
                                scale == 1.0 ? "graph_panel_whole_scale1.png" : "graph_panel_whole_scale1_5.png");
    for (int i = 0; i < 3; ++i)
    {
      SCOPED_TRACE(i);
      const RectF& r = rects[i];
      const float liveX = static_cast<float>(graphs[i]->LastGeometry().liveX);
      EXPECT_TRUE(ColorNear(image.At(std::floor(liveX) + 0.5, r.top + 20), 246, 182, 64, 3));
      const SheetColor under = unselected.At(b.XOf(9000), r.top + 12.f);
      EXPECT_TRUE(ColorNear(image.At(b.XOf(9000), r.top + 12.f), blend(under.r, 120), blend(under.g, 152),
                            blend(under.b, 203), 3));
    }
    // The strip: the selection filled on the overview, the live edge where the window left it.
    const GraphWindowGeometry& g = strip->Geometry();
    // The strip's overview shows the history from 0 to its full length, so the second of ten
    // minutes lies between a tenth and a fifth of its width.
    const RectF selected = GraphSelection::SelectionRect(g.overview, 0, strip->CurrentView().historyLength, 6000, 12000);
    ASSERT_FALSE(selected.IsAllZero());
    const double midX = (selected.left + selected.right) / 2, midY = (selected.top + selected.bottom) / 2;
    // Under the window's own fill there: every channel moves toward the selection colour.
    const SheetColor under = unselected.At(midX, midY), over = image.At(midX, midY);
    const int fill[] = {120, 152, 203}, below[] = {under.r, under.g, under.b}, shown[] = {over.r, over.g, over.b};
    // Only the direction of the change is checked, by at least 3 steps. Channels within 10 of the
    // fill colour are skipped, as blending would move them by 10 * 76 / 255 at most, which is just
    // under 3.
    for (int c = 0; c < 3; ++c)
      if (std::abs(fill[c] - below[c]) > 10)
        EXPECT_GE((shown[c] - below[c]) * (fill[c] > below[c] ? 1 : -1), 3) << "channel " << c;
    // Asserted first, because the colour samples below are taken at the edge's place.
    ASSERT_TRUE(strip->LiveEdgeDrawn());
    EXPECT_FALSE(strip->LiveEdgeRed());
    // The 1.5 wide orange line, between pixels: orange-tinted, unlike the overview beside it.
    const SheetColor edge = image.At(std::floor(g.liveEdgeX) + 0.5, 525), beside = image.At(g.liveEdgeX - 6, 525);
    // The full line colour has 246 - 64 = 182 between red and blue. A line that covers its pixels
    // partly shows less of that, so 80 is enough.
    EXPECT_GT(edge.r - edge.b, 80);
    EXPECT_LT(beside.r - beside.b, 40);
    // The axis writes its labels in the row under the loudness graph.
    EXPECT_GT(image.CountNot(780, 475, 1380, 495, 26, 28, 32, 40), 20);
  }
}

TEST(TimeGraphs, LiveLineTurnsRedInTimeCodeWhileTheGraphsWarmUp)
{
  // The offset of -600 leaves room after the live edge, so that the live line falls inside the
  // graph and can be sampled.
  GraphBench b;
  b.Feed(b.Programme({{20, -23}}));
  b.display->SetLength(-600);
  b.Tick();
  struct Row
  {
    const char* name;
    MeasurementMode mode;
    bool warmUp;
    bool red; // loudness and true peak; the dynamics graph follows the host's play state only
  };
  // Neither condition is enough alone: the line turns red only with time code and the warm-up
  // together.
  const Row rows[] = {{"continuous_warming_up", MeasurementMode::Continuous, true, false},
                      {"time_code", MeasurementMode::TimeCode, false, false},
                      {"time_code_warming_up", MeasurementMode::TimeCode, true, true}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    b.meter->GetTransport().SetMode(row.mode);
    b.meter->GetProcessingState().graphsWarmingUp.store(row.warmUp);
    // The dynamics graph has to stay last, because the check below expects red for the first two
    // entries only.
    TimeGraphControl* graphs[] = {b.loudness, b.truePeak, b.dynamics};
    for (int i = 0; i < 3; ++i)
    {
      TimeGraphControl& g = *graphs[i];
      b.Draw(g);
      const double x = g.LastGeometry().liveX;
      ASSERT_LT(x, kRight);
      const bool red = row.red && i < 2;
      EXPECT_TRUE(ColorNear(b.target.At(std::floor(x) + 0.5, 100), red ? 200 : 246, red ? 25 : 182, red ? 25 : 64, 3))
          << i;
    }
  }
}

TEST(TimeGraphs, EditorTickGivesTheGraphsAndTheStripTheSampleRate)
{
  GraphBench b;
  int stripRate = 0;
  // The callback keeps a reference to the local stripRate, which is destroyed before the bench; it
  // is therefore removed again once the effects have run.
  b.meter->GetEditorLinks().graphWindowSampleRate = [&stripRate](int rate) { stripRate = rate; };
  b.meter->GetEditorEffects().Post(EditorEffectQueue::kGraphsSampleRate);
  b.meter->RunEditorEffects();
  b.meter->GetEditorLinks().graphWindowSampleRate = nullptr;
  const int rate = static_cast<int>(b.meter->GetSampleRate());
  EXPECT_EQ(b.loudness->SampleRate(), rate);
  // A fiftieth of a second in whole samples: 44100 gives 882.
  EXPECT_EQ(b.loudness->SamplesPer20Ms(), rate / 50);
  EXPECT_EQ(b.truePeak->SampleRate(), rate);
  EXPECT_EQ(stripRate, rate);
  // Running the effects has to clear the posted flag, or the same work would be done again on the
  // next run.
  EXPECT_FALSE(b.meter->GetEditorEffects().Peek() & EditorEffectQueue::kGraphsSampleRate);
}

TEST(TimeGraphs, EmptyViewGivesFiniteGeometryAndNoSelection)
{
  // Display properties that never ticked: no window, no history.
  GraphBench b;
  DisplayProperties empty;
  LoggerDisplay graph(b.meter->GetEngine(), empty, b.meter->GetTransport(), b.meter.get(), *b.selection,
                      GraphBench::kGraphRect, {});
  // This graph is not added to the editor, so the test connects it to the meter itself.
  graph.SetPlug(b.meter.get());
  b.Draw(graph);
  const TimeGraphControl::Geometry& g = graph.LastGeometry();
  // With a window of no length, a plain division by it would give infinity or not-a-number, and
  // such values would reach the drawing and the pointer code.
  EXPECT_TRUE(std::isfinite(g.dataLeft) && std::isfinite(g.dataEnd) && std::isfinite(g.liveX));
  graph.OnMouseDown(900, kMiddleY, kCtrl);
  // 200 px would select a range on a graph with data; with no history there is no position to
  // take, so both ends stay at -1.
  graph.OnMouseDrag(1100, kMiddleY, 200, 0, kCtrl);
  EXPECT_EQ(b.Param(Param::SelectionStart), -1.0);
  EXPECT_EQ(b.Param(Param::SelectionEnd), -1.0);
  graph.OnMouseUp(1100, kMiddleY, kCtrl);
  // As with equal ends, a gesture that selected nothing leaves tracking on after the release.
  EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
}
