#pragma once

#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "meter/core/HistogramModeHostDefaults.h"

#include <cstdint>

class IPlugBase;

// The histogram-mode menu (Param::MeasurementMode): ELAPSED, TIME CODE, SYSTEM TIME, CONTINUOUS.
// The host-dependent defaults are the plug-in's (HistogramModeHostDefaults): the audio path
// decides them without reaching the menu, and the menu's redraw check runs the editor's own
// pass of the same steps.
class HistogramModeDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  // The defaults are the plug-in's and outlive the menu; without them (tests of the list alone)
  // the menu applies none.
  explicit HistogramModeDropDownMenu(IPlugBase* plug, const RectF& rect = RectF(),
                                     HistogramModeHostDefaults* hostDefaults = nullptr);
  explicit HistogramModeDropDownMenu(HistogramModeHostDefaults& hostDefaults)
      : HistogramModeDropDownMenu(nullptr, RectF(), &hostDefaults)
  {
  }

  int32_t SettingsVersion() const { return mHostDefaults != nullptr ? mHostDefaults->SettingsVersion() : 0; }
  bool HostDefaultsDone() const { return mHostDefaults != nullptr && mHostDefaults->Done(); }

  // Param::HistogramModeChosen := 1 (host told, change handled with source 2); accepts.
  bool OnSelect(int id) override;
  void AfterSelect() override { SaveGlobalSetting(); }
  // The editor's pass of the host defaults, then the theme colours of the list and the button.
  void UpdateStyle() override;

  static constexpr int32_t kChosenModeVersion = HistogramModeHostDefaults::kChosenModeVersion;

private:
  HistogramModeHostDefaults* mHostDefaults = nullptr; // not owned
};
