/*
 * Compares a newly built meter with the parameter table, checks how its parameters round, clamp
 * and normalise values, then how its two settings files reach the disk and come back. Each fixture
 * test gets its own temporary config directory and meter. The store tests build the meter
 * themselves, because a file written before construction decides the preset default and the save
 * under test happens at destruction. In both groups the directory must exist before the meter and
 * outlast it.
 */
#include "meter/Quorvan_Meter.h"
#include "meter/presets/BuiltInPresets.h"

#include "platform/posix/AppDataFolder.h"
#include "platform/posix/FileUtils.h"
#include "meter/core/ParameterTable.h"
#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// ParamKind::None leaves the switch and meets the final return, so a table row without a kind is
// expected to report kTypeNone.
IParam::ParamType TypeOf(ParamKind kind)
{
  switch (kind)
  {
  case ParamKind::Bool:
    return IParam::kTypeBool;
  case ParamKind::Int:
    return IParam::kTypeInt;
  case ParamKind::Enum:
    return IParam::kTypeEnum;
  case ParamKind::Double:
    return IParam::kTypeDouble;
  case ParamKind::None:
    break;
  }
  return IParam::kTypeNone;
}

class QuorvanMeterTest : public ::testing::Test
{
protected:
  // Must stay above mMeter: members are built in this order and destroyed in reverse, so the meter
  // is gone, its files saved, before mConfig is destroyed.
  TempConfigDir mConfig;
  std::unique_ptr<Quorvan_Meter> mMeter = std::make_unique<Quorvan_Meter>();

  IParam& ParamAt(int index) { return *mMeter->GetParam(index); }
};
} // namespace

TEST_F(QuorvanMeterTest, EveryParameterIsInitialisedFromTheTable)
{
  // Stops the test on a mismatch, since the loop looks parameters up by the table's indices.
  ASSERT_EQ(mMeter->NParams(), Param::kCount);
  for (const ParameterDefinition& definition : ParameterTable())
  {
    SCOPED_TRACE("parameter " + std::to_string(definition.index));
    const IParam& param = ParamAt(definition.index);
    double expectedDefault = definition.defaultValue;
    if (definition.index == Param::ChannelConfiguration)
      expectedDefault = 1.0; // the command-line analyser starts in STEREO
    if (definition.index == Param::DynamicsTarget) // the default preset's, applied at construction
      expectedDefault = FindBuiltInPreset(kDefaultPresetId)->dynamicsTargetLu;
    EXPECT_EQ(param.Type(), TypeOf(definition.kind));
    EXPECT_EQ(param.GetMin(), definition.minValue);
    EXPECT_EQ(param.GetMax(), definition.maxValue);
    EXPECT_EQ(param.GetStep(), definition.step);
    EXPECT_EQ(param.GetDefault(), expectedDefault);
    // While the dynamics colours are automatic, the refresh at construction places the zone
    // thresholds from the dynamics target instead (see test_param_change).
    const bool placedByTarget = definition.index >= Param::DynamicsGrayThreshold &&
                                definition.index <= Param::DynamicsBlueThreshold && ParamAt(Param::AutoColors).Bool();
    // Only the current value is exempt; the default of these thresholds was still compared above.
    // The range test relies on the gray to blue threshold indices being consecutive.
    if (!placedByTarget)
    {
      EXPECT_EQ(param.Value(), expectedDefault);
    }
    EXPECT_STREQ(param.GetName(), "");
    EXPECT_STREQ(param.GetLabel(), "");
    EXPECT_STREQ(param.GetGroup(), "");
    EXPECT_EQ(param.GetShape().GetKind(), 0) << "linear shape";
    // Only initialised parameters snap to their step.
    EXPECT_EQ((param.GetFlags() & IParam::kFlagStepped) != 0, definition.IsInitialised());
  }
}

TEST_F(QuorvanMeterTest, NoPresetIsChosenAfterConstruction)
{
  // This index is separate from the PresetIndex parameter, which has a value of its own from the
  // start (29 in a fresh installation).
  EXPECT_EQ(mMeter->GetCurrentPresetIdx(), -1);
}

TEST_F(QuorvanMeterTest, DisplayPrecisionFollowsTheStep)
{
  struct Case
  {
    int index;
    int precision;
  };
  const Case cases[] = {
      {Param::LoudnessScaleOffset, 0},  // int
      {Param::DynamicsScaleRange, 1},   // step 0.1
      {Param::IntegratedEbuTolPlus, 1}, // step 0.5
      {Param::TimeCodeStart, 6},        // step 1e-9: at most six decimals
      {Param::PlayPause, 0},            // bool
      {Param::HistogramView, 0},        // enum
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParamAt(c.index).GetDisplayPrecision(), c.precision) << "parameter " << c.index;
}

TEST_F(QuorvanMeterTest, SwitchesShowOffAndOn)
{
  const IParam& param = ParamAt(Param::PlayPause);
  ASSERT_NE(param.GetDisplayTextForValue(0.0), nullptr);
  ASSERT_NE(param.GetDisplayTextForValue(1.0), nullptr);
  EXPECT_STREQ(param.GetDisplayTextForValue(0.0), "off");
  EXPECT_STREQ(param.GetDisplayTextForValue(1.0), "on");
  // Choices carry no item texts of their own.
  EXPECT_EQ(ParamAt(Param::HistogramView).NDisplayTexts(), 0);
  EXPECT_EQ(ParamAt(Param::MeasurementMode).NDisplayTexts(), 0);
}

TEST_F(QuorvanMeterTest, ValuesAreRoundedToTheStepThenClampedToTheRange)
{
  struct Case
  {
    int index;
    double set;
    double stored;
  };
  // With a step of 0.5, 0.74 is 1.48 steps and becomes one step, 0.5, while 0.75 is 1.5 steps and
  // becomes two, 1.0. HistogramView's 2.6 rounds to 3 and is then held at the maximum, 2.
  const Case cases[] = {
      {Param::DynamicsScaleRange, 24.04, 24.0},
      {Param::DynamicsScaleRange, 5.0, 10.0},
      {Param::RelativeGate, -9.4, -9.0},
      {Param::RelativeGate, -7.0, -8.0},
      {Param::ChannelConfiguration, 1001.0, 1000.0},
      {Param::PresetIndex, -5.0, -1.0},
      {Param::IntegratedEbuTolPlus, 0.74, 0.5},
      {Param::IntegratedEbuTolPlus, 0.75, 1.0}, // halves away from zero
      {Param::HistogramView, 2.6, 2.0},
      {Param::PlayPause, 0.4, 0.0},
      {Param::PlayPause, 0.6, 1.0},
      {Param::MomentaryWindowMs, 400.5, 401.0},
      {Param::TimeCodeStart, 1.25, 1.25},
      {Param::ClearMeasurements, 0.7, 0.7}, // not initialised: no step rounding
      {Param::Reserved48, 1.5, 1.0},
  };
  for (const Case& c : cases)
  {
    // Set returns what it stored, so its result and the later read must agree. The tolerance
    // absorbs steps such as 0.1, which have no exact binary form.
    EXPECT_NEAR(ParamAt(c.index).Set(c.set), c.stored, 1e-12)
        << "parameter " << c.index << " set to " << c.set;
    EXPECT_NEAR(ParamAt(c.index).Value(), c.stored, 1e-12) << "parameter " << c.index << " set to " << c.set;
  }
}

TEST_F(QuorvanMeterTest, MenuParametersMoveByOneStepPerEntryInNormalisedForm)
{
  const IParam& mode = ParamAt(Param::MeasurementMode); // -1 to 1000
  // The range -1 to 1000 spans 1001 steps, so 0 lies one step above the bottom, at 1/1001, and 3
  // lies at 4/1001.
  EXPECT_NEAR(mode.ToNormalized(0.0), 1.0 / 1001.0, 1e-15);
  EXPECT_NEAR(mode.ToNormalized(1.0) - mode.ToNormalized(0.0), 1.0 / 1001.0, 1e-15);
  EXPECT_EQ(mode.ToNormalized(-1.0), 0.0);
  EXPECT_EQ(mode.ToNormalized(1000.0), 1.0);
  // The round trip through a fraction may miss 3 by a rounding error; Constrain snaps it back to
  // the whole step, which is why an exact comparison holds.
  EXPECT_EQ(mode.Constrain(mode.FromNormalized(mode.ToNormalized(3.0))), 3.0);
}

namespace
{
// Spells the folder out rather than asking BuildSettingsFilePath, so a changed location makes the
// path checks fail.
std::string SettingsFolder(const TempConfigDir& config)
{
  return (config.Path() / "config" / "Quorvan" / "Quorvan Meter 2").string();
}

// Writes the "Settings" file as an earlier run would have left it.
void StoreDefaultPresetIndex(const TempConfigDir& config, int index)
{
  SettingsStore store;
  // Path, scrambling and key must match what the meter opens, or it would not find the index
  // stored here.
  store.Open(BuildSettingsFilePath("Quorvan", "Quorvan Meter 2", "Settings", true), true,
             kSettingsScrambleKey);
  store.SetInt("Settings", "Default Preset Index", index);
  ASSERT_TRUE(store.Save(true));
}
} // namespace

TEST(QuorvanMeterStores, BothStoresLiveInTheSettingsFolder)
{
  TempConfigDir config;
  Quorvan_Meter meter;
  EXPECT_TRUE(IsDirectory(SettingsFolder(config)));
  EXPECT_EQ(meter.GetSettingsStore().GetPath(), SettingsFolder(config) + "/Settings");
  EXPECT_EQ(meter.GetNewsStore().GetPath(), SettingsFolder(config) + "/News");
  // A fresh installation: nothing to read, every value at its default.
  EXPECT_FALSE(meter.GetSettingsStore().IsLoaded());
  EXPECT_EQ(meter.GetParam(Param::PresetIndex)->Value(), 29.0);
}

TEST(QuorvanMeterStores, StoresAreSavedWhenTheMeterIsDestroyed)
{
  TempConfigDir config;
  {
    // The inner block ends the meter's life before the files are read, as its destructor does the
    // saving; no Save is called here.
    Quorvan_Meter meter;
    meter.GetSettingsStore().SetInt("Settings", "Some Preference", 7);
    meter.GetNewsStore().SetString("News", "News Title", "Hello");
  }
  SettingsStore settings;
  settings.Open(SettingsFolder(config) + "/Settings", true, kSettingsScrambleKey);
  // A new store sees only what reached the disk. The fallback 0 differs from the expected 7, so a
  // missing entry cannot pass.
  EXPECT_EQ(settings.GetInt("Settings", "Some Preference", 0), 7);
  SettingsStore news;
  news.Open(SettingsFolder(config) + "/News", false, "");
  EXPECT_EQ(news.GetString("News", "News Title", ""), "Hello");
  // "Settings" is scrambled on disk, "News" is not.
  std::string rawSettings, rawNews;
  ASSERT_TRUE(ReadWholeFile(FileRetryTiming(), SettingsFolder(config) + "/Settings", rawSettings, false));
  ASSERT_TRUE(ReadWholeFile(FileRetryTiming(), SettingsFolder(config) + "/News", rawNews, false));
  EXPECT_EQ(rawSettings.find("Some Preference"), std::string::npos);
  EXPECT_NE(rawNews.find("News Title=Hello"), std::string::npos);
}

TEST(QuorvanMeterStores, PresetIndexDefaultComesFromTheSettingsStoreClampedToItsRange)
{
  struct Case
  {
    int stored;
    double expected;
  };
  // A stored 0 is a real choice and does not fall back to 29. Beyond the range, 5000 ends at 1000
  // and -7 at -1.
  const Case cases[] = {{5, 5.0}, {0, 0.0}, {1000, 1000.0}, {5000, 1000.0}, {-7, -1.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    TempConfigDir config;
    // Has to come before the meter, which takes the default while it is constructed. Each round
    // uses a new directory, so no index carries over.
    StoreDefaultPresetIndex(config, c.stored);
    Quorvan_Meter meter;
    const IParam& preset = *meter.GetParam(Param::PresetIndex);
    EXPECT_EQ(preset.Type(), IParam::kTypeInt);
    EXPECT_EQ(preset.GetDefault(), c.expected);
    EXPECT_EQ(preset.Value(), c.expected);
    EXPECT_EQ(preset.GetMin(), -1.0);
    EXPECT_EQ(preset.GetMax(), 1000.0);
    EXPECT_EQ(meter.GetCurrentPresetIdx(), -1);
  }
}
