// The loudness readouts with the measurement buttons, the distribution panel and the graph panel
// as the constructed meter builds them: every control's class, rect, anchors, container, tooltip,
// stored link and order; the groups that parameters 29, 90 and 110 show; a taller and a wider
// window; the reset button's reach; and a drawn picture during a measured programme.
#include "meter/controls/ABTabs.h"
#include "meter/controls/BlankControl.h"
#include "meter/controls/HistogramModeDropDownMenu.h"
#include "meter/controls/HistogramViewSwitch.h"
#include "meter/controls/IconToggles.h"
#include "meter/controls/InvertTimeCodeButton.h"
#include "meter/controls/OnOffSwitches.h"
#include "meter/controls/ToogleButton.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/ClippingChannelIndicator.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/DistributionDisplays.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/displays/LoggerDisplayControl.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/PLRDisplayHorizontal.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/displays/ReadoutText.h"
#include "meter/displays/RecalculationIndicators.h"
#include "meter/displays/ResetSwitch.h"
#include "meter/displays/TextLabels.h"
#include "meter/displays/TimelineDraw.h"
#include "meter/displays/WindowSizeKnob.h"
#include "meter/editor/DragAndDropFileText.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/QuorvanWindows.h"
#include "tests/meter/editor/support_main_page.h"

#include <cmath>
#include <string>

namespace
{
// Matches a readout by its kind. The class test runs first, so the static_cast is reached only for
// controls that already passed as ReadoutText. Kind 9 occurs twice in the table below, in the big
// integrated group and in the standard group, so the kind alone does not name one control;
// position and container tell the two apart.
std::function<bool(IControl*)> IsReadout(int kind)
{
  return [kind](IControl* c) { return Is<ReadoutText>()(c) && static_cast<ReadoutText*>(c)->Kind() == kind; };
}
// The lambda keeps the pointer and not a copy of the characters, so the text has to outlive the
// table that holds the matcher. The string literals passed through LABEL do. "INTEGRATED" labels
// two rows, which again only their order and container separate.
std::function<bool(IControl*)> IsLabel(const char* text)
{
  return [text](IControl* c) { return Is<TextDraw>()(c) && static_cast<TextDraw*>(c)->Text() == text; };
}
// Class and parameter index have to match together, because the class alone is ambiguous: five
// DisplaySwitch rows and four ToogleButton rows differ in nothing else this matcher could test.
template <class T> std::function<bool(IControl*)> IsBound(int param)
{
  return [param](IControl* c) { return Is<T>()(c) && c->GetParamIdx() == param; };
}
// Expands to two initialisers, the name of the row and its matcher, so one macro fills the first
// two fields of a ControlRow. READOUT(9) becomes "ReadoutText 9", IsReadout(9).
#define READOUT(kind) "ReadoutText " #kind, IsReadout(kind)
#define LABEL(text) "TextDraw " text, IsLabel(text)
// The parameter is written without its scope, since the macro both turns it into text and puts
// Param:: before it. BOUND(ToogleButton, AutoClear) yields the name "ToogleButton on AutoClear"
// and a matcher for Param::AutoClear.
#define BOUND(T, param) #T " on " #param, IsBound<T>(Param::param)

// These constants are functions of the links and not container pointers, because the tables are
// built at namespace scope, before a fixture has made a meter. Each pointer is looked up when a
// test passes in the links of its own meter.
const ContainerOf kLoudnessPanel = [](MeterEditorLinks& l) { return l.loudnessPanel; };
// The member names mislead here. integratedReadoutGroup holds the big short-term readout, kind 2,
// while relativeIntegratedReadoutGroup on the next line holds the big integrated one, kind 9.
const ContainerOf kBigShortTerm = [](MeterEditorLinks& l) { return l.integratedReadoutGroup; };
const ContainerOf kBigIntegrated = [](MeterEditorLinks& l) { return l.relativeIntegratedReadoutGroup; };
const ContainerOf kStandard = [](MeterEditorLinks& l) { return l.normalReadoutGroup; };
const ContainerOf kDialogue = [](MeterEditorLinks& l) { return l.dialReadoutGroup; };
const ContainerOf kDistribution = [](MeterEditorLinks& l) { return l.distributionPanel; };
const ContainerOf kGraphPanel = [](MeterEditorLinks& l) { return l.graphPanel; };
// The view index is the value of the histogram view parameter: 0 for loudness, 1 for dynamics, 2
// for true peak. It is captured by value, because the returned function runs long after this call
// has ended.
ContainerOf Histograms(int view)
{
  return [view](MeterEditorLinks& l) { return l.histogramDistributionGroups[static_cast<std::size_t>(view)]; };
}
// Uses the same view index as Histograms, so the distribution and the graph of one view share a
// number.
ContainerOf Graphs(int view)
{
  return [view](MeterEditorLinks& l) { return l.histogramGraphGroups[static_cast<std::size_t>(view)]; };
}
// The readouts array is indexed by kind, which leaves one slot for kind 9. That slot belongs to
// the standard group's readout; the big integrated readout has its own link, bigIntegratedReadout,
// and its row therefore spells out a lambda.
StoredAs Readout(int kind)
{
  return [kind](MeterEditorLinks& l) { return l.readouts[static_cast<std::size_t>(kind)]; };
}
// Takes a pointer to a link member and reads it at check time. The cast to IControl* lets links of
// different control classes be compared as one pointer type, and it needs the complete class T, so
// the header of each linked control has to be included.
template <class T> StoredAs Link(T* MeterEditorLinks::*slot)
{
  return [slot](MeterEditorLinks& l) { return static_cast<IControl*>(l.*slot); };
}

// The background windows of the four switchable readout groups all cover this same rect, so the
// groups lie on top of one another and visibility alone decides which is seen.
const RectF kPanel(340, 50, 660, 555);
// Shared by both kind 9 readouts, the big one and the standard one.
const char* const kIntegratedTip =
    "This readout displays the relative gated loudness averaged over the entire measurement.";
// Shared by the loudness range readout, kind 7, and its dialogue counterpart, kind 8.
const char* const kRangeTip =
    "This readout displays the difference between the quietest and loudest parts of the entire measurement.";
const char* const kHistogramTip =
    "Pro tip: To analyze audio or video files quickly, simply drag and drop them into the meter.";
const char* const kDropHere = "functionality. Graph memory files can also be dropped here.";

// The readout column, from the readout box to the spinner, in creation order.
const std::vector<ControlRow> kReadouts = {
    {CLASS(RoundedRect), {490, 60, 650, 340}, {12, 14}, kLoudnessPanel, nullptr},
    {CLASS(FocusRect), {490, 60, 650, 340}, {12, 14}, kLoudnessPanel, nullptr},
    {CLASS(QuorvanTransparentWindow), kPanel, {4}, kBigShortTerm, nullptr},
    {LABEL("SHORT TERM"), {480, 95, 660, 115}, {9}, kBigShortTerm, nullptr},
    {READOUT(2), {480, 65, 660, 95}, {9}, kBigShortTerm,
     "This readout displays the loudness averaged over a 3-second interval.", Readout(2)},
    {CLASS(QuorvanTransparentWindow), kPanel, {4}, kBigIntegrated, nullptr},
    {LABEL("INTEGRATED"), {480, 95, 660, 115}, {9}, kBigIntegrated, nullptr},
    {READOUT(9), {480, 65, 660, 95}, {9}, kBigIntegrated, kIntegratedTip,
     [](MeterEditorLinks& l) { return static_cast<IControl*>(l.bigIntegratedReadout); }},
    {READOUT(7), {480, 175, 660, 205}, {9}, kLoudnessPanel, kRangeTip, Readout(7)},
    {LABEL("LOUDNESS RANGE"), {480, 205, 660, 225}, {9}, kLoudnessPanel, nullptr},
    {CLASS(QuorvanTransparentWindow), kPanel, {4}, kStandard, nullptr},
    {READOUT(9), {480, 120, 660, 150}, {9}, kStandard, kIntegratedTip, Readout(9)},
    {LABEL("INTEGRATED"), {480, 150, 660, 170}, {9}, kStandard, nullptr},
    {READOUT(11), {480, 230, 660, 260}, {9}, kStandard,
     "This readout displays the difference between the true peak and loudness averaged over a 3-second interval.",
     Readout(11)},
    {LABEL("DYNAMICS (PSR)"), {480, 260, 660, 280}, {9}, kStandard, nullptr},
    {CLASS(QuorvanTransparentWindow), kPanel, {4}, kDialogue, nullptr},
    {READOUT(10), {480, 120, 660, 150}, {9}, kDialogue,
     "This readout displays the dialog gated loudness averaged over the entire measurement.", Readout(10)},
    {CLASS(TextDrawPercentageDI), {480, 150, 660, 170}, {9}, kDialogue, nullptr},
    {READOUT(8), {480, 230, 660, 260}, {9}, kDialogue, kRangeTip, Readout(8)},
    {LABEL("LOUDNESS RANGE DIAL"), {480, 260, 660, 280}, {9}, kDialogue, nullptr},
    {READOUT(12), {480, 285, 660, 315}, {9}, kLoudnessPanel,
     "This readout, also known as the peak-to-loudness ratio, displays the average dynamics by showing the "
     "difference between the maximum true peak and integrated loudness.",
     Readout(12)},
    {LABEL("AVG. DYNAMICS (PLR)"), {480, 315, 660, 335}, {9}, kLoudnessPanel, nullptr},
    {READOUT(4), {480, 355, 660, 385}, {9}, kLoudnessPanel, "Holds the maximum momentary loudness value.", Readout(4)},
    {LABEL("MOMENTARY MAX"), {480, 385, 660, 405}, {9}, kLoudnessPanel, nullptr},
    {READOUT(5), {480, 405, 660, 435}, {9}, kLoudnessPanel, "Holds the maximum short-term loudness value.", Readout(5)},
    {LABEL("SHORT TERM MAX"), {480, 435, 660, 455}, {9}, kLoudnessPanel, nullptr},
    {READOUT(6), {480, 455, 660, 485}, {9}, kLoudnessPanel, "Holds the maximum true peak value.", Readout(6)},
    {CLASS(ClippingChannelIndicator), {480, 485, 660, 505}, {9}, kLoudnessPanel, nullptr},
    {BOUND(ToogleButton, AutoClear), {515, 515, 575, 535}, {8}, kLoudnessPanel,
     "Click this button to automatically clear all measurements.", Link(&MeterEditorLinks::autoClearButton)},
    {CLASS(PlayPauseSwitch), {365, 510, 395, 540}, {8}, kLoudnessPanel,
     "Click this button to pause and unpause measurements.", Link(&MeterEditorLinks::playPauseSwitch)},
    {BOUND(ToogleButton, PauseIntegratedRange), {415, 515, 475, 535}, {8}, kLoudnessPanel,
     "Click this button to pause integrated and loudness range measurements."},
    {CLASS(ResetSwitch), {595, 510, 625, 540}, {8}, kLoudnessPanel, "Click this button to clear all measurements."},
    {CLASS(RecalculateSelectionIndicator), {350, 485, 495, 505}, {8}, kLoudnessPanel,
     "This will indicate the recalculate selection timecode. Pro tip: While the readouts are frozen, the meter is "
     "analyzing in the background and you can return to live metering by clearing the selection."},
    {CLASS(RecalculateLoadingAnimation), {630, 50, 660, 80}, {9}, kLoudnessPanel, nullptr},
};

// One rect for all three histograms, which replace each other by view. It ends at 770 while the
// panel's window runs to 780, leaving a strip 10 wide before the graphs.
const RectF kHistogram(660, 60, 770, 465);
// The three graphs and the paused overlay share this rect, 600 wide and 405 high. The overlay
// belongs to the graph panel itself and not to a view group, so it stays in place when the view
// changes.
const RectF kGraph(780, 60, 1380, 465);

// The distribution panel and the graph panel, in creation order.
const std::vector<ControlRow> kDistributionAndGraphs = {
    {CLASS(QuorvanTransparentWindow), {660, 60, 780, 465}, {4}, kDistribution, nullptr},
    {CLASS(LoudnessDistributionDisplay), kHistogram, {4}, Histograms(0), kHistogramTip},
    {CLASS(PlrDistributionDisplay), kHistogram, {4}, Histograms(1), kHistogramTip},
    {CLASS(TruePeakDistributionDisplay), kHistogram, {4}, Histograms(2), kHistogramTip},
    {CLASS(ABTabs), {680, 560, 770, 600}, {8}, kDistribution,
     "Utilize the A and B states to obtain two separate measurements."},
    {CLASS(QuorvanTransparentWindow), {780, 50, 1390, 555}, {4, 3}, kGraphPanel, nullptr},
    {BOUND(WindowSizeKnob, GraphWindowSize), {780, 565, 900, 595}, {8}, kGraphPanel,
     "Adjust the size of the graph window. Double click to set the custom range. Use 01:15:53, or 1h 15m 53s "
     "notation."},
    {CLASS(HistogramModeDropDownMenu), {920, 565, 1080, 595}, {8}, kGraphPanel,
     "Change the histogram mode. Pro tip: Use the Continuous mode if you are having difficulty obtaining "
     "measurements.",
     Link(&MeterEditorLinks::histogramMenu)},
    {BOUND(TrackingSwitch, GraphTracking), {1355, 565, 1380, 595}, {7, 8}, kGraphPanel,
     "Toggle the scrolling of the histogram as new data is received.", Link(&MeterEditorLinks::trackingSwitch)},
    {BOUND(TrackingSyncPausedSwitch, SyncPlayheadWhilePaused), {1330, 575, 1355, 585}, {7, 8}, kGraphPanel,
     "Enable to sync play head position when the playback is paused with Time Code histogram mode.",
     Link(&MeterEditorLinks::trackingSyncPausedSwitch)},
    {CLASS(LoggerDisplay), kGraph, {4, 3, 1}, Graphs(0),
     "The loudness histogram allows for quick analysis of audio or video files through drag and drop "
     "functionality. Graph memory files can also be dropped here.",
     Link(&MeterEditorLinks::loudnessGraph)},
    {CLASS(MeterLines), {810, 60, 820, 465}, {4, 5}, Graphs(0), nullptr},
    {CLASS(MeterText), {780, 50, 805, 475}, {4, 5}, Graphs(0), nullptr},
    {BOUND(DisplaySwitch, ShowShortTermGraph), {1100, 565, 1125, 595}, {8}, Graphs(0),
     "Enable the short-term loudness graph."},
    {BOUND(DisplaySwitch, ShowMomentaryPlot), {1130, 565, 1155, 595}, {8}, Graphs(0),
     "Enable the momentary loudness graph. Pro tip: Disable the short-term graph to display a colored momentary "
     "graph."},
    {BOUND(DisplaySwitch, ShowTruePeakClipping), {1160, 565, 1185, 595}, {8}, Graphs(0),
     "Enable the true peak clipping indication. Pro tip: Disable the short-term and momentary graph to display the "
     "true peak graph."},
    {BOUND(DisplaySwitch, ShowDialogueIndication), {1190, 565, 1215, 595}, {8}, Graphs(0),
     "Enable the dialog detection indication, which will be displayed as a purple bar if voice is detected."},
    {BOUND(DisplaySwitch, ShowRelativeGateBar), {1220, 565, 1245, 595}, {8}, Graphs(0),
     "Enable the integrated loudness relative gate bar, which determines what values are discarded for integrated "
     "loudness calculation."},
    {CLASS(PLRDisplayHorizontal), kGraph, {4, 3, 1}, Graphs(1),
     "The dynamic range histogram allows for quick analysis of audio or video files through drag and drop "
     "functionality. Graph memory files can also be dropped here."},
    {CLASS(PLRLines), {810, 60, 820, 465}, {4, 5}, Graphs(1), nullptr},
    {CLASS(PLRText), {780, 50, 805, 475}, {4, 5}, Graphs(1), nullptr},
    {BOUND(ToogleButton, ShowDynamicsTargets), {1100, 570, 1185, 590}, {8}, Graphs(1),
     "Toggle the display of dynamic range targets."},
    {CLASS(TruePeakDisplay), kGraph, {4, 3, 1}, Graphs(2),
     "The true peak histogram allows for quick analysis of audio or video files through drag and drop "
     "functionality. Graph memory files can also be dropped here.",
     Link(&MeterEditorLinks::truePeakGraph)},
    {CLASS(MeterLinesTP), {820, 60, 830, 465}, {4, 5}, Graphs(2), nullptr},
    {CLASS(MeterTextTP), {780, 50, 815, 475}, {4, 5}, Graphs(2), nullptr},
    {BOUND(ToogleButton, TruePeakAlerts), {1100, 570, 1185, 590}, {8}, Graphs(2), "Toggle true peak alerts."},
    {CLASS(BlankControl), {1275, 425, 1380, 465}, {8, 7}, kGraphPanel, nullptr},
    {CLASS(PausedMeasurementsDraw), kGraph, {4, 3, 1}, kGraphPanel, nullptr, Link(&MeterEditorLinks::pausedOverlay)},
    {BOUND(HistogramViewSwitch, HistogramView), {1275, 425, 1375, 465}, {8, 7}, kGraphPanel,
     "Use these tabs to switch between the loudness, dynamic, and true peak histograms."},
    {CLASS(LoggerText), {780, 475, 1380, 495}, {8, 3, 1}, kGraphPanel, nullptr},
    {BOUND(InvertTimeCodeButton, InvertTimeCount), {1360, 465, 1380, 480}, {8, 7}, kGraphPanel,
     "Change the direction of the time count for the Elapsed and Continuous histogram modes."},
    {CLASS(LoggerDisplayControl), {780, 505, 1379, 545}, {8, 3, 1}, kGraphPanel,
     "Use this control to move the graph. Pro tip: You can also move the graph by clicking and dragging on the "
     "histogram."},
    {CLASS(DragAndDropFileText), {840, 425, 1255, 460}, {8, 3}, kGraphPanel, nullptr,
     Link(&MeterEditorLinks::droppedFileText)},
};

class MainPageReadoutsAndGraphs : public MainPageTest
{
protected:
  // The readout box is the first row of kReadouts, so its index is where the table check begins
  // and where the later searches by class start.
  int ReadoutsStart() { return Find(Is<RoundedRect>()); }
  IControl* At(int index) { return Editor().GetControl(index); }
  // Changes a parameter as the editor would and then runs the pending editor tasks, so a test can
  // look at the groups and switches directly after the call.
  void Set(int param, double value)
  {
    meter->SetParamValue(param, value, kParamSourceEditor);
    meter->RunEditorTasks();
  }
  // A group counts as shown when its mark is clear and its members show.
  static bool Shows(const LayoutContainer* group)
  {
    // Starting from the member count makes an empty group count as not shown; with a plain true
    // the loop would never run and the group would pass.
    bool members = group->NMembers() > 0;
    // A single hidden member turns the result false, and it stays false for the rest of the loop.
    for (int i = 0; i < group->NMembers(); ++i)
      members = members && !group->GetMember(i).control->IsHidden();
    // Both conditions are needed for true: a group whose mark is clear but whose controls are
    // still hidden does not count as shown, nor does one whose controls show under a set mark.
    return !group->IsHidden() && members;
  }
};

TEST_F(MainPageReadoutsAndGraphs, ControlsInTheirOrderRectsAnchorsContainersTooltipsAndLinks)
{
  const int first = ReadoutsStart();
  // Stops the test before the tables are compared from a wrong place. Other controls are created
  // ahead of the readout box, so index 0 is as wrong as a negative one.
  ASSERT_GT(first, 0);
  // The readouts close the loudness meter panel; the distribution panel follows at once.
  const int afterReadouts = CheckRun(kReadouts, first);
  // Starts where the first run ended, so the two tables are checked as one unbroken sequence. A
  // control inserted between them has to be added to a table as well.
  CheckRun(kDistributionAndGraphs, afterReadouts);
}

TEST_F(MainPageReadoutsAndGraphs, ContainersHangFromTheirParentsWithTheirAnchors)
{
  MeterEditorLinks& l = L();
  // Each row gives a name for the failure text, the container, the parent it must hang from and
  // its anchors. The three graph groups carry more anchors than the three histogram groups, in
  // line with the graphs also having to follow a change of width.
  CheckContainers({
      {"big short-term", l.integratedReadoutGroup, l.loudnessPanel, {4}},
      {"big integrated", l.relativeIntegratedReadoutGroup, l.loudnessPanel, {4}},
      {"standard readouts", l.normalReadoutGroup, l.loudnessPanel, {4}},
      {"dialogue readouts", l.dialReadoutGroup, l.loudnessPanel, {4}},
      {"distribution panel", l.distributionPanel, l.root, {6, 4}},
      {"loudness histogram", l.histogramDistributionGroups[0], l.distributionPanel, {4}},
      {"dynamics histogram", l.histogramDistributionGroups[1], l.distributionPanel, {4}},
      {"true-peak histogram", l.histogramDistributionGroups[2], l.distributionPanel, {4}},
      {"graph panel", l.graphPanel, l.root, {6, 4}},
      {"loudness graph", l.histogramGraphGroups[0], l.graphPanel, {4, 1, 3}},
      {"dynamics graph", l.histogramGraphGroups[1], l.graphPanel, {4, 1, 3}},
      {"true-peak graph", l.histogramGraphGroups[2], l.graphPanel, {4, 1, 3}},
  });
  // The two panels follow the loudness meter panel among the root's children.
  int loudness = -1, distribution = -1, graph = -1;
  // Finds the position of each panel by pointer. The conditional keeps the earlier value when a
  // child is some other container, so one pass over the children serves all three.
  for (int i = 0; i < l.root->NChildren(); ++i)
  {
    LayoutContainer* c = l.root->GetChild(i);
    loudness = c == l.loudnessPanel ? i : loudness;
    distribution = c == l.distributionPanel ? i : distribution;
    graph = c == l.graphPanel ? i : graph;
  }
  // The order has to be gapless: with the loudness panel at child 2, the distribution panel must
  // be 3 and the graph panel 4. Another container between them fails even if the relative order is
  // right.
  EXPECT_EQ(distribution, loudness + 1);
  EXPECT_EQ(graph, distribution + 1);
}

// Parameter 29 picks the view of both panels.
TEST_F(MainPageReadoutsAndGraphs, HistogramViewShowsOneGroupOfEachPanel)
{
  MeterEditorLinks& l = L();
  // The parameter value is a double and the expected group an int index. The rows visit 1, 2, 0
  // and 1 again, so view 1 is also checked after the other two have been shown and hidden.
  struct Row
  {
    double value;
    int shown;
  } rows[] = {{1, 1}, {2, 2}, {0, 0}, {1, 1}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.value);
    Set(Param::HistogramView, row.value);
    // All three views are checked after each change, not just the chosen one. For value 2, groups
    // 0 and 1 must report false and group 2 true, in the distribution panel as well as in the
    // graph panel.
    for (int view = 0; view < 3; ++view)
    {
      EXPECT_EQ(Shows(l.histogramDistributionGroups[static_cast<std::size_t>(view)]), view == row.shown);
      EXPECT_EQ(Shows(l.histogramGraphGroups[static_cast<std::size_t>(view)]), view == row.shown);
    }
  }
  // Outside the groups everything shows in every view.
  for (LayoutContainer* panel : {l.distributionPanel, l.graphPanel})
    for (int i = 0; i < panel->NMembers(); ++i)
      EXPECT_FALSE(panel->GetMember(i).control->IsHidden()) << i;
}

// The big readout and the middle pair follow the dialogue readouts (90) and the persistent
// integrated readout (110), whatever the order of the changes.
TEST_F(MainPageReadoutsAndGraphs, DialogueAndPersistentIntegratedPickTheReadoutGroups)
{
  MeterEditorLinks& l = L();
  // The expected flags follow one rule: the dialogue group shows whenever dialogue is on, and the
  // big integrated readout only when dialogue and persistent are both on.
  struct Row
  {
    const char* what;
    double dialogue, persistent;
    bool bigIntegrated, dialogueGroup;
  } rows[] = {
      {"both off", 0, 0, false, false},
      {"110 alone changes nothing", 0, 1, false, false},
      {"90 on with 110: both integrated values", 1, 1, true, true},
      {"110 off again: short term back", 1, 0, false, true},
      {"110 on again", 1, 1, true, true},
      {"90 off with 110 on: short term at once", 0, 1, false, false},
  };
  // The rows build on each other, since the same meter is kept throughout. From the second row on,
  // each differs from the one before in exactly one parameter, so a failure points at a single
  // change. Reordering the rows would lose that.
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    Set(Param::DialogReadouts, row.dialogue);
    Set(Param::PersistentIntegratedReadout, row.persistent);
    // The four groups form two pairs, and in each pair exactly one must show. Checking both halves
    // catches two readouts drawn over each other as well as an empty place.
    EXPECT_EQ(Shows(l.relativeIntegratedReadoutGroup), row.bigIntegrated);
    EXPECT_EQ(Shows(l.integratedReadoutGroup), !row.bigIntegrated);
    EXPECT_EQ(Shows(l.dialReadoutGroup), row.dialogueGroup);
    EXPECT_EQ(Shows(l.normalReadoutGroup), !row.dialogueGroup);
  }
}

// A taller window spreads the readout column (each row keeps its height and its share of the
// panel), grows the readout box, the histograms and the graphs, and takes the buttons down; a
// wider graph panel widens the graphs, the time axis, the strip and the file text while the
// scales stay at the left and the right-hand switches keep their distance to the edge.
TEST_F(MainPageReadoutsAndGraphs, ATallerAndWiderWindowKeepsTheAnchors)
{
  // 505 is the height of kPanel, 555 - 50. For a loudness panel of that height the share computed
  // below is 2, which makes the expected positions easy to work out by hand.
  constexpr float kTaller = 505.f, kWider = 300.f;
  MeterEditorLinks& l = L();
  const int first = ReadoutsStart();
  // Copied before the move, because the expectations below need the old top and height after the
  // panel has grown.
  const RectF panel = l.loudnessPanel->GetBounds();
  // Holds the rect of every control under its control index, so a control's old rect is found with
  // the index of its new one. This relies on no control being added or removed while the window
  // changes.
  std::vector<RectF> before;
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    before.push_back(At(i)->GetDrawRect());
  // Searches from the readout box onwards, so a control of the same class created earlier in the
  // editor is not picked by mistake.
  const auto index = [&](const std::function<bool(IControl*)>& is) { return Find(is, first); };
  const auto rect = [&](int i) { return At(i)->GetDrawRect(); };

  l.root->MoveBottomEdge(kTaller);
  // The argument of MoveBottomEdge is a distance and not a new position, and all of it must reach
  // the loudness panel. The proportions checked next mean nothing otherwise, hence the assertion.
  ASSERT_EQ(l.loudnessPanel->GetBounds().H(), panel.H() + kTaller);
  const float share = (panel.H() + kTaller) / panel.H();
  for (int kind : {2, 7, 9, 12, 4, 6})
  {
    SCOPED_TRACE(kind);
    const int i = index(IsReadout(kind));
    const RectF was = before[static_cast<std::size_t>(i)], now = rect(i);
    EXPECT_FLOAT_EQ(now.H(), was.H());
    // The centre of the row is scaled, measured from the panel's top. With a top of 50 and a share
    // of 2, the short-term readout at 65 to 95 has its centre at 80, 30 below the top, and must
    // move to 60 below, at 110. The small tolerance allows for float rounding.
    EXPECT_NEAR((now.top + now.bottom) / 2 - panel.top, ((was.top + was.bottom) / 2 - panel.top) * share, 0.01);
  }
  const int box = index(Is<RoundedRect>());
  // Here both edges are scaled and not the centre, so the box grows where the readout rows only
  // move. With a share of 2 its height goes from 280 to 560. The 60 and 340 are the box's top and
  // bottom in kReadouts and must change with that row.
  EXPECT_NEAR(rect(box).top - panel.top, (60 - panel.top) * share, 0.01);
  EXPECT_NEAR(rect(box).bottom - panel.top, (340 - panel.top) * share, 0.01);
  // These controls move down by the full distance instead of by their share: the reset button's
  // top goes from 510 to 1015.
  for (const auto& is : {Is<ResetSwitch>(), Is<PlayPauseSwitch>(), Is<RecalculateSelectionIndicator>(),
                         Is<ABTabs>(), Is<WindowSizeKnob>(), Is<HistogramModeDropDownMenu>()})
  {
    const int i = index(is);
    EXPECT_FLOAT_EQ(rect(i).top, before[static_cast<std::size_t>(i)].top + kTaller) << "control " << i;
  }
  // The top stays and the bottom takes the whole distance, so these controls stretch: 60 to 465
  // becomes 60 to 970.
  for (const auto& is : {Is<LoudnessDistributionDisplay>(), Is<TruePeakDisplay>(), Is<PausedMeasurementsDraw>()})
  {
    const int i = index(is);
    EXPECT_FLOAT_EQ(rect(i).bottom, before[static_cast<std::size_t>(i)].bottom + kTaller) << "control " << i;
    EXPECT_FLOAT_EQ(rect(i).top, before[static_cast<std::size_t>(i)].top) << "control " << i;
  }

  // The snapshot is taken again after the first move, so the checks below measure the change of
  // width alone.
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    before[static_cast<std::size_t>(i)] = rect(i);
  // Moves the edge of the graph panel only, not of the root, so the readouts and histograms are
  // not part of this step.
  l.graphPanel->MoveRightEdge(kWider);
  // The left edge stays and the right edge takes the full distance. A graph from 780 to 1380 must
  // end at 1680.
  for (const auto& is : {Is<LoggerDisplay>(), Is<PLRDisplayHorizontal>(), Is<LoggerText>(),
                         Is<LoggerDisplayControl>(), Is<DragAndDropFileText>()})
  {
    const int i = index(is);
    const RectF was = before[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(rect(i).left, was.left) << "control " << i;
    EXPECT_FLOAT_EQ(rect(i).right, was.right + kWider) << "control " << i;
  }
  for (const auto& is : {Is<MeterLines>(), Is<MeterText>(), Is<WindowSizeKnob>()})
    EXPECT_TRUE(rect(index(is)) == before[static_cast<std::size_t>(index(is))]) << "stays at the left";
  // The reverse case: these controls keep their width and shift as a whole, as the tracking switch
  // does from 1355 to 1655. Checking the width as well rules out a control that was stretched.
  for (const auto& is : {Is<TrackingSwitch>(), Is<HistogramViewSwitch>(), Is<BlankControl>(),
                         Is<InvertTimeCodeButton>()})
  {
    const int i = index(is);
    EXPECT_FLOAT_EQ(rect(i).left, before[static_cast<std::size_t>(i)].left + kWider) << "control " << i;
    EXPECT_FLOAT_EQ(rect(i).W(), before[static_cast<std::size_t>(i)].W()) << "control " << i;
  }
}

// A Ctrl-wheel notch on a graph or on the strip scrolls back a tenth of the window and stops
// tracking; the tracking switch, which takes the change, must not put the view back to live.
TEST_F(MainPageReadoutsAndGraphs, ScrollingAGraphOrTheStripKeepsItsOffset)
{
  // A short programme is measured and then wiped by the reset, so the data scrolled below comes
  // from the longer run. IsDirty is called for the editor pass it performs; the rect it fills in
  // is not looked at.
  MeasureProgramme(*meter, 0.05, 4);
  RectF dirty;
  Editor().IsDirty(dirty);
  meter->ResetMeasurement();
  MeasureProgramme(*meter, 30.0, 4);
  Editor().IsDirty(dirty);
  DisplayProperties& display = *L().displayProperties;
  const MouseModifiers ctrl(false, false, false, true);
  struct Row
  {
    const char* what;
    IControl* control;
  } rows[] = {{"loudness graph", L().loudnessGraph}, {"graph window strip", At(Find(Is<LoggerDisplayControl>()))}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // The scroll of the previous row leaves tracking off and an offset behind, so both are put
    // back before each row. The assertion after them confirms that the switch has followed the
    // parameter.
    Set(Param::GraphTracking, 1);
    display.SetLength(0);
    ASSERT_EQ(L().trackingSwitch->GetValue(), 1.0);
    const RectF r = row.control->GetDrawRect();
    // One notch at the centre of the control, which lies within it whatever the layout.
    row.control->OnMouseWheel((r.left + r.right) / 2, (r.top + r.bottom) / 2, ctrl, 1.f);
    // The tasks carry the parameter change on to the tracking switch. This is the moment at which
    // the switch could reset the offset, so the offset is read only afterwards.
    meter->RunEditorTasks();
    EXPECT_EQ(meter->GetParam(Param::GraphTracking)->Value(), 0.0);
    EXPECT_EQ(L().trackingSwitch->GetValue(), 0.0);
    // The tenth is cut down to a whole number: a window of 605 would give 60.
    EXPECT_EQ(display.AnimatedLength(), static_cast<int>(display.Window() / 10.0));
    // A window below 10 would make the expected offset 0, and the comparison above would then pass
    // without any scrolling. This line excludes that.
    EXPECT_GT(display.AnimatedLength(), 0);
  }
}

// The reset button empties all three histograms, whichever view shows, and the file text.
TEST_F(MainPageReadoutsAndGraphs, TheResetButtonClearsEveryHistogramAndTheFileText)
{
  // With the dynamics view showing, the loudness and true-peak histograms sit in hidden groups, so
  // the test covers clearing them while they are out of sight.
  Set(Param::HistogramView, 1);
  MeasureProgramme(*meter, 0.05, 2);
  RectF dirty;
  Editor().IsDirty(dirty);
  meter->ResetMeasurement();
  MeasureProgramme(*meter, 4.0, 2);
  DistributionHistograms& histograms = meter->GetDistributions();
  // Adds up the bins of a copy, so one number tells whether a histogram holds anything.
  const auto filled = [](const DistributionHistogram& h) {
    std::vector<float> bins;
    h.CopyTo(bins);
    float sum = 0.f;
    for (float b : bins)
      sum += b;
    return sum;
  };
  // The histograms must hold data before the click, or finding them empty afterwards would prove
  // nothing.
  ASSERT_GT(filled(histograms.loudness), 0.f);
  ASSERT_GT(filled(histograms.truePeak), 0.f);
  {
    // The extra state is written under the meter's spin lock, and the inner block releases it
    // before the editor pass that follows.
    SpinLockGuard guard(meter->GetSpinLock());
    meter->GetStateExtras().dropFileLine = "programme.wav";
    meter->GetStateExtras().dropCaptionLine = "-23.0 LUFS";
  }
  // The editor pass brings the stored file line to the control. The assertion after it makes sure
  // there is text for the reset to remove.
  Editor().IsDirty(dirty);
  ASSERT_EQ(L().droppedFileText->GetName(), "programme.wav");

  auto* reset = static_cast<ResetSwitch*>(At(Find(Is<ResetSwitch>())));
  // The point is the centre of the button's rect, 595 to 625 by 510 to 540. Press and release are
  // both sent so that the control receives a complete click.
  reset->OnMouseDown(610, 525, MouseModifiers(true));
  reset->OnMouseUp(610, 525, MouseModifiers(true));
  EXPECT_EQ(filled(histograms.loudness), 0.f);
  EXPECT_EQ(filled(histograms.plr), 0.f);
  EXPECT_EQ(filled(histograms.truePeak), 0.f);
  // The histograms are read straight from the meter, but the file text lives in a control and
  // needs another editor pass before its new state can be checked.
  Editor().IsDirty(dirty);
  EXPECT_EQ(L().droppedFileText->GetName(), "");
}

// The three panels drawn during a measured programme: readout digits in the column, the
// histogram and the graph drawn where silence leaves them empty, and the readout box's colour.
TEST_F(MainPageReadoutsAndGraphs, PanelsShowTheMeasuredProgramme)
{
  for (const double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(scale);
    if (scale != 1.0)
    {
      // The first round has already measured a programme, so the second needs a new meter for its
      // silent picture. The links are fetched after this point because those of the replaced meter
      // are no longer valid.
      meter = MakeStateTestMeter();
    }
    MeterEditorLinks& l = L();
    // Selects the loudness view, so that the histogram and the graph measured below are the ones
    // being drawn.
    Set(Param::HistogramView, 0);
    const std::vector<LayoutContainer*> panels = {l.loudnessPanel, l.distributionPanel, l.graphPanel};
    const RectF histogram = At(Find(Is<LoudnessDistributionDisplay>()))->GetDrawRect();
    const RectF graph = l.loudnessGraph->GetDrawRect();
    const RectF box = At(Find(Is<RoundedRect>()))->GetDrawRect();
    // The big readout's digits, inside the box.
    const RectF bigReadout(box.left + 5, l.readouts[2]->GetDrawRect().top, box.right - 5,
                           l.readouts[2]->GetDrawRect().bottom);
    // Drawn before any programme is measured, this is the baseline for the comparisons below. The
    // size covers the graph panel's right edge at 1390 and the lowest controls at 600, and the
    // same rects serve both scales.
    RenderTarget silent(1400, 620, scale);
    DrawPanels(silent, panels);

    MeasureProgramme(*meter, 0.05, 3);
    RectF dirty;
    Editor().IsDirty(dirty);
    meter->ResetMeasurement();
    MeasureProgramme(*meter, 6.0, 3);
    for (int i = 0; i < 40; ++i)
      Editor().IsDirty(dirty);
    // Makes sure the engine really reports a level, so that missing digits point to the drawing
    // and not to a failed measurement.
    ASSERT_GT(meter->GetEngine().GetReadout(kReadoutShortTermLufs), -40.0);
    RenderTarget shown(1400, 620, scale);
    DrawPanels(shown, panels);
    // The scale goes into the file name as a whole number, ending in _1 or _2, so the second round
    // does not overwrite the first picture.
    ASSERT_TRUE(shown.WritePng("main_page_readouts_graphs_" + std::to_string(static_cast<int>(scale)) + ".png"));

    // Counts the pixels that differ from the panel background, leaving out one unit at each edge
    // so that neighbouring drawing is not counted.
    const auto ink = [](RenderTarget& t, const RectF& r) {
      return t.CountNot(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 26, 28, 32, 30);
    };
    // The box's fill behind the readouts, away from the text.
    EXPECT_TRUE(ColorNear(shown.At(box.left + 3, box.top + 20), 0x36, 0x3C, 0x45, 4));
    // The digits stand on the box's own fill, so that colour is the background here. The readout's
    // rect runs from 480 to 660, wider than the box at 490 to 650; the narrowed rect keeps the
    // darker surroundings from being counted as digits.
    const auto digits = [&](RenderTarget& t) {
      return t.CountNot(bigReadout.left, bigReadout.top, bigReadout.right, bigReadout.bottom, 0x36, 0x3C, 0x45, 30);
    };
    // The measured picture is compared with the silent one and not with zero, because scales,
    // lines and other fixed drawing appear in both and cancel out. The margin demands a clear
    // difference, and it is larger for the graph, whose area is more than five times that of the
    // histogram.
    EXPECT_GT(digits(shown), digits(silent) + 20) << "short-term digits";
    EXPECT_GT(ink(shown, histogram), ink(silent, histogram) + 20) << "histogram";
    EXPECT_GT(ink(shown, graph), ink(silent, graph) + 200) << "graph";
  }
}
} // namespace
