/*
 * Builds two of the main page's panels: the column of distribution histograms and the wider panel
 * of graphs beside it. Both hang from links.root and hold three stacked view groups, indexed in
 * the same order (loudness, dynamics, true peak), with the controls shared by all views placed
 * directly in the panel. Containers are opened with Begin and closed with End, so the calls nest
 * and must stay balanced. Pointers that other code needs go into MeterEditorLinks, through which
 * MainPageLayout later moves and shows the panels. The graph builder reads
 * links.displayProperties, which must be set beforehand, and finishes by handing over the current
 * sample rate.
 */
#include "meter/editor/builder/MainPageSections.h"

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/controls/ABTabs.h"
#include "meter/controls/BlankControl.h"
#include "meter/controls/HistogramModeDropDownMenu.h"
#include "meter/controls/HistogramViewSwitch.h"
#include "meter/controls/IconToggles.h"
#include "meter/controls/InvertTimeCodeButton.h"
#include "meter/controls/OnOffSwitches.h"
#include "meter/controls/ToogleButton.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/DistributionDisplays.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/displays/LoggerDisplayControl.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/PLRDisplayHorizontal.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/displays/TimelineDraw.h"
#include "meter/displays/WindowSizeKnob.h"
#include "meter/editor/DragAndDropFileText.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanWindows.h"

namespace
{
// The histogram and the graphs share the top at 60 and the bottom at 465, so they line up side by
// side with a gap of 10 units (770 to 780). Change the vertical range in both, and in the scale
// rects below.
const RectF kHistogramRect(660.f, 60.f, 770.f, 465.f);
const RectF kGraphRect(780.f, 60.f, 1380.f, 465.f);
const RectF kGraphLines(810.f, 60.f, 820.f, 465.f);
// The text rect reaches 10 units past the graph at both ends (50 to 475 against 60 to 465), while
// the scale lines keep exactly to the graph's height.
const RectF kGraphText(780.f, 50.f, 805.f, 475.f);
// The dynamics and true-peak buttons share one place; only one of their groups shows.
const RectF kGraphGroupButton(1100.f, 570.f, 1185.f, 590.f);
constexpr double kWindowKnobGearing = 16.0;

constexpr const char* kHistogramTip =
    "Pro tip: To analyze audio or video files quickly, simply drag and drop them into the meter.";

// Unpacks 0xRRGGBB into an opaque colour; bits above the lowest 24 are masked away. For example,
// 0xBF5649 gives red 191, green 86 and blue 73, with alpha fixed at 255.
ColorARGB Rgb(int rgb)
{
  return ColorARGB(255, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The entries are matched to the colours by position alone, so reordering them recolours the
// graphs without a compile error. All three graphs receive this same set.
const TimeGraphControl::Colors kGraphColors{Rgb(0xBF5649), Rgb(0x7898CB), Rgb(0x80DC7E), Rgb(0xD8D8D8),
                                            Rgb(0xFF0000), Rgb(0xFAFAFA), Rgb(0x000000)};

// A view group of the graph panel: it follows the panel's height and right edge.
LayoutContainer* BeginGraphGroup(EditorBuildContext& build)
{
  // Names the graph panel as the parent, so links.graphPanel must already be set. The group is
  // left open: the caller adds its content and then calls build.End().
  return build.Begin(build.links.graphPanel, {kAnchorBottom, kAnchorLeft, kAnchorRight});
}

// Works for any graph class that takes this exact constructor argument list. It returns the
// concrete type, so the caller can keep a typed link to the graph. All graphs get the same rect
// and anchors and therefore lie on top of one another, one per view group.
template <class Graph> Graph* AddGraph(EditorBuildContext& build, const char* tooltip)
{
  Quorvan_Meter& plug = build.plug;
  return build.Add(new Graph(plug.GetEngine(), *build.links.displayProperties, plug.GetTransport(), &plug,
                             plug.GetGraphSelection(), kGraphRect, kGraphColors),
                   {kAnchorBottom, kAnchorRight, kAnchorLeft}, tooltip);
}

// The scale beside a graph: it keeps to the graph's left edge and stretches downwards.
template <class Scale> void AddScale(EditorBuildContext& build, const RectF& rect)
{
  build.Add(new Scale(&build.plug, rect), {kAnchorBottom, kAnchorMoveWithLeft});
}

// Each switch is 25 units wide. The callers step left by 30, which leaves 5 units between
// neighbours: 1100 to 1125, then 1130 to 1155, up to 1245 for the last one.
void AddDisplaySwitch(EditorBuildContext& build, float left, int paramIdx, const char* label, const char* tooltip)
{
  build.Add(new DisplaySwitch(&build.plug, RectF(left, 565.f, left + 25.f, 595.f), paramIdx, label),
            {kAnchorMoveWithBottom}, tooltip);
}
} // namespace

void BuildDistributionPanel(EditorBuildContext& build)
{
  Quorvan_Meter& plug = build.plug;
  MeterEditorLinks& links = build.links;
  DistributionHistograms& histograms = plug.GetDistributions();

  links.distributionPanel = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorBottom});
  build.Add(new QuorvanTransparentWindow(RectF(660.f, 60.f, 780.f, 465.f)), {kAnchorBottom});

  // The three histograms fill the same rect, each in a group of its own, so a view is changed by
  // showing and hiding groups instead of moving controls. The index must keep matching
  // histogramGraphGroups.
  links.histogramDistributionGroups[0] = build.Begin({kAnchorBottom});
  build.Add(new LoudnessDistributionDisplay(&plug, kHistogramRect, histograms.loudness), {kAnchorBottom},
            kHistogramTip);
  build.End();
  links.histogramDistributionGroups[1] = build.Begin({kAnchorBottom});
  build.Add(new PlrDistributionDisplay(&plug, kHistogramRect, histograms.plr), {kAnchorBottom}, kHistogramTip);
  build.End();
  links.histogramDistributionGroups[1]->Hide();
  links.histogramDistributionGroups[2] = build.Begin({kAnchorBottom});
  build.Add(new TruePeakDistributionDisplay(&plug, kHistogramRect, histograms.truePeak), {kAnchorBottom},
            kHistogramTip);
  build.End();

  // Added after the last group has been closed, so the tabs belong to the panel itself and stay in
  // place whichever histogram group shows.
  build.Add(new ABTabs(&plug, plug.GetGraphMemoryA(), plug.GetGraphMemoryB(), RectF(680.f, 560.f, 770.f, 600.f)),
            {kAnchorMoveWithBottom}, "Utilize the A and B states to obtain two separate measurements.");
  build.End();
}

void BuildGraphPanel(EditorBuildContext& build)
{
  Quorvan_Meter& plug = build.plug;
  MeterEditorLinks& links = build.links;
  // Binds a reference straight from the link, without a null check; AddGraph relies on the same
  // pointer.
  DisplayProperties& display = *links.displayProperties;

  links.graphPanel = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorBottom});
  build.Add(new QuorvanTransparentWindow(RectF(780.f, 50.f, 1390.f, 555.f)), {kAnchorBottom, kAnchorRight});
  build.Add(new WindowSizeKnob(&plug, &display, RectF(780.f, 565.f, 900.f, 595.f), kWindowKnobGearing),
            {kAnchorMoveWithBottom},
            "Adjust the size of the graph window. Double click to set the custom range. Use 01:15:53, or 1h 15m 53s "
            "notation.");
  links.histogramMenu = build.Add(
      new HistogramModeDropDownMenu(&plug, RectF(920.f, 565.f, 1080.f, 595.f), &plug.GetHistogramModeHostDefaults()),
      {kAnchorMoveWithBottom},
      "Change the histogram mode. Pro tip: Use the Continuous mode if you are having difficulty obtaining "
      "measurements.");
  links.trackingSwitch = build.Add(new TrackingSwitch(&plug, RectF(1355.f, 565.f, 1380.f, 595.f)),
                                   {kAnchorMoveWithRight, kAnchorMoveWithBottom},
                                   "Toggle the scrolling of the histogram as new data is received.");
  // Ends at 1355, where the tracking switch begins, and is centred on the same height (580). Both
  // move with the right and bottom edges, so they stay side by side when the panel is resized.
  links.trackingSyncPausedSwitch =
      build.Add(new TrackingSyncPausedSwitch(&plug, RectF(1330.f, 575.f, 1355.f, 585.f)),
                {kAnchorMoveWithRight, kAnchorMoveWithBottom},
                "Enable to sync play head position when the playback is paused with Time Code histogram mode.");

  links.histogramGraphGroups[0] = BeginGraphGroup(build);
  links.loudnessGraph = AddGraph<LoggerDisplay>(
      build, "The loudness histogram allows for quick analysis of audio or video files through drag and drop "
             "functionality. Graph memory files can also be dropped here.");
  AddScale<MeterLines>(build, kGraphLines);
  AddScale<MeterText>(build, kGraphText);
  // These switches sit inside the loudness group, so they disappear together with its graph and
  // free the space for the other groups' buttons.
  AddDisplaySwitch(build, 1100.f, Param::ShowShortTermGraph, "S", "Enable the short-term loudness graph.");
  AddDisplaySwitch(build, 1130.f, Param::ShowMomentaryPlot, "M",
                   "Enable the momentary loudness graph. Pro tip: Disable the short-term graph to display a colored "
                   "momentary graph.");
  AddDisplaySwitch(build, 1160.f, Param::ShowTruePeakClipping, "T",
                   "Enable the true peak clipping indication. Pro tip: Disable the short-term and momentary graph to "
                   "display the true peak graph.");
  AddDisplaySwitch(build, 1190.f, Param::ShowDialogueIndication, "D",
                   "Enable the dialog detection indication, which will be displayed as a purple bar if voice is "
                   "detected.");
  AddDisplaySwitch(build, 1220.f, Param::ShowRelativeGateBar, "G",
                   "Enable the integrated loudness relative gate bar, which determines what values are discarded for "
                   "integrated loudness calculation.");
  build.End();

  links.histogramGraphGroups[1] = BeginGraphGroup(build);
  AddGraph<PLRDisplayHorizontal>(build, "The dynamic range histogram allows for quick analysis of audio or video "
                                        "files through drag and drop functionality. Graph memory files can also be "
                                        "dropped here.");
  AddScale<PLRLines>(build, kGraphLines);
  AddScale<PLRText>(build, kGraphText);
  build.Add(new ToogleButton(&plug, kGraphGroupButton, Param::ShowDynamicsTargets, "DR TARGET", false),
            {kAnchorMoveWithBottom}, "Toggle the display of dynamic range targets.");
  build.End();
  links.histogramGraphGroups[1]->Hide();

  links.histogramGraphGroups[2] = BeginGraphGroup(build);
  links.truePeakGraph = AddGraph<TruePeakDisplay>(
      build, "The true peak histogram allows for quick analysis of audio or video files through drag and drop "
             "functionality. Graph memory files can also be dropped here.");
  // The true peak scale has its own rects: its text is 35 units wide instead of 25, and its lines
  // start 10 units further right to make room for it.
  AddScale<MeterLinesTP>(build, RectF(820.f, 60.f, 830.f, 465.f));
  AddScale<MeterTextTP>(build, RectF(780.f, 50.f, 815.f, 475.f));
  build.Add(new ToogleButton(&plug, kGraphGroupButton, Param::TruePeakAlerts, "TP ALERTS", false),
            {kAnchorMoveWithBottom}, "Toggle true peak alerts.");
  build.End();

  // The view tabs lie on a blank control that keeps presses from the graph below them.
  build.Add(new BlankControl(&plug, RectF(1275.f, 425.f, 1380.f, 465.f)), {kAnchorMoveWithBottom, kAnchorMoveWithRight});
  // Uses the graphs' rect and anchors, so it keeps covering them at any panel size. As a child of
  // the panel, not of a group, one overlay serves all three views.
  links.pausedOverlay = build.Add(new PausedMeasurementsDraw(&plug, kGraphRect, &display, plug.GetIncomingAudio()),
                                  {kAnchorBottom, kAnchorRight, kAnchorLeft});
  build.Add(new HistogramViewSwitch(&plug, RectF(1275.f, 425.f, 1375.f, 465.f)),
            {kAnchorMoveWithBottom, kAnchorMoveWithRight},
            "Use these tabs to switch between the loudness, dynamic, and true peak histograms.");
  build.Add(new LoggerText(display, plug.GetTransport(), &plug, RectF(780.f, 475.f, 1380.f, 495.f)),
            {kAnchorMoveWithBottom, kAnchorRight, kAnchorLeft});
  build.Add(new InvertTimeCodeButton(&plug, RectF(1360.f, 465.f, 1380.f, 480.f), Param::InvertTimeCount),
            {kAnchorMoveWithBottom, kAnchorMoveWithRight}); // its tooltip is its own
  // One unit short of the graphs' right edge.
  auto* strip = build.Add(new LoggerDisplayControl(&plug.GetEngine(), display, &plug.GetTransport(), &plug,
                                                   RectF(780.f, 505.f, 1379.f, 545.f),
                                                   &plug.GetProcessingState().graphsWarmingUp),
                          {kAnchorMoveWithBottom, kAnchorRight, kAnchorLeft},
                          "Use this control to move the graph. Pro tip: You can also move the graph by clicking and "
                          "dragging on the histogram.");
  // The callback holds a plain pointer to the strip and does not own it, so it may only be called
  // while the strip exists.
  links.graphWindowSampleRate = [strip](int rateHz) { strip->SetSampleRate(rateHz); };
  links.droppedFileText = build.Add(new DragAndDropFileText(&plug, RectF(840.f, 425.f, 1255.f, 460.f)),
                                    {kAnchorMoveWithBottom, kAnchorRight});
  build.End();

  // Gives the new controls their starting rate, with any fraction cut off by the cast. Later
  // changes can reach the two graphs through their links and the strip through the callback above.
  const int rate = static_cast<int>(plug.GetSampleRate());
  links.loudnessGraph->SetSampleRate(rate);
  links.truePeakGraph->SetSampleRate(rate);
  strip->SetSampleRate(rate);
}
