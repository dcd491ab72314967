#include "meter/editor/builder/MainPageLayout.h"

#include <algorithm>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/editor/MeterEditorLinks.h"

namespace
{
// Beside the bars: 40 units of scale margin and two bar widths; each channel takes a bar and a gap.
constexpr float kBarsFixedRoom = 70.f;
constexpr float kRoomPerBar = 25.f;
constexpr float kInsetForOneOrTwoBars = 190.f;
// The widest window while the limits are opened for a resize to the panels.
constexpr float kOpenMaxWidth = 13900.f;

void SetShown(LayoutContainer* panel, bool shown)
{
  if (panel == nullptr)
    return;
  if (shown)
    panel->Show();
  else
    panel->Hide();
}

void SetShown(IControl* control, bool shown)
{
  if (control != nullptr)
    control->Hide(!shown);
}
} // namespace

void MainPageLayout::CaptureBuiltGeometry(const MeterEditorLinks& links, const RectF& peakBarsRect)
{
  const std::array<LayoutContainer*, kPanelCount> panels{links.peakPanel, links.loudnessPanel,
                                                         links.distributionPanel, links.graphPanel};
  for (std::size_t i = 0; i < panels.size(); ++i)
    mBuilt[i] = panels[i] != nullptr ? panels[i]->GetBounds() : RectF();
  mPeakBars = peakBarsRect;
}

float MainPageLayout::PeakPanelInset(int barCount) const
{
  if (barCount == 1 || barCount == 2)
    return kInsetForOneOrTwoBars;
  return mPeakBars.W() - kBarsFixedRoom - kRoomPerBar * static_cast<float>(barCount);
}

void MainPageLayout::Apply(MeterEditorLinks& links, IGraphicsResize* resize, const PanelSwitches& on, bool applyNow)
{
  // x: the left edge for the next panel; n: the sum of built widths; r: the width taken from
  // the peak meter panel.
  float x = 0.f, n = 0.f, r = 0.f;

  if (LayoutContainer* peak = links.peakPanel)
  {
    if (on.peakMeters)
    {
      const RectF& built = mBuilt[kPeakPanel];
      const float right = on.loudness ? built.right - PeakPanelInset(on.peakBarCount) : built.right;
      peak->MoveRightEdge(right - peak->GetBounds().right);
      peak->Show();
      n = built.W();
      x = peak->GetBounds().W();
      if (on.loudness)
        r = n - x;
    }
    else
      peak->Hide();
  }

  if (LayoutContainer* loudness = links.loudnessPanel)
  {
    SetShown(loudness, on.loudness);
    if (on.loudness)
    {
      loudness->MoveToX(x);
      n += mBuilt[kLoudnessPanel].W();
      x += loudness->GetBounds().W();
    }
  }

  if (LayoutContainer* distribution = links.distributionPanel)
  {
    SetShown(distribution, on.distribution);
    if (on.distribution)
    {
      if (x == 0.f)
        x = kLeftMargin;
      if (n == 0.f)
        n = kLeftMargin;
      distribution->MoveToX(x);
      n += mBuilt[kDistributionPanel].W();
      x += distribution->GetBounds().W();
    }
  }

  float need = 0.f;
  if (LayoutContainer* graph = links.graphPanel)
  {
    SetShown(graph, on.graph);
    if (on.graph)
    {
      if (x == 0.f)
        x = kLeftMargin;
      if (n == 0.f)
        n = kLeftMargin;
      graph->MoveToX(x);
      need = std::max(x + mBuilt[kGraphPanel].W(), kMinWindowWidth);
      n += mBuilt[kGraphPanel].W();
      x += graph->GetBounds().W();
    }
  }

  const bool meters = on.peakMeters || on.loudness;
  SetShown(links.bottomBarMenus, meters);
  const bool badge = (on.distribution || (on.peakMeters && on.loudness)) && meters;
  SetShown(links.presetInfoHolder, badge);
  SetShown(links.presetInfo, badge);
  SetShown(links.browseButton, x >= kBrowseButtonRoom);

  if (resize == nullptr)
    return;
  if (mMaximized)
  {
    resize->SetLayoutNotificationPending();
    return;
  }
  if (need == 0.f || need > resize->GetBaseWidth())
  {
    resize->SetSizeLimits(0.f, 0.f, kOpenMaxWidth, kMaxWindowHeight);
    resize->SetWindowSize(std::max(x, kMinWindowWidth), resize->GetBaseHeight());
  }
  const float minWidth = std::max(n - r, kMinWindowWidth);
  resize->SetSizeLimits(minWidth, kMinWindowHeight, on.graph ? kGraphGrowthFactor * minWidth : minWidth,
                        kMaxWindowHeight);
  if (applyNow)
    resize->StoreSize();
  else
    resize->SetStorePending();
}
