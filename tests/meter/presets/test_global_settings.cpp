// "Settings-Global" on a real meter: saving one parameter, loading the file into the
// parameters and controls, damaged and hostile files, the push into every custom preset,
// the one-time migration of legacy keys, the reset of all settings, and construction.
#include "meter/presets/GlobalSettings.h"

#include "meter/presets/CustomPresets.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/Quorvan_Meter.h"
#include "meter/presets/SettingsFile.h"
#include "common/SettingsStore.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Version argument for the settings files built in these tests. The migration tests pass their own
// numbers instead, because there the number decides whether anything is moved.
constexpr int kVersion = 20514;

// The meter with its parameter changes recorded as "index:source".
class SpyMeter : public Quorvan_Meter
{
public:
  // The base class handles the change first, so an entry stands for a change already carried out.
  // Changes raised while the base constructor runs are not recorded, since virtual calls made
  // there do not reach this override.
  void HandleParamChange(int paramIdx, int source) override
  {
    Quorvan_Meter::HandleParamChange(paramIdx, source);
    changes.push_back(std::to_string(paramIdx) + ":" + std::to_string(source));
  }
  // Grows until a test clears it. Tests that check it clear it after their setup, so that what
  // remains was raised by the operation under test.
  std::vector<std::string> changes;
};

// Ties a control to one parameter, so a test can see whether a change reached the editor as well
// as the parameter. Drawing is left empty because only the control's value is checked.
class BoundControl : public IControl
{
public:
  explicit BoundControl(int paramIdx) : IControl(RectF(0, 0, 10, 10), paramIdx) {}
  void Draw(IGraphics&) override {}
};

// Lays out a body by hand, so that the header can contradict the records, which EncodeBody offers
// no way to ask for. Body(0, 2, one) yields 8 + 24 = 32 bytes while its header claims two records,
// which would need 56.
std::string Body(int32_t startSlot, int32_t count, const std::vector<GlobalRecord>& records)
{
  std::string body(8, '\0');
  std::memcpy(body.data(), &startSlot, 4);
  std::memcpy(body.data() + 4, &count, 4);
  for (const GlobalRecord& record : records)
  {
    char bytes[24];
    std::memset(bytes, 0x5a, sizeof bytes); // reserved bytes of another writer: ignored
    // The index goes to bytes 0-3, the value to 8-15 and the flag to 16-19. Bytes 4-7 and 20-23
    // keep the 0x5a filling.
    std::memcpy(bytes, &record.paramIdx, 4);
    std::memcpy(bytes + 8, &record.value, 8);
    std::memcpy(bytes + 16, &record.flag, 4);
    body.append(bytes, sizeof bytes);
  }
  return body;
}

// Gives an empty string when the chunk has no data, because a std::string must not be built from a
// null pointer.
std::string BytesOf(const StateChunk& chunk)
{
  const uint8_t* data = chunk.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(chunk.Size()))
              : std::string();
}

class GlobalSettingsTest : public ::testing::Test
{
protected:
  // Each call builds a new object, so a save followed by a read goes through the file and the
  // meter, not through anything an earlier GlobalSettings object remembered.
  GlobalSettings Settings() { return GlobalSettings(*meter, GlobalSettingsExcludedParams()); }
  std::string GlobalPath() { return Settings().GetPath(); }
  // The ASSERT ends only this helper when the write fails; the calling test goes on and reports
  // the failure along with its own.
  void WriteGlobal(const std::vector<GlobalRecord>& records)
  {
    ASSERT_TRUE(WriteSettingsFile(kVersion, "Default", GlobalPath(), GlobalSettings::EncodeBody(records)));
  }
  std::vector<GlobalRecord> Records() { return Settings().ReadRecords(); }
  double Value(int paramIdx) { return meter->GetParam(paramIdx)->Value(); }
  // The control is handed to the editor window and is not deleted here. The returned pointer is
  // for reading the control while the meter, and with it the editor, is alive.
  BoundControl* Bind(int paramIdx)
  {
    auto* control = new BoundControl(paramIdx);
    meter->GetEditorWindow()->AddControl(control);
    return control;
  }

  // Must stay above the meter: members are built in declaration order and destroyed in reverse, so
  // the temporary folder is in place before the meter's constructor touches its files and outlasts
  // the meter.
  TempConfigDir config;
  std::unique_ptr<SpyMeter> meter = std::make_unique<SpyMeter>();
};
} // namespace

TEST_F(GlobalSettingsTest, SavingAnExcludedParameterIsRefusedAndLeavesTheFileUntouched)
{
  WriteGlobal({{Param::EnableNews, 1.0, 1}});
  const std::string before = ReadTestFile(GlobalPath());
  // Starts the marker at 0, so a refused save that still marked a change would show up at the end.
  meter->GetParam(Param::GlobalSettingsChanged)->Set(0.0);
  for (int excluded : {Param::LoudnessTarget, Param::GuiScale, Param::ClearMeasurements, Param::GpuRendering})
  {
    SCOPED_TRACE(excluded);
    EXPECT_FALSE(Settings().SaveParameter(excluded));
  }
  EXPECT_EQ(ReadTestFile(GlobalPath()), before);
  EXPECT_EQ(Value(Param::GlobalSettingsChanged), 0.0);
}

// A parameter without a record gets one after the existing ones, and those keep their flags: here
// the stored record stays at 1 while the new one is written with 2.
TEST_F(GlobalSettingsTest, SavingAppendsTheCurrentValueFlaggedPendingAndMarksTheChange)
{
  WriteGlobal({{Param::EnableNews, 1.0, 1}});
  meter->GetParam(Param::GlobalSettingsChanged)->Set(0.0);
  meter->GetParam(Param::PluginDarkTheme)->Set(1.0);
  // Cleared after the values are set, so the list can hold only what the save itself raises.
  meter->changes.clear();
  EXPECT_TRUE(Settings().SaveParameter(Param::PluginDarkTheme));
  EXPECT_EQ(Records(),
            (std::vector<GlobalRecord>{{Param::EnableNews, 1.0, 1}, {Param::PluginDarkTheme, 1.0, 2}}));
  EXPECT_EQ(Value(Param::GlobalSettingsChanged), 1.0);
  EXPECT_TRUE(meter->changes.empty()) << "parameter 215 is set without a notification";
  StateChunk body;
  std::string name;
  ASSERT_TRUE(ReadSettingsFile(GlobalPath(), body, &name));
  EXPECT_EQ(name, "Default");
  // An 8-byte header and two records of 24 bytes, 56 in all.
  EXPECT_EQ(body.Size(), 8 + 2 * 24);
}

// A save removes the parameter's old record before adding the new one. The gain starts first with
// 3.0, moves behind EnableNews with -4.5, and is replaced there by 12.5, so two records remain
// instead of four.
TEST_F(GlobalSettingsTest, SavingTwiceKeepsOneRecordAtTheEndWithTheLatestValue)
{
  WriteGlobal({{Param::InputGainCorrection, 3.0, 1}, {Param::EnableNews, 1.0, 1}});
  meter->GetParam(Param::InputGainCorrection)->Set(-4.5);
  ASSERT_TRUE(Settings().SaveParameter(Param::InputGainCorrection));
  meter->GetParam(Param::InputGainCorrection)->Set(12.5);
  ASSERT_TRUE(Settings().SaveParameter(Param::InputGainCorrection));
  EXPECT_EQ(Records(),
            (std::vector<GlobalRecord>{{Param::EnableNews, 1.0, 1}, {Param::InputGainCorrection, 12.5, 2}}));
}

TEST_F(GlobalSettingsTest, LoadAppliesStoredRecordsInOrderThroughTheEditorAndSkipsTheRest)
{
  BoundControl* compress = Bind(Param::CompressGraphs);
  BoundControl* gain = Bind(Param::InputGainCorrection);
  // Taken before the load, so the excluded parameters are compared with what this meter really
  // held and not with an assumed default.
  const double loudnessTarget = Value(Param::LoudnessTarget);
  const double gpu = Value(Param::GpuRendering);
  WriteGlobal({
      {Param::CompressGraphs, 0.0, 1},
      {Param::CompressGraphs, 1.0, 1}, // the last record of a parameter wins
      {Param::InputGainCorrection, 6.04, 2},
      {Param::GraphFillOpacity, 5.0, 0}, // empty record
      {Param::LoudnessTarget, -16.0, 1}, // excluded
      {Param::GpuRendering, 0.0, 1},     // excluded (migrated from "GPU Rendering V1")
      {221, 1.0, 1},                     // names no parameter
      {-1, 1.0, 1},
  });
  meter->changes.clear();
  Settings().Load();
  EXPECT_EQ(Value(Param::CompressGraphs), 1.0);
  EXPECT_NEAR(Value(Param::InputGainCorrection), 6.0, 1e-12) << "constrained to the 0.1 step";
  // The record asks for 5, but flag 0 marks it as empty, so the 60 the parameter already had
  // stays.
  EXPECT_EQ(Value(Param::GraphFillOpacity), 60.0);
  EXPECT_EQ(Value(Param::LoudnessTarget), loudnessTarget);
  EXPECT_EQ(Value(Param::GpuRendering), gpu);
  // Index 46 appears twice because both CompressGraphs records are applied in turn, 0.0 and then
  // 1.0; duplicates are not filtered out beforehand. Index 82 is the gain. The six skipped or
  // foreign records leave no entry.
  EXPECT_EQ(meter->changes, (std::vector<std::string>{"46:2", "46:2", "82:2"}));
  EXPECT_EQ(compress->GetValue(), 1.0);
  // A control holds the normalized value, so the gain is compared in that form. For the on/off
  // parameter above, 1.0 is the same in both forms.
  EXPECT_DOUBLE_EQ(gain->GetValue(), meter->GetParam(Param::InputGainCorrection)->GetNormalized());
}

TEST_F(GlobalSettingsTest, DamagedFilesReadAsAnEmptyListAndTheNextSaveKeepsThemAside)
{
  const std::vector<GlobalRecord> one{{Param::CompressGraphs, 1.0, 1}};
  struct Row
  {
    const char* name;
    std::string fileText;
  };
  const std::string good = GlobalSettings::EncodeBody(one);
  std::string wrongChecksum = BuildSettingsFileText(kVersion, "Default", good);
  // Flips one bit of the last byte. The length stays the same, so the checksum has to catch it.
  wrongChecksum.back() ^= 1;
  // The four rows after the first wrap a bad body in a properly built file, so the refusal has to
  // come from the body checks and not from the checksum. The last row has no file structure at
  // all.
  const Row rows[] = {
      {"checksum mismatch", wrongChecksum},
      {"body shorter than its header", BuildSettingsFileText(kVersion, "Default", std::string(6, '\0'))},
      {"negative count", BuildSettingsFileText(kVersion, "Default", Body(0, -1, {}))},
      {"negative start slot", BuildSettingsFileText(kVersion, "Default", Body(-1, 1, one))},
      {"count beyond the body", BuildSettingsFileText(kVersion, "Default", Body(0, 2, one))},
      {"not a settings file", "garbage"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    WriteTestFile(GlobalPath(), row.fileText);
    EXPECT_TRUE(Records().empty());
    // The record in the test data would set this to 1.0. Starting from 0 makes a damaged file that
    // is applied after all visible.
    meter->GetParam(Param::CompressGraphs)->Set(0.0);
    Settings().Load();
    EXPECT_EQ(Value(Param::CompressGraphs), 0.0);
    Settings().ClearPendingFlags();
    EXPECT_EQ(ReadTestFile(GlobalPath()), row.fileText) << "clearing has nothing to clear: no rewrite";
  }
  fs::remove(GlobalPath());
  EXPECT_TRUE(Records().empty()) << "missing file";

  // The save starts a new file, and the damaged one (every other setting of the user is in
  // it) is found intact in the backup, which a later damaged file replaces.
  const std::string backup = Settings().GetDamagedBackupPath();
  EXPECT_EQ(backup, GlobalPath() + ".damaged");
  // One file refused for its checksum and one refused for its record count, since both kinds must
  // end in the backup. The second pass also shows that the newer damaged file takes the place of
  // the older one.
  for (const Row& row : {rows[0], rows[4]})
  {
    SCOPED_TRACE(row.name);
    WriteTestFile(GlobalPath(), row.fileText);
    meter->GetParam(Param::PluginDarkTheme)->Set(1.0);
    ASSERT_TRUE(Settings().SaveParameter(Param::PluginDarkTheme));
    // Nothing is salvaged from the damaged file, even where a record in it could be read: the new
    // file holds just the parameter being saved.
    EXPECT_EQ(Records(), (std::vector<GlobalRecord>{{Param::PluginDarkTheme, 1.0, 2}}));
    EXPECT_EQ(ReadTestFile(backup), row.fileText);
  }
  // The file is sound by now, written by the save in the loop. A backup made on every save would
  // replace the user's damaged file with this one.
  ASSERT_TRUE(Settings().SaveParameter(Param::PluginDarkTheme));
  EXPECT_EQ(ReadTestFile(backup), rows[4].fileText) << "a sound file is never moved aside";
  // WriteEmpty replaces the file without needing its records, so keeping the damaged one aside has
  // to be checked separately from the save.
  WriteTestFile(GlobalPath(), wrongChecksum);
  ASSERT_TRUE(Settings().WriteEmpty());
  EXPECT_EQ(ReadTestFile(backup), wrongChecksum) << "the reset keeps it aside too";
}

TEST(GlobalSettingsBody, HostileCountIsRefusedBeforeAnythingIsReserved)
{
  // Each body is only the 8-byte header. INT32_MAX records of 24 bytes do not fit a 32-bit size, 1
  // << 26 of them (1,610,612,736 bytes) do fit one but would be a huge allocation, and 1 is the
  // smallest count the body cannot hold.
  for (int32_t count : {INT32_MAX, 1 << 26, 1})
  {
    SCOPED_TRACE(count);
    std::vector<GlobalRecord> records;
    EXPECT_FALSE(GlobalSettings::DecodeBody(Body(0, count, {}), records));
    // A capacity of zero shows that the count was compared with the body size before any memory
    // was reserved for it.
    EXPECT_EQ(records.capacity(), 0u);
  }
}

TEST(GlobalSettingsBody, ExtraBytesAreIgnoredAndTheStartSlotAddsNoRecords)
{
  const std::vector<GlobalRecord> two{{Param::EnableNews, 1.0, 1}, {Param::CompressGraphs, 0.0, 2}};
  std::vector<GlobalRecord> records;
  // The two records end at byte 56 and the four bytes of "tail" follow. The count decides where
  // reading stops, so a longer body is accepted.
  ASSERT_TRUE(GlobalSettings::DecodeBody(Body(0, 2, two) + "tail", records));
  EXPECT_EQ(records, two);
  // The empty slots before a start slot are never applied, so a huge one costs nothing.
  ASSERT_TRUE(GlobalSettings::DecodeBody(Body(INT32_MAX, 2, two), records));
  EXPECT_EQ(records, two);
  // The vector still holds two records from the call before, so an empty result shows that
  // decoding replaces the contents and does not append.
  ASSERT_TRUE(GlobalSettings::DecodeBody(Body(0, 0, {}), records));
  EXPECT_TRUE(records.empty());
}

TEST_F(GlobalSettingsTest, WrittenBodyHasZeroStartSlotAndZeroReservedBytes)
{
  const std::string body = GlobalSettings::EncodeBody({{Param::InputGainCorrection, -2.5, 2}});
  // An ASSERT, because the comparisons below read up to byte 31 and must not run on a shorter
  // body.
  ASSERT_EQ(body.size(), 32u);
  // The header as two 32-bit numbers in memory order: start slot 0, then a count of 1.
  const int32_t header[2] = {0, 1};
  EXPECT_EQ(std::memcmp(body.data(), header, 8), 0);
  // Offsets in the body are the record's own plus the 8-byte header: index at 8, value at 16, flag
  // at 24. The gaps at 12 and 28 must be zero, so that equal records give equal bytes.
  const int32_t index = Param::InputGainCorrection, flag = 2, zero = 0;
  const double value = -2.5;
  EXPECT_EQ(std::memcmp(body.data() + 8, &index, 4), 0);
  EXPECT_EQ(std::memcmp(body.data() + 12, &zero, 4), 0);
  EXPECT_EQ(std::memcmp(body.data() + 16, &value, 8), 0);
  EXPECT_EQ(std::memcmp(body.data() + 24, &flag, 4), 0);
  EXPECT_EQ(std::memcmp(body.data() + 28, &zero, 4), 0);
}

// Push and clear are separate steps: the push copies records flagged 2 into the presets, and the
// clearing afterwards sets those flags to 1. Clearing first would leave the push nothing to find.
TEST_F(GlobalSettingsTest, PushWritesPendingValuesIntoEveryPresetAndClearingMarksThemStored)
{
  const std::string folder = CustomPresets(meter.get(), false).GetPresetsFolderPath();
  ASSERT_TRUE(SavePresetFile(*meter, "Film", folder + "/0"));
  ASSERT_TRUE(SavePresetFile(*meter, "Music", folder + "/1"));
  // File 2 is a copy of preset 1 with one bit flipped, so it differs from a preset that is
  // rewritten only in failing its checksum.
  std::string damaged = ReadTestFile(folder + "/1");
  damaged.back() ^= 0x40;
  WriteTestFile(folder + "/2", damaged);
  // Built before the global file is written: construction applies that file.
  SpyMeter checks[2];
  const std::vector<GlobalRecord> stored{{Param::CompressGraphs, 1.0, 2},
                                         {Param::EcoTruePeakMode, 1.0, 1},
                                         {Param::InputGainCorrection, 5.0, 2},
                                         {Param::LoudnessTarget, -16.0, 2}}; // foreign: excluded
  WriteGlobal(stored);
  const std::string globalBefore = ReadTestFile(GlobalPath());

  Settings().PushPendingToAllPresets();
  EXPECT_EQ(ReadTestFile(GlobalPath()), globalBefore) << "the push leaves the global file alone";
  EXPECT_EQ(ReadTestFile(folder + "/2"), damaged) << "a preset failing its checksum is untouched";
  for (int file : {0, 1})
  {
    SCOPED_TRACE(file);
    StateChunk body;
    ASSERT_TRUE(ReadSettingsFile(folder + "/" + std::to_string(file), body));
    SpyMeter& check = checks[file];
    // Reads the preset's parameter block into a meter of its own for each file, so a value from
    // preset 0 cannot hide one missing from preset 1. A negative result means that the block did
    // not read.
    ASSERT_GE(check.UnserializeParams(body, 0), 0);
    EXPECT_EQ(check.GetParam(Param::CompressGraphs)->Value(), 1.0);
    EXPECT_EQ(check.GetParam(Param::InputGainCorrection)->Value(), 5.0);
    EXPECT_EQ(check.GetParam(Param::EcoTruePeakMode)->Value(), 0.0)
        << "a stored value that is not pending stays out";
    EXPECT_EQ(check.GetParam(Param::LoudnessTarget)->Value(), -23.0)
        << "an excluded parameter is never pushed";
  }

  Settings().ClearPendingFlags();
  // Clearing goes by the flag alone. The excluded LoudnessTarget record also turns from 2 to 1,
  // although its value was not pushed, and the order of the records stays the same.
  EXPECT_EQ(Records(), (std::vector<GlobalRecord>{{Param::CompressGraphs, 1.0, 1},
                                                  {Param::EcoTruePeakMode, 1.0, 1},
                                                  {Param::InputGainCorrection, 5.0, 1},
                                                  {Param::LoudnessTarget, -16.0, 1}}));
}

// The push is compared byte for byte with reference copies patched one value at a time through
// PatchPresetParameter. Any shortcut the push takes for several values must still give exactly
// those files.
TEST_F(GlobalSettingsTest, PushGivesEveryPresetTheBytesOfOnePatchPerPushedRecord)
{
  const std::string folder = CustomPresets(meter.get(), false).GetPresetsFolderPath();
  ASSERT_TRUE(SavePresetFile(*meter, "Film", folder + "/0"));
  // An older preset with fewer parameters: the patch fills the rest from the current values.
  StateChunk older;
  older.Put(int32_t{0});
  // With 60 parameters, CompressGraphs at index 46 lies inside the old block and the gain at 82
  // lies beyond it. The push therefore has to overwrite a value and also extend the block.
  older.Put(int32_t{60});
  older.Put(int32_t{0});
  for (int i = 0; i < 60; ++i)
    older.Put(0.25);
  ASSERT_TRUE(WriteSettingsFile(kVersion, "Older", folder + "/1", BytesOf(older)));
  std::string damaged = ReadTestFile(folder + "/0");
  damaged.back() ^= 0x40;
  WriteTestFile(folder + "/2", damaged);
  // The file itself is well formed, but its three bytes cannot be a parameter block. This takes a
  // different path from file 2, which already fails its checksum.
  ASSERT_TRUE(WriteSettingsFile(kVersion, "Not a block", folder + "/3", "abc"));
  const std::string notABlock = ReadTestFile(folder + "/3");

  // A foreign file: a parameter twice, records a load would ignore among the pending ones.
  WriteGlobal({{Param::InputGainCorrection, 5.0, 2},
               {Param::CompressGraphs, 1.0, 2},
               {Param::EcoTruePeakMode, 1.0, 1},
               {Param::LoudnessTarget, -16.0, 2},
               {5000, 1.0, 2},
               {-3, 1.0, 2},
               {Param::EnableTooltips, 0.0, 0},
               {Param::InputGainCorrection, 7.0, 2}});
  // What remains of the eight records: those flagged 2 that name an existing parameter and are not
  // excluded. The gain is listed twice in file order, so 5.0 is written first and 7.0 is the value
  // that stays.
  const std::vector<PresetParameterValue> pushed{
      {Param::InputGainCorrection, 5.0}, {Param::CompressGraphs, 1.0}, {Param::InputGainCorrection, 7.0}};
  // A folder of its own keeps the reference copies out of reach of the push, which works on the
  // presets folder.
  const std::string reference = GetSettingsFolderPath(true) + "/reference";
  fs::create_directory(reference);
  const CustomPresets presets(meter.get(), false);
  for (const char* file : {"0", "1"})
  {
    // Copied before the push runs, so both sides start from the same bytes.
    fs::copy_file(folder + "/" + file, reference + "/" + file);
    for (const PresetParameterValue& value : pushed)
      ASSERT_TRUE(presets.PatchPresetParameter(reference + "/" + file, value.paramIdx, value.value));
  }

  Settings().PushPendingToAllPresets();
  for (const char* file : {"0", "1"})
    EXPECT_EQ(ReadTestFile(folder + "/" + file), ReadTestFile(reference + "/" + file)) << "preset " << file;
  EXPECT_EQ(ReadTestFile(folder + "/2"), damaged) << "a preset failing its checksum is untouched";
  EXPECT_EQ(ReadTestFile(folder + "/3"), notABlock) << "a preset whose block does not read is untouched";
}

namespace
{
// Migration does nothing once a global file exists, so the file written by constructing the meter
// has to go before each test.
class MigrationTest : public GlobalSettingsTest
{
protected:
  void SetUp() override { fs::remove(GlobalPath()); } // the constructed meter wrote its own
  // Separate from the meter's own store and passed in explicitly, so it holds just the legacy keys
  // a test sets.
  SettingsStore store;
};
} // namespace

TEST_F(MigrationTest, OldSettingsMoveIntoTheGlobalFileInTableOrderOnce)
{
  store.SetInt("Settings", "Meter Version", 20506);
  // 2.5 is exact in a float, so the record can be compared with the double 2.5 without a
  // tolerance.
  store.SetReal("Settings", "Input Gain Correction", 2.5f);
  store.SetInt("Settings", "Normalization Target Hit Range", 2); // a whole number is still a real
  store.SetInt("Settings", "Enable News", 1);
  store.SetInt("Settings", "Ask To Enable News 2", 0);
  store.SetInt("Settings", "Compress Graphs", 7); // non-zero is on
  store.SetInt("Settings", "Text Scaling", -1);
  store.SetInt("Settings", "GPU Rendering V1", 0);
  // Neither this key nor "Meter Version" belongs to a migrated setting, so the expected list has
  // no record for them.
  store.SetString("Settings", "Unrelated", "x");
  meter->MigrateLegacySettings(store, 20506);
  // The order is not the one in which the keys were set above. EnableNews gets two records, 0.0
  // from "Ask To Enable News 2" and then 1.0 from "Enable News"; a load applies both and ends at
  // 1.0. All carry flag 1, so a later push does not write them into presets.
  EXPECT_EQ(Records(), (std::vector<GlobalRecord>{
                           {Param::CompressGraphs, 1.0, 1},
                           {Param::EnableNews, 0.0, 1},
                           {Param::EnableNews, 1.0, 1},
                           {Param::TextScaling, -1.0, 1},
                           {Param::GpuRendering, 0.0, 1},
                           {Param::NormalizationTargetHitRange, 2.0, 1},
                           {Param::InputGainCorrection, 2.5, 1},
                       }));
  // The fallback of -5 cannot be mistaken for a version, so a missing key fails here.
  EXPECT_EQ(store.GetInt("Settings", "Default Settings Migrated", -5), 20506);

  // Once is enough: neither the key nor the file lets it run again.
  const std::string migrated = ReadTestFile(GlobalPath());
  // A changed value makes a second run visible, as it would write 0.0 where the file has 1.0.
  store.SetInt("Settings", "Compress Graphs", 0);
  meter->MigrateLegacySettings(store, 20506);
  EXPECT_EQ(ReadTestFile(GlobalPath()), migrated);
  fs::remove(GlobalPath());
  meter->MigrateLegacySettings(store, 20506);
  EXPECT_FALSE(fs::exists(GlobalPath())) << "the key alone stops it";
}

TEST_F(MigrationTest, NewerSettingsOrAnExistingGlobalFileAreNotMigrated)
{
  store.SetInt("Settings", "Compress Graphs", 1);
  // One above the 20506 that still migrates in the test before, so the two tests together fix the
  // limit. The key stays unset, since nothing was moved.
  meter->MigrateLegacySettings(store, 20507);
  EXPECT_FALSE(fs::exists(GlobalPath()));
  EXPECT_FALSE(store.HasKey("Settings", "Default Settings Migrated"));

  WriteGlobal({{Param::EnableNews, 1.0, 1}});
  const std::string before = ReadTestFile(GlobalPath());
  // 20400 is old enough to migrate, so here the existing file is what stops it.
  meter->MigrateLegacySettings(store, 20400);
  EXPECT_EQ(ReadTestFile(GlobalPath()), before);
  EXPECT_FALSE(store.HasKey("Settings", "Default Settings Migrated"));
}

TEST_F(MigrationTest, FirstStartWritesAnEmptyFileAndMarksVersionZero)
{
  // Version 0 stands for no earlier installation. There is nothing to move, but the file and the
  // key are still written, so later starts find the matter settled.
  meter->MigrateLegacySettings(store, 0);
  ASSERT_TRUE(fs::exists(GlobalPath()));
  StateChunk body;
  ASSERT_TRUE(ReadSettingsFile(GlobalPath(), body));
  // Eight zero bytes are a complete body: start slot 0 and count 0.
  EXPECT_EQ(BytesOf(body), std::string(8, '\0'));
  EXPECT_TRUE(store.HasKey("Settings", "Default Settings Migrated"));
  EXPECT_EQ(store.GetInt("Settings", "Default Settings Migrated", -1), 0);
}

TEST_F(GlobalSettingsTest, RestoringDefaultsResetsAllButClearMeasurementsAndEmptiesBothFiles)
{
  BoundControl* compress = Bind(Param::CompressGraphs);
  meter->GetParam(Param::CompressGraphs)->Set(1.0);
  meter->GetParam(Param::InputGainCorrection)->Set(9.0);
  // Set away from 0, so that a reset reaching this parameter would show.
  meter->GetParam(Param::ClearMeasurements)->Set(1.0);
  compress->SetValue(1.0);
  WriteGlobal({{Param::CompressGraphs, 1.0, 2}});
  SettingsStore& store = meter->GetSettingsStore();
  store.SetString("Settings", "Whats New Window Hash", "2.5.140");
  // The store owns the dark theme: its parameter follows the key on every change.
  store.SetBool("Settings", "Plugin Dark Theme", true);
  meter->GetParam(Param::PluginDarkTheme)->Set(1.0);
  ASSERT_TRUE(store.Save(true));
  // Makes sure there is old content on disk; without it the check for an empty file after the
  // reset would prove nothing.
  ASSERT_FALSE(ReadTestFile(store.GetPath()).empty());
  meter->changes.clear();

  meter->RestoreDefaultSettings(store);
  EXPECT_EQ(Value(Param::CompressGraphs), 0.0);
  EXPECT_EQ(Value(Param::InputGainCorrection), 0.0);
  EXPECT_EQ(Value(Param::PluginDarkTheme), 0.0) << "not put back from the old key";
  EXPECT_EQ(Value(Param::ClearMeasurements), 1.0);
  EXPECT_EQ(compress->GetValue(), 0.0);
  // The reset must raise no change for index 109, while CompressGraphs at 46 is reported exactly
  // once, not once for the parameter and again for its control.
  EXPECT_EQ(std::count(meter->changes.begin(), meter->changes.end(), "109:2"), 0);
  EXPECT_EQ(std::count(meter->changes.begin(), meter->changes.end(), "46:2"), 1);

  StateChunk body;
  ASSERT_TRUE(ReadSettingsFile(GlobalPath(), body)) << "a valid file";
  EXPECT_EQ(BytesOf(body), std::string(8, '\0'));
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(fs::exists(store.GetPath()));
  // The two files are emptied differently: the store's file has no bytes at all, while the global
  // file remains a valid settings file with a zero header.
  EXPECT_EQ(ReadTestFile(store.GetPath()), "");
  EXPECT_TRUE(store.GetSections().empty());
  EXPECT_FALSE(store.HasChanges());
  // Saving again would write out any key still held in memory, so the file staying empty shows
  // that the store was cleared along with it.
  EXPECT_TRUE(store.Save(true));
  EXPECT_EQ(ReadTestFile(store.GetPath()), "") << "nothing of the old content comes back";
}

TEST(GlobalSettingsAtConstruction, AMeterAppliesTheFileWrittenBeforeIt)
{
  TempConfigDir config;
  const std::string path = GetSettingsFilePath("Settings-Global", true);
  // Two records that must be applied and two that must not show in the result. The file has to
  // exist before the meter is built, because the constructor is what reads it.
  ASSERT_TRUE(WriteSettingsFile(kVersion, "Default", path,
                                GlobalSettings::EncodeBody({{Param::InputGainCorrection, -7.5, 1},
                                                            {Param::GraphFillOpacity, 35.0, 2},
                                                            {Param::LoudnessTarget, -16.0, 1},
                                                            {Param::MomentaryMaxAlertLow, -40.0, 1}})));
  const auto meter = std::make_unique<Quorvan_Meter>();
  EXPECT_EQ(meter->GetParam(Param::InputGainCorrection)->Value(), -7.5);
  EXPECT_EQ(meter->GetParam(Param::GraphFillOpacity)->Value(), 35.0);
  EXPECT_EQ(meter->GetParam(Param::MomentaryMaxAlertLow)->Value(),
            ParameterTable()[Param::MomentaryMaxAlertLow].defaultValue)
      << "the default preset puts the alert limits back first";
  EXPECT_EQ(meter->GetParam(Param::PresetModified)->Value(), 0.0) << "the start is no edit of the preset";
  EXPECT_EQ(meter->GetParam(Param::LoudnessTarget)->Value(), -23.0)
      << "excluded: the default preset's target";
}

TEST(GlobalSettingsAtConstruction, AMeterOfAnOldInstallationMigratesThenAppliesTheLegacyKeys)
{
  TempConfigDir config;
  {
    SettingsStore old;
    // Uses the path and key with which the meter will open its own store. The inner scope ends
    // this store before the meter is constructed, so the two do not hold the file at the same
    // time.
    old.Open(GetSettingsFilePath("Settings", true), true, kSettingsScrambleKey);
    old.SetInt("Settings", "Meter Version", 20503);
    old.SetInt("Settings", "Compress Graphs", 1);
    // -3.5 is exact in a float, so the comparison with the double below needs no tolerance.
    old.SetReal("Settings", "Input Gain Correction", -3.5f);
    ASSERT_TRUE(old.Save(true));
  }
  // The constructor has to migrate before it applies the global file. In the other order this
  // first start would still show the defaults.
  const auto meter = std::make_unique<Quorvan_Meter>();
  EXPECT_EQ(meter->GetParam(Param::CompressGraphs)->Value(), 1.0);
  EXPECT_EQ(meter->GetParam(Param::InputGainCorrection)->Value(), -3.5);
  // The key records the version migrated from, not the running one, and the stored meter version
  // also still reads 20503 after construction.
  EXPECT_EQ(meter->GetSettingsStore().GetInt("Settings", "Default Settings Migrated", -1), 20503);
  EXPECT_EQ(meter->GetStoredMeterVersion(), 20503);
}
