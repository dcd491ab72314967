#include "meter/editor/builder/TopLayer.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/controls/ToolTipControl.h"
#include "meter/editor/InformationPanels.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanMessageBox.h"
#include "meter/editor/builder/MainPageSections.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/news/NewsPannel.h"

namespace
{
// The page area: everything above the tooltip bar.
const RectF kPageArea(0.f, 0.f, 1390.f, 605.f);
const RectF kTooltipBar(0.f, 605.f, 1390.f, 630.f);
const RectF kDesignArea(0.f, 0.f, 1390.f, 630.f);
// Beside the preset menu in the bottom bar.
const RectF kPresetInfoIcon(310.f, 570.f, 330.f, 590.f);
const RectF kNewsBox(200.f, 100.f, 1190.f, 500.f);
} // namespace

void BuildTopLayer(EditorBuildContext& build)
{
  // The preset badge follows the bottom bar; the panel layout shows it where there is room.
  build.links.presetInfoHolder = build.Begin(build.links.root, {kAnchorMoveWithTop, kAnchorMoveWithBottom});
  build.links.presetInfo = build.Add(new PresetTargetsInfo(&build.plug, kPresetInfoIcon), {kAnchorMoveWithBottom});
  build.End();

  build.Begin(build.links.root, {kAnchorAll});
  // Above the pages and windows; the daily check runs in its tick.
  const NewsPanelOptions news{kQuorvanBuildWord, kQuorvanCommandLineBuild};
  build.links.newsPanel = build.Add(
      new NewsPannel(&build.plug, build.plug.GetSettingsStore(), build.plug.GetNewsStore(), kNewsBox, news),
      {kAnchorBottom, kAnchorRight});
  // The one list that every drop-down button opens, above every page and window.
  build.Add(new QuorvanDropDownMenuGlobal(kPageArea), {kAnchorBottom, kAnchorRight});
  // Over every page control, stretching with the editor: files enter the analysis here.
  build.links.dropZone = build.Add(new DragAndDrop(&build.plug, kPageArea), {kAnchorBottom, kAnchorRight});
  // Exports describe the file the drop zone analysed.
  if (build.links.exportControl != nullptr)
    build.links.exportControl->SetDragAndDrop(build.links.dropZone);
  build.End();
}

void BuildTooltipBar(EditorBuildContext& build)
{
  build.links.tooltipTree = build.BeginTree();
  build.Add(new ToolTipControl(&build.plug, kTooltipBar), {kAnchorMoveWithBottom, kAnchorRight});
  build.End();
}

void BuildMessageBox(EditorBuildContext& build)
{
  auto* box = build.Add(new QuorvanMessageBox(kDesignArea));
  build.links.messageBox = box;
  build.graphics.SetMessageBoxControl(box);
  build.graphics.EnableCustomMessageBox(true);
}

void FinishBuild(EditorBuildContext& build)
{
  build.graphics.ShareGlobalObject(&build.plug.GetColorAdjustStack());
  build.graphics.SetAllControlsDirty(false);
}
