/*
 * Applies parameter changes and related commands to the editor. For a changed parameter,
 * RunCommand looks up a handler by index in a static table, runs it and then redraws both graphs.
 * Handlers read the current value from the plug-in's parameter; the command carries the index, the
 * source of the change and a detail number whose meaning depends on the handler. They reach the
 * controls and layout groups through MeterEditorLinks, where a pointer may still be null. With the
 * state-load source, many handlers skip slides and modified marks; Resync replays the whole table
 * with that source and then updates what was skipped.
 */
#include "meter/editor/GUIResizeCustomized.h"
#include "meter/editor/ParamChangeEditorBinder.h"
#include "meter/editor/GroupVisibility.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/TabSlideLinks.h"
#include "engine/MeasurementMode.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "common/Formatting.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/controls/ColorKnobBase.h"
#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "meter/controls/WindowAnimations.h"
#include "meter/core/ListIndex.h"
#include "meter/core/ParamChangeCore.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/presets/menu/StandardDropDownMenu.h"


namespace
{

// Graying a group grays its members and sub-groups; enabling restores them unless an
// ancestor is grayed.
void EnableGroup(LayoutContainer* group, bool enabled)
{
  // Links are null until the editor builder fills them, so a missing group is passed over here
  // instead of in each handler.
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

// The control shows the value without sending it back.
void ShowValue(IControl* control, double normalized)
{
  if (control == nullptr)
    return;
  control->SetValue(normalized);
  // The false keeps the value from being pushed to the plug-in; pushing it would raise a new
  // parameter change while this one is being handled.
  control->SetDirty(false);
}

// The other groups are hidden before the chosen one is shown, so two are not visible together in
// between. An index of N or more hides them all, which is why callers bring the value into range
// first.
template <std::size_t N> void ShowOnly(const std::array<LayoutContainer*, N>& groups, std::size_t shown)
{
  for (std::size_t i = 0; i < N; ++i)
    if (i != shown)
      ShowGroup(groups[i], false);
  if (shown < N)
    ShowGroup(groups[shown], true);
}

// A page or tab value outside the list selects the nearest entry, so one group always shows.
template <std::size_t N> void ShowSelected(const std::array<LayoutContainer*, N>& groups, double value)
{
  ShowOnly(groups, static_cast<std::size_t>(ListIndex(value, static_cast<int>(N))));
}

void Slide(EndTabsAnimation* slides, bool forward)
{
  if (slides == nullptr)
    return;
  if (forward)
    slides->SlideForward();
  else
    slides->SlideBackward();
}
} // namespace

// The table is built once, on the first call, and shared by all binders. Parameters listed
// together share one handler, which tells them apart by the command's index if it needs to.
const ParamEntryTable<ParamChangeEditorBinder::Entry>& ParamChangeEditorBinder::Entries()
{
  using namespace Param;
  using B = ParamChangeEditorBinder;
  static const ParamEntryTable<Entry> table = [] {
    ParamEntryTable<Entry> entries;
    // The names written with Param:: need it: inside this class a plain HistogramView or
    // AutoColors would find the handler of that name, and MeasurementMode also exists at global
    // scope.
    entries.Set({GraphWindowSize, CustomWindowLength}, &B::WindowLength)
        .Set({GraphTracking}, &B::TrackingSwitch)
        .Set({Param::MeasurementMode}, &B::ModeControls)
        .Set({MinDialogPercent, DialGateMode}, &B::PresetMark)
        .Set({PresetIndex}, &B::PresetName)
        .Set({SettingsWindowOpen, ViewWindowOpen, ExportWindowOpen}, &B::Window)
        .Set({Param::HistogramView}, &B::HistogramView)
        .Set({SettingsPage, ViewPage, ExportPage}, &B::Pages)
        .Set({TargetsTab, DolbyCsvTab, LoudnessSettingsTab, TruePeakSettingsTab}, &B::Tabs)
        .Set({SaveGraphs}, &B::GraphCompression)
        .Set({PlayPause}, &B::PlayPauseSwitch)
        .Set({EnableNews, PluginDarkTheme, SaveAppSession, GpuRendering}, &B::SettingsCheckbox)
        .Set({DynamicsGrayEnabled, DynamicsRedEnabled, DynamicsOrangeEnabled, DynamicsYellowEnabled,
              DynamicsGreenEnabled, DynamicsBlueEnabled},
             &B::DynamicsZones)
        .Set({Param::ExportFileType}, &B::ExportFileType)
        .Set({Param::AutoColors}, &B::AutoColors)
        .Set({StateAB}, &B::StateSwitch)
        .Set({EnableTooltips}, &B::TooltipBar)
        .Set({Param::MeterBarType}, &B::MeterBarType)
        .Set({Param::DialogReadouts}, &B::DialogReadouts)
        .Set({PersistentIntegratedReadout}, &B::IntegratedReadoutRule)
        .Set({LoudnessGateMenu}, &B::GateMenuMark)
        .Set({RefreshDistributions}, &B::DropResults)
        .Set({NormalizationRequireHittingTarget}, &B::Tolerance)
        .Set({NormalizationExportPathIndex}, &B::NormalizationPath)
        .Set({InfiniteDialogueWarning, ShortTermDialogueWarning, InfiniteAllWarning, IntegratedEbuWarning,
              RangeEbuWarning, TruePeakValueWarning},
             &B::DolbyWarning)
        .Set({ExportSpecifyRange}, &B::ExportRange)
        .Set({ExportToInputFolder}, &B::ExportFolderTexts)
        .Set({LoudnessGrayEnabled, LoudnessPurpleEnabled, LoudnessBlueEnabled, LoudnessGreenEnabled,
              LoudnessYellowEnabled, LoudnessOrangeEnabled},
             &B::LoudnessZones)
        .Set({ExportGraphPathStroke}, &B::GraphStroke)
        .Set({HideTopBottomBars}, &B::TopBottomBars)
        .Set({GraphSamplingType}, &B::Resample)
        .Set({ShowDistributionGraph, ShowHistogramGraph, ShowReadouts, ShowPeakMeters}, &B::Panels)
        .SetEach(kPresetMarkingParams, &B::PresetMark);
    return entries;
  }();
  return table;
}

// A posted task needs nothing from the editor here, so its case is empty.
void ParamChangeEditorBinder::RunCommand(const EditorCommand& command)
{
  switch (command.kind)
  {
  case EditorCommand::kParamChanged:
    RunEntry(command);
    // Every change may move what the graphs show: both recompute and redraw.
    RedrawGraphs();
    break;
  case EditorCommand::kControlsFollowParam:
    // P dereferences without a test, so the parameter is checked for null before its value is
    // read.
    if (IGraphics* editor = m.GetEditorWindow(); editor != nullptr && m.GetParam(command.param) != nullptr)
      editor->SetControlFromParam(command.param, P(command.param).GetNormalized(), true);
    break;
  case EditorCommand::kMeasurementReset:
    // A reset sends the tracking parameter's present value to its controls again; the parameter
    // itself is not changed.
    if (IGraphics* editor = m.GetEditorWindow())
      editor->SetControlValueByParam(Param::GraphTracking, P(Param::GraphTracking).GetNormalized());
    break;
  case EditorCommand::kPostedTask:
    break;
  }
}

// Brings the whole editor in line with the parameters without relying on earlier commands having
// arrived. The order matters: control values first, then the handlers, then the parts the handlers
// leave out during a restore, and the graphs last.
void ParamChangeEditorBinder::Resync()
{
  m.PushParamsToControls();
  // Calls RunEntry and not RunCommand, so the graphs are redrawn once at the end instead of after
  // every index.
  for (int index = 0; index < Param::kCount; ++index)
    RunEntry(EditorCommand::ParamChanged(index, kParamSourceStateLoad));
  MeterEditorLinks& l = Links();
  if (StandardDropDownMenu* menu = l.presetMenu)
  {
    // PresetMark and GateMenuMark return early for a state load, so the mark is taken from the
    // stored PresetModified value here. The two colour knobs below are synced for the same reason,
    // each once for its six zone switches.
    menu->UpdateModifiedMark(On(Param::PresetModified), I(Param::PresetIndex));
    menu->SetDirty();
  }
  if (PLRColorKnob* knob = l.dynamicsColorKnob)
    knob->SyncZonesFromParams();
  if (LoudnessColorKnob* knob = l.loudnessColorKnob)
    knob->SyncZonesFromParams();
  // A lost A/B switch or sampling change: the displays compute everything again.
  if (DisplayProperties* display = l.displayProperties)
  {
    display->RequestFullRecompute();
    display->MarkChanged();
  }
  if (IGraphics* editor = m.GetEditorWindow())
    editor->SetAllControlsDirty(false);
  RedrawGraphs();
}

// A parameter without a handler has a null entry and is skipped, which lets Resync walk over all
// indices.
void ParamChangeEditorBinder::RunEntry(const EditorCommand& command)
{
  if (const Entry entry = Entries()[command.param])
    (this->*entry)(command);
}

void ParamChangeEditorBinder::RedrawGraphs()
{
  MeterEditorLinks& l = Links();
  if (l.loudnessGraph != nullptr)
    l.loudnessGraph->RequestRecomputeAndRedraw();
  if (l.truePeakGraph != nullptr)
    l.truePeakGraph->RequestRecomputeAndRedraw();
}

MeterEditorLinks& ParamChangeEditorBinder::Links() const
{
  return m.GetEditorLinks();
}

// There is no null test, so the index must name an existing parameter.
IParam& ParamChangeEditorBinder::P(int index) const
{
  return *m.GetParam(index);
}

bool ParamChangeEditorBinder::On(int index) const
{
  return P(index).Bool();
}

int ParamChangeEditorBinder::I(int index) const
{
  return P(index).Int();
}

// True for a real state load and for Resync, which uses the same source. Handlers take it as the
// sign to show the final state without animation and without marking the preset as changed.
bool ParamChangeEditorBinder::Restoring(const EditorCommand& command)
{
  return command.source == kParamSourceStateLoad;
}

// Serves both the size menu and the custom length: whichever changed, the span is worked out again
// from the two values together.
void ParamChangeEditorBinder::WindowLength(const EditorCommand&)
{
  const int sizeIndex = I(Param::GraphWindowSize);
  // The false goes with a plain menu index; RunCommand passes true with a normalized value.
  if (IGraphics* editor = m.GetEditorWindow())
    editor->SetControlFromParam(Param::GraphWindowSize, sizeIndex, false);
  if (DisplayProperties* display = Links().displayProperties)
    display->SetWindowLength(GraphTimeSpan(sizeIndex, I(Param::CustomWindowLength)));
}

// Detail: the transport is in TIME CODE mode.
void ParamChangeEditorBinder::TrackingSwitch(const EditorCommand& command)
{
  MeterEditorLinks& l = Links();
  const bool tracking = On(Param::GraphTracking);
  // Only a live change resets the graph position; a restore leaves it and just updates the switch.
  if (!Restoring(command) && l.displayProperties != nullptr)
    l.displayProperties->ResetGraphPosition(command.detail != 0, tracking);
  ShowValue(l.trackingSwitch, tracking ? 1.0 : 0.0);
}

// Detail: the transport is in TIME CODE mode.
void ParamChangeEditorBinder::ModeControls(const EditorCommand& command)
{
  MeterEditorLinks& l = Links();
  EnableControl(l.autoClearButton, I(Param::MeasurementMode) != static_cast<int>(::MeasurementMode::Continuous));
  if (l.pausedOverlay != nullptr)
    l.pausedOverlay->RetimeEnvelope();
  EnableControl(l.trackingSyncPausedSwitch, command.detail != 0);
}

// The parameter was marked by the core; the menu's label shows it.
void ParamChangeEditorBinder::PresetMark(const EditorCommand& command)
{
  // Resync runs this for parameters that did not change, and marking then would show an untouched
  // preset as modified.
  if (Restoring(command))
    return;
  if (StandardDropDownMenu* menu = Links().presetMenu)
    menu->SetPresetModified();
}

void ParamChangeEditorBinder::PresetName(const EditorCommand&)
{
  MeterEditorLinks& l = Links();
  // The name comes from the menu's selection and not from the index parameter, so the menu must
  // already show the new preset.
  if (l.exportControl != nullptr && l.presetMenu != nullptr)
    l.exportControl->SetPresetName(l.presetMenu->GetSelectedPresetName());
}

// The settings and export windows sit at the right edge, the view window at the left; a
// window slides in from its edge and out toward it.
void ParamChangeEditorBinder::Window(const EditorCommand& command)
{
  // The subtraction holds only while the three open parameters stay consecutive in the order
  // settings, view, export: ExportWindowOpen gives 2. The slot indexes the animation, page-slide
  // and window arrays alike.
  const std::size_t slot = static_cast<std::size_t>(command.param - Param::SettingsWindowOpen);
  const bool restoring = Restoring(command);
  const bool leftWindow = slot == 1;
  MeterEditorLinks& l = Links();
  EndWindowAnimation* window = l.windowAnimations[slot];
  if (On(command.param))
  {
    ShowGroup(l.windows[slot], true);
    ShowGroup(leftWindow ? l.topBarLeft : l.topBarRight, false);
    if (window != nullptr)
    {
      // Forward and backward are directions on the screen, not in and out: the left window enters
      // forward and leaves backward, the two right ones the reverse.
      window->Open();
      if (leftWindow)
        window->SlideForward();
      else
        window->SlideBackward();
      if (restoring)
        window->ResetAnimations();
    }
    // The page content slides along with the window only when it opens, and not on a restore.
    if (!restoring)
      Slide(l.windowPageSlides[slot], leftWindow);
  }
  else
  {
    if (window != nullptr)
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
  }
}

void ParamChangeEditorBinder::HistogramView(const EditorCommand&)
{
  const int view = I(Param::HistogramView);
  // An unknown view keeps the present groups. Without this test, -1 would become a huge index and
  // ShowOnly would hide every group.
  if (view < 0 || view > 2)
    return;
  MeterEditorLinks& l = Links();
  ShowOnly(l.histogramGraphGroups, static_cast<std::size_t>(view));
  ShowOnly(l.histogramDistributionGroups, static_cast<std::size_t>(view));
}

// A page change slides its group forward when it moves to the next page (detail), backward
// otherwise; a settings page change also slides the TARGETS tabs, an export page change the
// DOLBY CSV tabs.
void ParamChangeEditorBinder::Pages(const EditorCommand& command)
{
  const int index = command.param;
  MeterEditorLinks& l = Links();
  if (!Restoring(command))
  {
    const std::size_t window = index == Param::SettingsPage ? 0 : index == Param::ViewPage ? 1 : 2;
    // The view window has no second row of tabs; its null is ignored by Slide.
    EndTabsAnimation* second = index == Param::SettingsPage ? l.settingsTabsSlide
                               : index == Param::ExportPage ? l.exportTabsSlide
                                                            : nullptr;
    // For SettingsPage with a nonzero detail, the settings page group and the TARGETS tabs both
    // slide forward.
    for (EndTabsAnimation* slides : {l.windowPageSlides[window], second})
      Slide(slides, command.detail != 0);
  }
  const double page = P(index).Value();
  if (index == Param::SettingsPage)
    ShowSelected(l.settingsPages, page);
  else if (index == Param::ViewPage)
    ShowSelected(l.viewPages, page);
  else
    ShowSelected(l.exportPages, page);
}

// Tabs slide only for the editor's own changes, in the direction their tab control last moved.
void ParamChangeEditorBinder::Tabs(const EditorCommand& command)
{
  const int index = command.param;
  const double tab = P(index).Value();
  // One slot number selects the slide, the last-move callback and the case below, so the numbering
  // of TabSlideSlot must agree with all three: 0 targets, 1 Dolby CSV, 2 loudness, 3 true peak.
  const std::size_t slot = static_cast<std::size_t>(TabSlideSlot(index));
  MeterEditorLinks& l = Links();
  // An empty callback is tested before it is called, as calling it would throw; the slide then
  // runs backward. Changes from other sources switch the group without a slide.
  if (command.source == kParamSourceEditor && l.tabSlides[slot] != nullptr)
    Slide(l.tabSlides[slot], l.tabLastMove[slot] && l.tabLastMove[slot]() == 1);
  switch (slot)
  {
  case 0:
    ShowSelected(l.targetsTabs, tab);
    break;
  case 1:
    ShowSelected(l.dolbyCsvTabs, tab);
    break;
  case 2:
    ShowSelected(l.loudnessTabs, tab);
    break;
  default:
    ShowSelected(l.peakMeterTabs, tab);
    break;
  }
}

void ParamChangeEditorBinder::GraphCompression(const EditorCommand&)
{
  EnableGroup(Links().graphCompressionGroup, I(Param::SaveGraphs) != 0);
}

void ParamChangeEditorBinder::PlayPauseSwitch(const EditorCommand&)
{
  ShowValue(Links().playPauseSwitch, P(Param::PlayPause).GetNormalized());
}

// The parameter was put back to its "Settings" key by the core; the check box shows it.
void ParamChangeEditorBinder::SettingsCheckbox(const EditorCommand& command)
{
  const int index = command.param;
  MeterEditorLinks& l = Links();
  // GpuRendering is the fall-through case, so a parameter added to this table entry needs a branch
  // of its own or it would drive the GPU check box.
  IControl* box = index == Param::EnableNews       ? l.newsCheckbox
                  : index == Param::PluginDarkTheme ? l.darkThemeCheckbox
                  : index == Param::SaveAppSession  ? l.appSessionCheckbox
                                                    : l.gpuCheckbox;
  ShowValue(box, P(index).GetNormalized());
}

void ParamChangeEditorBinder::DynamicsZones(const EditorCommand& command)
{
  // Resync syncs the knob itself after all entries have run, which saves one sync for each zone
  // switch.
  if (Restoring(command))
    return;
  if (PLRColorKnob* knob = Links().dynamicsColorKnob)
    knob->SyncZonesFromParams();
}

void ParamChangeEditorBinder::ExportFileType(const EditorCommand&)
{
  const int type = I(Param::ExportFileType);
  MeterEditorLinks& l = Links();
  // Types 0 to 2 enable the image options and type 3 the CSV interval; any other value grays both
  // groups.
  EnableGroup(l.imageOptionsGroup, type >= 0 && type <= 2);
  EnableGroup(l.csvIntervalGroup, type == 3);
}

void ParamChangeEditorBinder::AutoColors(const EditorCommand&)
{
  const bool automatic = On(Param::AutoColors);
  MeterEditorLinks& l = Links();
  ShowGroup(l.autoColorGroup, automatic);
  EnableControl(l.dynamicsColorKnob, !automatic);
}

// Detail: the A/B memories switched.
void ParamChangeEditorBinder::StateSwitch(const EditorCommand& command)
{
  // Without a switch of memories there is nothing to recompute; Resync makes its own full request
  // instead of relying on this handler.
  if (command.detail == 0)
    return;
  MeterEditorLinks& l = Links();
  if (l.displayProperties != nullptr)
    l.displayProperties->RequestFullRecompute();
  // The false redraws the controls without pushing their values back to the plug-in.
  if (IGraphics* editor = m.GetEditorWindow())
    editor->SetAllControlsDirty(false);
  if (l.displayProperties != nullptr)
    l.displayProperties->MarkABSwitched();
}

// The layout leaves room for the tooltip bar while it is on; every control re-scales (the
// resize control's two edge handles and corner, the last three, keep their own scale).
void ParamChangeEditorBinder::TooltipBar(const EditorCommand&)
{
  IGraphics* editor = m.GetEditorWindow();
  if (editor == nullptr)
    return;
  // The corner turns white over the tooltip bar.
  if (auto* corner = dynamic_cast<GUIResizeCustomized*>(m.GetResizeControl()))
    corner->SetTooltipBarFlag(On(Param::EnableTooltips));
  m.OnLayoutChange(editor->GetLogicalWidth(), editor->GetLogicalHeight(), 0);
  // The two factors multiply: a DPI scale of 2 with a GUI scale of 1.5 gives 3.
  const float scale = editor->GetDpiScale() * editor->GetGuiScale();
  int count = editor->GetControlCount();
  // This relies on the resize control's parts being the last in the list: of 120 controls, 0 to
  // 116 are re-scaled. A list shorter than three gives 0 and not a negative count.
  if (m.GetResizeControl() != nullptr)
    count = count >= 3 ? count - 3 : 0;
  for (int i = 0; i < count; ++i)
    editor->GetControl(i)->OnScaleChanged(scale);
}

// A type outside the five layouts (the parameter runs from -1 to 1000) shows layout 0, so that
// exactly one layout is ever shown.
void ParamChangeEditorBinder::MeterBarType(const EditorCommand&)
{
  const int type = I(Param::MeterBarType);
  // ShowSelected would not do here: it takes the nearest entry, so 1000 would show layout 4 and
  // not layout 0.
  const std::size_t layout = type < 0 || type > 4 ? 0 : static_cast<std::size_t>(type);
  ShowOnly(Links().meterBarGroups, layout);
}

void ParamChangeEditorBinder::DialogReadouts(const EditorCommand& command)
{
  // Changing the readouts also counts as a change to the preset; PresetMark makes its own test for
  // a restore.
  PresetMark(command);
  const bool dial = On(Param::DialogReadouts);
  MeterEditorLinks& l = Links();
  ShowGroup(l.normalReadoutGroup, !dial);
  ShowGroup(l.dialReadoutGroup, dial);
  EnableGroup(l.dialGateGroup, dial);
  // The integrated readout depends on this parameter as well as on its own, so its rule is applied
  // again here.
  IntegratedReadoutRule(command);
  ShowValue(l.dialReadoutsSwitch, P(Param::DialogReadouts).GetNormalized());
}

// The integrated readout is relative while it is persistent and the dial readouts show.
void ParamChangeEditorBinder::IntegratedReadoutRule(const EditorCommand&)
{
  const bool relative = On(Param::PersistentIntegratedReadout) && On(Param::DialogReadouts);
  MeterEditorLinks& l = Links();
  ShowGroup(l.integratedReadoutGroup, !relative);
  ShowGroup(l.relativeIntegratedReadoutGroup, relative);
}

void ParamChangeEditorBinder::GateMenuMark(const EditorCommand& command)
{
  if (Restoring(command))
    return;
  if (StandardDropDownMenu* menu = Links().presetMenu)
  {
    // Passes true outright, where Resync passes the stored PresetModified value: a live gate
    // change marks the preset whatever that parameter holds.
    menu->UpdateModifiedMark(true, I(Param::PresetIndex));
    menu->SetDirty();
  }
}

// The parameter acts as a trigger: its value is not read, and each run hides the drop zone's
// results, including the run from Resync.
void ParamChangeEditorBinder::DropResults(const EditorCommand&)
{
  if (DragAndDrop* dropZone = Links().dropZone)
    dropZone->SetResultsShown(false);
}

void ParamChangeEditorBinder::Tolerance(const EditorCommand&)
{
  const bool enabled = On(Param::NormalizationRequireHittingTarget);
  MeterEditorLinks& l = Links();
  EnableControl(l.toleranceLabel, enabled);
  EnableControl(l.toleranceKnob, enabled);
}

void ParamChangeEditorBinder::NormalizationPath(const EditorCommand&)
{
  MeterEditorLinks& l = Links();
  // The path comes from the page's text callback and not from the index parameter. The callback
  // may still be empty, and calling it then would throw.
  if (l.dropZone != nullptr && l.normalizationCustomPath)
    l.dropZone->SetNormalizationPath(l.normalizationCustomPath());
}

void ParamChangeEditorBinder::DolbyWarning(const EditorCommand& command)
{
  using namespace Param;
  // The order must match dolbyWarningGroups, since the position found here is the group's index:
  // ShortTermDialogueWarning gives 1.
  static constexpr int kWarnings[] = {InfiniteDialogueWarning, ShortTermDialogueWarning, InfiniteAllWarning,
                                      IntegratedEbuWarning,    RangeEbuWarning,          TruePeakValueWarning};
  std::size_t slot = 0;
  // The search has no end test. It stops because the table sends only these six parameters here,
  // so a warning added there must be added to this list too.
  while (kWarnings[slot] != command.param)
    ++slot;
  EnableGroup(Links().dolbyWarningGroups[slot], On(command.param));
}

void ParamChangeEditorBinder::ExportRange(const EditorCommand&)
{
  EnableGroup(Links().exportRangeGroup, On(Param::ExportSpecifyRange));
}

void ParamChangeEditorBinder::ExportFolderTexts(const EditorCommand&)
{
  const bool input = On(Param::ExportToInputFolder);
  if (QuorvanDropDownMenuControlBase* menu = Links().exportFolderMenu)
  {
    // Only the labels change; the items keep their positions, so a selected index means the same
    // folder entry with either wording.
    menu->SetItemText(0, input ? "INPUT, DESKTOP" : "DESKTOP");
    menu->SetItemText(1, input ? "INPUT, DOCUMENTS" : "DOCUMENTS");
    menu->SetItemText(2, input ? "INPUT, CUSTOM" : "CUSTOM");
  }
}

void ParamChangeEditorBinder::LoudnessZones(const EditorCommand& command)
{
  if (Restoring(command))
    return;
  if (LoudnessColorKnob* knob = Links().loudnessColorKnob)
    knob->SyncZonesFromParams();
}

void ParamChangeEditorBinder::GraphStroke(const EditorCommand&)
{
  if (ExportCreatePDF* exportControl = Links().exportControl)
    exportControl->SetGraphStroke(On(Param::ExportGraphPathStroke));
}

// On hides the bars (the slide runs forward), off shows them; a state load or the refresh shows
// the final state at once.
void ParamChangeEditorBinder::TopBottomBars(const EditorCommand& command)
{
  ControlAnimation& bars = m.GetBarsAnimation();
  // A live change leaves the slide running and returns below; no layout is requested here in that
  // case.
  bars.RunToward(On(Param::HideTopBottomBars));
  if (!Restoring(command))
    return;
  // The run is finished before the layout call, so that the bars are already at their end position
  // when the window is laid out.
  bars.FinishRun();
  if (IGraphics* editor = m.GetEditorWindow())
    m.OnLayoutChange(editor->GetLogicalWidth(), editor->GetLogicalHeight(), 0);
}

void ParamChangeEditorBinder::Panels(const EditorCommand&)
{
  // The four panel switches share this handler, and it reads none of them, leaving the arrangement
  // to the meter's panel layout.
  m.LayoutPanels(false);
}

void ParamChangeEditorBinder::Resample(const EditorCommand&)
{
  // A new sampling type rebuilds the copies, so that none mixes two types.
  if (DisplayProperties* display = Links().displayProperties)
  {
    // The request is made before the graphs are redrawn: RedrawGraphs follows the handler in
    // RunCommand and ends Resync.
    display->RequestFullRecompute();
    display->MarkChanged();
  }
}
