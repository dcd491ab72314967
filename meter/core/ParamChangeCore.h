#pragma once

#include "meter/core/ParamEntryTable.h"
#include "meter/core/ParameterIndex.h"

#include <cstdint>

class EditorTaskQueue;
class IParam;
class IPlugBase;
class LoudnessMeter;
class SettingsStore;
class TransportTracker;
struct MeterProcessingState;
struct ParamChangeState;

// The alert levels, targets and colour thresholds: a change that is no state load marks the
// preset modified, on the core side the parameter, on the editor side the menu's label.
inline constexpr int kPresetMarkingParams[] = {
    Param::LoudnessBlueThreshold,   Param::LoudnessGrayThreshold,   Param::TruePeakMax,
    Param::LoudnessTarget,          Param::MomentaryMaxAlertHigh,   Param::ShortTermMaxAlertHigh,
    Param::ShortTermAlertHigh,      Param::ShortTermAlertLow,       Param::IntegratedAlertHigh,
    Param::IntegratedAlertLow,      Param::RangeAlertHigh,          Param::RangeAlertLow,
    Param::DynamicsAlertHigh,       Param::DynamicsAlertLow,        Param::AverageDynamicsAlertHigh,
    Param::AverageDynamicsAlertLow, Param::IntegratedDialAlertHigh, Param::IntegratedDialAlertLow,
    Param::RangeDialAlertHigh,      Param::RangeDialAlertLow,       Param::MomentaryMaxAlertLow,
    Param::ShortTermMaxAlertLow,    Param::TruePeakMaxAlertLow,     Param::LoudnessPurpleThreshold,
    Param::LoudnessGreenThreshold,  Param::LoudnessYellowThreshold, Param::LoudnessOrangeThreshold,
};

// What the core effects of a parameter change need of the plug-in beyond the parts below.
class ParamChangeCoreHost
{
public:
  // Clears every measurement: engine, transport, distributions (the editor follows later).
  virtual void ResetMeasurement() = 0;
  // Empties the distribution bins the audio thread writes.
  virtual void ClearDistributions() = 0;
  // The distributions follow the engine's newest position.
  virtual void UpdateDistributions() = 0;
  // Sizes the histories for the hours of Param::RamUsageSettings.
  virtual void ApplyHistoryCapacity() = 0;
  // Whether the plug-in's editor object exists (it does, except while it is being created).
  virtual bool HasEditor() const = 0;
  virtual SettingsStore& GetSettingsStore() = 0;

protected:
  ~ParamChangeCoreHost() = default;
};

// The plug-in's parts a parameter change acts on.
struct ParamChangeParts
{
  IPlugBase& plugin;
  LoudnessMeter& engine;
  TransportTracker& transport;
  MeterProcessingState& processing;
  ParamChangeState& state;
  EditorTaskQueue& editor;
  ParamChangeCoreHost& host;
};

// The core side of one parameter change, run under the plug-in's spin lock on whatever thread
// made it: its effects on the engine, the transport, the processing values, the histories and
// the parameters it drives, in one entry per parameter. Afterwards it posts "parameter N
// changed" with the source to the editor side (EditorCommand::kParamChanged), which shows the
// change in the controls; it never names a control. Where the editor effect follows a decision
// taken here, the command's detail carries it: 1 when
//   Param::GraphTracking, Param::MeasurementMode: the transport is in TIME CODE mode;
//   Param::SettingsPage, Param::ViewPage, Param::ExportPage: the page moved to the next one;
//   Param::StateAB: the A/B memories switched.
class ParamChangeCore
{
public:
  ParamChangeCore(const ParamChangeParts& parts, int source) : m(parts), mSource(source) {}

  void Run(int index);

private:
  using Entry = void (ParamChangeCore::*)(int index);
  // Each parameter's entry; null where a change has no core effect.
  static const ParamEntryTable<Entry>& Entries();

  IParam& P(int index) const;
  double V(int index) const;
  bool On(int index) const;
  int I(int index) const;
  bool Restoring() const;
  void PostControlsFollow(int index);

  // Entries.
  void LimitScaleRange(int index);
  void NoteTimeCodeMode(int index);
  void ApplyMeasurementMode(int index);
  void ApplyHistoryCapacity(int index);
  void MarkPresetModified(int index);
  void ApplyRelativeGate(int index);
  void ApplyAutoClear(int index);
  void ApplyPause(int index);
  void ApplyChannelLayout(int index);
  void ApplyPresetIndex(int index);
  void CloseOtherWindows(int index);
  void KeepOnePanel(int index);
  void TrackPage(int index);
  void StoreCompressGraphs(int index);
  void ApplyEcoTruePeak(int index);
  void StoreGraphSavingMode(int index);
  void ApplyPlayPause(int index);
  void ReloadFromSettings(int index);
  void FollowDynamicsTarget(int index);
  void AutoDynamicsColors(int index);
  void TrackStateAB(int index);
  void ApplyInputGain(int index);
  void MarkPresetFromGateMenu(int index);
  void ApplyDialogueFallback(int index);
  void RecomputeGateFactor(int index);
  void ApplyMomentaryWindow(int index);
  void ApplyShortTermWindow(int index);
  void UpdateDistributionsOnRequest(int index);
  void ClearOnRequest(int index);
  void CloseWindowsWithBars(int index);
  void FollowPeakMeterPanel(int index);

  void RecomputeGateFactor();
  void ResetMeasurementForChange();

  ParamChangeParts m;
  int mSource;
  // The detail of the command posted after the entry.
  uint8_t mDetail = 0;
};
