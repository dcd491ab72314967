// The meter's reaction to parameter changes: engine settings, measurement resets, the preset
// mark, colour zones and the editor's windows, pages, tabs and groups. Engine and parameter
// effects happen at once under the spin lock; what changes controls is posted to the GUI
// thread (EditorTaskQueue), because a change may come from a host thread, the audio thread or
// the file job's worker.

#include "meter/Quorvan_Meter.h"

#include "engine/ChannelLayouts.h"
#include "meter/controls/ColorKnobBase.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/export/ExportCreatePDF.h"
#include "common/Formatting.h"
#include "meter/displays/GraphDisplays.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "meter/core/SettingsStores.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "meter/controls/WindowAnimations.h"

#include <cmath>

namespace
{
constexpr int kSourceHost = kParamSourceHost;
constexpr int kSourceStateLoad = kParamSourceStateLoad;

constexpr double kPowerFloorDb = -120.0;
constexpr double kGateDisabledDb = -100.0;
constexpr double kGainFloorDb = -200.0;
constexpr int kTimeCodeMode = 1;
constexpr int kContinuousMode = 3;

void ShowGroup(LayoutContainer* group, bool shown)
{
  if (group == nullptr)
    return;
  if (shown)
    group->Show();
  else
    group->Hide();
}

// Graying a group grays its members and sub-groups; enabling restores them unless an
// ancestor is grayed.
void EnableGroup(LayoutContainer* group, bool enabled)
{
  if (group == nullptr)
    return;
  if (enabled)
    group->UnGraySubtree();
  else
    group->GrayOutSubtree();
}

void EnableControl(IControl* control, bool enabled)
{
  if (control != nullptr)
    control->GrayOut(!enabled);
}

template <std::size_t N> void ShowOnly(const std::array<LayoutContainer*, N>& groups, std::size_t shown)
{
  for (std::size_t i = 0; i < N; ++i)
    if (i != shown)
      ShowGroup(groups[i], false);
  if (shown < N)
    ShowGroup(groups[shown], true);
}

// A tab value beyond the tabs selects the last one.
std::size_t TabOf(int value, std::size_t count)
{
  return value >= 0 && static_cast<std::size_t>(value) < count ? static_cast<std::size_t>(value) : count - 1;
}

struct SettingsMirror
{
  int paramIdx;
  const char* key;
};
constexpr SettingsMirror kSettingsMirrors[] = {
    {Param::EnableNews, "Enable News"},
    {Param::PluginDarkTheme, "Plugin Dark Theme"},
    {Param::SaveAppSession, "Save App Session"},
    {Param::GpuRendering, "GPU Rendering V1"},
};
} // namespace

// One parameter change: the handlers of the indices, with the source and the plug-in.
class ParamChangeHandler
{
public:
  ParamChangeHandler(Quorvan_Meter& meter, int source) : m(meter), mSource(source) {}

  void Run(int index);

private:
  IParam& P(int index) const { return *m.GetParam(index); }
  double V(int index) const { return P(index).Value(); }
  bool On(int index) const { return P(index).Bool(); }
  int I(int index) const { return P(index).Int(); }
  bool Restoring() const { return mSource == kSourceStateLoad; }
  MeterEditorLinks& Links() const { return m.mEditorLinks; }
  void Post(std::function<void()> task) { m.mEditorTasks.Post(std::move(task)); }
  // Controls bound to the parameter take the normalised value; nothing is sent back.
  void PostControlValue(int index, double normalized);

  void MarkPresetModified();
  void RecomputeGateFactor();
  void ResetMeasurementForChange();
  void ApplyMeasurementMode();
  void ApplyChannelLayout();
  void Window(int index);
  void Panels();
  void Pages(int index);
  void Tabs(int index);
  void AutoDynamicsColors();
  void IntegratedReadoutRule();
  void ReloadFromSettings(int index, const char* key);
  void TopBottomBars();
  void TooltipBar();

  Quorvan_Meter& m;
  int mSource;
};

void Quorvan_Meter::HandleParamChange(int paramIdx, int source)
{
  SpinLockGuard guard(GetSpinLock());
  if (paramIdx >= 0 && paramIdx < NParams())
    ParamChangeHandler(*this, source).Run(paramIdx);
  // Every change may move what the graphs show: both recompute and redraw.
  if (mEditorLinks.loudnessGraph != nullptr)
    mEditorLinks.loudnessGraph->RequestRecomputeAndRedraw();
  if (mEditorLinks.truePeakGraph != nullptr)
    mEditorLinks.truePeakGraph->RequestRecomputeAndRedraw();
}

void Quorvan_Meter::RunEditorTasks()
{
  mEditorTasks.RunPending();
}

void ParamChangeHandler::PostControlValue(int index, double normalized)
{
  Quorvan_Meter* self = &m;
  Post([self, index, normalized] {
    if (IGraphics* editor = self->GetEditorWindow())
      editor->SetControlFromParam(index, normalized, true);
  });
}

void ParamChangeHandler::Run(int index)
{
  using namespace Param;
  Quorvan_Meter* self = &m;
  MeterEditorLinks& links = Links();
  switch (index)
  {
  case LoudnessScaleOffset:
  case LoudnessScaleRange:
    // The scale keeps at most 70 LU below its top.
    if (I(LoudnessScaleRange) - I(LoudnessScaleOffset) >= 71)
    {
      P(LoudnessScaleOffset).Set(V(LoudnessScaleRange) - 70.0);
      PostControlValue(LoudnessScaleOffset, P(LoudnessScaleOffset).GetNormalized());
    }
    break;
  case GraphWindowSize:
  case CustomWindowLength:
  {
    const int sizeIndex = I(GraphWindowSize);
    Post([self, sizeIndex] {
      if (IGraphics* editor = self->GetEditorWindow())
        editor->SetControlFromParam(GraphWindowSize, sizeIndex, false);
    });
    if (links.displayProperties != nullptr)
      links.displayProperties->SetWindowLengthMs(GraphTimeSpanMs(sizeIndex, I(CustomWindowLength)));
    break;
  }
  case GraphTracking:
  {
    const bool tracking = On(GraphTracking);
    const bool resetPosition = !Restoring();
    const bool timeCode = m.mTransport.Mode() == kTimeCodeMode;
    Post([self, tracking, resetPosition, timeCode] {
      MeterEditorLinks& l = self->mEditorLinks;
      if (resetPosition && l.displayProperties != nullptr)
        l.displayProperties->ResetGraphPosition(timeCode, tracking);
      if (l.trackingSwitch != nullptr)
      {
        l.trackingSwitch->SetValue(tracking ? 1.0 : 0.0);
        l.trackingSwitch->SetDirty(false);
      }
    });
    break;
  }
  case Param::MeasurementMode:
    ApplyMeasurementMode();
    break;
  case RamUsageSettings:
    // Records capacities only: nothing is allocated or cleared, so any thread may do it.
    m.ApplyHistoryCapacity();
    break;
  case LoudnessBlueThreshold:
  case LoudnessGrayThreshold:
  case TruePeakMax:
  case LoudnessTarget:
  case MomentaryMaxAlertHigh:
  case ShortTermMaxAlertHigh:
  case ShortTermAlertHigh:
  case ShortTermAlertLow:
  case IntegratedAlertHigh:
  case IntegratedAlertLow:
  case RangeAlertHigh:
  case RangeAlertLow:
  case DynamicsAlertHigh:
  case DynamicsAlertLow:
  case AverageDynamicsAlertHigh:
  case AverageDynamicsAlertLow:
  case IntegratedDialAlertHigh:
  case IntegratedDialAlertLow:
  case RangeDialAlertHigh:
  case RangeDialAlertLow:
  case MomentaryMaxAlertLow:
  case ShortTermMaxAlertLow:
  case TruePeakMaxAlertLow:
  case LoudnessPurpleThreshold:
  case LoudnessGreenThreshold:
  case LoudnessYellowThreshold:
  case LoudnessOrangeThreshold:
    if (!Restoring())
      MarkPresetModified();
    break;
  case RelativeGate:
    RecomputeGateFactor();
    // The gate menu follows: DISABLED, 8 LU or 10 LU; set quietly, it is only a view.
    if (On(RelativeGateDisabled))
      P(LoudnessGateMenu).Set(0.0);
    else if (I(RelativeGate) == -8)
      P(LoudnessGateMenu).Set(1.0);
    else if (I(RelativeGate) == -10)
      P(LoudnessGateMenu).Set(2.0);
    break;
  case AutoClear:
    m.mTransport.SetAutoReset(On(AutoClear));
    m.mTransport.ClearResetPending();
    break;
  case PauseIntegratedRange:
    m.mEngine.SetPaused(On(PauseIntegratedRange));
    break;
  case ChannelConfiguration:
    ApplyChannelLayout();
    break;
  case PresetIndex:
    RecomputeGateFactor();
    Post([self] {
      MeterEditorLinks& l = self->mEditorLinks;
      if (l.exportControl != nullptr && l.presetMenu != nullptr)
        l.exportControl->SetPresetName(l.presetMenu->GetSelectedPresetName());
    });
    m.mParamState.lastPresetIndex = I(PresetIndex);
    break;
  case SettingsWindowOpen:
  case ViewWindowOpen:
  case ExportWindowOpen:
    Window(index);
    break;
  case ShowDistributionGraph:
  case ShowHistogramGraph:
  case ShowReadouts:
  case ShowPeakMeters:
    Panels();
    break;
  case HistogramView:
  {
    const int view = I(HistogramView);
    if (view < 0 || view > 2)
      break;
    Post([self, view] {
      MeterEditorLinks& l = self->mEditorLinks;
      ShowOnly(l.histogramGraphGroups, static_cast<std::size_t>(view));
      ShowOnly(l.histogramDistributionGroups, static_cast<std::size_t>(view));
    });
    break;
  }
  case SettingsPage:
  case ViewPage:
  case ExportPage:
    Pages(index);
    break;
  case TargetsTab:
  case DolbyCsvTab:
  case LoudnessSettingsTab:
  case TruePeakSettingsTab:
    Tabs(index);
    break;
  case CompressGraphs:
    m.mParamState.compressGraphs.store(On(CompressGraphs), std::memory_order_release);
    break;
  case EcoTruePeakMode:
    m.mEngine.SetTruePeakEco(On(EcoTruePeakMode));
    break;
  case SaveGraphs:
  {
    const int mode = I(SaveGraphs);
    m.mParamState.graphSavingMode.store(mode, std::memory_order_release);
    Post([self, mode] { EnableGroup(self->mEditorLinks.graphCompressionGroup, mode != 0); });
    break;
  }
  case PlayPause:
  {
    m.mProcessing.playFlag = On(PlayPause);
    const double normalized = P(PlayPause).GetNormalized();
    Post([self, normalized] {
      if (IControl* control = self->mEditorLinks.playPauseSwitch)
      {
        control->SetValue(normalized);
        control->SetDirty(false);
      }
    });
    break;
  }
  case EnableNews:
  case PluginDarkTheme:
  case SaveAppSession:
  case GpuRendering:
    for (const SettingsMirror& mirror : kSettingsMirrors)
      if (mirror.paramIdx == index)
        ReloadFromSettings(index, mirror.key);
    break;
  case DynamicsGrayEnabled:
  case DynamicsRedEnabled:
  case DynamicsOrangeEnabled:
  case DynamicsYellowEnabled:
  case DynamicsGreenEnabled:
  case DynamicsBlueEnabled:
    if (!Restoring())
      Post([self] {
        if (PLRColorKnob* knob = self->mEditorLinks.dynamicsColorKnob)
          knob->SyncZonesFromParams();
      });
    m.HandleParamChange(DynamicsTarget, kSourceHost);
    break;
  case ExportFileType:
  {
    const int type = I(ExportFileType);
    Post([self, type] {
      MeterEditorLinks& l = self->mEditorLinks;
      EnableGroup(l.imageOptionsGroup, type >= 0 && type <= 2);
      EnableGroup(l.csvIntervalGroup, type == 3);
    });
    break;
  }
  case DynamicsTarget:
    AutoDynamicsColors();
    break;
  case AutoColors:
  {
    const bool automatic = On(AutoColors);
    Post([self, automatic] {
      MeterEditorLinks& l = self->mEditorLinks;
      ShowGroup(l.autoColorGroup, automatic);
      EnableControl(l.dynamicsColorKnobControl, !automatic);
    });
    m.HandleParamChange(DynamicsTarget, kSourceHost);
    break;
  }
  case StateAB:
  {
    const int state = I(StateAB);
    if (!Restoring() && state != m.mParamState.lastStateAB)
    {
      if (links.displayProperties != nullptr)
        links.displayProperties->RequestFullRecompute();
      Post([self] {
        if (IGraphics* editor = self->GetEditorWindow())
          editor->SetAllControlsDirty(false);
      });
      if (links.displayProperties != nullptr)
        links.displayProperties->MarkABSwitched();
    }
    m.mParamState.lastStateAB = state;
    break;
  }
  case InputGainCorrection:
  {
    const double gainDb = V(InputGainCorrection);
    m.mProcessing.inputGainFactor = gainDb > kGainFloorDb ? std::pow(10.0, gainDb / 20.0) : 0.0;
    break;
  }
  case EnableTooltips:
    TooltipBar();
    break;
  case MeterBarType:
  {
    const int type = I(MeterBarType);
    if (type < 0 || type > 4)
      break;
    Post([self, type] { ShowOnly(self->mEditorLinks.meterBarGroups, static_cast<std::size_t>(type)); });
    break;
  }
  case DialogReadouts:
  {
    if (!Restoring())
      MarkPresetModified();
    const bool dial = On(DialogReadouts);
    const double normalized = P(DialogReadouts).GetNormalized();
    Post([self, dial] {
      MeterEditorLinks& l = self->mEditorLinks;
      ShowGroup(l.normalReadoutGroup, !dial);
      ShowGroup(l.dialReadoutGroup, dial);
      EnableGroup(l.dialGateGroup, dial);
    });
    IntegratedReadoutRule();
    Post([self, normalized] {
      if (IControl* control = self->mEditorLinks.dialReadoutsSwitch)
      {
        control->SetValue(normalized);
        control->SetDirty(false);
      }
    });
    break;
  }
  case LoudnessGateMenu:
    if (!Restoring())
    {
      P(PresetModified).Set(1.0);
      const int preset = I(PresetIndex);
      Post([self, preset] {
        if (StandardDropDownMenu* menu = self->mEditorLinks.presetMenu)
        {
          menu->UpdateModifiedMark(true, preset);
          menu->SetDirty();
        }
      });
    }
    RecomputeGateFactor();
    break;
  case MinDialogPercent:
  case DialGateMode:
    if (!Restoring())
      MarkPresetModified();
    m.mEngine.Dialogue().SetFallback(V(MinDialogPercent), I(DialGateMode) == 1);
    break;
  case RelativeGateDisabled:
    RecomputeGateFactor();
    break;
  case MomentaryWindowMs:
    m.mEngine.SetMomentaryWindowMs(I(MomentaryWindowMs));
    break;
  case RefreshDistributions:
    if (links.dropZone != nullptr)
      links.dropZone->SetResultsShown(false);
    m.UpdateDistributions();
    break;
  case ClearMeasurements:
    if (!Restoring())
      ResetMeasurementForChange();
    break;
  case PersistentIntegratedReadout:
    IntegratedReadoutRule();
    break;
  case NormalizationRequireHittingTarget:
  {
    const bool enabled = On(NormalizationRequireHittingTarget);
    Post([self, enabled] {
      EnableControl(self->mEditorLinks.toleranceLabel, enabled);
      EnableControl(self->mEditorLinks.toleranceKnob, enabled);
    });
    break;
  }
  case NormalizationExportPathIndex:
    Post([self] {
      MeterEditorLinks& l = self->mEditorLinks;
      if (l.dropZone != nullptr && l.normalizationCustomPath)
        l.dropZone->SetNormalizationPath(l.normalizationCustomPath());
    });
    break;
  case InfiniteDialogueWarning:
  case ShortTermDialogueWarning:
  case InfiniteAllWarning:
  case IntegratedEbuWarning:
  case RangeEbuWarning:
  case TruePeakValueWarning:
  {
    static constexpr int kWarnings[] = {InfiniteDialogueWarning, ShortTermDialogueWarning, InfiniteAllWarning,
                                        IntegratedEbuWarning,    RangeEbuWarning,          TruePeakValueWarning};
    std::size_t slot = 0;
    while (kWarnings[slot] != index)
      ++slot;
    const bool enabled = On(index);
    Post([self, slot, enabled] { EnableGroup(self->mEditorLinks.dolbyWarningGroups[slot], enabled); });
    break;
  }
  case ExportSpecifyRange:
  {
    const bool enabled = On(ExportSpecifyRange);
    Post([self, enabled] { EnableGroup(self->mEditorLinks.exportRangeGroup, enabled); });
    break;
  }
  case ExportToInputFolder:
  {
    const bool input = On(ExportToInputFolder);
    Post([self, input] {
      if (QuorvanDropDownMenuControlBase* menu = self->mEditorLinks.exportFolderMenu)
      {
        menu->SetItemText(0, input ? "INPUT, DESKTOP" : "DESKTOP");
        menu->SetItemText(1, input ? "INPUT, DOCUMENTS" : "DOCUMENTS");
        menu->SetItemText(2, input ? "INPUT, CUSTOM" : "CUSTOM");
      }
    });
    break;
  }
  case LoudnessGrayEnabled:
  case LoudnessPurpleEnabled:
  case LoudnessBlueEnabled:
  case LoudnessGreenEnabled:
  case LoudnessYellowEnabled:
  case LoudnessOrangeEnabled:
    if (!Restoring())
      Post([self] {
        if (LoudnessColorKnob* knob = self->mEditorLinks.loudnessColorKnob)
          knob->SyncZonesFromParams();
      });
    break;
  case ExportGraphPathStroke:
    if (links.exportControl != nullptr)
      links.exportControl->SetGraphStroke(On(ExportGraphPathStroke));
    break;
  case HideTopBottomBars:
    TopBottomBars();
    break;
  case GraphSamplingType:
    if (links.displayProperties != nullptr)
      links.displayProperties->MarkChanged();
    break;
  case PeakMeterChannels:
    m.HandleParamChange(ShowPeakMeters, mSource);
    break;
  case ShortTermWindowMs:
    m.mEngine.SetShortTermWindowMs(I(ShortTermWindowMs));
    break;
  default:
    break;
  }
}

// The parameter is the plug-in's; the label is the menu's.
void ParamChangeHandler::MarkPresetModified()
{
  P(Param::PresetModified).Set(1.0);
  Quorvan_Meter* self = &m;
  Post([self] {
    if (StandardDropDownMenu* menu = self->mEditorLinks.presetMenu)
      menu->SetPresetModified();
  });
}

void ParamChangeHandler::RecomputeGateFactor()
{
  const double gateDb = On(Param::RelativeGateDisabled) ? kGateDisabledDb : static_cast<double>(I(Param::RelativeGate));
  m.mEngine.SetRelativeGateFactor(gateDb > kPowerFloorDb ? std::pow(10.0, gateDb / 10.0) : 0.0);
}

// Engine state and the distribution bins the audio thread writes are cleared here, under the
// lock; the tracking switch follows on the GUI thread.
void ParamChangeHandler::ResetMeasurementForChange()
{
  TransportTracker& tracker = m.mTransport;
  if (tracker.Mode() != kTimeCodeMode)
    tracker.SetSampleCounter(0);
  tracker.MarkStartNow();
  tracker.ClearResetPending();
  m.mEngine.Reset();
  m.mDistributions.loudness.Clear();
  m.mDistributions.plr.Clear();
  m.mDistributions.truePeak.Clear();
  P(Param::GraphTracking).Set(1.0);
  Quorvan_Meter* self = &m;
  Post([self] {
    if (IGraphics* editor = self->GetEditorWindow())
      editor->SetControlValueByParam(Param::GraphTracking, 1.0);
  });
}

void ParamChangeHandler::ApplyMeasurementMode()
{
  const int mode = I(Param::MeasurementMode);
  ParamChangeState& state = m.mParamState;
  const bool changed = !Restoring() && mode != state.lastMeasurementMode;
  Quorvan_Meter* self = &m;
  if (changed)
  {
    P(Param::GraphTracking).Set(1.0);
    PostControlValue(Param::GraphTracking, 1.0);
  }
  if (mode >= 0 && mode <= kContinuousMode)
    m.mEngine.SetMeasurementMode(static_cast<::MeasurementMode>(mode));
  m.mTransport.SetMode(mode);
  if (changed)
    m.ResetMeasurement();
  state.lastMeasurementMode = mode;
  Post([self, mode] {
    MeterEditorLinks& l = self->mEditorLinks;
    EnableControl(l.autoClearButton, mode != kContinuousMode);
    if (l.pausedOverlay != nullptr)
      l.pausedOverlay->RetimeEnvelope();
  });
  if (!Restoring())
  {
    // ELAPSED, SYSTEM TIME and CONTINUOUS clear automatically; TIME CODE follows the host.
    const double autoClear = mode == kTimeCodeMode ? 0.0 : 1.0;
    PostControlValue(Param::AutoClear, autoClear);
    m.SetParamFromEditor(Param::AutoClear, P(Param::AutoClear).ToNormalized(autoClear));
  }
  const bool timeCode = m.mTransport.Mode() == kTimeCodeMode;
  Post([self, timeCode] { EnableControl(self->mEditorLinks.trackingSyncPausedSwitch, timeCode); });
}

void ParamChangeHandler::ApplyChannelLayout()
{
  if (!m.ApplyLayoutToEngine(m.ActiveChannelLayout()))
    return;
  if (!Restoring())
    ResetMeasurementForChange();
  m.HandleParamChange(Param::ShowPeakMeters, mSource);
}

// The settings and export windows sit at the right edge, the view window at the left; a
// window slides in from its edge and out toward it.
void ParamChangeHandler::Window(int index)
{
  static constexpr int kWindows[] = {Param::SettingsWindowOpen, Param::ViewWindowOpen, Param::ExportWindowOpen};
  const std::size_t slot = static_cast<std::size_t>(index - Param::SettingsWindowOpen);
  const bool restoring = Restoring();
  const bool leftWindow = slot == 1;
  Quorvan_Meter* self = &m;
  if (On(index))
  {
    for (int other : kWindows)
      if (other != index)
        m.SetParamFromEditor(other, 0.0);
    Post([self, slot, restoring, leftWindow] {
      MeterEditorLinks& l = self->mEditorLinks;
      ShowGroup(l.windows[slot], true);
      ShowGroup(leftWindow ? l.topBarLeft : l.topBarRight, false);
      if (EndWindowAnimation* window = l.windowAnimations[slot])
      {
        window->Open();
        if (leftWindow)
          window->SlideForward();
        else
          window->SlideBackward();
        if (restoring)
          window->ResetAnimations();
      }
      if (EndTabsAnimation* pages = l.windowPageSlides[slot]; pages != nullptr && !restoring)
      {
        if (leftWindow)
          pages->SlideForward();
        else
          pages->SlideBackward();
      }
    });
  }
  else
  {
    Post([self, slot, restoring, leftWindow] {
      MeterEditorLinks& l = self->mEditorLinks;
      if (EndWindowAnimation* window = l.windowAnimations[slot])
      {
        window->Close(restoring);
        if (leftWindow)
          window->SlideBackward();
        else
          window->SlideForward();
        if (restoring)
          window->ResetAnimations();
      }
      ShowGroup(l.windows[slot], false);
      ShowGroup(leftWindow ? l.topBarLeft : l.topBarRight, true);
    });
  }
}

// At least one side panel stays: the readouts come back when the last one goes.
void ParamChangeHandler::Panels()
{
  if (m.GetEditorWindow() == nullptr)
    return;
  if (!On(Param::ShowDistributionGraph) && !On(Param::ShowHistogramGraph) && !On(Param::ShowReadouts) &&
      !On(Param::ShowPeakMeters))
  {
    PostControlValue(Param::ShowReadouts, 1.0);
    m.SetParamFromEditor(Param::ShowReadouts, 1.0);
  }
}

// A page change slides its group forward when it moves to the next page (the last wrapping
// to the first), backward otherwise.
void ParamChangeHandler::Pages(int index)
{
  const int page = I(index);
  ParamChangeState& state = m.mParamState;
  int32_t* last = &state.lastExportPage;
  int count = 4;
  std::size_t window = 2;
  if (index == Param::SettingsPage)
  {
    last = &state.lastSettingsPage;
    count = 8;
    window = 0;
  }
  else if (index == Param::ViewPage)
  {
    last = &state.lastViewPage;
    count = 3;
    window = 1;
  }
  const bool slide = !Restoring();
  const bool forward = page == (*last + 1) % count;
  *last = page;
  Quorvan_Meter* self = &m;
  Post([self, index, page, slide, forward, window] {
    MeterEditorLinks& l = self->mEditorLinks;
    if (slide)
    {
      EndTabsAnimation* second = index == Param::SettingsPage ? l.settingsTabsSlide
                                 : index == Param::ExportPage ? l.exportTabsSlide
                                                              : nullptr;
      for (EndTabsAnimation* slides : {l.windowPageSlides[window], second})
        if (slides != nullptr)
        {
          if (forward)
            slides->SlideForward();
          else
            slides->SlideBackward();
        }
    }
    const std::size_t shown = static_cast<std::size_t>(page);
    if (index == Param::SettingsPage)
      ShowOnly(l.settingsPages, shown);
    else if (index == Param::ViewPage)
      ShowOnly(l.viewPages, shown);
    else
      ShowOnly(l.exportPages, shown);
  });
}

void ParamChangeHandler::Tabs(int index)
{
  const int tab = I(index);
  const bool slide = mSource == kParamSourceEditor;
  const std::size_t slot = index == Param::TargetsTab ? 0 : index == Param::DolbyCsvTab ? 1
                           : index == Param::LoudnessSettingsTab                        ? 2
                                                                                        : 3;
  Quorvan_Meter* self = &m;
  Post([self, slot, tab, slide] {
    MeterEditorLinks& l = self->mEditorLinks;
    if (EndTabsAnimation* slides = l.tabSlides[slot]; slides != nullptr && slide)
    {
      const bool forward = l.tabLastMove[slot] && l.tabLastMove[slot]() == 1;
      if (forward)
        slides->SlideForward();
      else
        slides->SlideBackward();
    }
    switch (slot)
    {
    case 0:
      ShowOnly(l.targetsTabs, TabOf(tab, l.targetsTabs.size()));
      break;
    case 1:
      ShowOnly(l.dolbyCsvTabs, TabOf(tab, l.dolbyCsvTabs.size()));
      break;
    case 2:
      ShowOnly(l.loudnessTabs, TabOf(tab, l.loudnessTabs.size()));
      break;
    default:
      ShowOnly(l.peakMeterTabs, TabOf(tab, l.peakMeterTabs.size()));
      break;
    }
  });
}

// The dynamics zone thresholds follow the target while the colours are automatic; each is set
// with host notification and its own change.
void ParamChangeHandler::AutoDynamicsColors()
{
  using namespace Param;
  if (!On(AutoColors))
    return;
  const double t = I(DynamicsTarget);
  const bool red = On(DynamicsRedEnabled);
  const bool orange = On(DynamicsOrangeEnabled);
  const bool yellow = On(DynamicsYellowEnabled);
  const bool green = On(DynamicsGreenEnabled);
  const bool blue = On(DynamicsBlueEnabled);
  auto set = [this](int index, double value) { m.SetParamValue(index, value, mSource); };

  if (green)
  {
    set(DynamicsGreenThreshold, t);
    if (blue)
      set(DynamicsBlueThreshold, t + 16);
  }
  else if (blue)
    set(DynamicsBlueThreshold, t);
  const double u = t + (green || blue ? -2.0 : 0.0);

  if (yellow)
  {
    set(DynamicsYellowThreshold, u);
    if (orange)
    {
      set(DynamicsOrangeThreshold, u - 2);
      if (red)
        set(DynamicsRedThreshold, u - 4);
      set(DynamicsGrayThreshold, u - 12);
    }
    else if (red)
    {
      set(DynamicsRedThreshold, u - 2);
      set(DynamicsGrayThreshold, u - 12);
    }
    else
      set(DynamicsGrayThreshold, u - 2);
  }
  else if (orange)
  {
    set(DynamicsOrangeThreshold, u);
    if (red)
    {
      set(DynamicsRedThreshold, u - 2);
      set(DynamicsGrayThreshold, u - 12);
    }
    else
      set(DynamicsGrayThreshold, u - 2);
  }
  else if (red)
  {
    set(DynamicsRedThreshold, u);
    set(DynamicsGrayThreshold, u - 2);
  }
  else if (green)
  {
    set(DynamicsGreenThreshold, u + 2);
    set(DynamicsGrayThreshold, u);
    if (blue)
      set(DynamicsBlueThreshold, u + 18);
  }
  else if (blue)
  {
    set(DynamicsBlueThreshold, u + 2);
    set(DynamicsGrayThreshold, u);
  }
  else
    set(DynamicsGrayThreshold, u);
}

void ParamChangeHandler::IntegratedReadoutRule()
{
  const bool relative = On(Param::PersistentIntegratedReadout) && On(Param::DialogReadouts);
  Quorvan_Meter* self = &m;
  Post([self, relative] {
    MeterEditorLinks& l = self->mEditorLinks;
    ShowGroup(l.integratedReadoutGroup, !relative);
    ShowGroup(l.relativeIntegratedReadoutGroup, relative);
  });
}

// The "Settings" store owns these four settings: the parameter is put back to the stored key.
void ParamChangeHandler::ReloadFromSettings(int index, const char* key)
{
  IParam& param = P(index);
  const bool fallback = index == Param::GpuRendering ? true : param.GetDefault() >= 0.5;
  const bool stored = m.GetSettingsStore().GetBool(kSettingsSection, key, fallback);
  param.Set(stored ? 1.0 : 0.0);
  const double normalized = param.GetNormalized();
  Quorvan_Meter* self = &m;
  Post([self, index, normalized] {
    MeterEditorLinks& l = self->mEditorLinks;
    IControl* box = index == Param::EnableNews       ? l.newsCheckbox
                    : index == Param::PluginDarkTheme ? l.darkThemeCheckbox
                    : index == Param::SaveAppSession  ? l.appSessionCheckbox
                                                      : l.gpuCheckbox;
    if (box != nullptr)
    {
      box->SetValue(normalized);
      box->SetDirty(false);
    }
  });
}

void ParamChangeHandler::TopBottomBars()
{
  Quorvan_Meter* self = &m;
  if (On(Param::HideTopBottomBars))
  {
    Post([self] {
      ControlAnimation& bars = self->GetBarsAnimation();
      if (bars.GetDirection() == ControlAnimation::kForward)
        bars.StartBackward();
    });
    m.SetParamFromEditor(Param::ViewWindowOpen, 0.0);
    m.SetParamFromEditor(Param::ExportWindowOpen, 0.0);
    m.SetParamFromEditor(Param::SettingsWindowOpen, 0.0);
  }
  else
  {
    Post([self] {
      ControlAnimation& bars = self->GetBarsAnimation();
      if (bars.GetDirection() != ControlAnimation::kForward)
        bars.StartForward();
    });
  }
}

// The layout leaves room for the tooltip bar while it is on; every control re-scales (the
// resize control's two edge handles and corner, the last three, keep their own scale).
void ParamChangeHandler::TooltipBar()
{
  Quorvan_Meter* self = &m;
  Post([self] {
    IGraphics* editor = self->GetEditorWindow();
    if (editor == nullptr)
      return;
    self->OnLayoutChange(editor->GetLogicalWidth(), editor->GetLogicalHeight(), 0);
    const float scale = editor->GetDpiScale() * editor->GetGuiScale();
    int count = editor->GetControlCount();
    if (self->GetResizeControl() != nullptr)
      count = count >= 3 ? count - 3 : 0;
    for (int i = 0; i < count; ++i)
      editor->GetControl(i)->OnScaleChanged(scale);
  });
}
