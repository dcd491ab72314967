// The redraw check of the window's timer and the paint of the grown dirty area.

#include <gtest/gtest.h>

#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <algorithm>

namespace
{
// Deriving from the editor fixture lets the tests use its editor, plug-in, background and log
// directly. The log holds "name:event" strings in the order the controls were called, and TakeLog
// returns it and empties it.
class RedrawTest : public ::testing::Test, public EditorFixture
{
protected:
  // Marks every control clean, as a paint would.
  void CleanAll() { editor->ForEachControl([](IControl* c) { c->SetClean(); }); }

  static bool Painted(const EventLog& log, const std::string& name)
  {
    // The whole entry has to match, so looking for "a" does not find "far:draw". Control names
    // within one test must differ for this to mean anything.
    return std::find(log.begin(), log.end(), name + ":draw") != log.end();
  }
};
} // namespace

TEST_F(RedrawTest, EditorWithOnlyTheBackgroundIsNeverDirtyAndIdlesAfterEvery101QuietChecks)
{
  background->SetDirty(false); // index 0 is never examined
  // The odd numbers are a marker: a check that finds nothing dirty must leave the caller's
  // rectangle as it was.
  RectF out(1, 2, 3, 4);
  int idles = 0;
  for (int check = 1; check <= 303; ++check)
  {
    EXPECT_FALSE(editor->IsDirty(out));
    // Taking the log after every check ties an idle call to the check that made it. Over 303
    // checks the idles fall on 101, 202 and 303.
    const EventLog log = TakeLog();
    const int idleNow = static_cast<int>(WithEvent(log, ":idle").size());
    EXPECT_EQ(idleNow, check % 101 == 0 ? 1 : 0) << "check " << check;
    idles += idleNow;
  }
  EXPECT_EQ(idles, 3);
  EXPECT_EQ(out, RectF(1, 2, 3, 4));
}

TEST_F(RedrawTest, EveryCheckTicksEveryControlBackgroundFirst)
{
  Add("a", RectF(10, 10, 20, 20));
  Add("b", RectF(30, 10, 40, 20));
  RectF out;
  editor->IsDirty(out);
  EXPECT_EQ(WithEvent(TakeLog(), ":tick"), (EventLog{"bg:tick", "a:tick", "b:tick"}));
}

TEST_F(RedrawTest, DirtyAreaIsTheUnionOfDirtyVisibleControlsInWindowPixels)
{
  struct Row
  {
    const char* name;
    float dpi, gui;
    RectF expected;
  };
  // The union of the two dirty controls is (10.25, 10) to (60.5, 35), multiplied by DPI times GUI
  // scale and rounded. In the last row the factor is 1.875: 10.25 gives 19.22 and so 19, 10 gives
  // 18.75 and so 19, 60.5 gives 113.44 and so 113, 35 gives 65.63 and so 66.
  const Row rows[] = {
      {"scale 1", 1.f, 1.f, RectF(10, 10, 61, 35)}, // halves round away from zero
      // 10.25 x 2 = 20.5 rounds away from zero to 21; 60.5 x 2 = 121.
      {"dpi 2", 2.f, 1.f, RectF(21, 20, 121, 70)},
      {"dpi 1.25 gui 1.5", 1.25f, 1.5f, RectF(19, 19, 113, 66)},
  };
  RecordingControl* a = Add("a", RectF(10.25f, 10, 30, 20));
  RecordingControl* b = Add("b", RectF(40, 15, 60.5f, 35));
  // Both extra controls lie outside the union of a and b, so counting either of them by mistake
  // would visibly stretch the area.
  RecordingControl* hidden = Add("hidden", RectF(500, 500, 600, 600));
  RecordingControl* clean = Add("clean", RectF(0, 0, 5, 5));
  hidden->Hide(true);
  RectF first;
  editor->IsDirty(first); // the area the hide left is taken here, once
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    CleanAll();
    // With false, SetDirty marks the control for redrawing without sending its value to the
    // parameter.
    a->SetDirty(false);
    b->SetDirty(false);
    hidden->SetDirty(false); // a hidden control's dirty flag is not examined
    editor->SetDpiScale(row.dpi);
    editor->SetGuiScale(row.gui);
    RectF out;
    ASSERT_TRUE(editor->IsDirty(out));
    EXPECT_EQ(out, row.expected);
    EXPECT_FALSE(clean->IsDirty());
  }
}

TEST_F(RedrawTest, ControlHiddenSinceTheLastCheckRedrawsItsOldAreaOnce)
{
  RecordingControl* menu = Add("menu", RectF(100, 50, 200, 80));
  Add("other", RectF(10, 10, 20, 20));
  RectF out;
  editor->IsDirty(out);
  CleanAll();
  // The area to redraw is the one the control had when it was hidden, so the move on the next line
  // does not change it.
  menu->Hide(true);
  menu->SetRects(RectF(300, 300, 310, 310)); // moved while hidden: the old pixels still show it
  ASSERT_TRUE(editor->IsDirty(out));
  EXPECT_EQ(out, RectF(100, 50, 200, 80));
  CleanAll();
  RectF again(1, 2, 3, 4);
  // The left-over area is handed out by one check only; the next finds nothing and leaves the
  // marker rectangle alone.
  EXPECT_FALSE(editor->IsDirty(again));
  EXPECT_EQ(again, RectF(1, 2, 3, 4));
  menu->Hide(true); // already hidden: nothing left behind
  EXPECT_FALSE(editor->IsDirty(again));
  // Hidden and shown elsewhere before the check: both areas.
  menu->Hide(false);
  menu->SetRects(RectF(100, 50, 200, 80));
  editor->IsDirty(out);
  CleanAll();
  menu->Hide(true);
  menu->SetRects(RectF(0, 100, 10, 110));
  menu->Hide(false);
  ASSERT_TRUE(editor->IsDirty(out));
  // The union of the old place (100, 50, 200, 80) and the new one (0, 100, 10, 110), since the
  // control is visible again and dirty there.
  EXPECT_EQ(out, RectF(0, 50, 200, 110));
}

TEST_F(RedrawTest, DirtyAreaIsClampedToTheWindow)
{
  Add("edge", RectF(-10, -5, 2000, 900));
  editor->SetWindowPixelSize(800, 400);
  RectF out;
  ASSERT_TRUE(editor->IsDirty(out));
  // Each side is cut on its own: -10 and -5 become 0, 2000 becomes 800 and 900 becomes 400.
  EXPECT_EQ(out, RectF(0, 0, 800, 400));
}

TEST_F(RedrawTest, DirtyControlWithAllZeroRectangleMakesTheEditorDirtyWithAnAllZeroArea)
{
  Add("zero", RectF());
  RectF out(7, 7, 7, 7);
  // Whether something is dirty comes from the return value alone. An all-zero area is a possible
  // result of a dirty check and does not mean that nothing is waiting.
  EXPECT_TRUE(editor->IsDirty(out));
  EXPECT_EQ(out, RectF());
}

TEST_F(RedrawTest, DirtyCheckResetsTheIdleCount)
{
  RecordingControl* a = Add("a", RectF(10, 10, 20, 20));
  a->SetClean();
  RectF out;
  // 100 quiet checks stop one short of the 101st, which would send the idle call. The dirty check
  // that follows puts the count back to 0, so the quiet check after it is number 1 and not 101.
  for (int i = 0; i < 100; ++i)
    editor->IsDirty(out);
  EXPECT_EQ(editor->GetIdleCount(), 100);
  a->SetDirty(false);
  EXPECT_TRUE(editor->IsDirty(out));
  EXPECT_EQ(editor->GetIdleCount(), 0);
  TakeLog();
  a->SetClean();
  editor->IsDirty(out);
  EXPECT_TRUE(WithEvent(TakeLog(), ":idle").empty()) << "the count restarted";
}

TEST(RedrawWithoutResizeControl, ReportsDirtyButLeavesTheRectangle)
{
  EditorFixture f(kApiStandalone, false);
  f.Add("a", RectF(10, 10, 20, 20));
  RectF out(1, 2, 3, 4);
  EXPECT_TRUE(f.editor->IsDirty(out));
  // Without a resize control the rectangle is not filled in even though the answer is true, so
  // only the return value can be used here.
  EXPECT_EQ(out, RectF(1, 2, 3, 4));
}

TEST_F(RedrawTest, PaintGrowsThroughAChainOfOverlapsWhateverTheListOrder)
{
  // The update touches only A; A overlaps B, B overlaps C. C comes first in the list, so only the
  // second pass can take it in.
  Add("c", RectF(200, 10, 300, 50));
  Add("b", RectF(100, 10, 210, 50));
  Add("a", RectF(10, 10, 110, 50));
  Add("far", RectF(600, 300, 700, 400));
  // All controls are clean before the paint, which shows that the area decides what is drawn and
  // not the dirty flags.
  CleanAll();
  TakeLog();
  editor->Draw(RectF(20, 20, 30, 30));
  const EventLog log = TakeLog();
  EXPECT_TRUE(Painted(log, "a"));
  EXPECT_TRUE(Painted(log, "b"));
  EXPECT_TRUE(Painted(log, "c"));
  EXPECT_FALSE(Painted(log, "far"));
  EXPECT_TRUE(Painted(log, "bg"));
  // The assertion stops the test before element 0 of a possibly empty list is read.
  ASSERT_EQ(editor->GetRedrawRects().size(), 1u);
  // A ends at x 110 and B starts at 100; B ends at 210 and C starts at 200. Together they span 10
  // to 300, and the control at 600 is never reached.
  EXPECT_EQ(editor->GetRedrawRects()[0], RectF(10, 10, 300, 50));
  EXPECT_EQ(background->GetDrawRect(), RectF(10, 10, 300, 50)) << "the background fills the redraw area";
}

TEST_F(RedrawTest, PaintGrowsToTheSameAreaWhicheverControlsJoinFirst)
{
  // Each row lists controls in list order; the update touches the first rectangle of `chain`
  // only. The grown area is the union of every control reachable by overlaps, however late in
  // the list the control that reaches it comes.
  struct Row
  {
    const char* name;
    std::vector<RectF> controls;
    RectF update;
    RectF expected;
  };
  // Second row: the update meets the last control, which brings in those at (200, 10) and (10,
  // 90), and the latter brings in (10, 200). Third row: the area becomes (10, 10, 110, 110).
  // Controls that start at its edge 110 join, those that end at its edge 10 do not, so the left
  // and top stay at 10.
  const Row rows[] = {
      {"chain listed backwards: one control joins per sweep",
       {RectF(300, 10, 400, 50), RectF(200, 10, 310, 50), RectF(100, 10, 210, 50), RectF(10, 10, 110, 50)},
       RectF(20, 20, 30, 30), RectF(10, 10, 400, 50)},
      {"two branches joining late, one control never reached",
       {RectF(10, 200, 50, 300), RectF(700, 700, 800, 800), RectF(10, 90, 50, 210), RectF(200, 10, 300, 50),
        RectF(10, 10, 210, 100)},
       RectF(20, 20, 30, 30), RectF(10, 10, 300, 300)},
      {"an edge shared on the right or bottom joins, on the left or top it does not",
       {RectF(110, 10, 150, 50), RectF(10, 110, 50, 150), RectF(0, 0, 10, 50), RectF(10, 0, 50, 10),
        RectF(10, 10, 110, 110)},
       RectF(20, 20, 30, 30), RectF(10, 10, 150, 150)},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // A new editor for each row, hiding the inherited one, keeps the controls of earlier rows from
    // joining the area.
    EditorFixture f;
    for (std::size_t i = 0; i < row.controls.size(); ++i)
      f.Add("c" + std::to_string(i), row.controls[i]);
    f.editor->Draw(row.update);
    ASSERT_EQ(f.editor->GetRedrawRects().size(), 1u);
    EXPECT_EQ(f.editor->GetRedrawRects()[0], row.expected);
  }
}

TEST_F(RedrawTest, PaintDividesThePixelRectangleByTheScalesAndKeepsTheScaledRedrawRect)
{
  Add("a", RectF(100, 100, 200, 150));
  Add("b", RectF(400, 100, 500, 150));
  editor->SetDpiScale(2.f);
  editor->SetGuiScale(1.5f);
  CleanAll();
  TakeLog();
  editor->Draw(RectF(330, 330, 360, 360)); // logical 110..120
  const EventLog log = TakeLog();
  EXPECT_TRUE(Painted(log, "a"));
  EXPECT_FALSE(Painted(log, "b"));
  EXPECT_EQ(editor->GetRedrawRects()[0], RectF(100, 100, 200, 150));
  // The redraw rectangle is kept in logical units, while this copy is multiplied by the GUI scale
  // alone and not by the DPI scale: 100 x 1.5 = 150, 200 x 1.5 = 300, 150 x 1.5 = 225.
  EXPECT_EQ(editor->GetLastRedrawRectScaled(), RectF(150, 150, 300, 225));
}

TEST_F(RedrawTest, PaintSkipsHiddenControlsButAlwaysDrawsDrawAlwaysControls)
{
  RecordingControl* hidden = Add("hidden", RectF(10, 10, 50, 50));
  hidden->Hide(true);
  // This control lies far outside the painted area and is hidden too, so nothing but the
  // draw-always flag can get it drawn. Being drawn does not make it part of the redraw area
  // either.
  RecordingControl* always = Add("always", RectF(800, 500, 900, 600));
  always->SetDrawAlways(true);
  always->Hide(true);
  Add("inside", RectF(20, 20, 40, 40));
  TakeLog();
  editor->Draw(RectF(15, 15, 45, 45));
  const EventLog log = TakeLog();
  EXPECT_FALSE(Painted(log, "hidden"));
  EXPECT_TRUE(Painted(log, "always"));
  EXPECT_TRUE(Painted(log, "inside"));
  EXPECT_EQ(editor->GetRedrawRects()[0], RectF(15, 15, 45, 45)) << "a hidden control does not grow the area";
}

TEST_F(RedrawTest, PaintDrawsInListOrderAndLeavesPaintedControlsClean)
{
  RecordingControl* a = Add("a", RectF(10, 10, 50, 50));
  RecordingControl* b = Add("b", RectF(30, 30, 70, 70));
  RecordingControl* outside = Add("outside", RectF(300, 300, 310, 310));
  TakeLog();
  editor->Draw(RectF(10, 10, 20, 20));
  // The update touches only a, but a overlaps b, so b is painted as well. List order puts later
  // controls on top of earlier ones.
  EXPECT_EQ(WithEvent(TakeLog(), ":draw"), (EventLog{"bg:draw", "a:draw", "b:draw"}));
  EXPECT_FALSE(a->IsDirty());
  EXPECT_FALSE(b->IsDirty());
  EXPECT_TRUE(outside->IsDirty()) << "not painted, still waiting";
}

TEST_F(RedrawTest, RedrawCycleFromValueChangeToPaintAndBackToQuiet)
{
  RecordingControl* knob = Add("knob", RectF(100, 100, 140, 140), 3);
  RectF out;
  ASSERT_TRUE(editor->IsDirty(out)); // freshly attached controls paint once
  // At scale 1 the dirty area in window pixels can go straight into the paint, the same way round
  // as the timer and the window use it. The paint leaves the controls clean, which ends the cycle.
  editor->Draw(out);
  EXPECT_FALSE(editor->IsDirty(out));

  knob->SetValue(0.8);
  // True both marks the knob for redrawing and sends 0.8 to parameter 3, so one call starts the
  // repaint and the parameter change checked at the end.
  knob->SetDirty(true);
  ASSERT_TRUE(editor->IsDirty(out));
  EXPECT_EQ(out, RectF(100, 100, 140, 140));
  TakeLog();
  editor->Draw(out);
  EXPECT_TRUE(Painted(TakeLog(), "knob"));
  EXPECT_FALSE(editor->IsDirty(out));
  EXPECT_DOUBLE_EQ(plug->GetParam(3)->Value(), 0.8);
}

TEST_F(RedrawTest, SetAllControlsDirtyInvalidatesTheWindowOnlyOnce)
{
  class CountingEditor : public IGraphics
  {
  public:
    using IGraphics::IGraphics;
    void InvalidateWindow() override { ++invalidations; }
    int invalidations = 0;
  };
  // The local plug-in and editor hide the ones of the fixture, because the count needs an editor
  // class that overrides InvalidateWindow.
  SpyPlug plug;
  auto* editor = new CountingEditor(&plug);
  plug.SetGraphics(editor);
  EventLog log;
  auto* a = static_cast<RecordingControl*>(editor->AddControl(new RecordingControl(&log, "a", RectF(0, 0, 5, 5))));
  a->SetClean();
  editor->SetAllControlsDirty(true);
  // The second call finds the window already invalidated and asks for nothing more. Only
  // ClearWindowInvalidatedOnce allows the next request, which is why the count goes from 1 to 2
  // after it.
  editor->SetAllControlsDirty(true);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_EQ(editor->invalidations, 1);
  editor->ClearWindowInvalidatedOnce();
  editor->SetAllControlsDirty(true);
  EXPECT_EQ(editor->invalidations, 2);
  editor->SetAllControlsDirty(false);
  EXPECT_EQ(editor->invalidations, 2);
}
