#include "meter/controls/HistogramModeDropDownMenu.h"

#include "WDL/IPlug/IPlugBase.h"
#include "meter/controls/OptionMenuRecipe.h"
#include "meter/core/ParameterIndex.h"

namespace
{
constexpr int kHistogramModeParam = 9;
constexpr int kHistogramModeChosenParam = 75;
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
    : QuorvanDropDownMenuControlBase(rect, kHistogramModeParam)
{
  mPlug = plug;
  ApplyOptionMenuRecipe(*this, "HISTOGRAM CONFIGURATION", nullptr);
  AddItem(0, "ELAPSED");
  AddItem(1, "TIME CODE");
  AddItem(2, "SYSTEM TIME");
  AddItem(kContinuousMode, "CONTINUOUS");
  DropDownMenuStyle& style = Style();
  // Fits its widest entry and opens upward from the bottom bar.
  style.widthMode = 1;
  style.extraWidth = 20.f;
  style.placement = 0;
  style.buttonFill = ColorARGB(38, 29, 31, 35);
}

bool HistogramModeDropDownMenu::OnSelect(int)
{
  if (IParam* chosen = mPlug != nullptr ? mPlug->GetParam(kHistogramModeChosenParam) : nullptr)
  {
    const double stored = chosen->Set(1.0);
    mPlug->HostSetParamValue(kHistogramModeChosenParam, chosen->ToNormalized(stored));
    mPlug->HandleParamChange(kHistogramModeChosenParam, kParamSourceEditor);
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
  IParam* chosenParam = plug.GetParam(kHistogramModeChosenParam);
  IParam* modeParam = plug.GetParam(kHistogramModeParam);
  if (chosenParam == nullptr || modeParam == nullptr)
    return;
  const bool chosen = chosenParam->Bool();
  const bool oldSettings = mSettingsVersion < kChosenModeVersion;
  if (oldSettings)
    StoreAndReport(plug, kHistogramModeChosenParam, 1.0);

  bool force = AlwaysContinuous(plug);
  if (!force)
    force = !oldSettings && plug.GetHostId() == kHostUnknown && !chosen;
  if (force)
  {
    modeParam->SetDefault(kContinuousMode);
    StoreAndReport(plug, kHistogramModeParam, kContinuousMode);
  }
  mHostDefaultsDone = plug.GetHostId() != kHostUninit;
}
