// Window input through the headless window: the key map, mouse, drag and wheel rules, drops, the
// redraw timer and the resize decisions by plug-in kind and host.

#include <gtest/gtest.h>

#include "WDL/IPlug/HostId.h"
#include "tests/WDL/IPlug/graphics/win_fixture.h"

namespace
{
TEST(IGraphicsWinKeyMap, MapsSpaceArrowsDigitsAndLettersOnly)
{
  struct Row
  {
    int virtualKey;
    int code;
  };
  // Codes run without gaps: 0 for space, 1 to 4 for up, down, left and right, 5 to 14 for the
  // digits and 15 to 40 for the letters, so 'M' is 15 + 12 = 27. The -1 rows are F1, numpad 0 and
  // 9, Enter and Escape. Lower-case 'a' is 97, which as a virtual key is numpad 1 and not a
  // letter.
  const Row rows[] = {{32, 0},   {38, 1},   {40, 2},   {37, 3},  {39, 4},   {'0', 5}, {'9', 14}, {'A', 15},
                      {'Z', 40}, {'M', 27}, {112, -1}, {96, -1}, {105, -1}, {13, -1}, {27, -1},  {'a', -1}};
  for (const Row& row : rows)
    EXPECT_EQ(IGraphicsWin::KeyCodeOfVirtualKey(row.virtualKey), row.code)
        << "virtual key " << row.virtualKey;
}

// Gives each test an open window and one knob covering 100 to 200 on both axes. Points such as
// (150,150) hit the knob, while (10,10) misses it, which the drop and drag tests use to show that
// a hit is not needed.
class WinInputTest : public ::testing::Test, public WinEditorFixture
{
protected:
  void SetUp() override
  {
    knob = Add("knob", RectF(100, 100, 200, 200));
    window = Open();
    ASSERT_NE(window, nullptr);
    // The tick uses up the first paint, and the log is cleared after it, so tests see only the
    // events they cause and start with nothing dirty.
    Tick();
    log.clear();
  }
  WinControl* knob = nullptr;
  HeadlessWindow* window = nullptr;
};

TEST_F(WinInputTest, KeysTheEditorDoesNotUseGoOnToTheTopLevelWindow)
{
  window->pointerKnown = true;
  window->pointerX = 150;
  window->pointerY = 150;
  knob->keyAnswer = true;
  // The return value says whether the key was used: it follows the knob's keyAnswer, and false
  // lets the key travel on. 'A' has code 15, hence key(15,0) in the log.
  EXPECT_TRUE(editor->OnKeyDown('A', WindowModifiers()));
  EXPECT_EQ(WithEvent(log, ":key(15,0)"), EventLog({"knob:key(15,0)"}));
  knob->keyAnswer = false;
  // 'Z' is mapped but refused by the knob, while F1 below has no code at all. Both return false,
  // so only the empty log tells the two cases apart.
  EXPECT_FALSE(editor->OnKeyDown('Z', WindowModifiers()));
  log.clear();
  EXPECT_FALSE(editor->OnKeyDown(112, WindowModifiers())) << "F1 is not mapped";
  EXPECT_TRUE(log.empty()) << "an unmapped key reaches no control";
}

TEST_F(WinInputTest, PressCapturesAndFocusesReleaseLetsGo)
{
  editor->OnMouseDown(150, 150, MouseButton::Left, WindowModifiers());
  // Capture exists at two levels: the window holds the mouse, and the editor remembers which
  // control was pressed.
  EXPECT_TRUE(window->HasCapture());
  EXPECT_TRUE(window->focused);
  EXPECT_EQ(editor->GetCaptureIdx(), knob->GetControlIdx());
  editor->OnMouseUp(150, 150, MouseButton::Left, WindowModifiers());
  EXPECT_FALSE(window->HasCapture());
  EXPECT_FALSE(WithEvent(log, ":down(150,150)").empty());
  EXPECT_FALSE(WithEvent(log, ":up(150,150)").empty());
}

TEST_F(WinInputTest, DragWithoutMovementBroadcastsButDoesNotDrag)
{
  WindowModifiers held;
  held.left = true;
  editor->OnMouseDown(150, 150, MouseButton::Left, WindowModifiers());
  log.clear();
  // A move to the press position has a delta of zero, so only the broadcast goes out. The next
  // move gives 160 - 150 = 10 and 145 - 150 = -5, the deltas expected in the drag event.
  editor->OnMouseMove(150, 150, held);
  EXPECT_EQ(WithEvent(log, "dragAnywhere").size(), 1u);
  EXPECT_TRUE(WithEvent(log, ":drag(0,0)").empty());
  editor->OnMouseMove(160, 145, held);
  EXPECT_EQ(WithEvent(log, ":drag(10,-5)"), EventLog({"knob:drag(10,-5)"}));
}

TEST_F(WinInputTest, DragNeedsTheWindowCapture)
{
  WindowModifiers held;
  held.left = true;
  editor->OnMouseDown(150, 150, MouseButton::Left, WindowModifiers());
  // Takes the capture away while the modifiers still report the left button held. The move is then
  // dropped whole: not even the dragAnywhere broadcast is logged.
  window->ReleaseCapture();
  log.clear();
  editor->OnMouseMove(170, 150, held);
  EXPECT_TRUE(log.empty());
}

TEST_F(WinInputTest, WheelGoesToTheHitControlButNotToAHiddenOne)
{
  editor->OnMouseWheel(150, 150, WindowModifiers(), -2.f);
  EXPECT_EQ(WithEvent(log, ":wheel(-2,0)"), EventLog({"knob:wheel(-2,0)"}));
  log.clear();
  knob->Hide(true);
  editor->OnMouseWheel(150, 150, WindowModifiers(), 1.f);
  // Looks at the knob's events only, since another control under the pointer may still receive the
  // wheel.
  EXPECT_TRUE(WithEvent(log, "knob:wheel(1,0)").empty());
}

TEST_F(WinInputTest, MovesHoverWithoutButtonsAndShowTheStoredCursor)
{
  editor->SetMouseOverTracking(true);
  editor->SetCursorKind(11);
  editor->OnMouseMove(150, 150, WindowModifiers());
  EXPECT_EQ(window->cursorKind, 11);
  EXPECT_FALSE(WithEvent(log, "knob:over").empty());
}

TEST_F(WinInputTest, DropHandsOverCopiesOfEveryPathInOrderWithFolderFlags)
{
  DropPayload payload;
  payload.hasFiles = true;
  // The path is 7 + 5000 + 4 = 5011 bytes long, far beyond the classic 260-character Windows
  // limit, so a fixed path buffer would show up as a shorter string.
  const std::string longPath = "/audio/" + std::string(5000, 'n') + ".wav";
  payload.paths = {"/a/one.wav", "/a/Ünïcödé.flac", longPath, "/a/folder"};
  // Runs parallel to paths: entry i says whether path i is a folder, so both lists need the same
  // length and order.
  payload.isFolder = {false, false, false, true};
  // The point (150,75) lies above the knob, which starts at y = 100, yet the knob still gets the
  // files. Drops are handed out without a hit test.
  EXPECT_TRUE(editor->OnDrop(150, 75, payload));
  EXPECT_EQ(knob->paths, payload.paths);
  EXPECT_EQ(knob->folders, std::vector<bool>({false, false, false, true}));
  EXPECT_EQ(knob->paths[2].size(), longPath.size()) << "long paths are never cut";
  EXPECT_FLOAT_EQ(knob->dropX, 150.f);
  EXPECT_TRUE(background->paths.empty()) << "the background control gets no drag events";
}

TEST_F(WinInputTest, DroppedTextIsOnePathAndAnEmptyDropIsADragLeave)
{
  DropPayload text;
  text.hasText = true;
  text.text = "/home/user/take 1.wav";
  EXPECT_TRUE(editor->OnDrop(10, 10, text));
  EXPECT_EQ(knob->paths, std::vector<std::string>({"/home/user/take 1.wav"}));
  EXPECT_EQ(knob->folders, std::vector<bool>({false}));
  log.clear();
  // A payload with neither files nor text is refused with false, and the knob is told the drag has
  // left so that it can end any drag-over state.
  EXPECT_FALSE(editor->OnDrop(10, 10, DropPayload()));
  EXPECT_EQ(log, EventLog({"knob:dragleave"}));
}

TEST_F(WinInputTest, DragOverAndLeaveReachEveryControlButTheBackground)
{
  editor->OnDragOver(10, 10);
  editor->OnDragOver(20, 10);
  editor->OnDragLeave();
  EXPECT_EQ(log, EventLog({"knob:dragover", "knob:dragover", "knob:dragleave"}));
}

TEST_F(WinInputTest, DropPositionIsInLogicalUnits)
{
  editor->SetGuiScale(2.f);
  DropPayload payload;
  payload.hasFiles = true;
  payload.paths = {"/x.wav"};
  payload.isFolder = {false};
  // At GUI scale 2 the window point (300,100) becomes (150,50) for the control.
  editor->OnDrop(300, 100, payload);
  EXPECT_FLOAT_EQ(knob->dropX, 150.f);
  EXPECT_FLOAT_EQ(knob->dropY, 50.f);
}

TEST_F(WinInputTest, TimerRedrawsOnlyDirtyTicksAndStopsWithTheWindow)
{
  EXPECT_EQ(platform.loop.NTimers(), 1);
  // Taken as a baseline because the setup has already painted; the checks count presents from
  // here.
  const int presents = window->presentCount;
  Tick();
  EXPECT_EQ(window->presentCount, presents) << "a quiet tick paints nothing";
  knob->SetDirty(false);
  Tick();
  EXPECT_EQ(window->presentCount, presents + 1);
  EXPECT_FALSE(WithEvent(log, "knob:draw").empty());
  // Closing must remove the timer as well as the window, or a later tick would run for an editor
  // without one.
  editor->CloseWindow();
  EXPECT_EQ(platform.loop.NTimers(), 0);
  EXPECT_EQ(editor->GetWindowHandle(), nullptr);
}

TEST_F(WinInputTest, ReopeningKeepsTheWindowSize)
{
  window->Resize(900, 500);
  ASSERT_NE(editor->OpenWindow(nullptr), nullptr);
  // The size is read from the platform's latest window and not from the saved pointer, as the
  // second opening may have made a new one. A timer count of 1 shows that reopening does not stack
  // a second timer.
  EXPECT_EQ(platform.LastWindow()->Width(), 900);
  EXPECT_EQ(platform.loop.NTimers(), 1);
}

TEST(IGraphicsWinOpen, DpiScaleIsTakenFromTheWindowAndNeverBelowOne)
{
  // 0.75 is raised to 1, while 1.5 and 8 pass through unchanged, so no upper limit applies up to
  // 8.
  for (double dpi : {0.75, 1.5, 8.0})
  {
    WinEditorFixture fixture;
    // Has to be set before Open(), because the editor takes its scale while opening.
    fixture.platform.dpiScale = dpi;
    fixture.Open();
    EXPECT_FLOAT_EQ(fixture.editor->GetDpiScale(), static_cast<float>(std::max(1.0, dpi))) << dpi;
  }
}

TEST(IGraphicsWinOpen, ControlsLearnOfTheOpeningAndTheAcceptDropsFlagReachesTheWindow)
{
  WinEditorFixture fixture;
  fixture.editor->SetAcceptDrops(true);
  HeadlessWindow* window = fixture.Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->AcceptsDrops());
  EXPECT_TRUE(fixture.editor->HasWindow());
}

TEST(IGraphicsWinOpen, TheAnalyserBuildsTheEditorButNoWindowOpens)
{
  SpyPlug plug;
  NoWindowPlatform noWindow;
  auto* editor = new IGraphicsWin(&plug, noWindow.Services());
  plug.SetGraphics(editor);
  EXPECT_EQ(editor->OpenWindow(nullptr), nullptr);
  EXPECT_FALSE(editor->HasWindow());
  // A failed opening must not leave a redraw timer running.
  EXPECT_EQ(noWindow.loop.NTimers(), 0);
}

// ResizeWindow by plug-in kind and host.
struct ResizeRow
{
  const char* name;
  ApiKind api;
  int hostId;
  // The answer the plug-in gives when the editor asks the host to resize; true means the host did
  // the resizing itself.
  bool hostResizes;
  int ancestors;         // 0, 1 (parent) or 2 (parent and grandparent)
  int expectWindowWidth; // after resizing from 1000 x 600 to 1100 x 650
  int expectParentWidth; // parent starts 1000 x 600
  // Rows with fewer ancestors put 0 in the widths they do not use, and the test skips those
  // checks.
  int expectGrandWidth;  // grandparent starts 1020 x 640
  bool expectParentAtOrigin;
};

class ResizeDecisionTest : public ::testing::TestWithParam<ResizeRow>
{
};

TEST_P(ResizeDecisionTest, WindowAndParentsFollowTheRules)
{
  const ResizeRow& row = GetParam();
  WinEditorFixture fixture(row.api);
  fixture.plug->SetHostId(row.hostId);
  fixture.plug->resizeAnswer = row.hostResizes;
  fixture.editor->SetWindowPixelSize(1000, 600);
  HeadlessWindow* window = fixture.Open();
  ASSERT_NE(window, nullptr);
  // Ancestor 0 is the parent and 1 the grandparent. Their positions start away from zero so that a
  // move to the origin can be detected.
  if (row.ancestors >= 1)
    window->ancestors.push_back({1000, 600, 5, 7});
  if (row.ancestors >= 2)
    window->ancestors.push_back({1020, 640, 9, 9});
  EXPECT_TRUE(fixture.editor->ResizeWindow(1100, 650));
  // The editor takes the new size in every row, even in the AAX row where the window itself stays
  // at 1000.
  EXPECT_EQ(fixture.editor->GetWindowPixelWidth(), 1100);
  EXPECT_EQ(window->Width(), row.expectWindowWidth);
  if (row.ancestors >= 1)
  {
    EXPECT_EQ(window->ancestors[0].width, row.expectParentWidth);
    // Compares two booleans, so rows expecting false also fail if the parent is moved to the
    // origin by mistake.
    EXPECT_EQ(window->ancestors[0].x == 0 && window->ancestors[0].y == 0, row.expectParentAtOrigin);
  }
  if (row.ancestors >= 2)
  {
    EXPECT_EQ(window->ancestors[1].width, row.expectGrandWidth);
  }
  EXPECT_EQ(fixture.plug->calls.back(), "resize 1100x650");
}

// The parent takes the new window width, but the grandparent grows by the difference, which keeps
// its border: 1020 + (1100 - 1000) = 1120. In the OBS row the parent stays 1000 wide and moves to
// the origin while the grandparent still grows. Each row's name becomes part of the test name, so
// names must be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ResizeDecisionTest,
    ::testing::Values(
        ResizeRow{"Vst2ParentFollows", kApiVst2, kHostReaper, false, 1, 1100, 1100, 0, false},
        ResizeRow{"Vst2HostResizedHoldsParent", kApiVst2, kHostReaper, true, 1, 1100, 1000, 0, false},
        ResizeRow{"Vst3ParentsNeverFollow", kApiVst3, kHostReaper, false, 2, 1100, 1000, 1020, false},
        ResizeRow{"Vst3InVMixFollowsEvenWhenHostResized", kApiVst3, kHostVMix, true, 1, 1100, 1100, 0, false},
        ResizeRow{"AaxWindowKeepsItsSize", kApiAax, kHostProTools, true, 0, 1000, 0, 0, false},
        ResizeRow{"StandaloneParentAndGrandparent", kApiStandalone, kHostUnknown, false, 2, 1100, 1100, 1120,
                  false},
        ResizeRow{"ObsMovesParentBackInsteadOfResizing", kApiVst2, kHostOBS, false, 2, 1100, 1000, 1120,
                  true}),
    [](const ::testing::TestParamInfo<ResizeRow>& info) { return std::string(info.param.name); });

TEST(IGraphicsWinResize, CurrentSizeReturnsFalseAndAsksNothing)
{
  WinEditorFixture fixture;
  fixture.Open();
  // Clears whatever opening recorded, so the empty list below speaks for the resize call alone.
  fixture.plug->calls.clear();
  EXPECT_FALSE(fixture.editor->ResizeWindow(fixture.editor->GetWindowPixelWidth(),
                                            fixture.editor->GetWindowPixelHeight()));
  EXPECT_TRUE(fixture.plug->calls.empty());
}
} // namespace
