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
class ChannelDropDownMenu;
class QuorvanDropDownMenuControlBase;
class HistogramModeDropDownMenu;
class ExportCreatePDF;
class ExportFileNameSelector;
class DragAndDrop;
class EndWindowAnimation;
class EndTabsAnimation;
class QuorvanPeakMeterBars;
class DragAndDropFileText;
class QuorvanMessageBox;
class ReadoutText;

// The plug-in's non-owning pointers to the editor's objects that parameter changes act on.
// The editor builder fills them; every pointer is null until then and stays valid while the
// editor exists. Used on the GUI thread, except the atomic flags of the displays.
struct MeterEditorLinks
{
  // Switches whose value follows their parameter.
  IControl* trackingSwitch = nullptr;     // Param::GraphTracking
  IControl* playPauseSwitch = nullptr;    // Param::PlayPause
  IControl* dialReadoutsSwitch = nullptr; // Param::DialogReadouts
  // Controls grayed out or enabled.
  IControl* autoClearButton = nullptr;          // Param::AutoClear, grayed in CONTINUOUS
  IControl* trackingSyncPausedSwitch = nullptr; // Param::SyncPlayheadWhilePaused, enabled in TIME CODE
  IControl* toleranceLabel = nullptr;           // Param::NormalizationTargetHitRange, with
                                                // Param::NormalizationRequireHittingTarget
  IControl* toleranceKnob = nullptr;
  // Check boxes whose parameter mirrors a key of the "Settings" store.
  IControl* newsCheckbox = nullptr;       // Param::EnableNews
  IControl* darkThemeCheckbox = nullptr;  // Param::PluginDarkTheme
  IControl* appSessionCheckbox = nullptr; // Param::SaveAppSession
  IControl* gpuCheckbox = nullptr;        // Param::GpuRendering

  // The colour-zone bars; the dynamics one is grayed while the colours are automatic.
  PLRColorKnob* dynamicsColorKnob = nullptr;
  LoudnessColorKnob* loudnessColorKnob = nullptr;
  StandardDropDownMenu* presetMenu = nullptr;
  ChannelDropDownMenu* channelMenu = nullptr;
  QuorvanDropDownMenuControlBase* exportFolderMenu = nullptr; // ExportPathSelection once the window is built
  ExportFileNameSelector* exportFileNameSelector = nullptr;
  HistogramModeDropDownMenu* histogramMenu = nullptr;
  ExportCreatePDF* exportControl = nullptr;
  DragAndDrop* dropZone = nullptr;
  // The NORMALIZE page's custom folder text.
  std::function<std::string()> normalizationCustomPath;

  DisplayProperties* displayProperties = nullptr;
  LoggerDisplay* loudnessGraph = nullptr;
  TruePeakDisplay* truePeakGraph = nullptr;
  PausedMeasurementsDraw* pausedOverlay = nullptr;
  // Gives the graph window strip (LoggerDisplayControl::SetSampleRate) the rate; set by the
  // builder with the strip.
  std::function<void(int rateHz)> graphWindowSampleRate;

  // Animations of the windows (settings, view, export) and of their page groups; a page
  // change of the settings window also slides the TARGETS tabs, of the export window the
  // DOLBY CSV tabs.
  std::array<EndWindowAnimation*, 3> windowAnimations{};
  std::array<EndTabsAnimation*, 3> windowPageSlides{};
  EndTabsAnimation* settingsTabsSlide = nullptr;
  EndTabsAnimation* exportTabsSlide = nullptr;
  // Tab slides of Param::TargetsTab, DolbyCsvTab, LoudnessSettingsTab and TruePeakSettingsTab, and the direction their tab control last moved
  // (+1 to a higher tab; LinkTabSlideDirection of meter/editor/TabSlideLinks.h links a tab row).
  std::array<EndTabsAnimation*, 4> tabSlides{};
  std::array<std::function<int()>, 4> tabLastMove;

  // Layout groups. Windows: 0 settings (Param::SettingsWindowOpen), 1 view (ViewWindowOpen),
  // 2 export (ExportWindowOpen); the settings and the export window share the right top-bar group, the view window has the left one.
  std::array<LayoutContainer*, 3> windows{};
  LayoutContainer* topBarRight = nullptr;
  LayoutContainer* topBarLeft = nullptr;
  std::array<LayoutContainer*, 8> settingsPages{}; // Param::SettingsPage
  std::array<LayoutContainer*, 3> viewPages{};     // Param::ViewPage
  std::array<LayoutContainer*, 4> exportPages{};   // Param::ExportPage
  std::array<LayoutContainer*, 3> targetsTabs{};   // Param::TargetsTab: MAIN, DIAL, DYNAMIC
  std::array<LayoutContainer*, 3> loudnessTabs{};  // Param::LoudnessSettingsTab: ALGO, COLORS, OPTIONS
  std::array<LayoutContainer*, 2> peakMeterTabs{}; // Param::TruePeakSettingsTab: ALGO, OPTIONS
  std::array<LayoutContainer*, 2> dolbyCsvTabs{};  // Param::DolbyCsvTab: DIAL, EBU
  // Param::HistogramView: graph and distribution groups of loudness, dynamics and true peak.
  std::array<LayoutContainer*, 3> histogramGraphGroups{};
  std::array<LayoutContainer*, 3> histogramDistributionGroups{};
  std::array<LayoutContainer*, 5> meterBarGroups{}; // Param::MeterBarType
  LayoutContainer* graphCompressionGroup = nullptr; // Param::SaveGraphs
  LayoutContainer* imageOptionsGroup = nullptr;     // Param::ExportFileType
  LayoutContainer* csvIntervalGroup = nullptr;      // Param::ExportFileType
  LayoutContainer* autoColorGroup = nullptr;        // Param::AutoColors
  LayoutContainer* normalReadoutGroup = nullptr;    // Param::DialogReadouts
  LayoutContainer* dialReadoutGroup = nullptr;      // Param::DialogReadouts
  LayoutContainer* dialGateGroup = nullptr;         // Param::DialogReadouts: MinDialogPercent and DialGateMode
  LayoutContainer* integratedReadoutGroup = nullptr;         // Param::PersistentIntegratedReadout
  LayoutContainer* relativeIntegratedReadoutGroup = nullptr; // Param::PersistentIntegratedReadout
  LayoutContainer* exportRangeGroup = nullptr;               // Param::ExportSpecifyRange
  // Param::InfiniteDialogueWarning, ShortTermDialogueWarning, InfiniteAllWarning,
  // IntegratedEbuWarning, RangeEbuWarning and TruePeakValueWarning in that order.
  std::array<LayoutContainer*, 6> dolbyWarningGroups{};

  // The editor builder's trees: the root (every page) and the tooltip bar's own tree.
  LayoutContainer* root = nullptr;
  LayoutContainer* tooltipTree = nullptr;
  // The main page's bars and panels; the panel layout places and shows the panels.
  LayoutContainer* topBar = nullptr;
  LayoutContainer* bottomBar = nullptr;
  LayoutContainer* bottomBarMenus = nullptr; // the channel and preset menus
  LayoutContainer* peakPanel = nullptr;
  LayoutContainer* loudnessPanel = nullptr;
  LayoutContainer* distributionPanel = nullptr;
  LayoutContainer* graphPanel = nullptr;
  // The preset-information icon beside the preset menu, in a holder of its own.
  LayoutContainer* presetInfoHolder = nullptr;
  IControl* presetInfo = nullptr;
  IControl* browseButton = nullptr; // hidden while the shown panels are narrow
  QuorvanPeakMeterBars* peakMeterBars = nullptr;
  DragAndDropFileText* droppedFileText = nullptr;
  QuorvanMessageBox* messageBox = nullptr;
  // The main page's readouts by readout kind (1 to 12); the big integrated readout apart.
  std::array<ReadoutText*, 13> readouts{};
  ReadoutText* bigIntegratedReadout = nullptr;
};
