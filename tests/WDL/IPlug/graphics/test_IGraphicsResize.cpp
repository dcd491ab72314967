// The resize and scale control: attaching the handles, opening, scripted corner, edge and
// Ctrl+Alt drags, scale and size limits, "GuiScale.ini" round trips, the GUI-size values in the
// parameter block and the bounds of a stored window size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestFiles.h"
#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "common/SettingsStore.h"
#include "WDL/IPlug/StateChunk.h"
#include "tests/WDL/IPlug/graphics/resize_fixture.h"

namespace
{
void WriteScaleFile(const ResizeFixture& f, const std::string& text)
{
  const std::filesystem::path path(f.ScaleFilePath());
  // An output stream does not create missing directories, so they have to be there before the file
  // is opened.
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // an editor reads it.
  std::ofstream(path) << text;
}

// The "GUI Scale" the file holds, read by a store of its own; -100 when there is none.
double StoredScaleInFile(const ResizeFixture& f)
{
  SettingsStore store;
  store.Open(f.ScaleFilePath(), false, std::string());
  // The scale is kept between 0.5 and 4, so -100 cannot be mistaken for a stored one.
  return store.GetReal("gui", "GUI Scale", -100.0);
}

// Copies the plain values in index order. Once a size has been stored, 1 and 2 are the base width
// and height, 3 and 4 the width limits, 5 and 6 the height limits.
std::vector<double> GuiSizeValues(IGraphicsResize& resize)
{
  std::vector<double> values;
  for (int i = 0; i < resize.NGuiSizeValues(); ++i)
    values.push_back(resize.GetGuiSizeValue(i)->Value());
  return values;
}
} // namespace

TEST(IGraphicsResize, StartsWithSevenUnsetGuiSizeValuesAndTheEditorsSize)
{
  ResizeFixture f;
  ASSERT_EQ(f.resize->NGuiSizeValues(), 7);
  // -1 marks a value that has never been set; opening then falls back on the base size.
  EXPECT_EQ(GuiSizeValues(*f.resize), std::vector<double>(7, -1.0));
  EXPECT_EQ(f.resize->GetGuiSizeValue(0)->Type(), IParam::kTypeInt);
  EXPECT_EQ(f.resize->GetGuiSizeValue(1)->GetMax(), 1000000.0);
  // An index past the end gives null, so loops have to stop at NGuiSizeValues().
  EXPECT_EQ(f.resize->GetGuiSizeValue(7), nullptr);
  EXPECT_EQ(f.resize->GetPixelWidth(), 1390);
  EXPECT_EQ(f.resize->GetPixelHeight(), 630);
  // The corner is a square of 15 units in the bottom right: 1390 - 15 = 1375 and 630 - 15 = 615.
  ExpectRect(f.resize->GetDrawRect(), RectF(1375, 615, 1390, 630), "corner at the editor's corner");
  EXPECT_TRUE(f.editor->GetMouseOverTracking());
  EXPECT_EQ(f.resize->GetScaleFilePath(), f.ScaleFilePath());
}

TEST(IGraphicsResize, AttachingPutsBothHandlesAndTheCornerLastAndRecordsEveryControl)
{
  ResizeFixture f;
  BoxControl* box = f.Add(RectF(10, 10, 50, 50));
  f.Attach();
  const int n = f.editor->GetControlCount();
  // Background, box, two edge handles and the corner. The assertion protects the lookups below,
  // which count back from the end.
  ASSERT_EQ(n, 5);
  EXPECT_NE(dynamic_cast<VerticalResizing*>(f.editor->GetControl(n - 3)), nullptr);
  EXPECT_NE(dynamic_cast<HorisontalResizing*>(f.editor->GetControl(n - 2)), nullptr);
  // The corner has to come last. The ends of both edge handles lie under it, and a press at such a
  // shared point goes to the control that is later in the list.
  EXPECT_EQ(f.editor->GetControl(n - 1), f.resize);
  ExpectRect(f.resize->GetBottomHandle()->GetDrawRect(), RectF(0, 625, 1390, 630), "bottom handle");
  ExpectRect(f.resize->GetRightHandle()->GetDrawRect(), RectF(1385, 0, 1390, 630), "right handle");
  EXPECT_TRUE(f.resize->IsLayoutRecorded());
  // Attaching keeps a copy of each control's rectangle, the handles and the corner included, which
  // the recorded operations later change together with the control.
  ExpectRect(f.resize->GetRecordedDrawRect(box), RectF(10, 10, 50, 50), "recorded box");
  ExpectRect(f.resize->GetRecordedDrawRect(f.resize), RectF(1375, 615, 1390, 630), "recorded corner");
  ASSERT_FALSE(box->scales.empty());
  EXPECT_FLOAT_EQ(box->scales.back(), 1.f);
}

TEST(IGraphicsResize, EdgeModeDecidesWhichHandlesAreVisible)
{
  struct Row
  {
    bool enabled;
    int mode;
    bool bottomHidden;
    bool rightHidden;
  };
  // Mode 0 leaves the right edge usable, mode 1 the bottom edge, mode 2 both. Switching the edge
  // handles off hides both whatever the mode.
  for (const Row& row : {Row{true, 0, true, false}, Row{true, 1, false, true}, Row{true, 2, false, false},
                         Row{false, 2, true, true}})
  {
    ResizeFixture f;
    // Both settings are made before attaching, so the handles take their visibility from them as
    // they are placed.
    f.resize->SetEdgeHandlesEnabled(row.enabled);
    f.resize->SetEdgeMode(row.mode);
    f.Attach();
    EXPECT_EQ(f.resize->GetBottomHandle()->IsHidden(), row.bottomHidden)
        << row.enabled << " mode " << row.mode;
    EXPECT_EQ(f.resize->GetRightHandle()->IsHidden(), row.rightHidden) << row.enabled << " mode " << row.mode;
  }
}

TEST(IGraphicsResize, OpeningResizesToTheBaseSizeAndPlacesHandlesCornerAndBackground)
{
  ResizeFixture f;
  f.Open();
  ASSERT_EQ(f.plug->resizes.size(), 1u);
  // The editor was created 1390 wide, but opening resizes it to the base size of 1050 x 630, and
  // exactly once.
  EXPECT_EQ(f.plug->resizes[0], std::make_pair(1050, 630));
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 1050);
  EXPECT_FLOAT_EQ(f.editor->GetLogicalWidth(), 1050.f);
  EXPECT_FLOAT_EQ(f.editor->GetLogicalHeight(), 630.f);
  ExpectRect(f.background->GetDrawRect(), RectF(0, 0, 1050, 630), "background");
  ExpectRect(f.resize->GetRightHandle()->GetDrawRect(), RectF(1045, 0, 1050, 630), "right handle");
  ExpectRect(f.resize->GetBottomHandle()->GetDrawRect(), RectF(0, 625, 1050, 630), "bottom handle");
  ExpectRect(f.resize->GetDrawRect(), RectF(1035, 615, 1050, 630), "corner");
  // The target rectangle, which takes the mouse, has to move along with the drawn one, or the
  // corner could not be grabbed where it is seen.
  ExpectRect(f.resize->GetTargetRect(), RectF(1035, 615, 1050, 630), "corner target");
  ASSERT_EQ(f.plug->layoutChanges.size(), 1u);
  // Opening reports its layout change with mode 1; changes made later by a tick come with mode 0.
  EXPECT_EQ(f.plug->layoutChanges[0].mode, 1);
  EXPECT_EQ(f.background->windowResized, 1);
  EXPECT_FALSE(f.resize->IsBusy());
}

TEST(IGraphicsResize, ScaleIsKeptWithinItsLimits)
{
  ResizeFixture f;
  // A value outside the range is moved to the nearest limit: 5 becomes 4 and 0.25 becomes 0.5. The
  // editor's scale follows at once.
  f.resize->SetGUIScale(5.f);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 4.f);
  EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 4.f);
  f.resize->SetGUIScale(0.25f);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 0.5f);
  // The limits are given in percent, 100 to 200 meaning 1.0 to 2.0. The current 0.5 is below the
  // new minimum and is raised in the same call.
  f.resize->SetScaleLimits(100, 200);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 1.f);
  EXPECT_FLOAT_EQ(f.resize->GetMaxGUIScale(), 2.f);
}

TEST(IGraphicsResize, SizeSettersKeepTheLimitsUnlessUnclamped)
{
  ResizeFixture f;
  // Each side is clamped alone: 100 is raised to the minimum width 1050 and 20000 is cut to the
  // maximum height 6300.
  f.resize->SetWindowSize(100, 20000);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1050.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 6300.f);
  f.resize->SetUnclamped(true);
  f.resize->SetWindowSize(100, 200);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 100.f);
  f.resize->SetSizeLimits(500, 500, 600, 600);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 100.f) << "unclamped: limits stored, size kept";
  f.resize->SetUnclamped(false);
  // The same limits again, now clamped: the size of 100 x 200 left from before is raised to 500 x
  // 500.
  f.resize->SetSizeLimits(500, 500, 600, 600);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 500.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 500.f);
  EXPECT_EQ(f.plug->resizes.size(), 0u) << "setters never resize the window";
}

TEST(IGraphicsResize, PixelSizeIsBaseTimesDpiTimesScaleRoundedHalfAway)
{
  ResizeFixture f(1.5f);
  f.Open();
  f.resize->SetGUIScale(1.25f);
  // StoreSize applies the new scale to the window straight away; no tick is needed.
  f.resize->StoreSize();
  // The factor is 1.5 x 1.25 = 1.875, giving 1050 x 1.875 = 1968.75 and 630 x 1.875 = 1181.25.
  // Controls are told this same product as their scale.
  EXPECT_EQ(f.resize->GetPixelWidth(), 1969);  // 1968.75
  EXPECT_EQ(f.resize->GetPixelHeight(), 1181); // 1181.25
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 1969);
  EXPECT_EQ(f.editor->GetWindowPixelHeight(), 1181);
  ASSERT_FALSE(f.background->scales.empty());
  EXPECT_FLOAT_EQ(f.background->scales.back(), 1.875f);
}

// One row is the point where the button is released and the base size expected from it. The corner
// goes to the pointer itself, not to the old size plus the distance moved: from x 1045 to 1500
// gives 1500, not 1505.
struct CornerDragRow
{
  const char* name;
  float toX, toY;
  float width, height;
};

class CornerDrag : public ::testing::TestWithParam<CornerDragRow>
{
};

TEST_P(CornerDrag, ResizesTheBaseSizeWithinTheLimitsAtTheNextTick)
{
  const CornerDragRow& row = GetParam();
  ResizeFixture f;
  f.Open();
  // What opening recorded is dropped, so the lists hold the effects of the drag alone.
  f.plug->resizes.clear();
  f.plug->layoutChanges.clear();
  const MouseModifiers left(true);
  f.editor->OnMouseDown(1045, 625, left);
  f.editor->OnMouseDrag(row.toX, row.toY, left);
  EXPECT_TRUE(f.plug->resizes.empty()) << row.name << ": a drag only sets fields";
  // The drag leaves a pending mark instead of resizing. The next tick carries it out and clears
  // the mark.
  EXPECT_TRUE(f.resize->IsStorePending()) << row.name;
  f.editor->OnMouseUp(row.toX, row.toY, left);
  f.Tick();

  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), row.width) << row.name;
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), row.height) << row.name;
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), static_cast<int>(row.width)) << row.name;
  EXPECT_EQ(f.editor->GetWindowPixelHeight(), static_cast<int>(row.height)) << row.name;
  // The limits are written beside the size, so the block describes the range the size was kept in.
  EXPECT_EQ(GuiSizeValues(*f.resize), (std::vector<double>{0, row.width, row.height, 1050, 10500, 630, 6300}))
      << row.name;
  ExpectRect(f.resize->GetDrawRect(), RectF(row.width - 15, row.height - 15, row.width, row.height),
             std::string(row.name) + " corner");
  ExpectRect(f.background->GetDrawRect(), RectF(0, 0, row.width, row.height),
             std::string(row.name) + " background");
  ASSERT_FALSE(f.plug->layoutChanges.empty()) << row.name;
  EXPECT_FLOAT_EQ(f.plug->layoutChanges.back().width, row.width) << row.name;
  EXPECT_EQ(f.plug->layoutChanges.back().mode, 0) << row.name;
  EXPECT_FALSE(f.resize->IsStorePending());
  // The press sets the diagonal cursor and the release gives back the arrow.
  EXPECT_EQ(f.editor->cursors.front(), IGraphicsResize::kCursorDiagonal);
  EXPECT_EQ(f.editor->cursors.back(), IGraphicsResize::kCursorArrow);
}

// The row names become part of the test names, so they have to be unique and free of spaces. Two
// rows test clamping: 900 x 500 comes out as 1050 x 630, and 20000 x 9000 as 10500 x 6300.
INSTANTIATE_TEST_SUITE_P(Table, CornerDrag,
                         ::testing::Values(CornerDragRow{"larger", 1500, 800, 1500, 800},
                                           CornerDragRow{"below_minimum", 900, 500, 1050, 630},
                                           CornerDragRow{"above_maximum", 20000, 9000, 10500, 6300},
                                           CornerDragRow{"wider_only", 1200, 630, 1200, 630}),
                         [](const ::testing::TestParamInfo<CornerDragRow>& info)
                         { return std::string(info.param.name); });

TEST(IGraphicsResize, ManyDragMovesBetweenTwoTicksResizeOnce)
{
  ResizeFixture f;
  f.Open();
  f.plug->resizes.clear();
  f.plug->layoutChanges.clear();
  const MouseModifiers left(true);
  f.editor->OnMouseDown(1045, 625, left);
  // Only the last position counts: 1045 + 200 = 1245 and 625 + 100 = 725. The nineteen positions
  // before it never reach the window.
  for (int i = 1; i <= 20; ++i)
    f.editor->OnMouseDrag(1045.f + 10.f * i, 625.f + 5.f * i, left);
  f.Tick();
  // Nothing is pending any more, so the second tick must neither resize nor report.
  f.Tick();
  ASSERT_EQ(f.plug->resizes.size(), 1u);
  EXPECT_EQ(f.plug->resizes[0], std::make_pair(1245, 725));
  EXPECT_EQ(f.plug->layoutChanges.size(), 1u);
}

TEST(IGraphicsResize, CornerKeepsTheLimitsEvenWhileUnclamped)
{
  ResizeFixture f;
  f.Open();
  f.resize->SetUnclamped(true);
  // The corner ignores the unclamped setting, unlike the edge handles, which follow it.
  f.Drag(1045, 625, 900, 500);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1050.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 630.f);
}

TEST(IGraphicsResize, CtrlAltCornerDragScalesAndKeepsTheBaseSize)
{
  ResizeFixture f;
  f.Open();
  // The last argument holds Ctrl and Alt during the drag, which then sets the scale: 2100 / 1050 =
  // 2 and 1260 / 630 = 2. Drag also runs the tick, so the window has changed and the scale is
  // saved when it returns.
  f.Drag(1045, 625, 2100, 1260, true);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 2.f);
  EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 2.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1050.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 630.f);
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 2100);
  EXPECT_EQ(f.editor->GetWindowPixelHeight(), 1260);
  EXPECT_DOUBLE_EQ(StoredScaleInFile(f), 2.0) << "the tick saves the scale";
  // Control rectangles are in units before scaling, so the corner stays where it was although the
  // window has doubled.
  ExpectRect(f.resize->GetDrawRect(), RectF(1035, 615, 1050, 630), "the corner in control units");
  ASSERT_FALSE(f.background->scales.empty());
  EXPECT_FLOAT_EQ(f.background->scales.back(), 2.f);

  // At scale 2 the corner sits at window pixels (2100, 1260); halving that halves the scale.
  f.Drag(2095, 1255, 1050, 630, true);
  // The scale comes from the pointer position against the unscaled base size, 1050 / 1050 = 1, not
  // from the size the window has at the moment.
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 1.f);
  // Far out: the scale stops at its maximum.
  f.Drag(1045, 625, 30000, 30000, true);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 4.f);
}

TEST(IGraphicsResize, CtrlAltWithoutScalingEnabledOrWithoutAltResizes)
{
  ResizeFixture f;
  f.Open();
  // Left button and Ctrl, but no Alt: this counts as a plain resize, so the width becomes 2100 and
  // the scale stays 1.
  const MouseModifiers ctrlOnly(true, false, false, true, false);
  f.editor->OnMouseDown(1045, 625, ctrlOnly);
  f.editor->OnMouseDrag(2100, 1260, ctrlOnly);
  f.Tick();
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 1.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 2100.f);

  f.resize->SetCtrlAltScaling(false);
  // The start point has moved with the corner, which now lies at 2100 x 1260. With scaling
  // switched off even Ctrl+Alt changes the base size.
  f.Drag(2095, 1255, 3000, 1500, true);
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 1.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 3000.f);
}

TEST(IGraphicsResize, RightAndBottomEdgeDragsResizeOneSide)
{
  ResizeFixture f;
  f.Open();
  // The right edge follows x alone; the move from y 300 to 310 leaves the height as it was.
  f.Drag(1047, 300, 1300, 310);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1300.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 630.f);
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 1300);
  ExpectRect(f.resize->GetRightHandle()->GetDrawRect(), RectF(1295, 0, 1300, 630), "right handle follows");
  EXPECT_EQ(f.editor->cursors[0], IGraphicsResize::kCursorWestEast);

  // The bottom edge follows y alone. The right handle and the corner are placed anew as well, so
  // the next drag has to start from their new positions.
  f.Drag(500, 627, 510, 800);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1300.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 800.f);
  ExpectRect(f.resize->GetBottomHandle()->GetDrawRect(), RectF(0, 795, 1300, 800), "bottom handle follows");
  ExpectRect(f.resize->GetDrawRect(), RectF(1285, 785, 1300, 800), "corner follows");

  // 1297 lies on the right handle, which is now at 1295 to 1300.
  f.Drag(1297, 300, 100, 300);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1050.f) << "edge drags keep the limits";
  f.resize->SetUnclamped(true);
  f.Drag(1047, 300, 900, 300);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 900.f) << "unless unclamped";
}

TEST(IGraphicsResize, WithOnlyTheRightEdgeActiveTheBottomEdgeDoesNotResize)
{
  ResizeFixture f;
  f.resize->SetEdgeMode(IGraphicsResize::kEdgeRightOnly);
  f.Open();
  EXPECT_TRUE(f.resize->GetBottomHandle()->IsHidden());
  // This point is where the bottom handle would be. A hidden handle takes no mouse input, so the
  // height stays.
  f.Drag(500, 627, 500, 800);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 630.f);
  f.Drag(1047, 300, 1400, 300);
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1400.f);
}

TEST(IGraphicsResize, TickSendsAPendingLayoutNotificationOnce)
{
  ResizeFixture f;
  f.Open();
  f.plug->layoutChanges.clear();
  // Asks for a layout report without any change of size. The first tick sends it with the current
  // size and clears the request, so the second stays silent.
  f.resize->SetLayoutNotificationPending();
  f.Tick();
  f.Tick();
  ASSERT_EQ(f.plug->layoutChanges.size(), 1u);
  EXPECT_FLOAT_EQ(f.plug->layoutChanges[0].width, 1050.f);
  EXPECT_EQ(f.plug->layoutChanges[0].mode, 0);
}

TEST(IGraphicsResize, NormalizeHandlesMakesTheCornerSquareAndAtLeastTenWide)
{
  ResizeFixture f;
  f.Open();
  // Moving only the left edge makes the corner 25 wide and 15 high. Normalising takes the smaller
  // side, 15, and keeps the bottom right point, so left becomes 1050 - 15 = 1035.
  f.resize->SetRecordedLeft(f.resize, 1025, IGraphicsResize::kRecordedBoth); // 25 x 15
  f.resize->NormalizeHandles();
  ExpectRect(f.resize->GetDrawRect(), RectF(1035, 615, 1050, 630), "square with the smaller side");
  // Here the smaller side is 4, below the minimum of 10, so the square is 10 wide and starts at
  // 1040, 620.
  f.resize->SetRecordedLeft(f.resize, 1046, IGraphicsResize::kRecordedBoth); // 4 x 15
  f.resize->NormalizeHandles();
  ExpectRect(f.resize->GetDrawRect(), RectF(1040, 620, 1050, 630), "minimum corner size");
  ExpectRect(f.resize->GetRecordedDrawRect(f.resize), RectF(1040, 620, 1050, 630), "recorded too");
}

TEST(IGraphicsResize, RecordedOperationsChangeTheControlAndItsRecordedRectangle)
{
  ResizeFixture f;
  BoxControl* box = f.Add(RectF(10, 10, 50, 30));
  // The target rectangle is made different from the drawn one, so the checks can tell which of the
  // two an operation changed.
  box->SetTargetRect(RectF(12, 12, 48, 28));
  f.Attach();
  // A move keeps the size: 40 x 20 at (100, 200) ends at (140, 220). The last argument selects the
  // drawn rectangle, the target or both.
  f.resize->MoveRecordedTo(box, 100, 200, IGraphicsResize::kRecordedDraw);
  ExpectRect(box->GetDrawRect(), RectF(100, 200, 140, 220), "draw moved");
  ExpectRect(box->GetTargetRect(), RectF(12, 12, 48, 28), "target untouched");
  // Setting an edge stretches the rectangle instead of moving it: left stays at 12 and right goes
  // from 48 to 60.
  f.resize->SetRecordedRight(box, 60, IGraphicsResize::kRecordedTarget);
  ExpectRect(box->GetTargetRect(), RectF(12, 12, 60, 28), "target right");
  ExpectRect(f.resize->GetRecordedTargetRect(box), RectF(12, 12, 60, 28), "recorded target");
  f.resize->SetRecordedBottom(box, 300, IGraphicsResize::kRecordedBoth);
  ExpectRect(box->GetDrawRect(), RectF(100, 200, 140, 300), "draw bottom");
  ExpectRect(f.resize->GetRecordedDrawRect(box), RectF(100, 200, 140, 300), "recorded draw");

  BoxControl* late = f.Add(RectF(0, 0, 10, 10)); // never recorded
  f.resize->MoveRecordedTopTo(late, 40, IGraphicsResize::kRecordedDraw);
  ExpectRect(late->GetDrawRect(), RectF(0, 40, 10, 50), "unrecorded control moves");
  // Asking for the record of a control that has none gives an all-zero rectangle; moving it did
  // not create one.
  EXPECT_TRUE(f.resize->GetRecordedDrawRect(late).IsAllZero());
}

// ---- "GuiScale.ini" ----

TEST(IGraphicsResize, MissingScaleFileGivesFullScaleAndIsWrittenOnlyAfterAChange)
{
  ResizeFixture f;
  f.Open();
  f.Tick();
  EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 1.f);
  EXPECT_FALSE(std::filesystem::exists(f.ScaleFilePath())) << "nothing changed, nothing written";

  f.resize->SetGUIScale(1.5f);
  // The mark leaves saving to the next tick, which writes the file.
  f.resize->SetStorePending();
  f.Tick();
  const std::string text = ReadTestFile(f.ScaleFilePath());
  EXPECT_NE(text.find("[gui]"), std::string::npos) << text;
  EXPECT_NE(text.find("GUI Scale=1.5"), std::string::npos) << text;

  // After reopening, the scale can only come from the file: 1050 x 1.5 = 1575 and 630 x 1.5 = 945.
  f.Reopen();
  f.Open();
  EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 1.5f);
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 1575);
  EXPECT_EQ(f.editor->GetWindowPixelHeight(), 945);
}

TEST(IGraphicsResize, StoredScaleOpensTheEditorAtThatScale)
{
  // Deferred holds back creating the editor, so that the scale file is in place before it is read.
  ResizeFixture f(ResizeFixture::Deferred{});
  WriteScaleFile(f, "[gui]\nGUI Scale=1.5\n");
  f.Create();
  f.Open();
  EXPECT_FLOAT_EQ(f.resize->GetGUIScale(), 1.5f);
  EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 1.5f);
  EXPECT_EQ(f.plug->resizes.back(), std::make_pair(1575, 945));
}

TEST(IGraphicsResize, StoredScaleOutsideTheLimitsOpensAtFullScaleAndIsRewritten)
{
  // A number below the range, one above it, zero, and text that is no number. Unlike SetGUIScale,
  // loading does not move a bad value to the nearest limit: 9.0 opens at 1, not at 4.
  for (const char* stored : {"-2", "9.0", "0.0", "not a number"})
  {
    ResizeFixture f(ResizeFixture::Deferred{});
    WriteScaleFile(f, std::string("[gui]\nGUI Scale=") + stored + "\n[other]\nkept=1\n");
    f.Create();
    f.Open();
    EXPECT_FLOAT_EQ(f.editor->GetGuiScale(), 1.f) << stored;
    EXPECT_EQ(f.editor->GetWindowPixelWidth(), 1050) << stored;
    f.Tick();
    // The replaced value counts as a change, so the tick writes 1.0 over the bad entry, and other
    // sections of the file survive the rewrite.
    EXPECT_DOUBLE_EQ(StoredScaleInFile(f), 1.0) << stored;
    EXPECT_NE(ReadTestFile(f.ScaleFilePath()).find("kept=1"), std::string::npos) << stored;
  }
}

TEST(IGraphicsResize, ScaleStoredJustBeforeTheEditorClosesIsSaved)
{
  ResizeFixture f;
  f.Open();
  f.resize->SetGUIScale(2.5f);
  f.resize->StoreSize(); // the standalone dialog's direct call: no tick follows
  // Reopening closes the first editor. The scale must have reached the file by then, without any
  // tick in between.
  f.Reopen();
  EXPECT_DOUBLE_EQ(StoredScaleInFile(f), 2.5);
}

// ---- GUI-size values and the stored window size ----

TEST(IGraphicsResize, GuiSizeValuesTravelThroughTheParameterBlock)
{
  ResizeFixture f;
  f.Open();
  f.Drag(1045, 625, 1600, 900);
  StateChunk chunk;
  // The block is taken while the first editor still holds the dragged size; after reopening, it is
  // the only source of 1600 x 900.
  ASSERT_TRUE(f.plug->SerializeParams(chunk));

  f.Reopen();
  EXPECT_GT(f.plug->UnserializeParams(chunk, 0), 0);
  // Reading the block fills in the values only. The base size takes them over when the editor
  // opens.
  EXPECT_EQ(GuiSizeValues(*f.resize), (std::vector<double>{0, 1600, 900, 1050, 10500, 630, 6300}));
  f.Open();
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1600.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 900.f);
  EXPECT_EQ(f.plug->resizes.back(), std::make_pair(1600, 900));
}

TEST(IGraphicsResize, StoredSizeIsTakenOverOnlyAtTheFirstOpening)
{
  ResizeFixture f;
  // Values 1 and 2 are the stored width and height, set before opening as a loaded block would do.
  f.resize->GetGuiSizeValue(1)->Set(1600);
  f.resize->GetGuiSizeValue(2)->Set(900);
  f.Open();
  EXPECT_TRUE(f.resize->IsStoredSizeApplied());
  f.resize->GetGuiSizeValue(1)->Set(2000);
  f.resize->SetWindowSize(1200, 700);
  // The stored size has been used once already, so this call changes nothing: neither the 2000 set
  // above nor the old 1600 replaces the current 1200.
  f.resize->ApplyStoredSize();
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1200.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 700.f);
}

struct StoredSizeRow
{
  const char* name;
  double storedWidth, storedHeight;
  float dpiScale;
  // Null means that no scale file is written and the editor opens at scale 1.
  const char* scaleFile;
  float width, height;
};

class StoredSizeClamp : public ::testing::TestWithParam<StoredSizeRow>
{
};

TEST_P(StoredSizeClamp, StoredWindowSizeIsKeptWithinTheAbsoluteBoundsAndTheLargestSurface)
{
  const StoredSizeRow& row = GetParam();
  ResizeFixture f(ResizeFixture::Deferred{});
  // The file has to be written before Create, since the scale limits how large a stored size may
  // be in pixels.
  if (row.scaleFile != nullptr)
    WriteScaleFile(f, std::string("[gui]\nGUI Scale=") + row.scaleFile + "\n");
  f.Create(row.dpiScale);
  f.resize->GetGuiSizeValue(1)->Set(row.storedWidth);
  f.resize->GetGuiSizeValue(2)->Set(row.storedHeight);
  f.Open();
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), row.width) << row.name;
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), row.height) << row.name;
  // No side may exceed 32767 pixels after DPI and GUI scale are applied, even when the base size
  // is within its own limits.
  EXPECT_LE(f.resize->GetPixelWidth(), 32767) << row.name;
  EXPECT_LE(f.resize->GetPixelHeight(), 32767) << row.name;
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), f.resize->GetPixelWidth()) << row.name;
}

// Each side is judged alone. Values below 1 count as not stored and give the base size, while 1 is
// a stored size and is raised to the minimum. The limits 1050 to 10500 and 630 to 6300 come first,
// then 32767 divided by the total scale, which can cut a side further: 10500 at scale 4 would need
// 42000 pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSizeClamp,
    ::testing::Values(StoredSizeRow{"never_stored", -1, -1, 1.f, nullptr, 1050, 630},
                      StoredSizeRow{"below_one_is_not_stored", 0, 0.5, 1.f, nullptr, 1050, 630},
                      StoredSizeRow{"inside", 1500, 900, 1.f, nullptr, 1500, 900},
                      StoredSizeRow{"width_only", 1500, -1, 1.f, nullptr, 1500, 630},
                      StoredSizeRow{"too_small", 1, 1, 1.f, nullptr, 1050, 630},
                      StoredSizeRow{"too_large", 1000000, 1000000, 1.f, nullptr, 10500, 6300},
                      StoredSizeRow{"mixed", 400, 20000, 1.f, nullptr, 1050, 6300},
                      // 32767 / 4 = 8191.75 units across; 6300 x 4 still fits.
                      StoredSizeRow{"surface_at_scale_4", 10500, 6300, 1.f, "4.0", 8191.75f, 6300},
                      // DPI 2 x scale 4: 4095.875 units each way.
                      StoredSizeRow{"surface_at_dpi_2_scale_4", 1000000, 1000000, 2.f, "4.0", 4095.875f,
                                    4095.875f}),
    [](const ::testing::TestParamInfo<StoredSizeRow>& info) { return std::string(info.param.name); });

TEST(IGraphicsResize, HandlesSetTheirCursorsOnHoverAndTheArrowWhenLeft)
{
  ResizeFixture f;
  f.Open();
  const MouseModifiers none;
  // All three handles cover this point and the corner wins, as the last in the list. The points
  // after it lie on the right handle, the bottom handle and the bare background, two moves each.
  f.editor->OnMouseOver(1045, 625, none);
  f.editor->OnMouseOver(1045, 625, none);
  f.editor->OnMouseOver(1047, 300, none);
  f.editor->OnMouseOver(1047, 310, none);
  f.editor->OnMouseOver(500, 627, none);
  f.editor->OnMouseOver(500, 628, none);
  f.editor->OnMouseOver(300, 300, none);
  // The arrow was already set when the bottom handle was left, and no handle is under the pointer
  // now, so this move adds no entry.
  f.editor->OnMouseOver(310, 300, none);
  // The control left behind resets the arrow before the new target sets its cursor, so the
  // target's cursor stays; the next move over the same target sets it again.
  EXPECT_EQ(f.editor->cursors, (std::vector<int>{5, 5, 0, 7, 7, 0, 8, 8, 0}));
}

TEST(IGraphicsResize, ResizingDrivesTheLayoutContainersThroughTheLayoutChange)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  // Controls added between PushCurrent and PopCurrent belong to the container; AnchorLastControl
  // then works on the one added last, here the panel.
  root->PushCurrent();
  f.Add(RectF(0, 0, 1050, 630));
  BoxControl* panel = f.Add(RectF(800, 100, 1000, 600));
  root->AnchorLastControl(kAnchorMoveWithRight, 0);
  root->AnchorLastControl(kAnchorBottom, 0);
  root->PopCurrent();
  // The callback passes on the difference from the container's present bounds, so a repeated
  // report of the same size moves nothing.
  f.plug->onLayoutChange = [root](float width, float height)
  {
    root->MoveRightEdge(width - root->GetBounds().right);
    root->MoveBottomEdge(height - root->GetBounds().bottom);
  };
  f.Open();
  f.resize->SetGUIScale(2.f);
  f.resize->SetStorePending();
  // The tick brings the window to scale 2 before the drag, whose start point is given in the
  // enlarged window's pixels.
  f.Tick();
  f.Drag(2095, 1255, 2700, 1460); // at scale 2: the base size becomes 1350 x 730
  EXPECT_FLOAT_EQ(f.resize->GetBaseWidth(), 1350.f);
  EXPECT_FLOAT_EQ(f.resize->GetBaseHeight(), 730.f);
  // The base size grows by 300 x 100 from 1050 x 630. The panel moves with the right edge, so 800
  // and 1000 become 1100 and 1300, while only its bottom follows the lower edge, from 600 to 700.
  ExpectRect(panel->GetDrawRect(), RectF(1100, 100, 1300, 700), "panel in control units");
  EXPECT_EQ(f.editor->GetWindowPixelWidth(), 2700);
}
