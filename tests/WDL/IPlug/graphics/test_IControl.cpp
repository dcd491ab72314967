// The control base: hit testing, rectangles, values from the plug-in and to it, flags.

#include <gtest/gtest.h>

#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <memory>

namespace
{
// Checks the control base through a subclass that writes its hook calls to a log. Tests of hit
// areas, rectangles, aux values and initial state build a control alone, with no editor or plug-in
// behind it. The fixture tests add controls to an editor that already holds a background and is
// joined to a plug-in that records its calls as strings. Values travel two ways there: one set
// from the plug-in stays local, while one marked dirty with a send request goes out to the bound
// parameter.
class ControlTest : public ::testing::Test, public EditorFixture
{
};
} // namespace

TEST(ControlHitTest, IncludesLeftAndTopEdgesAndExcludesRightAndBottom)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(10, 20, 30, 40));
  struct Row
  {
    float x, y;
    bool hit;
  };
  // The target is half-open: x runs from 10 up to but not including 30, y from 20 up to but not
  // including 40. Two controls that share an edge therefore never both claim a point on it.
  const Row rows[] = {
      {10, 20, true},      {29.99f, 39.99f, true}, {30, 25, false}, {15, 40, false},
      {9.99f, 25, false},  {15, 19.99f, false},    {20, 30, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(c.IsHit(row.x, row.y), row.hit) << "(" << row.x << ", " << row.y << ")";
}

TEST(ControlHitTest, AllZeroTargetIsNeverHitWhateverTheDrawRectangle)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(0, 0, 100, 100));
  // Only the target is emptied. (50, 50) still lies inside the draw rectangle, so a miss there
  // shows that hits are judged by the target.
  c.SetTargetRect(RectF());
  EXPECT_FALSE(c.IsHit(0, 0));
  EXPECT_FALSE(c.IsHit(50, 50));
  EXPECT_EQ(c.GetDrawRect(), RectF(0, 0, 100, 100));
}

TEST_F(ControlTest, EditorHitTestTakesTheTopmostControlThatIsNeitherHiddenNorGrayed)
{
  RecordingControl* lower = Add("lower", RectF(0, 0, 100, 100));
  RecordingControl* upper = Add("upper", RectF(50, 50, 150, 150));
  // (60, 60) lies in both rectangles, 0 to 100 and 50 to 150, so the order of adding decides: the
  // later control is on top.
  EXPECT_EQ(editor->GetMouseControlIdx(60, 60), upper->GetControlIdx());
  upper->Hide(true);
  EXPECT_EQ(editor->GetMouseControlIdx(60, 60), lower->GetControlIdx());
  upper->Hide(false);
  upper->GrayOut(true);
  EXPECT_EQ(editor->GetMouseControlIdx(60, 60), lower->GetControlIdx());
  upper->GrayOut(false);
  EXPECT_EQ(editor->GetMouseControlIdx(60, 60), upper->GetControlIdx());
  EXPECT_EQ(editor->GetMouseControlIdx(1000, 600), 0) << "the background answers where nothing else does";
  EXPECT_EQ(editor->GetMouseControlIdx(2000, 2000), -1);
}

TEST_F(ControlTest, GrayOutAndHideMarkTheControlDirtyWithoutSendingItsValue)
{
  RecordingControl* c = Add("c", RectF(0, 0, 10, 10), 3);
  // A new control starts dirty, so the flag is cleaned before each call under test. Otherwise
  // IsDirty would pass without the call having done anything.
  c->SetClean();
  plug->calls.clear();
  c->GrayOut(true);
  EXPECT_TRUE(c->IsGrayed());
  EXPECT_TRUE(c->IsDirty());
  c->SetClean();
  c->Hide(true);
  EXPECT_TRUE(c->IsHidden());
  EXPECT_TRUE(c->IsDirty());
  EXPECT_TRUE(plug->calls.empty());
}

TEST_F(ControlTest, FirstValueFromThePlugInBecomesTheDefaultAndDoubleClickRestoresAndSendsIt)
{
  RecordingControl* c = Add("c", RectF(0, 0, 10, 10), 3);
  c->SetClean();
  // The default is still -1 here, meaning none yet, so 0.7 fills both the value and the default.
  // The later 0.2 changes the value alone, which is why the double click can bring 0.7 back.
  c->SetValueFromParam(0.7);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.7);
  EXPECT_DOUBLE_EQ(c->GetDefaultValue(), 0.7);
  EXPECT_FALSE(c->IsDirty()) << "the first value leaves the dirty flag alone";
  c->SetValueFromParam(0.7);
  EXPECT_FALSE(c->IsDirty());
  c->SetValueFromParam(0.2);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.2);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_TRUE(plug->calls.empty()) << "values from the plug-in are not sent back";

  c->OnMouseDblClick(5, 5, MouseModifiers());
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.7);
  EXPECT_DOUBLE_EQ(plug->GetParam(3)->Value(), 0.7);
  // The restored value takes the same way out as a user edit: the host gets the number first, then
  // the change notice follows.
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"host 3 0.7", "change 3 source 2"}));
}

TEST_F(ControlTest, DoubleClickWithoutDefaultDoesNothing)
{
  RecordingControl* c = Add("c", RectF(0, 0, 10, 10), 3);
  // SetValue does not set a default. It stays at -1, and the double click must notice that or it
  // would lose the 0.4.
  c->SetValue(0.4);
  c->SetClean();
  c->OnMouseDblClick(5, 5, MouseModifiers());
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.4);
  EXPECT_FALSE(c->IsDirty());
  EXPECT_TRUE(plug->calls.empty());
}

TEST_F(ControlTest, SetDirtyClampsTheValueAndSendsOnlyWhenBoundAndAsked)
{
  RecordingControl* bound = Add("bound", RectF(0, 0, 10, 10), 3);
  bound->SetValue(1.3);
  // Clamping comes before sending, so the host and the parameter get 1 and not 1.3.
  bound->SetDirty(true);
  EXPECT_DOUBLE_EQ(bound->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(plug->GetParam(3)->Value(), 1.0);
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"host 3 1", "change 3 source 2"}));

  plug->calls.clear();
  bound->SetValue(-0.5);
  // With false the value is still clamped, -0.5 to 0, but stays local. Parameter 3 keeps its 1.0,
  // which the last check of this test relies on.
  bound->SetDirty(false);
  EXPECT_DOUBLE_EQ(bound->GetValue(), 0.0);
  EXPECT_TRUE(plug->calls.empty());

  // Index -1 means no parameter, so the send request only marks the control dirty.
  RecordingControl* unbound = Add("unbound", RectF(0, 0, 10, 10), -1);
  unbound->SetValue(0.5);
  unbound->SetDirty(true);
  EXPECT_TRUE(unbound->IsDirty());
  EXPECT_TRUE(plug->calls.empty());

  EventLog log;
  RecordingControl detached(&log, "detached", RectF(0, 0, 1, 1), 3);
  detached.SetValue(0.9);
  detached.SetDirty(true); // no plug-in: only marks dirty
  EXPECT_TRUE(detached.IsDirty());
  EXPECT_DOUBLE_EQ(plug->GetParam(3)->Value(), 1.0);
}

TEST(ControlRects, MoveToRaisesNegativeCoordinatesAndKeepsTheTargetOffset)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(10, 10, 50, 30));
  c.SetTargetRect(RectF(15, 12, 45, 28));
  // x is raised from -5 to 0 and the 40 by 20 size is kept. The target sat 5 right of and 2 below
  // the draw corner, so it lands at (5, 102), still 30 by 16.
  c.MoveTo(-5, 100);
  EXPECT_EQ(c.GetDrawRect(), RectF(0, 100, 40, 120));
  EXPECT_EQ(c.GetTargetRect(), RectF(5, 102, 35, 118));
}

TEST(ControlRects, ResizeKeepsTheTopLeftAndTreatsNegativeSizesAsZero)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(10, 20, 50, 30));
  // This target has nothing to do with the draw rectangle, so the result shows that Resize
  // replaces it instead of scaling it.
  c.SetTargetRect(RectF(0, 0, 1, 1));
  // Width 100 puts the right edge at 10 + 100 = 110. Height -4 counts as 0, so the bottom meets
  // the top at 20.
  c.Resize(100, -4);
  EXPECT_EQ(c.GetDrawRect(), RectF(10, 20, 110, 20));
  EXPECT_EQ(c.GetTargetRect(), RectF(10, 20, 110, 20));
}

TEST(ControlRects, RectangleChangesNotifyTheControl)
{
  // While a base constructor runs, C++ calls the base's version of a virtual method, so this
  // override cannot count anything before construction is done.
  class Counting : public RecordingControl
  {
  public:
    using RecordingControl::RecordingControl;
    void OnRectChanged() override { ++changes; }
    int changes = 0;
  };
  EventLog log;
  Counting c(&log, "c", RectF(0, 0, 10, 10));
  EXPECT_EQ(c.changes, 0) << "the constructor runs only the base's own hook";
  c.SetDrawRect(RectF(1, 1, 2, 2));
  c.SetTargetRect(RectF(1, 1, 3, 3));
  c.SetRects(RectF(0, 0, 4, 4));
  c.MoveTo(5, 5);
  // Four rectangle calls yield three notices, so one of them stays silent. The total does not say
  // which.
  EXPECT_EQ(c.changes, 3);
}

TEST(ControlState, DefaultsOfANewControl)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(1, 2, 3, 4), 7);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_FALSE(c.IsHidden());
  EXPECT_FALSE(c.IsGrayed());
  EXPECT_FALSE(c.IsDrawAlways());
  EXPECT_FALSE(c.GetDblAsSingleClick());
  EXPECT_DOUBLE_EQ(c.GetValue(), 0.0);
  // -1 lies outside the 0 to 1 range of values, so it can mark a missing default.
  EXPECT_DOUBLE_EQ(c.GetDefaultValue(), -1.0);
  EXPECT_EQ(c.GetTextEntryLength(), 7);
  EXPECT_EQ(c.GetParamIdx(), 7);
  EXPECT_STREQ(c.GetTooltip(), "");
  EXPECT_STREQ(c.GetTextStyle().fontName, "Roboto-Regular");
  EXPECT_EQ(c.GetTextStyle().size, 14.f);
  EXPECT_EQ(c.GetTextStyle().entryBackground, ColorARGB(255, 255, 255, 255));
  // Both pointers stay null until the control is added to an editor, so code in a control must
  // allow for null.
  EXPECT_EQ(c.GetPlug(), nullptr);
  EXPECT_EQ(c.GetGUI(), nullptr);
  c.SetTooltip("Integrated loudness since the last reset");
  EXPECT_STREQ(c.GetTooltip(), "Integrated loudness since the last reset");
  // Null becomes empty text, so readers of the tooltip get a valid string.
  c.SetTooltip(nullptr);
  EXPECT_STREQ(c.GetTooltip(), "");
}

TEST_F(ControlTest, AddControlBindsNotifiesAndNumbersTheControls)
{
  RecordingControl* a = Add("a", RectF(0, 0, 1, 1));
  RecordingControl* b = Add("b", RectF(0, 0, 1, 1));
  // One control is fully attached before the next begins, and its plug-in is in place before the
  // layout refresh and the attached hook run.
  EXPECT_EQ(TakeLog(), (EventLog{"a:plugAttached", "a:layoutRefresh", "a:attached", "b:plugAttached",
                                 "b:layoutRefresh", "b:attached"}));
  EXPECT_EQ(a->GetPlug(), plug.get());
  EXPECT_EQ(a->GetGUI(), editor);
  EXPECT_EQ(a->graphics, editor) << "the drawing layer is bound to the editor";
  EXPECT_EQ(a->ownerControl, a);
  EXPECT_EQ(background->GetControlIdx(), 0);
  EXPECT_EQ(a->GetControlIdx(), 1);
  EXPECT_EQ(b->GetControlIdx(), 2);
  EXPECT_EQ(editor->GetControl(2), b);
  EXPECT_EQ(editor->GetControlCount(), 3);
}

TEST(ControlAuxParams, AuxValuesMarkDirtyOnlyWhenTheyChange)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(0, 0, 1, 1));
  // The result is the entry's position, not the parameter index: 5 gets position 0 and 9 gets
  // position 1. SetAuxValueFromPlug and GetAuxParam take that position.
  EXPECT_EQ(c.AddAuxParam(5), 0);
  EXPECT_EQ(c.AddAuxParam(9), 1);
  EXPECT_EQ(c.NAuxParams(), 2);
  EXPECT_EQ(c.FindAuxParam(9), 1);
  EXPECT_EQ(c.FindAuxParam(4), -1);
  c.SetClean();
  c.SetAuxValueFromPlug(1, 0.5);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_DOUBLE_EQ(c.GetAuxParam(1)->lastValue, 0.5);
  c.SetClean();
  c.SetAuxValueFromPlug(1, 0.5);
  EXPECT_FALSE(c.IsDirty());
  c.SetAuxValueFromPlug(7, 0.5); // no such entry
  EXPECT_FALSE(c.IsDirty());
}

TEST(ControlMessage, BaseReleasesTheCallbackWithoutCallingIt)
{
  EventLog log;
  RecordingControl c(&log, "c", RectF(0, 0, 1, 1));
  // The count works as a probe: one reference is held here and a second by the lambda's copy. A
  // count back at 1 proves that no copy of the callback was kept.
  auto token = std::make_shared<int>(0);
  bool called = false;
  c.ShowMessage("Info", "text", kBoxOk, [token, &called](int) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(token.use_count(), 1) << "the callback was released";
}
