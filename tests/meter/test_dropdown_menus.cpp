// The drop-down menus on the meter's editor: their entries against the tables, choosing and
// refusing through the shared pop-up with synthetic mouse input, the pop-up's layout and
// scrolling, the folder menu's stored folder, and one host edit per press.
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "common/SettingsStore.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/controls/ExportOptionMenus.h"
#include "meter/controls/HistogramModeDropDownMenu.h"
#include "meter/controls/MeasurementOptionMenus.h"
#include "meter/controls/NormalizationPathSelection.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/controls/SetGUIScaleDropDownMenu.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/presets/GlobalSettings.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using namespace Param;

// Fixture for tests on the editor that the meter builds itself. Controls added with new are handed
// to that editor, while menus built on the stack are driven directly and must not outlive mMeter.
class DropDownTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mEditor = mMeter->GetEditorWindow();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use mEditor
    // without checking it.
    ASSERT_NE(mEditor, nullptr);
  }
  // The pop-up goes last, on top, over the whole base area.
  QuorvanDropDownMenuGlobal* AddPopup()
  {
    auto* popup = new QuorvanDropDownMenuGlobal(RectF(0, 0, 1390, 605));
    mEditor->AddControl(popup);
    return popup;
  }
  double Value(int paramIdx) const { return mMeter->GetParam(paramIdx)->Value(); }
  // The value "Settings-Global" holds for the parameter; NaN when it holds none.
  double StoredGlobal(int paramIdx) const
  {
    // Builds a fresh GlobalSettings on every call and takes the first record for the parameter
    // that isn't flagged empty. The NaN for "none" equals nothing, not even itself, so an
    // EXPECT_EQ against a number fails when nothing was stored.
    for (const GlobalRecord& record : GlobalSettings(*mMeter, GlobalSettingsExcludedParams()).ReadRecords())
      if (record.paramIdx == paramIdx && record.flag != GlobalSettings::kFlagEmpty)
        return record.value;
    return std::nan("");
  }
  // Sends press and release through the editor, not to a control, so the editor decides which
  // control gets them. With the pop-up open this is how a press reaches the list instead of the
  // button beneath.
  void Click(float x, float y)
  {
    mEditor->OnMouseDown(x, y, MouseModifiers(true));
    mEditor->OnMouseUp(x, y, MouseModifiers(true));
  }
  // Clicks the middle of the entry's row in the open pop-up.
  void ClickEntry(QuorvanDropDownMenuGlobal& popup, QuorvanDropDownMenu& menu, int id)
  {
    const RectF row = menu.GetItemRectInPopup(id);
    // An all-zero rectangle would turn into a click at (0, 0) and hit something else. The ASSERT
    // leaves only this helper; the calling test goes on and fails at its own expectations.
    ASSERT_FALSE(row.IsAllZero()) << id;
    Click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  }

  // Members are built from top to bottom and destroyed in reverse, so the temporary directory
  // exists before the meter is made and is removed after the meter has gone.
  TempConfigDir mConfig;
  ManualAnimationClock mClock; // outlives the editor's controls
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphics* mEditor = nullptr; // owned by the meter
};

// A menu whose choices the test allows or refuses.
class RefusingMenu : public OptionDropDownMenu
{
public:
  // With the title "TEST" this makes four rows: title, ZERO, ONE, TWO. The ids are the values
  // written to TextScaling, so id 2 sits in row 3.
  static constexpr OptionMenuEntry kEntries[] = {{0, "ZERO"}, {1, "ONE"}, {2, "TWO"}};
  RefusingMenu(IPlugBase* plug, const RectF& rect)
      : OptionDropDownMenu(plug, rect, {TextScaling, "TEST", kEntries, nullptr, OptionSelect::kAccept})
  {
  }
  // Records the id before answering, so refused choices show up in asked too. Returning false
  // makes the menu keep the old value and the pop-up stay open.
  bool OnSelect(int id) override
  {
    asked.push_back(id);
    return accept;
  }
  // Runs after an accepted choice, when the parameter already has its new value; that is the value
  // SaveGlobalSetting stores and StoredGlobal later reads.
  void AfterSelect() override
  {
    ++afterSelect;
    SaveGlobalSetting();
  }
  // Can be switched between clicks, so one menu can go through an accepted and then a refused
  // choice.
  bool accept = true;
  std::vector<int> asked;
  int afterSelect = 0;
};
} // namespace

TEST_F(DropDownTest, ChannelMenuListsAutoSixHeadersAndEveryLayoutOnce)
{
  ChannelDropDownMenu menu(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  // 104 rows are the AUTO entry, 6 headers and 97 layouts with the ids 0 to 96.
  ASSERT_EQ(menu.NItems(), 104);
  // Counts the uses of each id, so a layout listed under two headers shows as 2 instead of
  // vanishing as a duplicate.
  std::map<int, int> seen;
  int headers = 0;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const auto& item = menu.ItemAt(i);
    if (item.IsHeader())
      ++headers;
    else
      ++seen[item.id];
  }
  EXPECT_EQ(headers, 6);
  // 98 ids are the 97 layouts and AUTO. Together with the loop below this rules out stray ids: if
  // 0 to 96 are each there once, one id is left over. The size must be checked first, since
  // seen[layout] adds a zero for a missing id.
  EXPECT_EQ(seen.size(), 98u);
  for (int layout = 0; layout <= 96; ++layout)
    EXPECT_EQ(seen[layout], 1) << layout;
  EXPECT_EQ(menu.FindItem(0)->listText, "MONO - (C)");
  EXPECT_EQ(menu.FindItem(3)->listText, "5.1 ITU - (L,R,C,LFE,Ls,Rs)");
  EXPECT_EQ(menu.FindItem(3)->buttonText, "5.1 ITU");
  EXPECT_EQ(menu.ItemAt(0).listText, "AUTO") << "before the first redraw check";
  EXPECT_EQ(menu.ItemAt(0).buttonText, "AUTO");
}

TEST_F(DropDownTest, ChannelMenuAutoTextsFollowTheHostsChannelCount)
{
  ChannelDropDownMenu menu(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  // A count of -1 gives the same texts as 2 channels, so the menu falls back to STEREO when it
  // gets no usable count. The button carries the short form and the list adds the speaker order.
  const struct
  {
    int64_t count;
    const char* button;
    const char* list;
  } rows[] = {{-1, "(A) STEREO", "    AUTO:  STEREO - (L,R)"},
              {2, "(A) STEREO", "    AUTO:  STEREO - (L,R)"},
              {6, "(A) 5.1 ITU", "    AUTO:  5.1 ITU - (L,R,C,LFE,Ls,Rs)"}};
  for (const auto& row : rows)
  {
    mMeter->SetHostChannelValues(row.count, row.count);
    // The call matters for its side effect: the redraw check is where the menu fetches the host's
    // count and rewrites the AUTO texts. Without it the entry would still show the texts of the
    // row before.
    menu.IsDirty();
    EXPECT_EQ(menu.FindItem(1000)->buttonText, row.button) << row.count;
    EXPECT_EQ(menu.FindItem(1000)->listText, row.list) << row.count;
  }
}

TEST_F(DropDownTest, ValuesWithoutAnEntryShowThePlaceholder)
{
  ChannelDropDownMenu channels(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  // The layouts end at 96 and AUTO is 1000, so none of these three values has an entry.
  for (double v : {97.0, 999.0, -1.0})
  {
    mMeter->GetParam(ChannelConfiguration)->Set(v);
    // The parameter may clamp a value to its own range. Then it holds something else, which may
    // well have an entry, so the placeholder is expected only if the value was really taken.
    if (mMeter->GetParam(ChannelConfiguration)->Value() == v)
      EXPECT_EQ(channels.GetShownText(), "ERROR") << v;
  }
  GraphSamplingTypeDropDownMenu sampling(mMeter.get(), RectF(0, 0, 200, 30));
  // The sampling menu lists 0, 1 and 3. The 2 lies inside that range, so this covers a gap and not
  // just values past the ends.
  mMeter->GetParam(GraphSamplingType)->Set(2);
  EXPECT_EQ(sampling.GetShownText(), "ERROR") << "no entry 2";
  ExportContentDownMenu content(mMeter.get(), RectF(0, 0, 200, 30));
  mMeter->GetParam(ExportContent)->Set(6);
  // The closed button shows the entry's short button text, while the open list uses the long one
  // checked next.
  EXPECT_EQ(content.GetShownText(), "LU & DR & TP");
  EXPECT_EQ(content.FindItem(6)->listText, "LOUDNESS & DYNAMICS & TRUE PEAKS");
}

TEST_F(DropDownTest, OptionMenusStartWithTheirTitleAndListTheTableInOrder)
{
  ExportFileTypeDropDownMenu formats(mMeter.get(), RectF(0, 0, 200, 30));
  // The order is that of the rows, not of the ids: 5 stands before 4. Sorting the entries by id
  // would break this. The title counts as a row and has the id -1.
  const std::vector<std::pair<int, std::string>> expected = {{-1, "EXPORT FILE FORMAT"}, {0, "PDF"}, {1, "PNG"},
                                                             {2, "SVG"},  {3, "CSV"},  {5, "DOLBY CSV"},
                                                             {4, "GRAPH MEMORY"}, {6, "TEXT SUMMARY"}};
  // Must be fatal, because the loop uses the row number as an index into expected.
  ASSERT_EQ(formats.NItems(), static_cast<int>(expected.size()));
  for (int i = 0; i < formats.NItems(); ++i)
  {
    EXPECT_EQ(formats.ItemAt(i).id, expected[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(formats.ItemAt(i).listText, expected[static_cast<std::size_t>(i)].second);
  }
  EXPECT_EQ(formats.Style().placeholder, "ERROR");
  AutoResizePeakMeterDropDown peaks(mMeter.get(), RectF(0, 0, 200, 30));
  ASSERT_EQ(peaks.NItems(), 19);
  EXPECT_EQ(peaks.FindItem(1)->listText, "1 CHANNEL");
  EXPECT_EQ(peaks.FindItem(24)->listText, "24 CHANNELS");
  // The channel counts have gaps, and FindItem answers null for a missing id instead of giving a
  // neighbour.
  EXPECT_EQ(peaks.FindItem(17), nullptr);
}

TEST(ExportWidthFactor, FollowsTheWidthMenuTable)
{
  // Ids 3 to 11 are the "AUTO 1/n" entries and give 1/n, so 3 is 0.5 and 11 is 0.001. From 12 to
  // 20 the factor is the id less 10: 16 is "MANUAL 6X" and gives 6. OFF, MAX, plain AUTO and ids
  // outside the table, such as -1 and 21, leave the width at 1.
  const std::vector<std::pair<int, double>> rows = {
      {0, 1},     {1, 1},      {2, 1},      {21, 1},     {-1, 1},     {3, 0.5},   {4, 0.2},
      {5, 0.1},   {6, 0.05},   {7, 0.02},   {8, 0.01},   {9, 0.005},  {10, 0.002}, {11, 0.001},
      {12, 2},    {13, 3},     {16, 6},     {20, 10}};
  for (const auto& [id, factor] : rows)
    EXPECT_DOUBLE_EQ(ExportWidthFactor(id), factor) << id;
}

TEST_F(DropDownTest, ReadoutFocusTextsFollowTheDialAndIntegratedSwitches)
{
  ReadoutFocusDropDownMenu menu(mMeter.get(), RectF(0, 0, 200, 30));
  // Turning on the dial switch renames entries 2 and 4. The integrated switch then renames entry 1
  // alone, as the last two rows show, and entry 5 keeps its text throughout.
  const struct
  {
    double dial, integrated;
    const char *first, *second, *fourth;
  } rows[] = {{0, 0, "SHORT TERM", "INTEGRATED", "DYNAMICS (PSR)"},
              {1, 0, "SHORT TERM", "INTEGRATED DIAL", "LOUDNESS RANGE DIAL"},
              {1, 1, "INTEGRATED", "INTEGRATED DIAL", "LOUDNESS RANGE DIAL"}};
  for (const auto& row : rows)
  {
    mMeter->GetParam(DialogReadouts)->Set(row.dial);
    mMeter->GetParam(PersistentIntegratedReadout)->Set(row.integrated);
    // The redraw check rereads both switches and rewrites the entry texts, so it has to come
    // between setting the parameters and looking at the entries.
    menu.IsDirty();
    EXPECT_EQ(menu.FindItem(1)->listText, row.first);
    EXPECT_EQ(menu.FindItem(2)->listText, row.second);
    EXPECT_EQ(menu.FindItem(4)->buttonText, row.fourth);
    EXPECT_EQ(menu.FindItem(5)->listText, "AVERAGE DYNAMICS (PLR)");
  }
}

TEST_F(DropDownTest, ChoosingThroughThePopupWritesTheParameterAndTheGlobalSettings)
{
  // Added before the pop-up, so that the pop-up ends up above it and receives the presses while
  // the list is open.
  auto* menu = new RefusingMenu(mMeter.get(), RectF(100, 100, 300, 130));
  mEditor->AddControl(menu);
  QuorvanDropDownMenuGlobal* popup = AddPopup();
  ManualAnimationClock& clock = mClock;
  // Set before the first click, so that opening and closing run on time the test moves by hand and
  // not on the machine's speed.
  popup->SetAnimationClock(clock);
  // Gives the choice of 2 below a known start, and fixes the selected row: title in row 0, value 0
  // in row 1.
  mMeter->GetParam(TextScaling)->Set(0);

  Click(150, 115);
  ASSERT_TRUE(popup->IsOpen());
  EXPECT_EQ(popup->GetSelectedRow(), 1) << "the entry of value 0, after the title";
  ClickEntry(*popup, *menu, 2);
  // One click must ask exactly once; a second call from the release would leave two ids here.
  EXPECT_EQ(menu->asked, std::vector<int>{2});
  EXPECT_EQ(Value(TextScaling), 2);
  EXPECT_EQ(menu->afterSelect, 1);
  EXPECT_EQ(StoredGlobal(TextScaling), 2);
  EXPECT_FALSE(popup->IsOpen());
  // The list shrinks into the button over 0.45 s and only then lets presses through.
  clock.AdvanceSeconds(0.5);
  // Time moved by the clock takes effect in the redraw check. Until the pop-up is hidden it would
  // take the next press meant for the menu button, so the test waits for that with an ASSERT.
  popup->IsDirty();
  popup->IsDirty();
  ASSERT_TRUE(popup->IsHidden());

  // From here the parameter stands at 2 and entry 1 is asked for, so a value of 1 anywhere below
  // would mean the refusal had leaked through.
  menu->accept = false;
  Click(150, 115);
  ClickEntry(*popup, *menu, 1);
  EXPECT_EQ(Value(TextScaling), 2) << "refused: written back";
  EXPECT_EQ(menu->afterSelect, 1) << "no save on a refusal";
  EXPECT_EQ(StoredGlobal(TextScaling), 2);
  EXPECT_TRUE(popup->IsOpen()) << "a refused entry keeps the list open";
  // The point is off the panel but inside the pop-up's own 1390 by 605 area, so the pop-up still
  // gets the press and closes.
  Click(1300, 20); // outside the panel
  EXPECT_FALSE(popup->IsOpen());
}

TEST_F(DropDownTest, GateMenuWritesTheRelativeGateByValueAndHistogramChoiceMarksTheModeChosen)
{
  LoudnessGateDownMenu gate(mMeter.get(), RectF(0, 0, 200, 30));
  // Entry 0 switches the gate off and leaves the level at -10. Entry 1, "8 LU", switches it on and
  // stores -8, so the level has the opposite sign to the text. Entry 2 comes after it so that -10
  // has to be written anew and can't just be left over.
  const struct
  {
    int id;
    double disabled, lu;
  } rows[] = {{0, 1, -10}, {1, 0, -8}, {2, 0, -10}};
  for (const auto& row : rows)
  {
    EXPECT_TRUE(gate.OnSelect(row.id));
    EXPECT_EQ(Value(RelativeGateDisabled), row.disabled) << row.id;
    EXPECT_EQ(Value(RelativeGate), row.lu) << row.id;
  }
  HistogramModeDropDownMenu histogram(mMeter.get(), RectF(0, 0, 200, 30));
  // Cleared first, so that the 1 read below can only come from the choice.
  mMeter->GetParam(HistogramModeChosen)->Set(0);
  EXPECT_TRUE(histogram.OnSelect(1));
  EXPECT_EQ(Value(HistogramModeChosen), 1);
}

TEST_F(DropDownTest, RedrawAllControlsMarksEveryControlDirtyWithoutSendingValues)
{
  auto* menu = new GraphSavingDropDownMenu(mMeter.get(), RectF(0, 0, 200, 30));
  mEditor->AddControl(menu);
  // Starts with every control clean; otherwise flags left from building the editor would pass for
  // the work of RedrawAllControls.
  mEditor->ForEachControl([](IControl* control) { control->SetClean(); });
  const double before = Value(SaveGraphs);
  EXPECT_TRUE(menu->RedrawAllControls(0));
  int clean = 0;
  // The qualified IControl::IsDirty reads the base class's flag and bypasses overrides, since a
  // menu's own redraw check also refreshes its texts and could report something else.
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
    clean += mEditor->GetControl(i)->IControl::IsDirty() ? 0 : 1;
  EXPECT_EQ(clean, 0);
  EXPECT_EQ(Value(SaveGraphs), before);
}

TEST_F(DropDownTest, PopupLayoutByWidthModeAndPlacementAndWithAScrollBar)
{
  QuorvanDropDownMenuGlobal* popup = AddPopup();
  auto* menu = new RefusingMenu(mMeter.get(), RectF(100, 300, 300, 330));
  mEditor->AddControl(menu);
  DropDownMenuStyle& style = menu->Style(); // list text 13: rows of 26, 4 rows
  // Four rows of 26 make a list 104 high, and the button spans 300 to 330. Placement 0 lines up
  // the bottoms: 330 - 104 = 226. Placement 2 lines up the tops: 300 + 104 = 404. Placement 1
  // centres the list on 315: 315 - 52 = 263 and 315 + 52 = 367. Width mode 0 takes the button's
  // width; mode 2 doesn't, and here left and right meet at 100.
  const struct
  {
    int widthMode, placement;
    float left, top, right, bottom;
  } rows[] = {{0, 0, 100, 226, 300, 330}, {2, 2, 100, 300, 100, 404}, {0, 1, 100, 263, 300, 367}};
  for (const auto& row : rows)
  {
    style.widthMode = row.widthMode;
    style.placement = row.placement;
    // Opened directly, without a click, so that each row's style is laid out from scratch and the
    // order of the two controls in the editor plays no part.
    popup->Open(menu, &style, &menu->Entries());
    const RectF& p = popup->GetPanelRect();
    EXPECT_FLOAT_EQ(p.left, row.left) << row.widthMode;
    EXPECT_FLOAT_EQ(p.top, row.top) << row.placement;
    EXPECT_FLOAT_EQ(p.right, row.right) << row.widthMode;
    EXPECT_FLOAT_EQ(p.bottom, row.bottom) << row.placement;
    EXPECT_FALSE(popup->IsScrolling());
  }
  // Near the right edge the list is pushed back 10 px inside the area.
  style.widthMode = 0;
  // The list would be 200 + 1200 = 1400 wide, more than the area's 1390, so its right edge is held
  // at 1390 - 10 = 1380.
  style.extraWidth = 1200.f;
  popup->Open(menu, &style, &menu->Entries());
  EXPECT_FLOAT_EQ(popup->GetPanelRect().right, 1380.f);
  // Put back, so that the widening doesn't carry over into the scrolling checks.
  style.extraWidth = 0.f;
  // 22 rows of 26 fit into 585; 23 do not: the list then spans the area less its margins, with
  // a scroll bar as wide as the list text.
  for (int id = 3; id < 21; ++id)
    menu->AddItem(id, "ENTRY " + std::to_string(id));
  // Ids 3 to 20 add 18 rows to the 4, which makes 22 rows or 572 px. The room is 605 less two
  // margins of 10, so 585, and one more row would need 598.
  popup->Open(menu, &style, &menu->Entries());
  EXPECT_EQ(popup->VisibleRowCount(), 22);
  EXPECT_FALSE(popup->IsScrolling());
  menu->AddItem(21, "ONE MORE");
  popup->Open(menu, &style, &menu->Entries());
  ASSERT_TRUE(popup->IsScrolling());
  EXPECT_FLOAT_EQ(popup->GetPanelRect().top, 10.f);
  EXPECT_FLOAT_EQ(popup->GetPanelRect().bottom, 595.f);
  EXPECT_FLOAT_EQ(popup->GetTrackRect().W(), 13.f);

  // One wheel notch moves about one row (the view holds 22.5 rows); ScrollToId leaves a row in
  // view alone.
  for (int id = 22; id <= 30; ++id)
    menu->AddItem(id, "MORE " + std::to_string(id));
  // The list now has 32 rows: the title and the ids 0 to 30. That is 832 px, so the offset can
  // reach 832 - 585 = 247. Entries added to an open list need this new Open to be laid out.
  popup->Open(menu, &style, &menu->Entries());
  // Brings the view to the top, so that the wheel step is measured from 0.
  popup->ScrollToId(0);
  EXPECT_FLOAT_EQ(popup->GetScrollOffset(), 0.f);
  // A negative notch moves the view down the list.
  popup->OnMouseWheel(200, 200, MouseModifiers(), -1.f);
  EXPECT_NEAR(popup->GetScrollOffset(), 26.f, 1.5f);
  const float offset = popup->GetScrollOffset();
  // Id 10 is row 11, from 286 to 312. The view runs from about 26 to 611, so the row is fully
  // visible and the offset must stay exactly the same.
  popup->ScrollToId(10);
  EXPECT_EQ(popup->GetScrollOffset(), offset) << "in view: no move";
  // Id 30 is the last row and ends at 832, below the view. The list moves just far enough to show
  // it, to 247, which also puts the thumb at the lower end of its track.
  popup->ScrollToId(30);
  EXPECT_NEAR(popup->GetScrollOffset(), 32 * 26.f - 585.f, 0.01f) << "the last row meets the bottom";
  // The thumb follows a drag.
  const RectF thumb = popup->GetThumbRect();
  // The press has to land on the thumb, since it starts the drag that the next call continues.
  popup->HandleClick((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2, MouseModifiers(true));
  // The drag goes by the movement, not by the position, which is why x and y can be 0. The
  // distance is the gap between thumb and track top, negative for upwards, and so ends at position
  // 0.
  popup->OnMouseDrag(0, 0, 0, -(thumb.top - popup->GetTrackRect().top), MouseModifiers(true));
  EXPECT_FLOAT_EQ(popup->GetScrollPosition(), 0.f);
  EXPECT_FLOAT_EQ(popup->GetThumbRect().top, popup->GetTrackRect().top);
}

TEST_F(DropDownTest, FoldingAHeaderHidesItsRowsAndLaysTheListOutAgain)
{
  QuorvanDropDownMenuGlobal* popup = AddPopup();
  auto* menu = new ChannelDropDownMenu(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  mEditor->AddControl(menu);
  Click(50, 580);
  ASSERT_TRUE(popup->IsOpen());
  EXPECT_TRUE(popup->IsScrolling());
  // The count covers the rows laid out for the list, including those scrolled out of sight: 104
  // rows of 26 are 2704 px, far beyond the 585 available.
  EXPECT_EQ(popup->VisibleRowCount(), 104);
  // Fold every header: AUTO and the six headers are left, and the list fits.
  for (int i = menu->NItems() - 1; i >= 0; --i)
    if (menu->ItemAt(i).IsHeader())
      menu->SetGroupOpen(-1, false);
  // One state per header in list order, 0 for folded and 1 for open.
  std::vector<int16_t> folded(6, 0);
  menu->SetGroupStates(folded);
  // The states were changed behind the open pop-up's back, so it has to be told to lay out its
  // rows again. A click on a header, as below, does this by itself.
  popup->Relayout(26.f, menu->GetDrawRect());
  EXPECT_EQ(popup->VisibleRowCount(), 7);
  EXPECT_FALSE(popup->IsScrolling());
  // Clicking the first header's row opens it again.
  const RectF header = popup->GetRowRect(menu->Entries(), 1, 26.f);
  Click((header.left + header.right) / 2, (header.top + header.bottom) / 2);
  EXPECT_EQ(menu->GetGroupStates(), (std::vector<int16_t>{1, 0, 0, 0, 0, 0}));
  // The 7 rows left after folding plus the 2 layouts of the first group.
  EXPECT_EQ(popup->VisibleRowCount(), 9);
}

TEST_F(DropDownTest, FolderMenuStoresItsFolderAndACancelledDialogKeepsIt)
{
  SettingsStore& settings = mMeter->GetSettingsStore();
  // Stored before the menu is built, because the constructor picks up the folder from the
  // settings.
  settings.SetString("Settings", "Normalization Export Path", "/music/out/");
  NormalizationPathSelection menu(mMeter.get(), &settings, mEditor, RectF(0, 0, 200, 30));
  EXPECT_EQ(menu.GetCustomPath(), "/music/out/");
  EXPECT_EQ(menu.Style().placeholder, "Choose your option");
  // Fetched before any choice is made. That it later answers with the newest folder shows that it
  // looks the path up at each call and doesn't keep a copy from this moment.
  const std::function<std::string()> source = menu.CustomPathSource();

  // The first two entries depend on the input file, so a marker is stored in place of a folder.
  EXPECT_TRUE(menu.OnItemChosen(0));
  EXPECT_EQ(settings.GetString("Settings", "Normalization Export Path", ""), "***CURRENT***");
  EXPECT_TRUE(menu.OnItemChosen(1));
  EXPECT_EQ(settings.GetString("Settings", "Normalization Export Path", ""), "***SUBDIR***");
  EXPECT_EQ(source(), "***SUBDIR***");
  EXPECT_EQ(Value(NormalizationExportPathIndex), 1);

  // This editor has no folder dialog: the choice is a cancel.
  EXPECT_FALSE(menu.OnItemChosen(4));
  EXPECT_EQ(settings.GetString("Settings", "Normalization Export Path", ""), "***SUBDIR***");
  EXPECT_EQ(Value(NormalizationExportPathIndex), 1);
  EXPECT_EQ(menu.GetShownText(), "INPUT FILE SUBDIR");
}

TEST(DropDownLifetime, APathSourceOutlivingItsMenuAnswersEmpty)
{
  TempConfigDir config;
  auto meter = MakeStateTestMeter();
  std::function<std::string()> source;
  {
    // The editor may be null here because entry 0 opens no folder dialog.
    NormalizationPathSelection menu(meter.get(), &meter->GetSettingsStore(), nullptr, RectF(0, 0, 200, 30));
    EXPECT_TRUE(menu.OnItemChosen(0));
    source = menu.CustomPathSource();
    EXPECT_EQ(source(), "***CURRENT***");
  }
  // The menu went out of scope with the block above, so the function has to notice this by itself
  // and answer with an empty string instead of reaching into the destroyed menu.
  EXPECT_EQ(source(), "");
}

TEST_F(DropDownTest, FoldedChannelGroupsTravelInTheStateAndTheReaderLeavesTheMenuAlone)
{
  // The builder's own channel menu makes way for the one of this test.
  mMeter->GetEditorLinks().channelMenu = nullptr;
  // The tick copies the linked menu's group states into the state extras, from which the chunk is
  // written. With no menu linked it clears them, which gives the size without any states.
  mMeter->OnEditorTick();
  const int withoutMenu = SaveChunk(*mMeter).Size();
  ChannelDropDownMenu menu(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  std::vector<int16_t> states = menu.GetGroupStates();
  ASSERT_EQ(states.size(), 6u);
  // Folds two groups that aren't neighbours, so that states stored in a wrong order would not
  // compare equal.
  states[0] = 0;
  states[4] = 0;
  menu.SetGroupStates(states);
  mMeter->GetEditorLinks().channelMenu = &menu;
  mMeter->OnEditorTick();
  EXPECT_EQ(mMeter->GetStateExtras().channelGroupStates, states);

  // Six int16 states more in the chunk; a meter that reads it keeps its own menus' states.
  const StateChunk chunk = SaveChunk(*mMeter);
  EXPECT_EQ(chunk.Size(), withoutMenu + 6 * 2);
  auto loaded = MakeStateTestMeter();
  // LoadState returns the position it stopped at. Starting at 0, a result equal to the size means
  // that the whole chunk was read, the group states included.
  ASSERT_EQ(loaded->LoadState(chunk, 0), chunk.Size());
  EXPECT_TRUE(loaded->GetStateExtras().channelGroupStates.empty());

  // Unlinked (the editor closed), the state carries none again.
  mMeter->GetEditorLinks().channelMenu = nullptr;
  mMeter->OnEditorTick();
  EXPECT_EQ(SaveChunk(*mMeter).Size(), withoutMenu);
}

namespace
{
// The meter's editor over the headless platform: scripted folders and dialogs, the cursor kept.
class DesktopDropDownTest : public DropDownTest
{
protected:
  // Doesn't call the base class's SetUp: mEditor has to point to the window made here, not to the
  // editor the meter came with.
  void SetUp() override
  {
    mWindow = new IGraphicsWin(mMeter.get(), mPlatform.Services());
    // The builder's objects go with the meter's own editor.
    mMeter->GetEditorLinks() = MeterEditorLinks();
    mMeter->SetGraphics(mWindow);
    mEditor = mWindow;
    mEditor->AddControl(new RefusingMenu(mMeter.get(), RectF(0, 0, 1, 1))); // control 0, never examined
    // Pixel size and logical size are the same, so mouse positions and rectangles in the tests
    // need no scaling.
    mWindow->SetWindowPixelSize(1390, 605);
    mWindow->SetLogicalSize(1390.f, 605.f);
    mWindow->OpenWindow(nullptr);
  }

  // Members of a derived class are destroyed before those of its base, so the platform would go
  // first, while the meter's window still uses its services.
  HeadlessPlatform mPlatform; // declared after the meter's fixture members: see TearDown
  // The same object as mEditor, kept under its own type for calls such as GetCursorKind. The meter
  // owns it.
  IGraphicsWin* mWindow = nullptr;
  // Destroys the meter, and the window with it, while mPlatform still exists. Both editor pointers
  // are dead after this.
  void TearDown() override { mMeter.reset(); }
};
} // namespace

TEST_F(DesktopDropDownTest, FolderMenuStoresTheScriptedFoldersAndAChosenCustomFolder)
{
  SettingsStore& settings = mMeter->GetSettingsStore();
  // One folder comes without a closing slash and the other with one. Both must be stored with
  // exactly one, so the menu adds it only where it is missing.
  mPlatform.desktop.desktopFolder = "/home/ana/Schreibtisch";
  mPlatform.desktop.documentsFolder = "/home/ana/Dokumente/";
  auto* menu = new NormalizationPathSelection(mMeter.get(), &settings, mEditor, RectF(0, 0, 200, 30));
  mEditor->AddControl(menu);
  const std::function<std::string()> source = menu->CustomPathSource();
  const struct
  {
    int id;
    bool answer;
    const char* chosen;
    const char* stored;
  } rows[] = {
      {2, false, "", "/home/ana/Schreibtisch/"},
      {3, false, "", "/home/ana/Dokumente/"},
      {4, true, "/srv/loudness/out", "/srv/loudness/out/"},
  };
  for (const auto& row : rows)
  {
    // Only the custom entry asks through a dialog. An answer queued for the other two would stay
    // in the queue and be taken by a later dialog.
    if (row.answer)
      mPlatform.desktop.QueueFolderAnswer(true, row.chosen);
    EXPECT_TRUE(menu->OnItemChosen(row.id)) << row.id;
    EXPECT_EQ(settings.GetString("Settings", "Normalization Export Path", ""), row.stored) << row.id;
    EXPECT_EQ(Value(NormalizationExportPathIndex), row.id);
  }
  EXPECT_EQ(menu->GetShownText(), "/srv/loudness/out/") << "CUSTOM shows its folder";
  EXPECT_EQ(source(), "/srv/loudness/out/") << "what the handler of 117 reads";

  // A cancelled dialog keeps the folder and the value.
  mPlatform.desktop.QueueFolderAnswer(false);
  EXPECT_FALSE(menu->OnItemChosen(4));
  EXPECT_EQ(settings.GetString("Settings", "Normalization Export Path", ""), "/srv/loudness/out/");
  EXPECT_EQ(Value(NormalizationExportPathIndex), 4);

  // The editor rebuilt with 117 at 4: the new menu shows the stored folder again.
  NormalizationPathSelection rebuilt(mMeter.get(), &settings, mEditor, RectF(0, 0, 200, 30));
  // The redraw check lets the new menu bring its button text in line with the parameter, which no
  // click has touched since it was built.
  rebuilt.IsDirty();
  EXPECT_EQ(rebuilt.GetShownText(), "/srv/loudness/out/");
}

TEST_F(DesktopDropDownTest, MovingFromOneMenuButtonStraightOntoTheNextKeepsTheHandCursor)
{
  // The two buttons share the edge at x = 250, so the mouse passes from one to the other without a
  // stretch of empty editor between them.
  mEditor->AddControl(new RefusingMenu(mMeter.get(), RectF(100, 100, 250, 130)));
  mEditor->AddControl(new RefusingMenu(mMeter.get(), RectF(250, 100, 400, 130)));
  // Without tracking the editor doesn't tell controls that the mouse enters or leaves them, and
  // the cursor would not change.
  mEditor->SetMouseOverTracking(true);
  IGraphics& graphics = *mEditor;
  graphics.OnMouseOver(200, 115, MouseModifiers());
  EXPECT_EQ(mWindow->GetCursorKind(), 11);
  graphics.OnMouseOver(300, 115, MouseModifiers());
  EXPECT_EQ(mWindow->GetCursorKind(), 11) << "the first button's arrow must not undo the second's hand";
}

TEST_F(DesktopDropDownTest, HiddenFormatMenuLeavesNoGhost)
{
  auto* formats = new ExportFileTypeDropDownMenu(mMeter.get(), RectF(300, 200, 500, 230));
  mEditor->AddControl(formats);
  RectF dirty;
  // Takes up the redraws left from building the editor. With the flags cleared next, the area
  // reported later comes from Hide alone.
  mEditor->IsDirty(dirty);
  mEditor->ForEachControl([](IControl* c) { c->SetClean(); });
  formats->Hide(true);
  ASSERT_TRUE(mEditor->IsDirty(dirty));
  EXPECT_EQ(dirty, RectF(300, 200, 500, 230)) << "the hidden menu's old area is redrawn";
}

TEST_F(DropDownTest, HostChannelCountWrittenWhileTheMenuReadsIt)
{
  // Run under ThreadSanitizer: the entry layer writes the count while the GUI thread's menu
  // reads it at every redraw check.
  ChannelDropDownMenu menu(mMeter.get(), RectF(20, 565, 140, 595), ChannelConfiguration, -1);
  // Atomic because both threads touch it; a plain bool would be a data race of the test's own and
  // drown the one being looked for.
  std::atomic<bool> stop{false};
  std::thread host(
      [&]
      {
        for (int i = 0; !stop.load(); ++i)
          mMeter->SetHostChannelValues(i % 2 == 0 ? 2 : 6, 2);
      });
  // Nothing is compared in this loop, since the count may be 2 or 6 at any check. What counts is
  // that reads and writes overlap.
  for (int check = 0; check < 2000; ++check)
    menu.IsDirty();
  stop = true;
  // Joined before anything else is checked: the thread uses mMeter and stop, and its last write
  // could otherwise come after the count set below.
  host.join();
  // The two counts differ here, and the text follows the first one: 6 gives 5.1 ITU, where 2 would
  // give STEREO.
  mMeter->SetHostChannelValues(6, 2);
  menu.IsDirty();
  EXPECT_EQ(menu.FindItem(ChannelDropDownMenu::kAutoId)->buttonText, "(A) 5.1 ITU");
}

namespace
{
// "id text" entries joined by "|"; "list / button" where the two texts differ.
struct MenuTable
{
  const char* name;
  // A factory and not a finished menu, because the menus need the meter and some constructors take
  // more than the plug and a rectangle. The caller owns the result.
  std::function<QuorvanDropDownMenu*(IPlugBase*)> make;
  const char* title;
  const char* sideLabel; // "" for none
  const char* entries;
  // Null leaves the placeholder unchecked, as for the GUI scale menu.
  const char* placeholder;
};

// Covers the menus that are built from the plug and a rectangle alone; the others bring their own
// lambda in the table.
template <class Menu>
std::function<QuorvanDropDownMenu*(IPlugBase*)> Make()
{
  return [](IPlugBase* plug) -> QuorvanDropDownMenu* { return new Menu(plug, RectF(0, 0, 200, 30)); };
}

// Splits a table string into id, list text and button text. "1 DIAL-RELATIVE / DIAL-REL" gives 1,
// "DIAL-RELATIVE" and "DIAL-REL"; "0 ELAPSED" gives 0 and "ELAPSED" twice. Each entry must begin
// with a number: an empty string or a closing "|" leaves an empty entry, on which std::stoi
// throws.
std::vector<std::tuple<int, std::string, std::string>> ParseEntries(const std::string& text)
{
  std::vector<std::tuple<int, std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= text.size())
  {
    // After the last "|" find returns npos, and the minimum turns that into the end of the text.
    // Start then becomes size + 1 and the loop ends.
    const std::size_t end = std::min(text.find('|', start), text.size());
    const std::string entry = text.substr(start, end - start);
    // Only the first space separates the id, so texts may contain spaces themselves.
    const std::size_t space = entry.find(' ');
    const int id = std::stoi(entry.substr(0, space));
    std::string list = entry.substr(space + 1), button = list;
    // The spaces around the slash are part of the separator. That keeps "AUTO 1/500" whole, with
    // the same text for list and button.
    if (const std::size_t slash = list.find(" / "); slash != std::string::npos)
    {
      // Must come before list is cut, as the button text is taken from its tail. The 3 skips the
      // separator.
      button = list.substr(slash + 3);
      list = list.substr(0, slash);
    }
    out.emplace_back(id, list, button);
    start = end + 1;
  }
  return out;
}
} // namespace

TEST_F(DropDownTest, EveryOptionMenuHoldsItsTable)
{
  const RectF r(0, 0, 200, 30);
  const MenuTable tables[] = {
      {"histogram", Make<HistogramModeDropDownMenu>(), "HISTOGRAM CONFIGURATION", "",
       "0 ELAPSED|1 TIME CODE|2 SYSTEM TIME|3 CONTINUOUS", "ERROR"},
      {"gate", Make<LoudnessGateDownMenu>(), "INTEGRATED GATE", "INTEGRATED GATE", "0 DISABLED|1 8 LU|2 10 LU",
       "ERROR"},
      {"dial gate", Make<DialGateDownMenu>(), "INTEGRATED DIAL GATE", "INTEGRATED DIAL GATE",
       "0 DIAL ONLY|1 DIAL-RELATIVE / DIAL-REL", "ERROR"},
      {"graph saving", Make<GraphSavingDropDownMenu>(), "GRAPH SAVING", "GRAPH SAVING",
       "2 AUTO|1 ENABLE|0 DISABLE", "ERROR"},
      {"graph colours", [r](IPlugBase* p) { return new GraphColorsDropDownMenu(p, r, 173); }, "GRAPH COLORS",
       "GRAPH COLORS", "0 MONOCHROME|1 HORIZONTAL|2 VERTICAL", "ERROR"},
      {"loudness scale", Make<LoudnessScaleTypeDropDownMenu>(), "LOUDNESS SCALE TYPE", "SCALE TYPE",
       "1 RELAXED|2 RELAXED STREAMING|0 COMPACT", "ERROR"},
      {"peak scale", Make<TruePeakScaleTypeDropDownMenu>(), "PEAK METER SCALE TYPE", "SCALE TYPE",
       "0 4 dB|1 5 dB|2 6 dB|3 7 dB", "ERROR"},
      {"bar type", Make<LoudnessMeterBarTypeDropDownMenu>(), "METER BAR TYPE", "METER BAR TYPE",
       "3 MOMENTARY|4 SHORT TERM|0 MOMENTARY, SHORT TERM (TRIANGLE) / M, S (TRIANGLE)|2 MOMENTARY, SHORT TERM / M, "
       "S|1 MOMENTARY, DYNAMICS, SHORT TERM / M, D, S",
       "ERROR"},
      {"refresh", Make<GUIRefreshRateDownMenu>(), "GRAPHS REFRESH RATE", "REFRESH RATE",
       "0 EXTREMELY LOW|1 VERY LOW|2 LOW|3 NORMAL|4 HIGH|5 VERY HIGH|6 MAX", "ERROR"},
      {"sampling", Make<GraphSamplingTypeDropDownMenu>(), "GRAPH SAMPLING", "GRAPH SAMPLING",
       "0 MAX & SILENCE|1 MAX|3 NEAREST", "ERROR"},
      {"text size", Make<TextSizeDropDownMenu>(), "TEXT SCALING", "TEXT SCALING",
       "0 100%|1 105%|2 110%|3 115%|4 120%|5 125%", "ERROR"},
      {"gui scale", Make<SetGUIScaleDropDownMenu>(), "GUI SCALING", "GUI SCALING",
       "0 50%|11 65%|1 75%|12 85%|2 100%|3 125%|4 150%|5 175%|6 200%|7 250%|8 300%|9 350%|10 400%", nullptr},
      {"resolution", Make<ExportFileResolutionDropDownMenu>(), "EXPORT FILE RESOLUTION", "RESOLUTION",
       "0 720p - HD|1 1080p - FULL HD|2 1080p - FHD WIDE|3 1440p - QHD|4 1440p - QHD WIDE|5 1600p - RETINA 13|6 "
       "1800p - RETINA 15|7 2160p - 4K|8 2160p - 5K WIDE|9 2880p - 5K|10 3384p - PRO XDR|11 4320p - 8K|12 8640p - "
       "16K",
       "ERROR"},
      {"content", Make<ExportContentDownMenu>(), "CONTENT", "CONTENT",
       "1 LOUDNESS ONLY / LU ONLY|2 DYNAMICS ONLY / DR ONLY|3 TRUE PEAKS ONLY / TP ONLY|0 LOUDNESS & DYNAMICS / LU "
       "& DR|4 LOUDNESS & TRUE PEAKS / LU & TP|5 DYNAMICS & TRUE PEAKS / DR & TP|6 LOUDNESS & DYNAMICS & TRUE "
       "PEAKS / LU & DR & TP",
       "ERROR"},
      {"density", Make<ExportContentDensityDropDownMenu>(), "GRAPH DENSITY", "GRAPH DENSITY",
       "0 NORMAL|1 2X POINTS|2 4X POINTS|3 8X POINTS|4 16X POINTS", "ERROR"},
      {"width", Make<ExportAdjustWidthDropDownMenu>(), "EXPAND IMAGE WIDTH", "EXPAND WIDTH",
       "0 OFF|1 MAX|2 AUTO|3 AUTO 1/2|4 AUTO 1/5|5 AUTO 1/10|6 AUTO 1/20|7 AUTO 1/50|8 AUTO 1/100|9 AUTO 1/200|10 "
       "AUTO 1/500|11 AUTO 1/1000|12 MANUAL 2X|13 MANUAL 3X|14 MANUAL 4X|15 MANUAL 5X|16 MANUAL 6X|17 MANUAL 7X|18 "
       "MANUAL 8X|19 MANUAL 9X|20 MANUAL 10X",
       "ERROR"},
      {"csv interval", Make<ExcelTimeIntervalDropDownMenu>(), "CSV TIME INTERVAL", "CSV TIME INTERVAL",
       "0 100 MS|1 400 MS|2 1 SEC|3 3 SEC|4 5 SEC|5 10 SEC|6 30 SEC|7 1 MIN", "ERROR"},
      {"fps", Make<TimeCodeFPSDropDownMenu>(), "TIME CODE FPS", "TIME CODE FPS",
       "0 23.976|1 24|2 25|3 29.97 NDF|4 29.97 DF|5 30|6 47.95|7 48|8 50|9 59.94 NDF|10 59.94 DF|11 60|12 72|13 "
       "96|14 100|15 120|16 REALTIME|17 SECONDS|18 SAMPLE",
       "ERROR"},
      {"wav format", Make<NormalizeFileFormatDropDownMenu>(), "EXPORT FILE FORMAT", "FILE FORMAT",
       "0 WAV AUTO|1 WAV 8-BIT PCM|2 WAV 16-BIT PCM|3 WAV 24-BIT PCM|4 WAV 32-BIT PCM|5 WAV 32-BIT FLOAT", "ERROR"},
      {"folder",
       [this, r](IPlugBase* p) { return new NormalizationPathSelection(p, &mMeter->GetSettingsStore(), mEditor, r); },
       "EXPORT DIRECTORY", "EXPORT DIR", "0 INPUT FILE DIR|1 INPUT FILE SUBDIR|2 DESKTOP|3 DOCUMENTS|4 CUSTOM",
       "Choose your option"},
  };
  for (const MenuTable& table : tables)
  {
    // Adds the table's name to each failure message, since the same lines run for every menu.
    SCOPED_TRACE(table.name);
    std::unique_ptr<QuorvanDropDownMenu> menu(table.make(mMeter.get()));
    // Fatal, so that ItemAt(0) below has a row to return. An ASSERT that fails here ends the whole
    // test, and the tables after it aren't looked at.
    ASSERT_GE(menu->NItems(), 1);
    EXPECT_TRUE(menu->ItemAt(0).groupHeader);
    EXPECT_EQ(menu->ItemAt(0).listText, table.title);
    EXPECT_EQ(menu->Style().sideLabel, table.sideLabel);
    if (table.placeholder != nullptr)
    {
      EXPECT_EQ(menu->GetPlaceholderText(), table.placeholder);
    }
    const auto entries = ParseEntries(table.entries);
    // One more than the table, for the title row.
    ASSERT_EQ(menu->NItems(), static_cast<int>(entries.size()) + 1);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
      // Shifted by one past the title. Comparing by position and not by id also checks the order,
      // which matters for tables such as "2 AUTO|1 ENABLE|0 DISABLE".
      const auto& item = menu->ItemAt(static_cast<int>(i) + 1);
      EXPECT_EQ(item.id, std::get<0>(entries[i])) << i;
      EXPECT_EQ(item.listText, std::get<1>(entries[i])) << i;
      EXPECT_EQ(item.buttonText, std::get<2>(entries[i])) << i;
    }
  }
}
