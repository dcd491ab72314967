#pragma once

#include <cstdint>

class IPlugBase;

// The histogram-mode menu (Param::MeasurementMode): the part the meter core uses. It keeps the version
// of the settings it was built with or that a loaded state carried, and chooses CONTINUOUS
// in hosts without a usable transport.
class HistogramModeDropDownMenu
{
public:
  explicit HistogramModeDropDownMenu(IPlugBase* plug) : mPlug(plug) {}

  void SetSettingsVersion(int32_t version) { mSettingsVersion = version; }
  int32_t SettingsVersion() const { return mSettingsVersion; }

  // Audio path, once per block under the plug-in's spin lock, until the host is known. Does
  // nothing after it has run with a known host.
  void ApplyHostDefaults();
  bool HostDefaultsDone() const { return mHostDefaultsDone; }

  // Settings of versions before this one never recorded the user's own choice of mode.
  static constexpr int32_t kChosenModeVersion = 20100;

private:
  IPlugBase* mPlug = nullptr;
  int32_t mSettingsVersion = 0;
  bool mHostDefaultsDone = false;
};
