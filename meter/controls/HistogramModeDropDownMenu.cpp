#include "meter/controls/HistogramModeDropDownMenu.h"

#include "WDL/IPlug/IPlugBase.h"
#include "engine/MeasurementMode.h"
#include "meter/core/ParameterIndex.h"

namespace
{
constexpr int kSourceHostDefaults = 3;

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

void StoreAndReport(IPlugBase& plug, int paramIdx, double value)
{
  IParam* param = plug.GetParam(paramIdx);
  const double stored = param->Set(value);
  plug.HostSetParamValue(paramIdx, param->ToNormalized(stored));
  plug.HandleParamChange(paramIdx, kSourceHostDefaults);
}
} // namespace

void HistogramModeDropDownMenu::ApplyHostDefaults()
{
  if (mHostDefaultsDone || mPlug == nullptr)
    return;
  IPlugBase& plug = *mPlug;
  IParam* chosenParam = plug.GetParam(Param::HistogramModeChosen);
  IParam* modeParam = plug.GetParam(Param::MeasurementMode);
  if (chosenParam == nullptr || modeParam == nullptr)
    return;
  const bool chosen = chosenParam->Bool();
  const bool oldSettings = mSettingsVersion < kChosenModeVersion;
  if (oldSettings)
    StoreAndReport(plug, Param::HistogramModeChosen, 1.0);

  bool force = AlwaysContinuous(plug);
  if (!force)
    force = !oldSettings && plug.GetHostId() == kHostUnknown && !chosen;
  if (force)
  {
    const double continuous = static_cast<int>(MeasurementMode::Continuous);
    modeParam->SetDefault(continuous);
    StoreAndReport(plug, Param::MeasurementMode, continuous);
  }
  mHostDefaultsDone = plug.GetHostId() != kHostUninit;
}
