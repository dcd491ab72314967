/*
 * Works out whether the measurement mode must become continuous for the current host, and stores
 * that. Decide only reads and publishes bits in an atomic; StoreDecided takes them on another
 * thread and does the writing. ApplyFromEditor decides and writes in one go, with its own done
 * flag. Both deciding paths repeat until the host is known.
 */
#include "meter/core/HistogramModeHostDefaults.h"

#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"

namespace
{
// The standalone program and hosts whose transport does not fit the time-line modes.
bool AlwaysContinuous(IPlugBase& plug)
{
  if (plug.GetApiKind() == kApiStandalone)
    return true;
  switch (plug.GetHostId())
  {
  case kHostWaveLab:
  case kHostVMix:
  case kHostFinalCut:
  case kHostSoundForge:
  case kHostAvidMediaComposer:
  case kHostEdius:
  case kHostMultitrack:
    return true;
  default:
    return false;
  }
}

constexpr double kContinuousMode = static_cast<int>(MeasurementMode::Continuous);

// Needs an existing parameter: both callers get here only after the two parameters were found. The
// host is told the value Set returned, not the one asked for.
void StoreAndReport(IPlugBase& plug, int paramIdx, double value)
{
  IParam* param = plug.GetParam(paramIdx);
  const double stored = param->Set(value);
  plug.HostSetParamValue(paramIdx, param->ToNormalized(stored));
  plug.HandleParamChange(paramIdx, kParamSourceHostDefaults);
}
} // namespace

void HistogramModeHostDefaults::Decide(IPlugBase& plug)
{
  if (Done())
    return;
  const IParam* chosenParam = plug.GetParam(Param::HistogramModeChosen);
  if (chosenParam == nullptr || plug.GetParam(Param::MeasurementMode) == nullptr)
    return;
  const bool chosen = chosenParam->Bool();
  const bool oldSettings = SettingsVersion() < kChosenModeVersion;
  uint32_t store = oldSettings ? kMarkModeChosen : 0u;
  // With settings version 20100, an unknown host and no recorded choice, the mode is forced; with
  // 20000 the same host only gets the mark.
  if (AlwaysContinuous(plug) || (!oldSettings && plug.GetHostId() == kHostUnknown && !chosen))
    store |= kForceContinuous;
  if (store != 0)
    mPending.fetch_or(store, std::memory_order_release);
  // While the host is not yet identified the next call decides again; bits already waiting are
  // merged, not queued twice.
  if (plug.GetHostId() != kHostUninit)
    mDone.store(true, std::memory_order_release);
}

bool HistogramModeHostDefaults::StoreDecided(IPlugBase& plug)
{
  // Taking and clearing in one step means that each published decision is stored once.
  const uint32_t store = mPending.exchange(0, std::memory_order_acquire);
  if (store & kMarkModeChosen)
    StoreAndReport(plug, Param::HistogramModeChosen, 1.0);
  if (store & kForceContinuous)
  {
    plug.GetParam(Param::MeasurementMode)->SetDefault(kContinuousMode);
    StoreAndReport(plug, Param::MeasurementMode, kContinuousMode);
  }
  return store != 0;
}

void HistogramModeHostDefaults::ApplyFromEditor(IPlugBase& plug)
{
  if (EditorDone())
    return;
  const IParam* chosenParam = plug.GetParam(Param::HistogramModeChosen);
  IParam* modeParam = plug.GetParam(Param::MeasurementMode);
  if (chosenParam == nullptr || modeParam == nullptr)
    return;
  const bool chosen = chosenParam->Bool();
  const bool oldSettings = SettingsVersion() < kChosenModeVersion;
  if (oldSettings)
    StoreAndReport(plug, Param::HistogramModeChosen, 1.0);
  if (AlwaysContinuous(plug))
  {
    StoreAndReport(plug, Param::MeasurementMode, kContinuousMode);
  }
  else if (!oldSettings && plug.GetHostId() == kHostUnknown && !chosen)
  {
    modeParam->SetDefault(kContinuousMode);
    StoreAndReport(plug, Param::MeasurementMode, kContinuousMode);
  }
  if (plug.GetHostId() != kHostUninit)
    mEditorDone.store(true, std::memory_order_release);
}
