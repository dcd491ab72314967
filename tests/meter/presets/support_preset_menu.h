#pragma once
// The preset menu on a meter whose editor runs over the headless platform: message boxes and
// file dialogs are answered by the scripted desktop, settings and presets live in a temporary
// folder, and the measurement comes from a stereo tone fed through the meter's block processing.

#include "tests/support/HeadlessPlatform.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/Quorvan_Meter.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A host without transport, so the meter measures every block.
class PresetMenuMeter : public Quorvan_Meter
{
public:
  void GetTimeInfo(TimeInfo* info) override { *info = TimeInfo::NoHostTransport(); }
  int GetHostId() override { return kHostReaper; }
};

class PresetMenuSizeValues : public IPlugGuiSizeValues
{
public:
  int NGuiSizeValues() const override { return 0; }
  IParam* GetGuiSizeValue(int) override { return nullptr; }
};

class PresetMenuTest : public ::testing::Test
{
protected:
  PresetMenuTest();
  ~PresetMenuTest() override;

  StandardDropDownMenu& Menu() { return *mMenu; }
  ScriptedDesktop& Desktop() { return mPlatform.desktop; }
  double Value(int paramIdx) const;
  std::vector<double> Values() const;
  // The parameter from the editor side, as a control would set it (source 2).
  void SetFromEditor(int paramIdx, double value);
  // Seconds of a 1 kHz stereo tone at -20 dBFS.
  void Measure(double seconds);
  int64_t MeasuredLength() const { return mMeter->GetEngine().History100HzLength(); }
  double Integrated() const;
  // The current parameters as preset file `number` named `name`.
  std::string SavePresetNow(int number, const std::string& name);
  std::string PresetsFolder() const;
  std::string PresetPath(int number) const;
  // The texts of the message boxes shown so far, and their captions without the prefix.
  std::vector<std::string> Messages() const;
  std::vector<std::string> Titles() const;
  void Answer(int answer) { mPlatform.desktop.QueueBoxAnswer(answer); }
  // File dialogs need an open window.
  void OpenWindow();

  TempConfigDir mConfig;
  HeadlessPlatform mPlatform; // outlives the meter and its editor
  PresetMenuSizeValues mSizeValues;
  std::unique_ptr<PresetMenuMeter> mMeter;
  IGraphicsWin* mEditor = nullptr; // owned by the meter
  std::unique_ptr<StandardDropDownMenu> mMenu;
  double mTonePhase = 0.0;
};

// The file's name line, or "" when it does not read.
std::string PresetFileName(const std::string& path);
