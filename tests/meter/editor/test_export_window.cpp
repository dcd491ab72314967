// The export window as the constructed meter builds it: every control's class, rect, anchors,
// container, parameter, text and tooltip in creation order, what the plug-in keeps of it, the
// groups that parameters 71, 139 and the six warning switches gray, its opening and closing
// through its switches and frame, and the whole window drawn while it slides in.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/controls/Checkboxes.h"
#include "meter/controls/ExportOptionMenus.h"
#include "meter/controls/MultiTabs.h"
#include "meter/controls/OnOffSwitches.h"
#include "meter/controls/PageSwitcher.h"
#include "meter/controls/UpdateAllPresetsControl.h"
#include "meter/controls/ValueKnobs.h"
#include "meter/controls/WindowAnimations.h"
#include "meter/controls/WindowButtons.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/SyncTimeCode.h"
#include "meter/displays/TextLabels.h"
#include "meter/displays/TimeCodeControl.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/InformationPanels.h"
#include "meter/editor/LoadPluginState.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/OverlayPageFrame.h"
#include "meter/export/BrowseExportLogo.h"
#include "meter/export/ExportCopyToClipboardIcon.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "meter/export/ExportPathSelection.h"
#include "qgraphics/qg_context.h"
#include "tests/meter/displays/support_controls.h"
#include "tests/meter/displays/support_render.h"
#include "tests/meter/editor/support_main_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Param;

// The container accessors are functions rather than pointers because the row table is built during
// static initialisation, before a fixture has created a meter. Each is resolved later, against the
// links of the meter under test.
const ContainerOf kWin = [](MeterEditorLinks& l) { return l.windows[2]; };
// The index is captured by value, so the returned function stays valid after this call ends.
// Indexes run 0 to 3 in the order EXPORT, RANGE, CONTENT, DOLBY CSV, the same numbering the draw
// test feeds to ExportPage.
ContainerOf Page(int i)
{
  return [i](MeterEditorLinks& l) { return l.exportPages[static_cast<std::size_t>(i)]; };
}
// Index 0 is the DIAL tab and 1 the EBU tab; both hang from page 3 and lay their panels over the
// same three rects, so only the container tells their rows apart.
ContainerOf Tab(int i)
{
  return [i](MeterEditorLinks& l) { return l.dolbyCsvTabs[static_cast<std::size_t>(i)]; };
}
// Groups 0 to 2 belong to the DIAL tab and 3 to 5 to the EBU tab. A group holds the knobs of one
// warning and the captions under them, but not its switch or title, which sit on the tab itself.
ContainerOf Knobs(int i)
{
  return [i](MeterEditorLinks& l) { return l.dolbyWarningGroups[static_cast<std::size_t>(i)]; };
}
// Holds what the SPECIFY EXPORT RANGE box governs. The box, its label and the first separator are
// rows of Page(1) directly, so that graying this group leaves them usable.
const ContainerOf kRangeGroup = [](MeterEditorLinks& l) { return l.exportRangeGroup; };
// The image options and the CSV interval are separate groups on the CONTENT page because the file
// type grays them independently: type 0 grays only the interval, type 3 only the image options,
// type 4 both.
const ContainerOf kImageGroup = [](MeterEditorLinks& l) { return l.imageOptionsGroup; };
const ContainerOf kCsvGroup = [](MeterEditorLinks& l) { return l.csvIntervalGroup; };

// Shared by two rows, the window's own switch and the exit strip over the header, which both carry
// ExportWindowOpen.
const char* const kClose = "Close the export menu.";
const char* const kSwitchTip = "Enable the Dolby CSV export warning.";
const char* const kKnobTip =
    "Use this knob to update the Dolby CSV export warning. Note: This will be used only for the Dolby CSV file export.";

// One control: the shared row, then its parameter (-1 for none) and, for a label, its text.
struct WindowRow
{
  // Kept as a separate member so that the rows can be copied out and handed to the shared run
  // check, which knows nothing of the two fields below.
  ControlRow row;
  // Compared for each row, so a control that should have no parameter fails if it gets one.
  int param = -1;
  // Null skips the text check. A non-null text also demands that the control really is a TextDraw.
  const char* text = nullptr;
};

// Labels expect no tooltip and no parameter, hence the nullptr and the -1 that has to be written
// out to reach the text field.
WindowRow Label(const char* text, RectF rect, ContainerOf container)
{
  return {{CLASS(TextDraw), rect, {}, container, nullptr}, -1, text};
}
WindowRow Box(int param, RectF rect, ContainerOf container, const char* tip)
{
  return {{CLASS(ParameterCheckbox), rect, {}, container, tip}, param};
}
// The tooltip is fixed because all the knobs in the table share one text; only the parameter, rect
// and group vary.
WindowRow Knob(int param, RectF rect, ContainerOf container)
{
  return {{CLASS(LoudnessKnob), rect, {}, container, kKnobTip}, param};
}
// Callers pass a Tab here and not a Knobs group: a switch inside the group it grays could not be
// used to turn the warning on again.
WindowRow Switch(int param, RectF rect, ContainerOf container)
{
  return {{CLASS(MaterialDesignSwitch), rect, {}, container, kSwitchTip}, param};
}
// Leaves param and text at their defaults, so the row also asserts that the separator is bound to
// no parameter.
WindowRow Line(RectF rect, ContainerOf container)
{
  return {{CLASS(Separator), rect, {}, container, nullptr}};
}
WindowRow Panel(RectF rect, ContainerOf container)
{
  return {{CLASS(GroupBackground), rect, {}, container, nullptr}};
}

// Both rects must stay above kRows: namespace-scope objects of one source file are initialised in
// order of definition, and the table copies these values while it is being built.
const RectF kWindowRect(1070, 0, 1390, 605);
const RectF kWindowDraw(1030, 0, 1430, 605); // the window markers draw 40 beyond each side

// Position matters as much as content: row i is compared with the control at First() + i, and some
// checks count from either end, such as row 7 for the start of the page slide and the last four
// rows for the end markers. A control inserted in the window needs its row at the same place, and
// those offsets need another look. The sections follow creation order, which is not the order on
// screen; the CONTENT page, for instance, starts with its separator at y 310.
const std::vector<WindowRow> kRows = {
    // Frame.
    {{CLASS(StartWindowAnimation), kWindowDraw, {4}, kWin, nullptr}},
    {{CLASS(WindowBackgroundShadow), kWindowDraw, {4}, kWin, nullptr}},
    {{CLASS(WindowBackground), kWindowRect, {4}, kWin, nullptr}, ExportWindowOpen},
    {{CLASS(ExportSwitch), {1210, 5, 1250, 45}, {}, kWin, kClose}, ExportWindowOpen},
    {{CLASS(WindowBackgroundExit), {1070, 0, 1390, 50}, {}, kWin, kClose}, ExportWindowOpen},
    {{CLASS(PageSwitcher), {1090, 60, 1370, 95}, {}, kWin, "Switch between export options."}, ExportPage},
    {{CLASS(PageSwitcherIndicator), {1090, 95, 1370, 110}, {}, kWin, nullptr}, ExportPage},
    {{CLASS(StartTabsAnimation), kWindowRect, {4}, kWin, nullptr}},
    // EXPORT page.
    {{CLASS(ExportCopyToClipboardIcon), {1210, 300, 1370, 330}, {}, Page(0),
      "Copy a summary of current measurements to the clipboard."}},
    {{CLASS(LoadPluginState), {1080, 470, 1220, 510}, {}, Page(0), "Import a graph memory file."}, ImportButton},
    {{CLASS(ExportCreatePDF), {1240, 470, 1380, 510}, {}, Page(0), "Generate the file.",
      [](MeterEditorLinks& l) { return static_cast<IControl*>(l.exportControl); }}},
    {{CLASS(ExportPathSelection), {1090, 125, 1370, 155}, {}, Page(0),
      "Choose the location to save the exported file. Note: analyzed file folder might be used instead.",
      [](MeterEditorLinks& l) { return static_cast<IControl*>(l.exportFolderMenu); }},
     ExportFolderChoice},
    {{CLASS(ExportFileNameSelector), {1080, 410, 1380, 440}, {}, Page(0), "Modify the name and title of the exported file.",
      [](MeterEditorLinks& l) { return static_cast<IControl*>(l.exportFileNameSelector); }}},
    Label("FILE NAME", {1080, 370, 1380, 400}, Page(0)),
    Label("USE INPUT FILE NAME", {1090, 250, 1350, 280}, Page(0)),
    Box(ExportUseInputFileName, {1350, 255, 1370, 275}, Page(0),
        "Automatically update the export name based on the analyzed file."),
    Label("SAVE IN INPUT FILE FOLDER", {1090, 215, 1350, 245}, Page(0)),
    Box(ExportToInputFolder, {1350, 220, 1370, 240}, Page(0),
        "Automatically update the export path based on the analyzed file."),
    {{CLASS(ExportFileTypeDropDownMenu), {1090, 165, 1370, 195}, {}, Page(0),
      "Select the file format for the exported file."},
     ExportFileType},
    Line({1090, 355, 1370, 365}, Page(0)),
    // RANGE page.
    Label("SPECIFY EXPORT RANGE", {1090, 125, 1300, 155}, Page(1)),
    Box(ExportSpecifyRange, {1350, 130, 1370, 150}, Page(1), "Customize the export range."),
    Line({1090, 170, 1370, 180}, Page(1)),
    Label("USE BWF TIME REFERENCE", {1090, 190, 1300, 220}, kRangeGroup),
    Box(UseBwfTimeReference, {1350, 195, 1370, 215}, kRangeGroup,
        "When enabled, the BWF time reference will be taken from the file metadata."),
    Label("SYNC AFTER ANALYSIS", {1090, 225, 1300, 255}, kRangeGroup),
    Box(SyncAfterAnalysis, {1350, 230, 1370, 250}, kRangeGroup,
        "Automatically synchronize the timecode after file analysis."),
    Line({1090, 270, 1370, 280}, kRangeGroup),
    Label("TIME CODE START", {1090, 290, 1215, 320}, kRangeGroup),
    {{CLASS(TimeCodeControl), {1225, 290, 1370, 320}, {}, kRangeGroup, "Set the starting timecode for the file export."},
     TimeCodeStart},
    Label("TIME CODE END", {1090, 330, 1215, 360}, kRangeGroup),
    {{CLASS(TimeCodeControl), {1225, 330, 1370, 360}, {}, kRangeGroup, "Set the ending timecode for the file export."},
     TimeCodeEnd},
    {{CLASS(SyncTimeCode), {1285, 370, 1370, 400}, {}, kRangeGroup, "Manually synchronize the timecode."}},
    Line({1090, 415, 1370, 425}, kRangeGroup),
    {{CLASS(TimeCodeFPSDropDownMenu), {1090, 435, 1370, 465}, {}, kRangeGroup, "Set the FPS for timecode calculation."},
     TimeCodeFps},
    // CONTENT page.
    Line({1090, 310, 1370, 320}, Page(2)),
    Label("PRINT SHORT FILE PATHS", {1090, 265, 1345, 295}, Page(2)),
    Box(ExportShortFilePaths, {1345, 270, 1365, 290}, Page(2), "Use file name only instead of the full path."),
    Label("CUSTOM LOGO", {1090, 125, 1250, 155}, kImageGroup),
    {{CLASS(BrowseExportLogo), {1250, 125, 1370, 155}, {}, kImageGroup, "Add a custom logo to the exported file."},
     ExportLogoButton},
    Label("DARK EXPORT THEME", {1090, 160, 1345, 190}, kImageGroup),
    Box(DarkExportTheme, {1345, 165, 1365, 185}, kImageGroup, "Select between a light or dark theme for the exported file."),
    {{CLASS(ExportFileResolutionDropDownMenu), {1090, 330, 1370, 360}, {}, kImageGroup,
      "Choose the resolution for the exported file."},
     ExportFileResolution},
    {{CLASS(ExportContentDensityDropDownMenu), {1090, 410, 1370, 440}, {}, kImageGroup,
      "Adjust the level of detail in the exported graph."},
     ExportContentDensity},
    {{CLASS(ExportContentDownMenu), {1090, 450, 1370, 480}, {}, kImageGroup,
      "Select the content to be included in the exported file."},
     ExportContent},
    {{CLASS(ExportAdjustWidthDropDownMenu), {1090, 370, 1370, 400}, {}, kImageGroup,
      "Automatically expand image based on the measurement time."},
     ExportAdjustWidth},
    Label("GRAPH PATH STROKE", {1090, 195, 1345, 225}, kImageGroup),
    Box(ExportGraphPathStroke, {1345, 200, 1365, 220}, kImageGroup, "Enable graph stroke."),
    Label("SHOW ALL MEASUREMENTS", {1090, 230, 1345, 260}, kImageGroup),
    Box(ExportShowAllMeasurements, {1345, 235, 1365, 255}, kImageGroup, "Print all types of measurements in exports."),
    {{CLASS(ExcelTimeIntervalDropDownMenu), {1090, 490, 1370, 520}, {}, kCsvGroup,
      "Set the time interval for the exported CSV file."},
     CsvTimeInterval},
    // DOLBY CSV page.
    {{CLASS(MultiTabs), {1090, 125, 1370, 155}, {}, Page(3),
      "Switch between the DIAL and EBU warning tabs for the Dolby CSV export."},
     DolbyCsvTab},
    {{CLASS(StartTabsAnimation), kWindowRect, {4}, Page(3), nullptr}},
    // DIAL tab.
    Panel({1075, 175, 1385, 285}, Tab(0)),
    Panel({1075, 295, 1385, 405}, Tab(0)),
    Panel({1075, 415, 1385, 525}, Tab(0)),
    Label("INFINITE DIALOGUE", {1090, 180, 1350, 210}, Tab(0)),
    Switch(InfiniteDialogueWarning, {1325, 180, 1375, 210}, Tab(0)),
    Knob(InfiniteDialogueTarget, {1085, 220, 1175, 250}, Knobs(0)),
    Knob(InfiniteDialogueTolPlus, {1185, 220, 1275, 250}, Knobs(0)),
    Knob(InfiniteDialogueTolMinus, {1285, 220, 1375, 250}, Knobs(0)),
    Label("TARGET", {1085, 250, 1175, 280}, Knobs(0)),
    Label("TOL +", {1185, 250, 1275, 280}, Knobs(0)),
    Label("TOL -", {1285, 250, 1370, 280}, Knobs(0)),
    Label("SHORT TERM DIALOGUE", {1090, 300, 1350, 330}, Tab(0)),
    Switch(ShortTermDialogueWarning, {1325, 300, 1375, 330}, Tab(0)),
    Knob(ShortTermDialogueMin, {1085, 340, 1175, 370}, Knobs(1)), // 126: the higher index is MIN
    Knob(ShortTermDialogueMax, {1185, 340, 1275, 370}, Knobs(1)), // 125
    Label("MIN", {1085, 370, 1175, 400}, Knobs(1)),
    Label("MAX", {1185, 370, 1275, 400}, Knobs(1)),
    Label("INFINITE ALL", {1090, 420, 1350, 450}, Tab(0)),
    Switch(InfiniteAllWarning, {1325, 420, 1375, 450}, Tab(0)),
    Knob(InfiniteAllTarget, {1085, 460, 1175, 490}, Knobs(2)),
    Knob(InfiniteAllTolPlus, {1185, 460, 1275, 490}, Knobs(2)),
    Knob(InfiniteAllTolMinus, {1285, 460, 1375, 490}, Knobs(2)),
    Label("TARGET", {1085, 490, 1175, 520}, Knobs(2)),
    Label("TOL +", {1185, 490, 1275, 520}, Knobs(2)),
    Label("TOL -", {1285, 490, 1375, 520}, Knobs(2)),
    // EBU tab.
    Panel({1075, 175, 1385, 285}, Tab(1)),
    Panel({1075, 295, 1385, 405}, Tab(1)),
    Panel({1075, 415, 1385, 525}, Tab(1)),
    Label("INTEGRATED EBU R128", {1090, 180, 1350, 210}, Tab(1)),
    Switch(IntegratedEbuWarning, {1325, 180, 1375, 210}, Tab(1)),
    Knob(IntegratedEbuTarget, {1085, 220, 1175, 250}, Knobs(3)),
    Knob(IntegratedEbuTolPlus, {1185, 220, 1275, 250}, Knobs(3)),
    Knob(IntegratedEbuTolMinus, {1285, 220, 1375, 250}, Knobs(3)),
    Label("TARGET", {1085, 250, 1175, 280}, Knobs(3)),
    Label("TOL +", {1185, 250, 1275, 280}, Knobs(3)),
    Label("TOL -", {1285, 250, 1375, 280}, Knobs(3)),
    Label("LOUDNESS RANGE EBU R128", {1090, 300, 1350, 330}, Tab(1)),
    Switch(RangeEbuWarning, {1325, 300, 1375, 330}, Tab(1)),
    Knob(RangeEbuMax, {1085, 340, 1175, 370}, Knobs(4)),
    Label("MAX", {1085, 370, 1175, 400}, Knobs(4)),
    Label("TRUE PEAK VALUE", {1090, 420, 1350, 450}, Tab(1)),
    Switch(TruePeakValueWarning, {1325, 420, 1375, 450}, Tab(1)),
    Knob(TruePeakValueMax, {1085, 460, 1175, 490}, Knobs(5)),
    Label("MAX", {1085, 490, 1175, 520}, Knobs(5)),
    // Closing the page and the window.
    {{CLASS(EndTabsAnimation), kWindowRect, {4}, Page(3), nullptr}},
    {{CLASS(UpdateAllPresetsControl), {1070, 555, 1390, 605}, {8}, kWin, nullptr}, GlobalSettingsChanged},
    {{CLASS(EndTabsAnimation), kWindowRect, {4}, kWin, nullptr}},
    {{CLASS(EndWindowAnimation), kWindowDraw, {4}, kWin, nullptr}},
};

// Adds to the main-page fixture the steps the window tests share: changing a parameter as the
// editor would, finding the window's first control, and checking or drawing a whole group.
class ExportWindow : public MainPageTest
{
protected:
  // Uses the editor as the source unless told otherwise, and returns only after the editor's tasks
  // have run, so callers can look at graying, visibility and item texts straight away.
  void Set(int index, double value, int source = kParamSourceEditor)
  {
    meter->SetParamValue(index, value, source);
    meter->RunEditorTasks();
  }
  // Looks the window up by its start marker instead of a fixed index, so controls added before the
  // window do not break the tests. The order test confirms that this marker is the one
  // windowAnimations[2] refers to.
  int First() { return Find(Is<StartWindowAnimation>()); }
  // Every control of the container and its subtree is grayed (true) or none is (false).
  static bool AllGrayed(LayoutContainer* c, bool grayed)
  {
    // Members are the container's own controls; those of nested containers are reached through the
    // recursion below. One control that disagrees settles the answer.
    for (int i = 0; i < c->NMembers(); ++i)
      if (c->GetMember(i).control->IsGrayed() != grayed)
        return false;
    for (int i = 0; i < c->NChildren(); ++i)
      if (!AllGrayed(c->GetChild(i), grayed))
        return false;
    // An empty container answers false for either value of grayed, so a group that lost its
    // controls cannot pass unnoticed. This applies to nested containers too, since the recursion
    // fails on the first false.
    return c->NMembers() > 0 || c->NChildren() > 0;
  }
  // The shown controls from the window's start marker to its end, as the editor draws them.
  void DrawWindow(RenderTarget& target)
  {
    // The target is reused between draws, so it is cleared first; otherwise pixels of the previous
    // page or animation stage could satisfy the colour check.
    target.Clear();
    IGraphics& editor = Editor();
    // The editor has to know the target before the controls draw, and fonts are loaded with the
    // same context.
    editor.SetDrawingTarget(&target.Ctx(), target.Surface());
    editor.LoadFontsOnce(target.Ctx());
    DrawAsTheEditorDoes(editor, target.Ctx(), First(), IndexOf(L().windowAnimations[2]));
    // Detached again because the target belongs to the calling test and is destroyed at its end,
    // while the editor still exists.
    editor.SetDrawingTarget(nullptr, nullptr);
  }
};
} // namespace

TEST_F(ExportWindow, ControlsInTheirOrderRectsAnchorsContainersParametersTextsAndTooltips)
{
  // Asserted, not just expected, because the indexes used below are counted from it.
  const int first = First();
  ASSERT_GT(first, 0);
  std::vector<ControlRow> rows;
  for (const WindowRow& r : kRows)
    rows.push_back(r.row);
  // The return value is the index just past the checked run, so equality means that the run
  // covered the whole table.
  EXPECT_EQ(CheckRun(rows, first), first + static_cast<int>(kRows.size()));
  for (std::size_t i = 0; i < kRows.size(); ++i)
  {
    // Parameter and text are not part of the shared row, so a second pass over the same indexes
    // checks them.
    IControl* control = Editor().GetControl(first + static_cast<int>(i));
    SCOPED_TRACE(testing::Message() << "row " << i << ", " << kRows[i].row.cls);
    EXPECT_EQ(control->GetParamIdx(), kRows[i].param);
    if (kRows[i].text != nullptr)
    {
      // The cast result is asserted before use: a null label would otherwise crash the test
      // instead of reporting the row.
      auto* label = dynamic_cast<TextDraw*>(control);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->Text(), kRows[i].text);
    }
  }
  // The window comes after the bar toggle and below the top layer.
  EXPECT_GT(first, Find(Is<HideTopBottomBarsButton>()));
  // Together with the line above, this fixes the window's place in the control order, which
  // decides what is painted over what and which control gets a click.
  EXPECT_LT(first, IndexOf(L().presetInfo));

  MeterEditorLinks& l = L();
  const int end = first + static_cast<int>(kRows.size());
  // The offsets follow the table's last four rows: the DOLBY CSV page's end marker is end - 4, the
  // presets control end - 3, the window's page-slide end marker end - 2 and the window's end
  // marker end - 1.
  EXPECT_EQ(IndexOf(l.windowAnimations[2]), end - 1);
  EXPECT_EQ(IndexOf(l.windowPageSlides[2]), end - 2);
  EXPECT_EQ(IndexOf(l.exportTabsSlide), end - 4);
  EXPECT_EQ(l.tabSlides[1], l.exportTabsSlide);
  ASSERT_TRUE(l.tabLastMove[1]);
  EXPECT_EQ(l.windowAnimations[2]->Start(), Editor().GetControl(first));
  // Row 7 is the StartTabsAnimation that belongs to the window itself. The DOLBY CSV page has
  // another one of the same class and rect, so the index is what distinguishes them.
  EXPECT_EQ(IndexOf(l.windowPageSlides[2]->Start()), first + 7);
  // The settings controls write into the one export control.
  ASSERT_NE(l.exportControl, nullptr);
  // The menu link has a base type, hence the cast. Equal folders alone would also hold if both
  // were empty, which the next check rules out.
  EXPECT_EQ(l.exportControl->GetExportFolder(), static_cast<ExportPathSelection*>(l.exportFolderMenu)->GetCurrentFolder());
  EXPECT_FALSE(l.exportControl->GetExportFolder().empty());
}

TEST_F(ExportWindow, ContainersHangFromTheWindowAndTheWindowIsHiddenUntilOpened)
{
  MeterEditorLinks& l = L();
  // A row gives a name for messages, the container, its expected parent and its anchors. Only the
  // window has anchors of its own; the pages and groups below it are expected to have none.
  CheckContainers({
      {"export window", l.windows[2], l.root, {4, 7}},
      {"export page", l.exportPages[0], l.windows[2], {}},
      {"range page", l.exportPages[1], l.windows[2], {}},
      {"range details", l.exportRangeGroup, l.exportPages[1], {}},
      {"content page", l.exportPages[2], l.windows[2], {}},
      {"image options", l.imageOptionsGroup, l.exportPages[2], {}},
      {"CSV interval", l.csvIntervalGroup, l.exportPages[2], {}},
      {"DOLBY CSV page", l.exportPages[3], l.windows[2], {}},
      {"DIAL tab", l.dolbyCsvTabs[0], l.exportPages[3], {}},
      {"EBU tab", l.dolbyCsvTabs[1], l.exportPages[3], {}},
      {"infinite dialogue knobs", l.dolbyWarningGroups[0], l.dolbyCsvTabs[0], {}},
      {"short-term dialogue knobs", l.dolbyWarningGroups[1], l.dolbyCsvTabs[0], {}},
      {"infinite all knobs", l.dolbyWarningGroups[2], l.dolbyCsvTabs[0], {}},
      {"integrated knobs", l.dolbyWarningGroups[3], l.dolbyCsvTabs[1], {}},
      {"loudness range knobs", l.dolbyWarningGroups[4], l.dolbyCsvTabs[1], {}},
      {"true peak knobs", l.dolbyWarningGroups[5], l.dolbyCsvTabs[1], {}},
  });
  const int first = First();
  // Checks the freshly built state, so no parameter may be set before this loop.
  for (std::size_t i = 0; i < kRows.size(); ++i)
    EXPECT_TRUE(Editor().GetControl(first + static_cast<int>(i))->IsHidden()) << "row " << i;
}

TEST_F(ExportWindow, FileTypeRangeAndWarningSwitchesGrayTheirGroups)
{
  // The expected states per file type: 0 to 2 use the image options, 3 uses the CSV interval, 4 to
  // 6 use neither. The closing 0 proves that the image options come back after having been grayed.
  MeterEditorLinks& l = L();
  struct TypeRow
  {
    int type;
    bool imageGrayed, csvGrayed;
  } types[] = {{0, false, true}, {1, false, true}, {2, false, true}, {3, true, false},
               {4, true, true},  {5, true, true},  {6, true, true},  {0, false, true}};
  for (const TypeRow& row : types)
  {
    Set(ExportFileType, row.type);
    EXPECT_TRUE(AllGrayed(l.imageOptionsGroup, row.imageGrayed)) << "71 = " << row.type;
    EXPECT_TRUE(AllGrayed(l.csvIntervalGroup, row.csvGrayed)) << "71 = " << row.type;
  }
  // PRINT SHORT FILE PATHS stays usable whatever the type.
  EXPECT_TRUE(AllGrayed(l.exportPages[2], false) == false);
  // Looks at the direct members only. The type is back at 0 here, so the interval group below the
  // page is grayed and a check of the whole subtree for usable controls has to fail, as the line
  // above states.
  for (int i = 0; i < l.exportPages[2]->NMembers(); ++i)
    EXPECT_FALSE(l.exportPages[2]->GetMember(i).control->IsGrayed());

  // Starts and ends with 1 so that both directions are seen: 1 leaves the group usable, 0 grays
  // it, and the second 1 must release it again.
  for (double on : {1.0, 0.0, 1.0})
  {
    Set(ExportSpecifyRange, on);
    EXPECT_TRUE(AllGrayed(l.exportRangeGroup, on < 0.5)) << "139 = " << on;
    for (int i = 0; i < l.exportPages[1]->NMembers(); ++i)
      EXPECT_FALSE(l.exportPages[1]->GetMember(i).control->IsGrayed()); // its check box stays usable
  }

  // The order has to match dolbyWarningGroups, because one index picks both the switch and its
  // group, and indexes below 3 also pick the DIAL tab.
  const int switches[] = {InfiniteDialogueWarning, ShortTermDialogueWarning, InfiniteAllWarning,
                          IntegratedEbuWarning,    RangeEbuWarning,          TruePeakValueWarning};
  for (std::size_t w = 0; w < 6; ++w)
  {
    SCOPED_TRACE(switches[w]);
    // Off by default: the knobs are grayed from the refresh after the build.
    EXPECT_TRUE(AllGrayed(l.dolbyWarningGroups[w], true));
    Set(switches[w], 1);
    EXPECT_TRUE(AllGrayed(l.dolbyWarningGroups[w], false));
    // With one warning on, the other five groups must still be grayed, which catches a switch
    // wired to the wrong group.
    for (std::size_t other = 0; other < 6; ++other)
      if (other != w)
        EXPECT_TRUE(AllGrayed(l.dolbyWarningGroups[other], true)) << "group " << other;
    // The switch and the title stay usable.
    LayoutContainer* tab = l.dolbyCsvTabs[w < 3 ? 0 : 1];
    for (int i = 0; i < tab->NMembers(); ++i)
      EXPECT_FALSE(tab->GetMember(i).control->IsGrayed());
    // Turned off again before the next round, since that round expects the other groups to be
    // grayed.
    Set(switches[w], 0);
    EXPECT_TRUE(AllGrayed(l.dolbyWarningGroups[w], true));
  }
}

// The top bar's switch opens the window; the exit strip, which lies over the whole header and the
// window's own switch, closes it again. Opening shows the page of parameter 118 and hides the top bar's group.
TEST_F(ExportWindow, SwitchesAndFrameOpenAndCloseTheWindow)
{
  MeterEditorLinks& l = L();
  IGraphics& editor = Editor();
  // Chosen before opening and different from page 0, so the page that appears can only pass if it
  // follows the parameter.
  Set(ExportPage, 2);
  // Press and release at the same point, followed by the editor's tasks, so the new value has
  // taken effect on the controls before the caller checks them.
  auto press = [&](float x, float y) {
    editor.OnMouseDown(x, y, MouseModifiers(true));
    editor.OnMouseUp(x, y, MouseModifiers(true));
    meter->RunEditorTasks();
  };
  // True only if the container has direct members and none is hidden; nested groups are not
  // examined. A false result therefore means that at least one member is hidden, not that all are.
  auto shown = [&](LayoutContainer* c) {
    for (int i = 0; i < c->NMembers(); ++i)
      if (c->GetMember(i).control->IsHidden())
        return false;
    return c->NMembers() > 0;
  };
  struct Row
  {
    const char* what;
    float x, y;
  } closers[] = {{"exit strip over the window's own switch", 1230, 25}, {"exit strip, left end", 1072, 5}};
  for (const Row& row : closers)
  {
    SCOPED_TRACE(row.what);
    // This point also lies inside the open window's exit strip (x 1070 to 1390, y 0 to 50), so the
    // press opens the window only if the previous round really closed it.
    press(1325, 25); // the top bar's export switch
    ASSERT_EQ(meter->GetParam(ExportWindowOpen)->Value(), 1.0);
    EXPECT_TRUE(shown(l.exportPages[2]));
    EXPECT_FALSE(shown(l.exportPages[0]));
    EXPECT_TRUE(l.topBarRight->GetMember(0).control->IsHidden());
    // The background carries ExportWindowOpen as its parameter too, so this makes sure that a
    // click on it does not close the window.
    press(1080, 540); // the bare panel below the pages
    EXPECT_EQ(meter->GetParam(ExportWindowOpen)->Value(), 1.0);
    // Asked while the window is still open. An index from First() on shows that the click lands on
    // the window or something above it, not on the top bar underneath.
    const int hit = editor.GetMouseControlIdx(row.x, row.y);
    ASSERT_GE(hit, 0);
    EXPECT_GE(hit, First());
    press(row.x, row.y);
    EXPECT_EQ(meter->GetParam(ExportWindowOpen)->Value(), 0.0);
    EXPECT_FALSE(l.topBarRight->GetMember(0).control->IsHidden());
  }
}

// The built window drawn at the start of its slide, half-way and at rest: every page group is
// closed again (no cairo error, no group left open) and the panel is where the slide puts it.
TEST_F(ExportWindow, DrawsWhileSlidingInWithoutLeavingTheContextInError)
{
  // Opened first because hidden controls are skipped when drawing; with the window closed the
  // checks below would have nothing to test.
  Set(ExportWindowOpen, 1);
  RenderTarget target(1390, 630);
  StartWindowAnimation* start = L().windowAnimations[2]->Start();
  // Each page brings other controls and groups into the drawing, so the context is checked once
  // per page, both sliding and at rest.
  for (int page = 0; page < 4; ++page)
  {
    SCOPED_TRACE(page);
    Set(ExportPage, page);
    // A fresh slide in from the right, at its very start: the panel 20 units right, invisible.
    L().windowAnimations[2]->SlideBackward();
    DrawWindow(target);
    EXPECT_FALSE(target.Ctx().in_error());
    EXPECT_EQ(target.Ctx().group_depth(), 0);
    EXPECT_EQ(target.Ctx().states.size(), 1u);
    // Checked after drawing, so it also shows that the draw itself did not move the slide on.
    EXPECT_NEAR(start->SlideOffset(), 20.0, 1e-9);
    // At rest the window is drawn straight: the light header strip at its place.
    start->Slides().CompleteAll();
    // The slide, the fade, the page slide and the DOLBY CSV tab slide are separate animations, and
    // each has to be completed before the window counts as at rest.
    CompleteAnimationRun(start->Fade());
    L().windowPageSlides[2]->Start()->Slides().CompleteAll();
    L().exportTabsSlide->Start()->Slides().CompleteAll();
    DrawWindow(target);
    EXPECT_FALSE(target.Ctx().in_error());
    EXPECT_EQ(target.Ctx().group_depth(), 0);
    // The sample point lies in the header, left of the window's switch that starts at x 1210.
    // Either of two colours is accepted, with a tolerance of 3 per channel.
    EXPECT_TRUE(ColorNear(target.At(1080, 25), 250, 250, 250, 3) || ColorNear(target.At(1080, 25), 97, 101, 104, 3));
  }
}

// SAVE IN INPUT FILE FOLDER renames the path menu's three items at once, and back.
TEST_F(ExportWindow, SaveInInputFolderRenamesThePathItems)
{
  // The link is held by its base type, which is enough to look up items by id.
  QuorvanDropDownMenuControlBase* menu = L().exportFolderMenu;
  ASSERT_NE(menu, nullptr);
  struct Row
  {
    double on;
    const char* texts[3];
  } rows[] = {
      {1, {"INPUT, DESKTOP", "INPUT, DOCUMENTS", "INPUT, CUSTOM"}},
      {0, {"DESKTOP", "DOCUMENTS", "CUSTOM"}},
      {1, {"INPUT, DESKTOP", "INPUT, DOCUMENTS", "INPUT, CUSTOM"}},
  };
  // The on state appears twice, before and after the off state, so a prefix that is added only
  // once, or added again on top of itself, would fail.
  for (const Row& row : rows)
  {
    Set(ExportToInputFolder, row.on);
    for (int id = 0; id < 3; ++id)
    {
      const auto* item = menu->FindItem(id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_EQ(item->listText, row.texts[id]) << "151 = " << row.on << ", item " << id;
    }
  }
}

// The window keeps its distance to the right edge when the editor narrows (as to the default
// panels' 1050): every control moves with it, the file-name field's text area too.
TEST_F(ExportWindow, MovesWithTheRightEdgeTheNameFieldsTextIncluded)
{
  // The shift from a right edge of 1390 to 1050. The start marker's rect, for example, goes from
  // 1030..1430 to 690..1090.
  constexpr float kDx = -340.f;
  const int first = First();
  // The rects are copied before the move, since the controls' own rects change with it.
  std::vector<RectF> before;
  for (std::size_t i = 0; i < kRows.size(); ++i)
    before.push_back(Editor().GetControl(first + static_cast<int>(i))->GetDrawRect());
  L().root->MoveRightEdge(kDx);
  for (std::size_t i = 0; i < kRows.size(); ++i)
  {
    // Exact comparison works because the coordinates and the shift are whole numbers that a float
    // holds without rounding; only left and right may change.
    const RectF& b = before[i];
    EXPECT_TRUE(Editor().GetControl(first + static_cast<int>(i))->GetDrawRect() ==
                RectF(b.left + kDx, b.top, b.right + kDx, b.bottom))
        << "row " << i << ", " << kRows[i].row.cls;
  }
  // The text area is a second rect kept by the field, so it could stay behind when the control
  // moves. With the field at 740..1040 after the shift, the text must span 745..1035.
  const ExportFileNameSelector* field = L().exportFileNameSelector;
  ASSERT_NE(field, nullptr);
  const RectF& r = field->GetDrawRect();
  EXPECT_TRUE(field->GetTextArea() == RectF(r.left + 5, r.top, r.right - 5, r.bottom));
}
