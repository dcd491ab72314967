#pragma once
// The histogram-mode menu (parameter 9) in the bottom bar: ELAPSED, TIME CODE, SYSTEM TIME and
// CONTINUOUS, opening upward. A choice records that the user picked a mode (75). It keeps the
// version of the settings it was built with or that a loaded state carried, and chooses
// CONTINUOUS in hosts without a usable transport (ApplyHostDefaults, audio path).

#include <cstdint>

#include "meter/controls/QuorvanDropDownMenuControlBase.h"

class IPlugBase;

class HistogramModeDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  explicit HistogramModeDropDownMenu(IPlugBase* plug, const RectF& rect = RectF());

  void SetSettingsVersion(int32_t version) { mSettingsVersion = version; }
  int32_t SettingsVersion() const { return mSettingsVersion; }

  // Audio path, once per block under the plug-in's spin lock, until the host is known. Does
  // nothing after it has run with a known host.
  void ApplyHostDefaults();
  bool HostDefaultsDone() const { return mHostDefaultsDone; }

  // Parameter 75 := 1 (host told, change handled with source 2); accepts.
  bool OnSelect(int id) override;
  void AfterSelect() override { SaveGlobalSetting(); }
  // The theme colours of the list and of the button.
  void UpdateStyle() override;

  // Settings of versions before this one never recorded the user's own choice of mode.
  static constexpr int32_t kChosenModeVersion = 20100;

private:
  int32_t mSettingsVersion = 0;
  bool mHostDefaultsDone = false;
};
