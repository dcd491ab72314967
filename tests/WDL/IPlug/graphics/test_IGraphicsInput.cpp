// Mouse, wheel and key dispatch from the window to the controls.

#include <gtest/gtest.h>

#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <algorithm>

namespace
{
// Feeds window events to the editor and checks which controls hear of them, and in what order. A
// press, move, drag, wheel or key is first broadcast to all controls but the background, logged as
// "Anywhere", and may then go to one target: the captured control or else the one under the
// pointer. A press sets the capture and opens a host edit if the control has a parameter; the
// release or a cleared capture closes it. TakeLog empties the log, and filtering on ")" keeps the
// deliveries that carry arguments.
class InputTest : public ::testing::Test, public EditorFixture
{
protected:
  void SetUp() override
  {
    // The order of adding fixes the indices, 1 for a and 2 for b, and the order of broadcasts.
    // Only a has a parameter, so b shows what happens without host edits.
    a = Add("a", RectF(10, 10, 50, 50), 3);
    b = Add("b", RectF(100, 10, 140, 50), -1);
    // Attaching the controls writes log entries; they are dropped so that each test sees only its
    // own.
    TakeLog();
  }

  RecordingControl* a = nullptr;
  RecordingControl* b = nullptr;
  const MouseModifiers left{true};
  const MouseModifiers right{false, true};
};

// The same editor run as VST3, where a right press on a parameter control belongs to the host. The
// test adds its own controls.
class Vst3InputTest : public ::testing::Test, public EditorFixture
{
protected:
  Vst3InputTest() : EditorFixture(kApiVst3) {}
};
} // namespace

TEST_F(InputTest, PressIsBroadcastToAllButTheBackgroundThenGoesToTheHitControlInsideAnEdit)
{
  editor->OnMouseDown(20, 20, left);
  EXPECT_EQ(TakeLog(), (EventLog{"a:downAnywhere", "b:downAnywhere", "a:down(20,20)"}));
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin 3"}));
  EXPECT_EQ(editor->GetCaptureIdx(), a->GetControlIdx());

  // The release goes to the captured control even off its rectangle, and ends the edit.
  editor->OnMouseUp(120, 20, left);
  EXPECT_EQ(TakeLog(), (EventLog{"a:upAnywhere", "b:upAnywhere", "a:up(120,20)"}));
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin 3", "end 3"}));
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  float x = 0, y = 0;
  editor->GetLastMousePosition(x, y);
  // The release resets the position to -1, so no old point is left to measure from.
  EXPECT_EQ(x, -1.f);
  EXPECT_EQ(y, -1.f);
}

TEST_F(InputTest, ReleaseWithoutCaptureGoesToTheHitControl)
{
  // No press came before, so there is no capture and the hit test picks b, which spans 100 to 140.
  editor->OnMouseUp(110, 20, left);
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"b:up(110,20)"}));
  EXPECT_TRUE(plug->calls.empty()) << "b has no parameter";
  editor->OnMouseUp(2000, 2000, left);
  EXPECT_TRUE(WithEvent(TakeLog(), ")").empty());
}

TEST_F(InputTest, PressOffEveryControlOnlyBroadcasts)
{
  // The point lies beyond the background too, so nothing is captured and no edit begins.
  editor->OnMouseDown(3000, 3000, left);
  EXPECT_EQ(TakeLog(), (EventLog{"a:downAnywhere", "b:downAnywhere"}));
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  EXPECT_TRUE(plug->calls.empty());
}

TEST_F(InputTest, CoordinatesAreDividedByDpiAndGuiScale)
{
  editor->SetDpiScale(2.f);
  // The scales multiply, 2 x 1.5 = 3, so window position 60 is logical 20.
  editor->SetGuiScale(1.5f);
  editor->OnMouseDown(60, 60, left); // logical (20, 20)
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:down(20,20)"}));
  editor->OnMouseDrag(90, 75, left); // logical (30, 25)
  // The delta is logical as well: (30, 25) minus (20, 20) is (10, 5).
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:drag(10,5)"}));
  editor->OnMouseWheel(330, 60, MouseModifiers(), -2.f); // logical (110, 20), captured a still
  // The pointer is over b, but the unreleased press keeps a as the target. The wheel amount is not
  // divided by the scales.
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:wheel(-2,0)"}));
}

TEST_F(InputTest, RightPressOutsideVst3ReachesTheControlAfterTheEditBegins)
{
  editor->OnMouseDown(20, 20, right);
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin 3"}));
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:down(20,20)"}));
}

TEST_F(Vst3InputTest, RightPressOnAParameterControlGoesToTheHostInsteadOfTheControl)
{
  Add("knob", RectF(10, 10, 50, 50), 2);
  Add("plain", RectF(100, 10, 140, 50), -1);
  TakeLog();
  editor->OnMouseDown(20, 30, MouseModifiers(false, true));
  // The host gets the parameter and the position. Without an edit or a capture, no release is
  // needed to finish the press.
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"rightclick 2 20 30"}));
  EXPECT_TRUE(WithEvent(TakeLog(), ")").empty());
  EXPECT_EQ(editor->GetCaptureIdx(), -1);

  plug->calls.clear();
  editor->OnMouseDown(110, 30, MouseModifiers(false, true));
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"plain:down(110,30)"})) << "no parameter: a plain press";
  // A left press on the same knob takes the normal way. The press on plain was not released, but
  // it has no parameter, so no "end" appears here.
  editor->OnMouseDown(20, 30, MouseModifiers(true));
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin 2"}));
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"knob:down(20,30)"}));
}

TEST_F(InputTest, DoubleClickIsAPressForControlsThatAskAndADoubleClickForOthers)
{
  b->SetDblAsSingleClick(true);
  EXPECT_TRUE(editor->OnMouseDblClick(110, 20, left));
  // Each control's own flag picks its broadcast: b hears a press, a hears a double click, wherever
  // the click lands.
  EXPECT_EQ(TakeLog(), (EventLog{"a:dblclickAnywhere", "b:downAnywhere", "b:down(110,20)"}));
  // A double click taken as a press captures like one and returns true.
  EXPECT_EQ(editor->GetCaptureIdx(), b->GetControlIdx());

  EXPECT_FALSE(editor->OnMouseDblClick(20, 20, left));
  EXPECT_EQ(TakeLog(), (EventLog{"a:dblclickAnywhere", "b:downAnywhere", "a:dblclick(20,20)"}));
  // The capture b took above is gone, and a real double click sets none of its own.
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  EXPECT_FALSE(editor->OnMouseDblClick(3000, 20, left));
}

TEST_F(InputTest, DragBroadcastsAlwaysButMovesTheCapturedControlOnlyWhenThePointerMoved)
{
  editor->OnMouseDrag(30, 30, left); // no capture
  EXPECT_EQ(TakeLog(), (EventLog{"a:dragAnywhere", "b:dragAnywhere"}));

  editor->OnMouseDown(20, 20, left);
  TakeLog();
  // This is the point of the press, so the delta is zero and only the broadcast goes out.
  editor->OnMouseDrag(20, 20, left);
  EXPECT_EQ(TakeLog(), (EventLog{"a:dragAnywhere", "b:dragAnywhere"})) << "no movement, no drag";
  editor->OnMouseDrag(25, 18, left);
  // The first delta counts from the press: 25 - 20 = 5 and 18 - 20 = -2.
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:drag(5,-2)"}));
  editor->OnMouseDrag(27, 18, left);
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:drag(2,0)"})) << "deltas from the last delivered drag";
}

TEST_F(InputTest, WheelGoesToTheCapturedControlElseToTheVisibleControlUnderThePointer)
{
  editor->OnMouseWheel(110, 20, MouseModifiers(), 1.f);
  EXPECT_EQ(TakeLog(), (EventLog{"a:wheelAnywhere", "b:wheelAnywhere", "b:wheel(1,0)"}));
  b->Hide(true);
  editor->OnMouseWheel(110, 20, MouseModifiers(), 1.f);
  // Unlike broadcasts, the wheel can reach the background, as the next visible control below.
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"bg:wheel(1,0)"})) << "the background is under the hidden b";
  editor->OnMouseDown(20, 20, left);
  TakeLog();
  // The pointer is where b was hit before, but the capture comes first.
  editor->OnMouseWheel(110, 20, MouseModifiers(), -1.f);
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:wheel(-1,0)"}));
}

TEST_F(InputTest, WheelOverOnlyAHiddenControlReachesNoControl)
{
  b->Hide(true);
  editor->OnMouseWheel(1500, 20, MouseModifiers(), 1.f); // beyond the background
  // This point is below the background, as the one before was to the right of it, so neither finds
  // a target.
  editor->OnMouseWheel(110, 700, MouseModifiers(), 1.f);
  EXPECT_TRUE(WithEvent(TakeLog(), ")").empty());
}

TEST_F(InputTest, KeysGoToTheControlUnderThePointerAndNeverToTheBackground)
{
  // keyAnswer is what a returns from its key handler. The editor passes the target's answer on;
  // broadcasts do not affect it.
  a->keyAnswer = true;
  EXPECT_TRUE(editor->OnKeyDown(20, 20, kKeyUp));
  EXPECT_EQ(TakeLog(), (EventLog{"a:keyAnywhere", "b:keyAnywhere", "a:key(1,0)"}));
  EXPECT_FALSE(editor->OnKeyDown(110, 20, kKeySpace)) << "b does not handle keys";
  TakeLog();
  // The background would win the hit test here, but it is kept from keys, so the answer is false.
  EXPECT_FALSE(editor->OnKeyDown(600, 400, kKeyLetterA));
  EXPECT_EQ(TakeLog(), (EventLog{"a:keyAnywhere", "b:keyAnywhere"})) << "over the background only broadcast";
  EXPECT_FALSE(editor->OnKeyDown(3000, 3000, kKeyDigit0));
}

TEST_F(InputTest, KeysGoToTheCapturedControlWherever)
{
  a->keyAnswer = true;
  editor->OnMouseDown(20, 20, left);
  TakeLog();
  // The pointer is over the background, yet the key reaches a through the capture.
  EXPECT_TRUE(editor->OnKeyDown(600, 400, kKeyRight));
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"a:key(4,0)"}));
}

TEST_F(InputTest, MouseOverDoesNothingButBroadcastWhileTrackingIsOff)
{
  EXPECT_FALSE(editor->OnMouseOver(20, 20, MouseModifiers()));
  EXPECT_EQ(TakeLog(), (EventLog{"a:moveAnywhere", "b:moveAnywhere"}));
  // Without tracking the move leaves no trace in the hover state, even though the pointer is over
  // a.
  EXPECT_EQ(editor->GetHoverIdx(), -1);
}

TEST_F(InputTest, HoveredControlIsToldItIsLeftOnlyWhenAnotherControlIsHovered)
{
  editor->SetMouseOverTracking(true);
  EXPECT_TRUE(editor->OnMouseOver(20, 20, MouseModifiers()));
  EXPECT_EQ(WithEvent(TakeLog(), "over"), (EventLog{"a:over"}));
  EXPECT_EQ(editor->GetHoverIdx(), a->GetControlIdx());

  // Off every control (beyond the background too): nobody is told.
  EXPECT_TRUE(editor->OnMouseOver(3000, 3000, MouseModifiers()));
  EXPECT_EQ(TakeLog(), (EventLog{"a:moveAnywhere", "b:moveAnywhere"}));
  EXPECT_EQ(editor->GetHoverIdx(), a->GetControlIdx());

  editor->OnMouseOver(110, 20, MouseModifiers());
  // The old control is left before the new one is entered.
  EXPECT_EQ(TakeLog(), (EventLog{"a:moveAnywhere", "b:moveAnywhere", "a:out", "b:over"}));
  EXPECT_EQ(editor->GetHoverIdx(), b->GetControlIdx());

  editor->OnMouseOver(115, 25, MouseModifiers());
  EXPECT_EQ(TakeLog(), (EventLog{"a:moveAnywhere", "b:moveAnywhere", "b:over"})) << "same control: no out";
}

TEST_F(InputTest, MovingOntoTheBackgroundLeavesTheHoveredControlUntilAnotherControlIsHovered)
{
  editor->SetMouseOverTracking(true);
  editor->OnMouseOver(20, 20, MouseModifiers());
  TakeLog();
  editor->OnMouseOver(600, 400, MouseModifiers());
  // The background has an index of its own, so hovering it releases a. A point beyond it finds no
  // control and leaves the hover as it was.
  EXPECT_EQ(WithEvent(TakeLog(), "out"), (EventLog{"a:out"})) << "the background counts as another control";
}

TEST_F(InputTest, LeavingTheWindowTellsEveryControlAndClearsTheHover)
{
  editor->SetMouseOverTracking(true);
  editor->OnMouseOver(20, 20, MouseModifiers());
  TakeLog();
  editor->OnMouseLeaveWindow();
  // The leave broadcast skips the background, but "out" then goes to all controls in list order,
  // hovered or not.
  EXPECT_EQ(TakeLog(), (EventLog{"a:leave", "b:leave", "bg:out", "a:out", "b:out"}));
  EXPECT_EQ(editor->GetHoverIdx(), -1);
}

TEST_F(InputTest, GrayedControlTakesNoInput)
{
  a->GrayOut(true);
  editor->OnMouseDown(20, 20, left);
  // A grayed control drops out of the hit test, so the press falls through to the background and
  // no edit begins for parameter 3.
  EXPECT_EQ(WithEvent(TakeLog(), ")"), (EventLog{"bg:down(20,20)"}));
  EXPECT_TRUE(plug->calls.empty());
}

namespace
{
// A parameter control whose press opens a modal dialog that swallows the release, as IMPORT
// does: the dialog clears the editor's mouse capture before the press returns.
class DialogOnPress : public IControl
{
public:
  DialogOnPress(const RectF& rect, int paramIdx) : IControl(rect, paramIdx) {}
  void Draw(IGraphics&) override {}
  void OnMouseDown(float, float, const MouseModifiers&) override
  {
    // This runs inside the editor's own press handling, after the edit began. Clearing the capture
    // must end that edit, and the editor cannot count on the capture once the control returns. The
    // pointer is null while the control is in no editor.
    if (mGraphics != nullptr)
      mGraphics->ClearMouseCapture();
  }
};
} // namespace

TEST_F(InputTest, EveryPressEndsItsHostEditOnceWhetherByReleaseOrByADialogClearingTheCapture)
{
  // The control fills the gap between a and b, from 60 to 90, so x = 70 hits it and x = 20 hits a.
  editor->AddControl(new DialogOnPress(RectF(60, 10, 90, 50), 2));
  struct Step
  {
    const char* name;
    float x;
    bool release;
    std::vector<std::string> calls;
  };
  // In the third row the release comes after the dialog has already cleared the capture, so it
  // must not add a second "end". The last row shows that a normal press still works afterwards.
  const Step steps[] = {
      {"released", 20, true, {"begin 3", "end 3"}},
      {"dialog, no release", 70, false, {"begin 2", "end 2"}},
      {"dialog, then a late release", 70, true, {"begin 2", "end 2"}},
      {"a second press after the dialog", 20, true, {"begin 3", "end 3"}},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.name);
    plug->calls.clear();
    editor->OnMouseDown(step.x, 20, left);
    if (step.release)
      editor->OnMouseUp(step.x, 20, left);
    // Later captures cleared again (the next press, a window reset) end nothing more.
    editor->ClearMouseCapture();
    EXPECT_EQ(plug->calls, step.calls);
  }
}

TEST_F(InputTest, MovingStraightOntoAnotherControlLetsTheOldOneGoFirst)
{
  editor->SetMouseOverTracking(true);
  editor->OnMouseOver(20, 20, MouseModifiers());
  TakeLog();
  editor->OnMouseOver(110, 20, MouseModifiers());
  // The new control's cursor must be the last one set: its over comes after the old one's out.
  EXPECT_EQ(WithEvent(TakeLog(), "ut"), (EventLog{"a:out"}));
  // Going back is the harder direction: a comes before b in the list, so a plain walk through the
  // list would enter a before leaving b.
  editor->OnMouseOver(20, 20, MouseModifiers());
  // TakeLog empties the log, so one copy is kept and both positions are looked up in it.
  const EventLog log = TakeLog();
  const auto out = std::find(log.begin(), log.end(), "b:out");
  const auto over = std::find(log.begin(), log.end(), "a:over");
  // A missing entry would be found at the end and spoil the comparison of positions, so the test
  // stops here.
  ASSERT_NE(out, log.end());
  ASSERT_NE(over, log.end());
  EXPECT_LT(out - log.begin(), over - log.begin());
}
