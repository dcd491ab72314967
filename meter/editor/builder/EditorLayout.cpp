/*
 * Fits the editor's parts to the window's size, the tooltip strip and the sliding bars.
 * OnLayoutChange moves the root tree, graph panel, tooltip bar and message box, and
 * FollowBarsAnimation repeats it when the bars' animation has moved since. Which panels show, and
 * whether the window is maximised, is passed on to mPanelLayout.
 */
#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanMessageBox.h"
#include "meter/editor/builder/MainPageLayout.h"

namespace
{
// The tooltip bar's strip under the pages, and how far the bars slide out.
constexpr float kTooltipBarHeight = 25.f;
constexpr float kBarSlide = 50.5f;

// Every edge of a rect set, through the resize control's recorded rects when it keeps them.
void PlaceControl(IGraphicsResize* resize, IControl& control, const RectF& rect)
{
  if (resize != nullptr && resize->IsRecorded(&control))
  {
    resize->SetRecordedLeft(&control, rect.left, IGraphicsResize::kRecordedBoth);
    resize->SetRecordedTop(&control, rect.top, IGraphicsResize::kRecordedBoth);
    resize->SetRecordedRight(&control, rect.right, IGraphicsResize::kRecordedBoth);
    resize->SetRecordedBottom(&control, rect.bottom, IGraphicsResize::kRecordedBoth);
    return;
  }
  // Without recorded rects the control is moved directly, drawing and mouse area alike.
  control.SetDrawRect(rect);
  control.SetTargetRect(rect);
}
} // namespace

void Quorvan_Meter::OnLayoutChange(float width, float height, uint8_t mode)
{
  IGraphics* editor = GetEditorWindow();
  if (editor == nullptr)
    return;
  // Latched: a later call with mode 0, such as the one from FollowBarsAnimation, leaves it set.
  if (mode != 0)
    mStretchLayout = true;
  MeterEditorLinks& links = mEditorLinks;
  // With tooltips on, a height of 605 leaves 580 for the pages.
  const float available = GetParam(Param::EnableTooltips)->Bool() ? height - kTooltipBarHeight : height;
  // Kept so that FollowBarsAnimation can tell whether this layout still matches the animation.
  mLaidOutBarsValue = GetBarsAnimation().GetValue();
  const float slide = static_cast<float>(mLaidOutBarsValue) * kBarSlide;
  if (LayoutContainer* root = links.root)
  {
    // The Move calls take distances, hence wanted edge minus present edge. With the bars' value at
    // 1 and 580 available, the top goes to -50.5 and the bottom to 681.
    root->MoveTopEdge(-slide - root->GetBounds().top);
    root->MoveRightEdge(width - root->GetBounds().right);
    root->MoveBottomEdge(available + 2.f * slide - root->GetBounds().bottom);
  }
  // The graph follows the right edge only after a layout with a nonzero mode and while it is
  // switched on.
  if (LayoutContainer* graph = links.graphPanel; graph != nullptr && mStretchLayout &&
                                                  GetParam(Param::ShowHistogramGraph)->Bool())
    graph->MoveRightEdge(width - graph->GetBounds().right);
  if (LayoutContainer* tooltips = links.tooltipTree)
  {
    tooltips->MoveY(available - tooltips->GetBounds().top);
    tooltips->MoveRightEdge(width - tooltips->GetBounds().right);
    tooltips->MoveBottomEdge(available + kTooltipBarHeight - tooltips->GetBounds().bottom);
  }
  if (QuorvanMessageBox* box = links.messageBox)
    PlaceControl(IGraphicsResize::FromPlug(this), *box, RectF(0.f, 0.f, width, available));
  editor->SetAllControlsDirty(false);
}

void Quorvan_Meter::FollowBarsAnimation()
{
  IGraphics* editor = GetEditorWindow();
  // An exact comparison is enough: once the animation rests, the value equals the stored one and
  // no further layout runs.
  if (editor == nullptr || GetBarsAnimation().GetValue() == mLaidOutBarsValue)
    return;
  OnLayoutChange(editor->GetLogicalWidth(), editor->GetLogicalHeight(), 0);
}

void Quorvan_Meter::LayoutPanels(bool applyNow)
{
  if (GetEditorWindow() == nullptr)
    return;
  PanelSwitches on;
  on.peakMeters = GetParam(Param::ShowPeakMeters)->Bool();
  on.loudness = GetParam(Param::ShowReadouts)->Bool();
  on.distribution = GetParam(Param::ShowDistributionGraph)->Bool();
  on.graph = GetParam(Param::ShowHistogramGraph)->Bool();
  // The bars' own count: parameter 199 kept to the bars there are, or the layout's channels.
  if (QuorvanPeakMeterBars* bars = mEditorLinks.peakMeterBars)
    on.peakBarCount = bars->BarCount();
  mPanelLayout->Apply(mEditorLinks, IGraphicsResize::FromPlug(this), on, applyNow);
}

void Quorvan_Meter::SetWindowMaximized(bool maximized)
{
  // Set before the resize control is looked up, so the state is kept even when there is none.
  mPanelLayout->SetMaximized(maximized);
  IGraphicsResize* resize = IGraphicsResize::FromPlug(this);
  if (resize == nullptr)
    return;
  if (IControl* handle = resize->GetRightHandle())
    handle->Hide(maximized);
  if (IControl* handle = resize->GetBottomHandle())
    handle->Hide(maximized);
  resize->Hide(maximized);
  // While maximised the window's size is stored as the window gives it, without the limits.
  resize->SetUnclamped(maximized);
}

bool Quorvan_Meter::IsWindowMaximized() const
{
  return mPanelLayout->IsMaximized();
}
