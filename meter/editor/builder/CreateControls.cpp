#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/editor/builder/MainPageLayout.h"
#include "meter/editor/builder/MainPageSections.h"
#include "meter/editor/builder/TopLayer.h"

// Runs once, from the constructor, with the editor at its design size and scales of 1: the
// containers clamp their bounds to the window's logical size while they are filled.
void Quorvan_Meter::CreateControls(IGraphics* graphics)
{
  if (graphics == nullptr)
    return;
  MeterEditorLinks& links = GetEditorLinks();
  EditorBuildContext build(*graphics, *this, links);

  // Every page lives in the root tree.
  links.root = build.BeginTree();
  BuildTopBar(build);
  BuildBottomBar(build);
  BuildPeakMeterPanel(build);
  links.loudnessPanel = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorBottom});
  BuildLoudnessMeterBars(build);
  BuildLoudnessReadouts(build);
  build.End();
  BuildDistributionPanel(build);
  BuildGraphPanel(build);
  BuildBarToggle(build);
  BuildExportWindow(build);

  BuildTopLayer(build);
  build.End();
  // The panel layout works from the panels as built.
  QuorvanPeakMeterBars* bars = links.peakMeterBars;
  mPanelLayout->CaptureBuiltGeometry(links, bars != nullptr ? bars->GetDrawRect() : RectF());

  BuildTooltipBar(build);
  BuildMessageBox(build);
  FinishBuild(build);
}
