#pragma once
// Where the main page's four panels sit: the shown ones from left to right without gaps, the peak
// meter panel narrowed to its bars beside the loudness meter panel, the bottom-bar menus, the
// preset badge and the browse button shown by the room they have, and the window's size limits
// kept so that it is never narrower than the panels and grows wider only with the graph panel,
// which takes the extra width. GUI thread only.

#include <array>

#include "qgraphics/qg_types.h"

class IGraphicsResize;
struct MeterEditorLinks;

// Which panels are on, and how many peak meter bars they show.
struct PanelSwitches
{
  bool peakMeters = false;
  bool loudness = false;
  bool distribution = false;
  bool graph = false;
  int peakBarCount = 2;
};

class MainPageLayout
{
public:
  // The window is never narrower than this, whichever panels show.
  static constexpr float kMinWindowWidth = 320.f;
  static constexpr float kMinWindowHeight = 630.f;
  static constexpr float kMaxWindowHeight = 6300.f;
  // A window with the graph grows to this many times its minimum width.
  static constexpr float kGraphGrowthFactor = 10.f;
  // The left margin of the distribution or graph panel when no meter panel stands before it.
  static constexpr float kLeftMargin = 10.f;
  // The browse button needs this much width of panels.
  static constexpr float kBrowseButtonRoom = 520.f;

  // The panels' bounds and the peak meter bars' rect as the builder left them.
  void CaptureBuiltGeometry(const MeterEditorLinks& links, const RectF& peakBarsRect);
  // Places, shows and hides the panels and what depends on them; the size limits and the window
  // size are applied at once with applyNow, else at the resize control's next tick, and left
  // alone (only noted as due) while the window is maximised.
  void Apply(MeterEditorLinks& links, IGraphicsResize* resize, const PanelSwitches& on, bool applyNow);
  // How far the peak meter panel's right edge comes in beside the loudness meter panel (negative
  // widens it): 190 for one or two bars, else the room the bars leave.
  float PeakPanelInset(int barCount) const;

  bool IsMaximized() const { return mMaximized; }
  void SetMaximized(bool maximized) { mMaximized = maximized; }

private:
  enum Panel
  {
    kPeakPanel,
    kLoudnessPanel,
    kDistributionPanel,
    kGraphPanel,
    kPanelCount
  };
  std::array<RectF, kPanelCount> mBuilt{};
  RectF mPeakBars;
  bool mMaximized = false;
};
