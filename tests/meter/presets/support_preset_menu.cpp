/*
 * Sets up a real meter with a preset menu over a headless platform and gives the tests short calls
 * to change parameters, feed a tone, save preset files and read back the boxes shown. Parameter
 * changes and audio go through the meter's own entry points, so the menu sees the same state as in
 * use. The link from the meter to the menu is a raw pointer, which fixes the order of construction
 * and teardown.
 */
#include "tests/meter/presets/support_preset_menu.h"

#include "meter/presets/CustomPresets.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/SettingsFile.h"
#include "meter/editor/MeterEditorLinks.h"

#include <cmath>
#include <numbers>

PresetMenuTest::PresetMenuTest() : mMeter(std::make_unique<PresetMenuMeter>())
{
  // Disconnects every channel before connecting the first two, so the meter sees plain stereo
  // whatever was connected before.
  mMeter->SetInputChannelConnections(0, mMeter->NInChannels(), false);
  mMeter->SetInputChannelConnections(0, 2, true);
  mMeter->SetOutputChannelConnections(0, mMeter->NOutChannels(), false);
  mMeter->SetOutputChannelConnections(0, 2, true);
  mMeter->SetHostChannelValues(2, 2);
  mMeter->Reset();
  // CONTINUOUS measures whatever the transport does; automatic clearing off.
  mMeter->SetParamValue(Param::MeasurementMode, 3, kParamSourceEditor);
  mMeter->SetParamValue(Param::AutoClear, 0, kParamSourceEditor);
  // The meter's window-less editor goes (with its resize control) for one over the headless
  // platform.
  mMeter->SetResizeControl(&mSizeValues);
  mEditor = new IGraphicsWin(mMeter.get(), mPlatform.Services());
  mMeter->SetGraphics(mEditor);
  mMenu = std::make_unique<StandardDropDownMenu>(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(),
                                                 GlobalSettingsExcludedParams());
  // Set last, once the menu exists; the destructor clears it before the menu is freed.
  mMeter->GetEditorLinks().presetMenu = mMenu.get();
}

PresetMenuTest::~PresetMenuTest()
{
  // The menu was built with pointers into the meter, so it goes first, and the meter's link to it
  // is cleared before that.
  mMeter->GetEditorLinks().presetMenu = nullptr;
  mMenu.reset();
  mMeter.reset();
}

double PresetMenuTest::Value(int paramIdx) const
{
  return mMeter->GetParam(paramIdx)->Value();
}

std::vector<double> PresetMenuTest::Values() const
{
  std::vector<double> values;
  for (int i = 0; i < mMeter->NParams(); ++i)
    values.push_back(Value(i));
  return values;
}

void PresetMenuTest::SetFromEditor(int paramIdx, double value)
{
  IParam* param = mMeter->GetParam(paramIdx);
  // The value arrives in the parameter's own units and is normalized here: callers pass -23 for a
  // target, not a fraction.
  mMeter->SetParamFromEditor(paramIdx, param->ToNormalized(value));
}

void PresetMenuTest::Measure(double seconds)
{
  const double rate = mMeter->GetSampleRate();
  constexpr int kBlock = 1024;
  // 10^(-20/20) gives a peak of 0.1.
  const double amplitude = std::pow(10.0, -20.0 / 20.0);
  std::vector<std::vector<double>> in(static_cast<size_t>(mMeter->NInChannels()), std::vector<double>(kBlock));
  std::vector<std::vector<double>> out(static_cast<size_t>(mMeter->NOutChannels()), std::vector<double>(kBlock));
  std::vector<double*> inPointers, outPointers;
  for (auto& channel : in)
    inPointers.push_back(channel.data());
  for (auto& channel : out)
    outPointers.push_back(channel.data());
  const int64_t total = static_cast<int64_t>(seconds * rate);
  for (int64_t done = 0; done < total; done += kBlock)
  {
    // The last block is cut to fit: 3 s at 48000 Hz is 144000 frames, which makes 140 full blocks
    // and one of 640.
    const int frames = static_cast<int>(std::min<int64_t>(kBlock, total - done));
    for (int i = 0; i < frames; ++i)
    {
      in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = amplitude * std::sin(mTonePhase);
      // The phase is a member, so a second call continues the sine without a jump.
      mTonePhase += 2.0 * std::numbers::pi * 1000.0 / rate;
    }
    mMeter->ProcessBlock(inPointers.data(), outPointers.data(), frames);
  }
}

double PresetMenuTest::Integrated() const
{
  return mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs);
}

std::string PresetMenuTest::SavePresetNow(int number, const std::string& name)
{
  const std::string path = PresetPath(number);
  EXPECT_TRUE(SavePresetFile(*mMeter, name, path));
  return path;
}

std::string PresetMenuTest::PresetsFolder() const
{
  return CustomPresets(mMeter.get(), false).GetPresetsFolderPath();
}

std::string PresetMenuTest::PresetPath(int number) const
{
  // Preset 4 is the file "4" in the folder; the menu lists it under id 504.
  return PresetsFolder() + "/" + std::to_string(number);
}

std::vector<std::string> PresetMenuTest::Messages() const
{
  std::vector<std::string> texts;
  for (const ScriptedDesktop::ShownBox& box : mPlatform.desktop.boxes)
    texts.push_back(box.message);
  return texts;
}

std::vector<std::string> PresetMenuTest::Titles() const
{
  const std::string prefix = IGraphicsWin::kCaptionPrefix;
  std::vector<std::string> titles;
  // A caption that lacks the prefix is returned whole, so a test comparing titles still sees it.
  for (const ScriptedDesktop::ShownBox& box : mPlatform.desktop.boxes)
    titles.push_back(box.caption.rfind(prefix, 0) == 0 ? box.caption.substr(prefix.size()) : box.caption);
  return titles;
}

void PresetMenuTest::OpenWindow()
{
  mEditor->SetWindowPixelSize(400, 300);
  mEditor->SetLogicalSize(400.f, 300.f);
  mEditor->OpenWindow(nullptr);
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_NE(mEditor->GetWindowHandle(), nullptr);
}

std::string PresetFileName(const std::string& path)
{
  std::string name;
  return ReadSettingsFileName(path, name) ? name : std::string();
}
