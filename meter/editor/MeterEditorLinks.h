#pragma once

#include <array>
#include <functional>
#include <string>

class IControl;
class LayoutContainer;
class DisplayProperties;
class LoggerDisplay;
class TruePeakDisplay;
class PausedMeasurementsDraw;
class PLRColorKnob;
class LoudnessColorKnob;
class StandardDropDownMenu;
class QuorvanDropDownMenuControlBase;
class HistogramModeDropDownMenu;
class ExportCreatePDF;
class DragAndDrop;
class EndWindowAnimation;
class EndTabsAnimation;

// The plug-in's non-owning pointers to the editor's objects that parameter changes act on.
// The editor builder fills them; every pointer is null until then and stays valid while the
// editor exists. Used on the GUI thread, except the atomic flags of the displays.
struct MeterEditorLinks
{
  // Switches whose value follows their parameter.
  IControl* trackingSwitch = nullptr;    // 8
  IControl* playPauseSwitch = nullptr;   // 56
  IControl* dialReadoutsSwitch = nullptr; // 90
  // Controls grayed out or enabled.
  IControl* autoClearButton = nullptr;          // 18, grayed in CONTINUOUS
  IControl* trackingSyncPausedSwitch = nullptr; // 218, enabled in TIME CODE
  IControl* toleranceLabel = nullptr;           // 116, with 115
  IControl* toleranceKnob = nullptr;
  // Check boxes whose parameter mirrors a key of the "Settings" store.
  IControl* newsCheckbox = nullptr;       // 60
  IControl* darkThemeCheckbox = nullptr;  // 68
  IControl* appSessionCheckbox = nullptr; // 81
  IControl* gpuCheckbox = nullptr;        // 108

  PLRColorKnob* dynamicsColorKnob = nullptr;
  LoudnessColorKnob* loudnessColorKnob = nullptr;
  // The control that draws the dynamics colour bar (grayed while the colours are automatic).
  IControl* dynamicsColorKnobControl = nullptr;
  StandardDropDownMenu* presetMenu = nullptr;
  QuorvanDropDownMenuControlBase* exportFolderMenu = nullptr;
  HistogramModeDropDownMenu* histogramMenu = nullptr;
  ExportCreatePDF* exportControl = nullptr;
  DragAndDrop* dropZone = nullptr;
  // The NORMALIZE page's custom folder text.
  std::function<std::string()> normalizationCustomPath;

  DisplayProperties* displayProperties = nullptr;
  LoggerDisplay* loudnessGraph = nullptr;
  TruePeakDisplay* truePeakGraph = nullptr;
  PausedMeasurementsDraw* pausedOverlay = nullptr;

  // Animations of the windows (settings, view, export) and of their page groups; a page
  // change of the settings window also slides the TARGETS tabs, of the export window the
  // DOLBY CSV tabs.
  std::array<EndWindowAnimation*, 3> windowAnimations{};
  std::array<EndTabsAnimation*, 3> windowPageSlides{};
  EndTabsAnimation* settingsTabsSlide = nullptr;
  EndTabsAnimation* exportTabsSlide = nullptr;
  // Tab slides of 31, 119, 172 and 192, and the direction their tab control last moved
  // (+1 to a higher tab).
  std::array<EndTabsAnimation*, 4> tabSlides{};
  std::array<std::function<int()>, 4> tabLastMove;

  // Layout groups. Windows: 0 settings (23), 1 view (24), 2 export (25); the settings and the
  // export window share the right top-bar group, the view window has the left one.
  std::array<LayoutContainer*, 3> windows{};
  LayoutContainer* topBarRight = nullptr;
  LayoutContainer* topBarLeft = nullptr;
  std::array<LayoutContainer*, 8> settingsPages{}; // 30
  std::array<LayoutContainer*, 3> viewPages{};     // 107
  std::array<LayoutContainer*, 4> exportPages{};   // 118
  std::array<LayoutContainer*, 3> targetsTabs{};   // 31: MAIN, DIAL, DYNAMIC
  std::array<LayoutContainer*, 3> loudnessTabs{};  // 172: ALGO, COLORS, OPTIONS
  std::array<LayoutContainer*, 2> peakMeterTabs{}; // 192: ALGO, OPTIONS
  std::array<LayoutContainer*, 2> dolbyCsvTabs{};  // 119: DIAL, EBU
  // 29: graph and distribution groups of loudness, dynamics and true peak.
  std::array<LayoutContainer*, 3> histogramGraphGroups{};
  std::array<LayoutContainer*, 3> histogramDistributionGroups{};
  std::array<LayoutContainer*, 5> meterBarGroups{}; // 89
  LayoutContainer* graphCompressionGroup = nullptr; // 49
  LayoutContainer* imageOptionsGroup = nullptr;     // 71
  LayoutContainer* csvIntervalGroup = nullptr;      // 71
  LayoutContainer* autoColorGroup = nullptr;        // 78
  LayoutContainer* normalReadoutGroup = nullptr;    // 90
  LayoutContainer* dialReadoutGroup = nullptr;      // 90
  LayoutContainer* dialGateGroup = nullptr;         // 90: parameters 97 and 98
  LayoutContainer* integratedReadoutGroup = nullptr;         // 110
  LayoutContainer* relativeIntegratedReadoutGroup = nullptr; // 110
  LayoutContainer* exportRangeGroup = nullptr;               // 139
  // 120, 124, 127, 131, 135, 137 in that order.
  std::array<LayoutContainer*, 6> dolbyWarningGroups{};
};
