/*
 * Fills the loudness panel's right-hand column with numeric readouts, their captions and the
 * measurement buttons. The panel container must be open on entry, because controls added outside a
 * group join it directly. Values that give way to one another sit in groups over the same rows,
 * and those groups are stored in the editor links so that later code can show one and hide the
 * other. Creation order matters throughout, since later controls draw on top.
 */
#include "meter/editor/builder/MainPageSections.h"

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/controls/IconToggles.h"
#include "meter/controls/ToogleButton.h"
#include "meter/displays/ClippingChannelIndicator.h"
#include "meter/displays/ReadoutText.h"
#include "meter/displays/RecalculationIndicators.h"
#include "meter/displays/ResetSwitch.h"
#include "meter/displays/TextLabels.h"
#include "meter/editor/DragAndDropFileText.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanWindows.h"

namespace
{
const RectF kLoudnessPanel(340.f, 50.f, 660.f, 555.f);
// Frames the rows from y 65 down to 335, where the PLR caption ends; the held maxima start at 355,
// below the box.
const RectF kReadoutBox(490.f, 60.f, 650.f, 340.f);
const ColorARGB kLabelColor(255, 0xFA, 0xFA, 0xFA);
constexpr double kLabelSize = 12.0;

// Shared by the big and the small integrated readout, so both explain the value in the same words.
constexpr const char* kIntegratedTip =
    "This readout displays the relative gated loudness averaged over the entire measurement.";
constexpr const char* kRangeTip =
    "This readout displays the difference between the quietest and loudest parts of the entire measurement.";

// The readout column: every row keeps its proportional height in the panel.
RectF Row(float top, float bottom)
{
  // The row is centred on x 570, the same centre as the readout box (490 to 650), so centred text
  // lines up with the frame.
  return RectF(480.f, top, 660.f, bottom);
}

// A caption is 20 units high and goes directly under a 30-unit readout: a readout at 65 ends at
// 95, which is the top passed here.
void RowLabel(EditorBuildContext& build, const char* text, float top)
{
  build.Label(text, kLabelSize, kLabelColor, Row(top, top + 20.f), kAlignCentre, kAlignMiddle, kLabelScaled);
  // Anchor acts on the member added last, so it has to follow Label with no other control added in
  // between.
  build.Anchor({kAnchorCentreVertical});
}

// The kind selects the value and is also the index into links.readouts. Each kind therefore has
// one linked readout, and a second call with the same kind would replace the first pointer.
ReadoutText* Readout(EditorBuildContext& build, int kind, float top, const char* tooltip)
{
  auto* readout = build.Add(new ReadoutText(&build.plug, Row(top, top + 30.f), build.plug.GetEngine(), kind),
                            {kAnchorCentreVertical}, tooltip);
  build.links.readouts[static_cast<std::size_t>(kind)] = readout;
  return readout;
}

// A group of the panel that is shown or hidden as a whole; redraws inside it cover the panel.
LayoutContainer* BeginReadoutGroup(EditorBuildContext& build)
{
  // Opens a child of the loudness panel and leaves it open: the caller adds its rows and then
  // calls End, or the following controls would land in this group.
  LayoutContainer* group = build.Begin(build.links.loudnessPanel, {kAnchorBottom});
  // Added before the group's rows, so it lies beneath them.
  build.Add(new QuorvanTransparentWindow(kLoudnessPanel), {kAnchorBottom});
  return group;
}

// Display properties are handed over at construction, so BuildTopBar, which fills that link, has
// to run first. The callbacks hold references to the plug-in and the links, and both must outlive
// the button.
ResetSwitch* AddResetButton(EditorBuildContext& build)
{
  Quorvan_Meter& plug = build.plug;
  MeterEditorLinks& links = build.links;
  auto* reset = build.Add(new ResetSwitch(links.displayProperties, plug.GetTransport(), plug.GetEngine(),
                                          links.peakMeterBars, &plug, RectF(595.f, 510.f, 625.f, 540.f)),
                          {kAnchorMoveWithBottom}, "Click this button to clear all measurements.");
  // The measurement reset posts the GUI side (graph position, file texts, peak bars) to the tick.
  reset->SetMeasurementReset([&plug] { plug.ResetMeasurement(); });
  DistributionHistograms& histograms = plug.GetDistributions();
  // These point at the plug-in's own histograms rather than copies, so the button acts on the data
  // held there.
  reset->SetLoudnessDistribution(&histograms.loudness);
  reset->SetPlrDistribution(&histograms.plr);
  reset->SetTruePeakDistribution(&histograms.truePeak);
  // The dropped-file text comes with the graph panel, after the button.
  reset->SetDragAndDropFileText([&links]
                                {
                                  // The link is looked up when the callback runs, not now, and the
                                  // test covers a call made before the text exists.
                                  if (links.droppedFileText != nullptr)
                                    links.droppedFileText->ClearText();
                                });
  return reset;
}
} // namespace

void BuildLoudnessReadouts(EditorBuildContext& build)
{
  Quorvan_Meter& plug = build.plug;
  MeterEditorLinks& links = build.links;

  // The background and its outline come first so that every readout draws over them.
  build.Add(new RoundedRect(kReadoutBox, ColorARGB(255, 0x36, 0x3C, 0x45), 2.0),
            {kAnchorTopRelative, kAnchorBottomRelative});
  build.Add(new FocusRect(&plug, kReadoutBox, ColorARGB(255, 0x5E, 0x68, 0x77), 2.0),
            {kAnchorTopRelative, kAnchorBottomRelative});

  // The big readout: short-term, or the relative-gated integrated loudness beside the dialogue
  // readouts when that is asked for (the parameter refresh picks one).
  links.integratedReadoutGroup = BeginReadoutGroup(build);
  RowLabel(build, "SHORT TERM", 95.f);
  Readout(build, 2, 65.f, "This readout displays the loudness averaged over a 3-second interval.");
  build.End();
  // Uses the same rows as the short-term group, 65 to 115, so the two must not be visible
  // together.
  links.relativeIntegratedReadoutGroup = BeginReadoutGroup(build);
  RowLabel(build, "INTEGRATED", 95.f);
  // Created without Readout because slot 9 of links.readouts belongs to the smaller integrated
  // readout below; this one has a link of its own.
  links.bigIntegratedReadout =
      build.Add(new ReadoutText(&plug, Row(65.f, 95.f), plug.GetEngine(), 9), {kAnchorCentreVertical}, kIntegratedTip);
  build.End();
  // The short-term group is the one that shows at first.
  links.relativeIntegratedReadoutGroup->Hide();

  // Added between groups, directly to the panel, so it stays in place whichever group is shown.
  Readout(build, 7, 175.f, kRangeTip);
  RowLabel(build, "LOUDNESS RANGE", 205.f);

  // The normal and the dialogue group are alternatives for the same rows, 120 to 170 and 230 to
  // 280. The loudness range at 175 to 225 sits between them and belongs to neither.
  links.normalReadoutGroup = BeginReadoutGroup(build);
  Readout(build, 9, 120.f, kIntegratedTip);
  RowLabel(build, "INTEGRATED", 150.f);
  Readout(build, 11, 230.f,
          "This readout displays the difference between the true peak and loudness averaged over a 3-second "
          "interval.");
  RowLabel(build, "DYNAMICS (PSR)", 260.f);
  build.End();

  links.dialReadoutGroup = BeginReadoutGroup(build);
  Readout(build, 10, 120.f, "This readout displays the dialog gated loudness averaged over the entire measurement.");
  // Stands where the caption of the dialogue readout would be, with the captions' size and colour,
  // but as a control that is given the engine.
  build.Add(new TextDrawPercentageDI(&plug, plug.GetEngine(), kLabelSize, kLabelColor, Row(150.f, 170.f)),
            {kAnchorCentreVertical});
  Readout(build, 8, 230.f, kRangeTip);
  RowLabel(build, "LOUDNESS RANGE DIAL", 260.f);
  build.End();

  Readout(build, 12, 285.f,
          "This readout, also known as the peak-to-loudness ratio, displays the average dynamics by showing the "
          "difference between the maximum true peak and integrated loudness.");
  RowLabel(build, "AVG. DYNAMICS (PLR)", 315.f);
  // The three held maxima repeat every 50 units: 30 for the value and 20 for the line under it.
  Readout(build, 4, 355.f, "Holds the maximum momentary loudness value.");
  RowLabel(build, "MOMENTARY MAX", 385.f);
  Readout(build, 5, 405.f, "Holds the maximum short-term loudness value.");
  RowLabel(build, "SHORT TERM MAX", 435.f);
  Readout(build, 6, 455.f, "Holds the maximum true peak value.");
  // Takes the caption row of the true peak maximum: 455 + 30 = 485.
  build.Add(new ClippingChannelIndicator(plug.GetEngine(), &plug, Row(485.f, 505.f)), {kAnchorCentreVertical});

  // The measurement buttons along the panel's bottom.
  links.autoClearButton =
      build.Add(new ToogleButton(&plug, RectF(515.f, 515.f, 575.f, 535.f), Param::AutoClear, "AUTO", false),
                {kAnchorMoveWithBottom}, "Click this button to automatically clear all measurements.");
  links.playPauseSwitch = build.Add(new PlayPauseSwitch(&plug, RectF(365.f, 510.f, 395.f, 540.f)),
                                    {kAnchorMoveWithBottom}, "Click this button to pause and unpause measurements.");
  build.Add(new ToogleButton(&plug, RectF(415.f, 515.f, 475.f, 535.f), Param::PauseIntegratedRange, "INT-LRA", true),
            {kAnchorMoveWithBottom}, "Click this button to pause integrated and loudness range measurements.");
  AddResetButton(build);
  build.Add(new RecalculateSelectionIndicator(&plug, plug.GetGraphSelection(), RectF(350.f, 485.f, 495.f, 505.f)),
            {kAnchorMoveWithBottom},
            "This will indicate the recalculate selection timecode. Pro tip: While the readouts are frozen, the meter "
            "is analyzing in the background and you can return to live metering by clearing the selection.");
  // Sits in the panel's top right corner (right 660, top 50) and shares its graph selection with
  // the indicator above. It overlaps the first readout row, so being added last keeps it on top.
  build.Add(new RecalculateLoadingAnimation(RectF(630.f, 50.f, 660.f, 80.f), plug.GetGraphSelection()),
            {kAnchorCentreVertical});
}
