#include "meter/editor/builder/MainPageLayout.h"

#include <algorithm>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/editor/GroupVisibility.h"
#include "meter/editor/MeterEditorLinks.h"

namespace
{
// Beside the bars: 40 units of scale margin and two bar widths; each channel takes a bar and a gap.
constexpr float kBarsFixedRoom = 70.f;
constexpr float kRoomPerBar = 25.f;
constexpr float kInsetForOneOrTwoBars = 190.f;
// The widest window while the limits are opened for a resize to the panels.
constexpr float kOpenMaxWidth = 13900.f;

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
    ShowGroup(loudness, on.loudness);
    if (on.loudness)
    {
      loudness->MoveToX(x);
      n += mBuilt[kLoudnessPanel].W();
      x += loudness->GetBounds().W();
    }
  }

  // The distribution and graph panels follow with a left margin when nothing stands before them;
  // returns the panel's left edge.
  const auto placeSidePanel = [&](LayoutContainer& panel, Panel which) {
    if (x == 0.f)
      x = kLeftMargin;
    if (n == 0.f)
      n = kLeftMargin;
    const float left = x;
    panel.MoveToX(left);
    n += mBuilt[which].W();
    x += panel.GetBounds().W();
    return left;
  };
  if (LayoutContainer* distribution = links.distributionPanel)
  {
    ShowGroup(distribution, on.distribution);
    if (on.distribution)
      placeSidePanel(*distribution, kDistributionPanel);
  }

  float need = 0.f;
  if (LayoutContainer* graph = links.graphPanel)
  {
    ShowGroup(graph, on.graph);
    if (on.graph)
      need = std::max(placeSidePanel(*graph, kGraphPanel) + mBuilt[kGraphPanel].W(), kMinWindowWidth);
  }

  const bool meters = on.peakMeters || on.loudness;
  ShowGroup(links.bottomBarMenus, meters);
  const bool badge = (on.distribution || (on.peakMeters && on.loudness)) && meters;
  ShowGroup(links.presetInfoHolder, badge);
  ShowControl(links.presetInfo, badge);
  ShowControl(links.browseButton, x >= kBrowseButtonRoom);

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
