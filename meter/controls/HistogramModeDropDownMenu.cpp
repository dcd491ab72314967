#include "meter/controls/HistogramModeDropDownMenu.h"

#include "WDL/IPlug/IPlugBase.h"
#include "engine/MeasurementMode.h"
#include "meter/controls/OptionMenuRecipe.h"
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

HistogramModeDropDownMenu::HistogramModeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : QuorvanDropDownMenuControlBase(rect, Param::MeasurementMode)
{
  mPlug = plug;
  ApplyOptionMenuRecipe(*this, "HISTOGRAM CONFIGURATION", nullptr);
  AddItem(static_cast<int>(MeasurementMode::Elapsed), "ELAPSED");
  AddItem(static_cast<int>(MeasurementMode::TimeCode), "TIME CODE");
  AddItem(static_cast<int>(MeasurementMode::SystemTime), "SYSTEM TIME");
  AddItem(static_cast<int>(MeasurementMode::Continuous), "CONTINUOUS");
  DropDownMenuStyle& style = Style();
  // Fits its widest entry and opens upward from the bottom bar.
  style.widthMode = 1;
  style.extraWidth = 20.f;
  style.placement = 0;
  style.buttonFill = ColorARGB(38, 29, 31, 35);
}

bool HistogramModeDropDownMenu::OnSelect(int)
{
  if (IParam* chosen = mPlug != nullptr ? mPlug->GetParam(Param::HistogramModeChosen) : nullptr)
  {
    const double stored = chosen->Set(1.0);
    mPlug->HostSetParamValue(Param::HistogramModeChosen, chosen->ToNormalized(stored));
    mPlug->HandleParamChange(Param::HistogramModeChosen, kParamSourceEditor);
  }
  return true;
}

void HistogramModeDropDownMenu::UpdateStyle()
{
  ApplyThemeColours();
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  Style().buttonFill = dark ? ColorARGB(38, 250, 250, 250) : ColorARGB(38, 29, 31, 35);
  Style().buttonTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
}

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
