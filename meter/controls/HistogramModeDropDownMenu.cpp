/*
 * Offers the four measurement modes and records in a second parameter that the user has picked
 * one. Each style update first runs the editor's pass of the host defaults and then recolours the
 * list and button for the current theme. Both paths tolerate a missing plug-in.
 */
#include "meter/controls/HistogramModeDropDownMenu.h"

#include "WDL/IPlug/IPlugBase.h"
#include "engine/MeasurementMode.h"
#include "meter/controls/OptionMenuRecipe.h"
#include "meter/core/ParameterIndex.h"

HistogramModeDropDownMenu::HistogramModeDropDownMenu(IPlugBase* plug, const RectF& rect,
                                                     HistogramModeHostDefaults* hostDefaults)
    : QuorvanDropDownMenuControlBase(rect, Param::MeasurementMode), mHostDefaults(hostDefaults)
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
  // Added to the widest entry's width, as width mode 1 fits the entries.
  style.extraWidth = 20.f;
  style.placement = 0;
  style.buttonFill = ColorARGB(38, 29, 31, 35);
}

bool HistogramModeDropDownMenu::OnSelect(int)
{
  if (IParam* chosen = mPlug != nullptr ? mPlug->GetParam(Param::HistogramModeChosen) : nullptr)
  {
    // The host is sent the value Set returned, so it hears what the parameter really holds. The
    // change handler runs last, when both agree.
    const double stored = chosen->Set(1.0);
    mPlug->HostSetParamValue(Param::HistogramModeChosen, chosen->ToNormalized(stored));
    mPlug->HandleParamChange(Param::HistogramModeChosen, kParamSourceEditor);
  }
  // The choice is accepted even when the flag could not be set.
  return true;
}

void HistogramModeDropDownMenu::UpdateStyle()
{
  if (mHostDefaults != nullptr && mPlug != nullptr)
    mHostDefaults->ApplyFromEditor(*mPlug);
  ApplyThemeColours();
  // A missing theme parameter counts as the light theme.
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  Style().buttonFill = dark ? ColorARGB(38, 250, 250, 250) : ColorARGB(38, 29, 31, 35);
  Style().buttonTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
}
