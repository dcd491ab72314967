#pragma once

#include "meter/core/HistogramModeHostDefaults.h"

#include <cstdint>

// The histogram-mode menu (parameter 9): the part the meter core uses. It shows what the
// plug-in decided about the host defaults and the settings version they apply to; the
// decision itself is the plug-in's (HistogramModeHostDefaults), so the audio path never
// reaches the menu.
class HistogramModeDropDownMenu
{
public:
  // The defaults are the plug-in's and outlive the menu.
  explicit HistogramModeDropDownMenu(const HistogramModeHostDefaults& hostDefaults) : mHostDefaults(hostDefaults) {}

  int32_t SettingsVersion() const { return mHostDefaults.SettingsVersion(); }
  bool HostDefaultsDone() const { return mHostDefaults.Done(); }

  static constexpr int32_t kChosenModeVersion = HistogramModeHostDefaults::kChosenModeVersion;
  static constexpr int kContinuousMode = HistogramModeHostDefaults::kContinuousMode;

private:
  const HistogramModeHostDefaults& mHostDefaults;
};
