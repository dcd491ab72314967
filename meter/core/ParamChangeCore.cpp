/*
 * Turns one parameter change into its effects on the engine, the transport, the processing values
 * and other parameters. Run looks the index up in a table of member functions, calls the entry it
 * finds, then posts the change to the editor queue with the detail that entry may have set.
 * Entries drive other parameters in two ways: P(...).Set only stores a value, while the calls on
 * the plug-in give the other parameter a change of its own, so those entries need a condition that
 * ends the chain. ParamChangeState carries the last mode, preset, pages and A/B memory over to the
 * next change.
 */
#include "meter/core/ParamChangeCore.h"
#include "engine/NoValue.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/SettingsStore.h"
#include "engine/ChannelLayouts.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/EditorTaskQueue.h"
#include "meter/core/LayoutSelection.h"
#include "meter/core/ListIndex.h"
#include "meter/core/QuorvanParamChange.h"
#include "meter/core/QuorvanProcessing.h"
#include "meter/core/SettingsStores.h"
#include "meter/core/TransportTracker.h"

#include <cmath>

namespace
{
// Takes the place of the RelativeGate value in RecomputeGateFactor while the gate is disabled.
constexpr double kGateDisabledDb = -100.0;
// A gain at or below this becomes a factor of exactly 0. The table limits InputGainCorrection to
// -60..60 dB, so values in that range stay above it.
constexpr double kGainFloorDb = -200.0;

struct SettingsMirror
{
  int paramIdx;
  const char* key;
};
// Has to name the same parameters as the ReloadFromSettings row in Entries: one that is missing
// here finds no match in the loop there and keeps the value it was given.
constexpr SettingsMirror kSettingsMirrors[] = {
    {Param::EnableNews, "Enable News"},
    {Param::PluginDarkTheme, "Plugin Dark Theme"},
    {Param::SaveAppSession, "Save App Session"},
    {Param::GpuRendering, "GPU Rendering V1"},
};
} // namespace

const ParamEntryTable<ParamChangeCore::Entry>& ParamChangeCore::Entries()
{
  using namespace Param;
  // Built once, on the first call, and shared by all instances; the entries are member pointers,
  // so the table holds no state of an instance.
  static const ParamEntryTable<Entry> table = [] {
    ParamEntryTable<Entry> entries;
    // A later Set for the same index replaces the earlier entry, so a parameter with two effects
    // needs one entry that does both, as ApplyDialogueFallback does. Of the two
    // RecomputeGateFactor overloads, the Entry type picks the one taking an int.
    entries.Set({LoudnessScaleOffset, LoudnessScaleRange}, &ParamChangeCore::LimitScaleRange)
        .Set({GraphTracking}, &ParamChangeCore::NoteTimeCodeMode)
        .Set({Param::MeasurementMode}, &ParamChangeCore::ApplyMeasurementMode)
        .Set({RamUsageSettings}, &ParamChangeCore::ApplyHistoryCapacity)
        .Set({DialogReadouts}, &ParamChangeCore::MarkPresetModified)
        .Set({RelativeGate}, &ParamChangeCore::ApplyRelativeGate)
        .Set({AutoClear}, &ParamChangeCore::ApplyAutoClear)
        .Set({PauseIntegratedRange}, &ParamChangeCore::ApplyPause)
        .Set({ChannelConfiguration}, &ParamChangeCore::ApplyChannelLayout)
        .Set({PresetIndex}, &ParamChangeCore::ApplyPresetIndex)
        .Set({SettingsWindowOpen, ViewWindowOpen, ExportWindowOpen}, &ParamChangeCore::CloseOtherWindows)
        .Set({ShowDistributionGraph, ShowHistogramGraph, ShowReadouts, ShowPeakMeters}, &ParamChangeCore::KeepOnePanel)
        .Set({SettingsPage, ViewPage, ExportPage}, &ParamChangeCore::TrackPage)
        .Set({CompressGraphs}, &ParamChangeCore::StoreCompressGraphs)
        .Set({EcoTruePeakMode}, &ParamChangeCore::ApplyEcoTruePeak)
        .Set({SaveGraphs}, &ParamChangeCore::StoreGraphSavingMode)
        .Set({PlayPause}, &ParamChangeCore::ApplyPlayPause)
        .Set({EnableNews, PluginDarkTheme, SaveAppSession, GpuRendering}, &ParamChangeCore::ReloadFromSettings)
        .Set({DynamicsGrayEnabled, DynamicsRedEnabled, DynamicsOrangeEnabled, DynamicsYellowEnabled,
              DynamicsGreenEnabled, DynamicsBlueEnabled, AutoColors},
             &ParamChangeCore::FollowDynamicsTarget)
        .Set({DynamicsTarget}, &ParamChangeCore::AutoDynamicsColors)
        .Set({StateAB}, &ParamChangeCore::TrackStateAB)
        .Set({InputGainCorrection}, &ParamChangeCore::ApplyInputGain)
        .Set({LoudnessGateMenu}, &ParamChangeCore::MarkPresetFromGateMenu)
        .Set({MinDialogPercent, DialGateMode}, &ParamChangeCore::ApplyDialogueFallback)
        .Set({RelativeGateDisabled}, &ParamChangeCore::RecomputeGateFactor)
        .Set({MomentaryWindowMs}, &ParamChangeCore::ApplyMomentaryWindow)
        .Set({ShortTermWindowMs}, &ParamChangeCore::ApplyShortTermWindow)
        .Set({RefreshDistributions}, &ParamChangeCore::UpdateDistributionsOnRequest)
        .Set({ClearMeasurements}, &ParamChangeCore::ClearOnRequest)
        .Set({HideTopBottomBars}, &ParamChangeCore::CloseWindowsWithBars)
        .Set({PeakMeterChannels}, &ParamChangeCore::FollowPeakMeterPanel)
        .SetEach(kPresetMarkingParams, &ParamChangeCore::MarkPresetModified);
    return entries;
  }();
  return table;
}

void ParamChangeCore::Run(int index)
{
  // The entry runs before the post because it sets mDetail; what it posts itself is therefore
  // queued ahead of ParamChanged. A parameter without an entry is still reported to the editor,
  // with detail 0.
  if (const Entry entry = Entries()[index])
    (this->*entry)(index);
  m.editor.Post(EditorCommand::ParamChanged(index, mSource, mDetail));
}

IParam& ParamChangeCore::P(int index) const
{
  // The pointer is dereferenced unchecked, so the index must be that of an existing parameter.
  return *m.plugin.GetParam(index);
}

double ParamChangeCore::V(int index) const
{
  return P(index).Value();
}

bool ParamChangeCore::On(int index) const
{
  return P(index).Bool();
}

int ParamChangeCore::I(int index) const
{
  return P(index).Int();
}

// Entries ask this to leave out what a loaded state must not cause: clearing the measurement,
// marking the preset modified or counting as an A/B switch.
bool ParamChangeCore::Restoring() const
{
  return mSource == kParamSourceStateLoad;
}

void ParamChangeCore::PostControlsFollow(int index)
{
  m.editor.Post(EditorCommand::ControlsFollowParam(index));
}

// The scale keeps at most 70 LU below its top.
void ParamChangeCore::LimitScaleRange(int)
{
  using namespace Param;
  // Whichever of the two changed, the offset gives way and the range stays. With range 60 and
  // offset -20 the distance is 80, so the offset becomes -10; a distance of exactly 70 is left
  // alone.
  if (I(LoudnessScaleRange) - I(LoudnessScaleOffset) >= 71)
  {
    P(LoudnessScaleOffset).Set(V(LoudnessScaleRange) - 70.0);
    PostControlsFollow(LoudnessScaleOffset);
  }
}

void ParamChangeCore::NoteTimeCodeMode(int)
{
  // Changes nothing in the core. The mode comes from the transport, where ApplyMeasurementMode put
  // it, not from the parameter.
  mDetail = m.transport.Mode() == ::MeasurementMode::TimeCode ? 1 : 0;
}

void ParamChangeCore::ApplyMeasurementMode(int)
{
  const int mode = I(Param::MeasurementMode);
  ParamChangeState& state = m.state;
  // Setting the same mode again, or loading a state, must not clear a running measurement.
  const bool changed = !Restoring() && mode != state.lastMeasurementMode;
  if (changed)
  {
    P(Param::GraphTracking).Set(1.0);
    PostControlsFollow(Param::GraphTracking);
  }
  // The parameter's range is wider than the list of modes; a value outside Elapsed to Continuous
  // leaves the engine in the mode it had.
  if (mode >= static_cast<int>(::MeasurementMode::Elapsed) && mode <= static_cast<int>(::MeasurementMode::Continuous))
    m.engine.SetMeasurementMode(static_cast<::MeasurementMode>(mode));
  m.transport.SetMode(static_cast<::MeasurementMode>(mode));
  // Comes after the engine and the transport have the new mode, so the reset already runs under
  // it.
  if (changed)
    m.host.ResetMeasurement();
  // Remembered on a state load too, so that the next change by the user is compared with the
  // restored mode.
  state.lastMeasurementMode = mode;
  if (!Restoring())
  {
    // ELAPSED, SYSTEM TIME and CONTINUOUS clear automatically; TIME CODE follows the host.
    const double autoClear = mode == static_cast<int>(::MeasurementMode::TimeCode) ? 0.0 : 1.0;
    // SetParamFromEditor takes a normalized value, hence the conversion. It gives AutoClear its
    // own change, and so ApplyAutoClear passes the setting on to the transport.
    m.plugin.SetParamFromEditor(Param::AutoClear, P(Param::AutoClear).ToNormalized(autoClear));
    PostControlsFollow(Param::AutoClear);
  }
  mDetail = m.transport.Mode() == ::MeasurementMode::TimeCode ? 1 : 0;
}

// Records capacities only: nothing is allocated or cleared, so any thread may do it.
void ParamChangeCore::ApplyHistoryCapacity(int)
{
  m.host.ApplyHistoryCapacity();
}

// The parameter is the plug-in's; the menu's label follows on the editor side.
void ParamChangeCore::MarkPresetModified(int)
{
  if (!Restoring())
    P(Param::PresetModified).Set(1.0);
}

// The gate menu follows: DISABLED, 8 LU or 10 LU; set quietly, it is only a view.
void ParamChangeCore::ApplyRelativeGate(int)
{
  using namespace Param;
  RecomputeGateFactor();
  // The disabled switch wins over the gate value. A RelativeGate of -9, which its range allows,
  // matches no menu item and leaves the menu as it is.
  if (On(RelativeGateDisabled))
    P(LoudnessGateMenu).Set(0.0);
  else if (I(RelativeGate) == -8)
    P(LoudnessGateMenu).Set(1.0);
  else if (I(RelativeGate) == -10)
    P(LoudnessGateMenu).Set(2.0);
}

void ParamChangeCore::ApplyAutoClear(int)
{
  m.transport.SetAutoReset(On(Param::AutoClear));
  // A reset still pending under the previous setting is dropped, whether automatic clearing goes
  // on or off.
  m.transport.ClearResetPending();
}

void ParamChangeCore::ApplyPause(int)
{
  m.engine.SetPaused(On(Param::PauseIntegratedRange));
}

void ParamChangeCore::ApplyChannelLayout(int)
{
  // On false the change ends here: the measurement is kept and the peak meters are not run again.
  if (!ApplyLayoutToEngine(m.engine, m.processing, ResolveChannelLayout(m.plugin)))
    return;
  if (!Restoring())
    ResetMeasurementForChange();
  m.plugin.HandleParamChange(Param::ShowPeakMeters, mSource);
}

void ParamChangeCore::ApplyPresetIndex(int)
{
  RecomputeGateFactor();
  // Only the index is remembered here; the preset's values are not applied by this entry.
  m.state.lastPresetIndex = I(Param::PresetIndex);
}

// One window at a time: opening one closes the others (their own changes, before this one's).
void ParamChangeCore::CloseOtherWindows(int index)
{
  static constexpr int kWindows[] = {Param::SettingsWindowOpen, Param::ViewWindowOpen, Param::ExportWindowOpen};
  // This also ends the recursion: each window closed below runs this entry again with its value
  // off and returns here.
  if (!On(index))
    return;
  for (int other : kWindows)
    if (other != index)
      m.plugin.SetParamFromEditor(other, 0.0);
}

// At least one side panel stays: the readouts come back when the last one goes.
void ParamChangeCore::KeepOnePanel(int)
{
  using namespace Param;
  if (!m.host.HasEditor())
    return;
  if (!On(ShowDistributionGraph) && !On(ShowHistogramGraph) && !On(ShowReadouts) && !On(ShowPeakMeters))
  {
    // Runs this entry once more, now with the readouts on, so the condition fails and the chain
    // stops. It also applies when the readouts were themselves the last panel to go.
    m.plugin.SetParamFromEditor(ShowReadouts, 1.0);
    PostControlsFollow(ShowReadouts);
  }
}

// A page change moves forward when it goes to the next page (the last wrapping to the first).
void ParamChangeCore::TrackPage(int index)
{
  ParamChangeState& state = m.state;
  int32_t* last = &state.lastExportPage;
  // The export pages are the starting assumption; the other two page parameters replace both the
  // pointer and the count.
  int count = 4;
  if (index == Param::SettingsPage)
  {
    last = &state.lastSettingsPage;
    count = 8;
  }
  else if (index == Param::ViewPage)
  {
    last = &state.lastViewPage;
    count = 3;
  }
  // A value past the page list counts as the page it shows, so the remembered page stays in range.
  const int page = ListIndex(P(index).Value(), count);
  // With 8 settings pages, going from 7 to 0 gives (7 + 1) % 8 = 0 and counts as forward, while 0
  // to 7 does not. Selecting the same page again gives 0.
  mDetail = page == (*last + 1) % count ? 1 : 0;
  *last = page;
}

void ParamChangeCore::StoreCompressGraphs(int)
{
  // Stored in an atomic, so a reader on another thread needs no lock to get it.
  m.state.compressGraphs.store(On(Param::CompressGraphs), std::memory_order_release);
}

void ParamChangeCore::ApplyEcoTruePeak(int)
{
  m.engine.SetTruePeakEco(On(Param::EcoTruePeakMode));
}

void ParamChangeCore::StoreGraphSavingMode(int)
{
  m.state.graphSavingMode.store(I(Param::SaveGraphs), std::memory_order_release);
}

void ParamChangeCore::ApplyPlayPause(int)
{
  m.processing.playFlag = On(Param::PlayPause);
}

// The "Settings" store owns these four settings: the parameter is put back to the stored key.
void ParamChangeCore::ReloadFromSettings(int index)
{
  for (const SettingsMirror& mirror : kSettingsMirrors)
    if (mirror.paramIdx == index)
    {
      // The value that arrived with the change is discarded. A new setting must therefore be in
      // the store before the parameter changes, or the old one comes back.
      IParam& param = P(index);
      // Used when the store lacks the key: GPU rendering then counts as on whatever the
      // parameter's default, the other three take their default.
      const bool fallback = index == Param::GpuRendering ? true : param.GetDefault() >= 0.5;
      const bool stored = m.host.GetSettingsStore().GetBool(kSettingsSection, mirror.key, fallback);
      param.Set(stored ? 1.0 : 0.0);
    }
}

// The zones and the automatic colours are placed from the dynamics target (its own change).
void ParamChangeCore::FollowDynamicsTarget(int)
{
  // The host source is passed whatever the source of this change, so the thresholds set from there
  // carry it too.
  m.plugin.HandleParamChange(Param::DynamicsTarget, kParamSourceHost);
}

// The dynamics zone thresholds follow the target while the colours are automatic; each is set
// with host notification and its own change.
void ParamChangeCore::AutoDynamicsColors(int)
{
  using namespace Param;
  if (!On(AutoColors))
    return;
  // Only enabled zones are moved, a disabled one keeps its old threshold; gray is the exception
  // and is set in every case. With all zones on and a target of 14: green 14, blue 30, yellow 12,
  // orange 10, red 8, gray 0.
  const double t = I(DynamicsTarget);
  const bool red = On(DynamicsRedEnabled);
  const bool orange = On(DynamicsOrangeEnabled);
  const bool yellow = On(DynamicsYellowEnabled);
  const bool green = On(DynamicsGreenEnabled);
  const bool blue = On(DynamicsBlueEnabled);
  auto set = [this](int index, double value) { m.plugin.SetParamValue(index, value, mSource); };

  if (green)
  {
    set(DynamicsGreenThreshold, t);
    if (blue)
      set(DynamicsBlueThreshold, t + 16);
  }
  else if (blue)
    set(DynamicsBlueThreshold, t);
  // The top of the zones below: the target itself, or 2 under it when green or blue already sits
  // there.
  const double u = t + (green || blue ? -2.0 : 0.0);

  if (yellow)
  {
    set(DynamicsYellowThreshold, u);
    // Gray lies 12 below u as soon as two of yellow, orange and red are on, but only 2 below when
    // one stands alone.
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
    // For example, u = 14 gives orange 14, red 12 and gray 2.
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
    // Since u is t - 2 here, u + 2 and u + 18 repeat the t and t + 16 set above; only gray is new,
    // 2 below the target.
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

// A switch between the A/B memories is one only when it changes the state and is no state load.
void ParamChangeCore::TrackStateAB(int)
{
  const int state = I(Param::StateAB);
  mDetail = !Restoring() && state != m.state.lastStateAB ? 1 : 0;
  // Updated on a state load as well, so the next switch is judged against the restored memory.
  m.state.lastStateAB = state;
}

void ParamChangeCore::ApplyInputGain(int)
{
  const double gainDb = V(Param::InputGainCorrection);
  // An amplitude factor, hence the division by 20: 0 dB gives 1, 20 dB gives 10 and -60 dB gives
  // 0.001.
  m.processing.inputGainFactor = gainDb > kGainFloorDb ? std::pow(10.0, gainDb / 20.0) : 0.0;
}

void ParamChangeCore::MarkPresetFromGateMenu(int)
{
  // The menu's own value is not read: the factor comes from RelativeGate and RelativeGateDisabled,
  // so a choice in the menu takes effect only through those two.
  if (!Restoring())
    P(Param::PresetModified).Set(1.0);
  RecomputeGateFactor();
}

void ParamChangeCore::ApplyDialogueFallback(int index)
{
  MarkPresetModified(index);
  // The engine takes both values in one call, so a change of either parameter passes on the pair.
  m.engine.Dialogue().SetFallback(V(Param::MinDialogPercent), I(Param::DialGateMode) == 1);
}

void ParamChangeCore::RecomputeGateFactor(int)
{
  RecomputeGateFactor();
}

void ParamChangeCore::ApplyMomentaryWindow(int)
{
  m.engine.SetMomentaryWindowMs(I(Param::MomentaryWindowMs));
}

void ParamChangeCore::ApplyShortTermWindow(int)
{
  m.engine.SetShortTermWindowMs(I(Param::ShortTermWindowMs));
}

void ParamChangeCore::UpdateDistributionsOnRequest(int)
{
  // The parameter works as a trigger; its value is not looked at.
  m.host.UpdateDistributions();
}

void ParamChangeCore::ClearOnRequest(int)
{
  // Any change clears, to on or to off, except one from a state load.
  if (!Restoring())
    ResetMeasurementForChange();
}

// Hiding the bars closes every window.
void ParamChangeCore::CloseWindowsWithBars(int)
{
  if (!On(Param::HideTopBottomBars))
    return;
  // Each call is a change of its own, but CloseOtherWindows returns at once for a window that is
  // off.
  m.plugin.SetParamFromEditor(Param::ViewWindowOpen, 0.0);
  m.plugin.SetParamFromEditor(Param::ExportWindowOpen, 0.0);
  m.plugin.SetParamFromEditor(Param::SettingsWindowOpen, 0.0);
}

void ParamChangeCore::FollowPeakMeterPanel(int)
{
  m.plugin.HandleParamChange(Param::ShowPeakMeters, mSource);
}

void ParamChangeCore::RecomputeGateFactor()
{
  const double gateDb =
      On(Param::RelativeGateDisabled) ? kGateDisabledDb : static_cast<double>(I(Param::RelativeGate));
  // A power ratio, hence the division by 10, unlike the input gain: -10 gives 0.1 and -8 about
  // 0.158. A level not above kNoValueDb gives 0.
  m.engine.SetRelativeGateFactor(gateDb > kNoValueDb ? std::pow(10.0, gateDb / 10.0) : 0.0);
}

// Engine state and the distribution bins the audio thread writes are cleared here, under the
// lock; the tracking controls follow on the GUI thread.
void ParamChangeCore::ResetMeasurementForChange()
{
  TransportTracker& tracker = m.transport;
  // In TIME CODE mode the position follows the host, so the counter is kept; the other modes count
  // again from zero.
  if (tracker.Mode() != ::MeasurementMode::TimeCode)
    tracker.SetSampleCounter(0);
  tracker.MarkStartNow();
  tracker.ClearResetPending();
  m.engine.Reset();
  m.host.ClearDistributions();
  // Stored without a change of its own; the MeasurementReset command posted next tells the editor
  // side.
  P(Param::GraphTracking).Set(1.0);
  m.editor.Post(EditorCommand::MeasurementReset());
}
