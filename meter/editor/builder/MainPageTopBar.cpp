#include "meter/editor/builder/MainPageSections.h"

#include "meter/Quorvan_Meter.h"
#include "meter/controls/BrowseFile.h"
#include "meter/controls/WindowButtons.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/MeterDisplayLinks.h"
#include "meter/editor/MeterEditorLinks.h"

namespace
{
const RectF kTopBar(0.f, 0.f, 1390.f, 50.f);
// The top bar's switches hop once when the editor first opens.
constexpr double kTopBarHop = 1.0;
} // namespace

// The bar stretches with the window and slides up out of view while the bars are hidden; the
// browse button and the right group keep their distance to the right edge.
void BuildTopBar(EditorBuildContext& build)
{
  Quorvan_Meter* plug = &build.plug;
  MeterEditorLinks& links = build.links;
  links.topBar = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorRight});
  // The shared view state of every display, first of all controls.
  links.displayProperties = build.Add(new DisplayProperties(MakeDisplayLinks(build.plug)), {kAnchorRight});
  build.Add(new TopRoundedRect(plug, kTopBar, 0.0), {kAnchorRight});
  build.Add(new TitleDraw(plug, kTopBar), {kAnchorRight});
  links.browseButton = build.Add(new BrowseFile(plug, RectF(1215.f, 10.f, 1300.f, 40.f)), {kAnchorMoveWithRight},
                                 "Select an audio or video file for quick analysis.");

  links.topBarRight = build.Begin({kAnchorRight});
  build.Add(new SettingsSwitch(plug, RectF(1345.f, 5.f, 1385.f, 45.f), Param::SettingsWindowOpen, kTopBarHop),
            {kAnchorMoveWithRight},
            "The settings button opens the menu to adjust loudness and dynamics settings.");
  build.Add(new ExportSwitch(plug, RectF(1305.f, 5.f, 1345.f, 45.f), Param::ExportWindowOpen, kTopBarHop),
            {kAnchorMoveWithRight},
            "The export button opens the menu to export loudness and dynamic range graphs.");
  build.End();

  links.topBarLeft = build.Begin({});
  build.Add(new ViewSelectorButton(plug, RectF(5.f, 5.f, 45.f, 45.f), Param::ViewWindowOpen, kTopBarHop),
            "The view button opens the menu to change the GUI, text scaling, and window size.");
  build.End();
  build.End();
}

// In the root container itself: its centre keeps its share of the window width, so it stays at
// the top centre, half above the window's top edge, and stays put when the bars slide away.
void BuildBarToggle(EditorBuildContext& build)
{
  build.Add(new HideTopBottomBarsButton(&build.plug, RectF(675.f, -15.f, 715.f, 15.f)), {kAnchorCentreHorizontal},
            "Toggle the visibility of top and bottom bars.");
}
