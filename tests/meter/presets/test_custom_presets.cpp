// The preset store on a real meter: listing and numbering of the preset files, save and load
// of the parameters with their controls, rename and patch, and the older "Custom Preset <n>"
// files (conversion into numbered files, direct load, the tooltip rule).
#include "meter/presets/CustomPresets.h"

#include "common/Crc32.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "meter/core/ParameterIndex.h"
#include "meter/Quorvan_Meter.h"
#include "meter/presets/SettingsFile.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Returns the raw bytes as a string, so chunks can be compared, cut or passed on as a file body. A
// chunk without a data pointer gives an empty string, and its Size() is then not consulted.
std::string BytesOf(const StateChunk& chunk)
{
  const uint8_t* data = chunk.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(chunk.Size()))
              : std::string();
}

// A parameter block of the stored layout: no first group, `values` as the second group, no
// GUI-size values.
std::string ParamBlock(const std::vector<double>& values)
{
  // The int32_t counts make a header of 12 bytes, and value i follows at byte 12 + 8 * i.
  // ParamBlock({1.0, 2.0}) is therefore 12 + 16 = 28 bytes long. Tests below cut and patch blocks
  // by this arithmetic, so the order and width of the counts matter.
  StateChunk chunk;
  chunk.Put(int32_t{0});
  chunk.Put(static_cast<int32_t>(values.size()));
  chunk.Put(int32_t{0});
  for (double value : values)
    chunk.Put(value);
  return BytesOf(chunk);
}

// The legacy four-line layout: version, an unused line, name, checksum, body.
std::string LegacyText(const std::string& version, const std::string& name, const std::string& checksum,
                       const std::string& body)
{
  // Nothing is added after the body, so its bytes, line breaks included, reach the file unchanged.
  // The checksum is taken as given and not computed here, which lets a test pass one that does not
  // match.
  return version + "\nunused\n" + name + "\n" + checksum + "\n" + body;
}

// A value of the parameter's range that differs from its default (and from `avoid`).
double ValueOtherThan(const IParam& param, double avoid, double fraction)
{
  // Tries the wanted fraction first, then its mirror, then the ends and the middle. For 0.3 the
  // order is 0.3, 0.7, 0.0, 1.0, 0.5.
  for (double f : {fraction, 1.0 - fraction, 0.0, 1.0, 0.5})
  {
    // The comparison is made on the constrained value, because on a stepped parameter several
    // fractions can end up as the same value.
    const double value = param.Constrain(param.FromNormalized(f));
    if (value != avoid && value != param.GetDefault())
      return value;
  }
  // Reached when no candidate qualifies, for instance for a two-position parameter whose default
  // is one position while `avoid` is the other. The result may then equal one of the two.
  return param.Constrain(param.FromNormalized(fraction));
}

// A control with an empty Draw and the inherited constructors, so it can be made with a parameter
// index or without one. Tests use it to see which value a load hands to the controls.
class ProbeControl : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

// Parameters the meter writes itself while it reacts to parameter changes: window states,
// settings mirrored from the "Settings" store, the gate menu written back from parameter 14,
// the dynamics zone thresholds kept in order, automatic clearing that follows the measurement
// mode, and what a measurement reset (parameter 109 with source 2) sets.
bool DerivedByTheMeter(int paramIdx)
{
  // The tests skip these indices when they compare loaded with stored values, since the meter's
  // reactions may overwrite them after the load. A new parameter that the meter sets by itself
  // belongs in this list.
  switch (paramIdx)
  {
  case Param::ViewWindowOpen:
  case Param::ExportWindowOpen:
  case Param::EnableNews:
  case Param::PluginDarkTheme:
  case Param::SaveAppSession:
  case Param::LoudnessGateMenu:
  case Param::GpuRendering:
  case Param::GraphTracking:
  case Param::AutoClear:
  case Param::MeasuredSampleRate:
  case Param::BwfTimeReference:
  case Param::SelectionStart:
  case Param::SelectionEnd:
    return true;
  default:
    // The thresholds are matched as a range of indices with both ends included, so they must stay
    // next to each other in the enumeration.
    return paramIdx >= Param::DynamicsGrayThreshold && paramIdx <= Param::DynamicsBlueThreshold;
  }
}

// Records every parameter report the meter receives.
class RecordingMeter : public Quorvan_Meter
{
public:
  struct Report
  {
    int paramIdx;
    int source;
    // Compares index and source together. The report test relies on this to tell the two passes of
    // a load apart.
    bool operator==(const Report&) const = default;
  };
  void HandleParamChange(int paramIdx, int source) override
  {
    // Recorded before the base class runs. Reports that the base class raises in turn are
    // therefore stored after the one that caused them, and the list keeps the order of arrival.
    reports.push_back({paramIdx, source});
    Quorvan_Meter::HandleParamChange(paramIdx, source);
  }
  std::vector<Report> reports;
};

// Gives a test its own config folder, meter and editor, plus a store built with `false`, which
// converts no legacy files by itself. Tests of the conversion at start build a further store with
// `true` on the same meter, or call MigrateLegacyPreset on mStore.
class CustomPresetsTest : public ::testing::Test
{
protected:
  // Probes on a few parameters and one without parameter, behind the frame's controls.
  CustomPresetsTest() : mStore(mMeter.get(), false)
  {
    mEditor = dynamic_cast<IGraphics*>(mMeter->GetGraphics());
    // The int{...} conversions give the braced list a single element type, which the range-based
    // for needs to deduce it. 220 is the last parameter index and 150 lies beyond the hundred
    // values of the short presets used below.
    for (int paramIdx : {0, 17, 20, int{Param::EnableTooltips}, int{Param::ClearMeasurements}, 150, 220})
      mEditor->AddControl(new ProbeControl(RectF(0, 0, 10, 10), paramIdx));
    mUnbound = mEditor->AddControl(new ProbeControl(RectF(0, 0, 10, 10)));
  }

  std::string PresetsFolder() const { return mStore.GetPresetsFolderPath(); }
  std::string SettingsFolder() const { return GetSettingsFolderPath(true); }
  std::string WritePreset(const std::string& fileName, const std::string& name, const std::string& body) const
  {
    const std::string path = PresetsFolder() + "/" + fileName;
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so
    // cannot be used in a function that returns the path. The checksum is made for whatever body
    // is passed, so even a body that is no parameter block gives a file that verifies.
    EXPECT_TRUE(WriteSettingsFile(mMeter->GetDecimalVersion(), name, path, body));
    return path;
  }
  std::string WriteLegacy(int n, const std::string& text) const
  {
    // Legacy files lie directly in the settings folder, beside the presets folder and not in it.
    const std::string path = SettingsFolder() + "/Custom Preset " + std::to_string(n);
    WriteTestFile(path, text);
    return path;
  }
  std::vector<double> Values() const
  {
    // Position i holds parameter i, so the result can go straight into ParamBlock to build a
    // preset of the current state.
    std::vector<double> values;
    for (int i = 0; i < mMeter->NParams(); ++i)
      values.push_back(mMeter->GetParam(i)->Value());
    return values;
  }
  // Every parameter stored directly (no reactions) at a value other than its default.
  void SetEveryParamAwayFromDefault(double fraction)
  {
    for (int i = 0; i < mMeter->NParams(); ++i)
    {
      IParam* param = mMeter->GetParam(i);
      // The current value is passed as the one to avoid, so a second call with another fraction
      // moves the parameters again where their range allows it. Tests save after a call with 0.3
      // and load after one with 0.8, so the load has something to change. Set does not inform the
      // controls, which therefore stay behind until a load updates them.
      param->Set(ValueOtherThan(*param, param->Value(), fraction));
    }
  }
  // The name lines of the presets folder's files, sorted.
  std::vector<std::string> SortedPresetNames() const
  {
    // Compares presets by name and not by file number, for cases where the order in which numbers
    // were handed out is not what matters. A file that cannot be read still adds its empty name,
    // so it shows up in the compared list as well.
    std::vector<std::string> names;
    for (const std::string& file : FolderEntries(PresetsFolder()))
    {
      std::string name;
      EXPECT_TRUE(ReadSettingsFileName(PresetsFolder() + "/" + file, name)) << file;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> FolderEntries(const std::string& folder) const
  {
    std::vector<std::string> names;
    // Sub-folders are included, and a missing folder makes the iterator throw, so callers test for
    // existence separately.
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified. Sorting is by character, which puts "Custom Preset 10"
    // before "Custom Preset 3" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters, as they are built from top to bottom and destroyed in
  // reverse. The config folder must exist before the meter and the store use it and must outlast
  // them, and mStore takes the pointer held by mMeter.
  TempConfigDir mConfig;
  std::unique_ptr<RecordingMeter> mMeter = std::make_unique<RecordingMeter>();
  CustomPresets mStore;
  IGraphics* mEditor = nullptr; // owned by the meter
  IControl* mUnbound = nullptr; // owned by the editor
};
} // namespace

TEST_F(CustomPresetsTest, PresetsFolderIsCreatedInsideTheSettingsFolder)
{
  const fs::path expected = mConfig.Path() / "config" / "Quorvan" / "Quorvan Meter 2" / "Presets";
  // equivalent compares what the paths refer to, not their spelling, so a symbolic link in the
  // temporary path does no harm.
  EXPECT_TRUE(fs::equivalent(PresetsFolder(), expected));
  EXPECT_TRUE(fs::is_directory(expected));
  // The backup folder is a sibling of the presets folder with a longer name, so its copies do not
  // turn up in the preset list.
  EXPECT_EQ(mStore.GetLegacyBackupFolderPath(), PresetsFolder() + " - Backup Legacy");
  EXPECT_EQ(GetLegacyPresetPath(*mMeter, "Custom Preset 4"), SettingsFolder() + "/Custom Preset 4");
  EXPECT_EQ(GetAppSessionPath(*mMeter), SettingsFolder() + "/App-Session");
}

TEST_F(CustomPresetsTest, ListsEveryFileSortedByNameWithItsNumber)
{
  const std::string body = ParamBlock({1.0, 2.0});
  WritePreset("0", "Zeta", body);
  WritePreset("1", "Alpha", body);
  WritePreset("3", "Alpha 2", body);
  WritePreset("abc", "alpha", body);
  WriteTestFile(PresetsFolder() + "/12", "2"); // unreadable as a settings file: listed without a name
  // What another instance's save is writing at this moment is no preset.
  WriteTestFile(PresetsFolder() + "/3.4711.1234567.tmp", ReadTestFile(PresetsFolder() + "/3"));
  // The ending .tmp alone does not hide a file. This one is listed with number 2, while the name
  // with the two extra number groups above is left out.
  WritePreset("2.tmp", "Dot tmp", body);
  // Neither the folder nor the preset inside it may appear: the listing takes files and does not
  // descend.
  fs::create_directory(PresetsFolder() + "/7");
  WritePreset("7/8", "Inside a folder", body);

  // Starts with one stale record to show that ListPresets replaces the contents of the vector and
  // does not append to them.
  std::vector<PresetRecord> records{PresetRecord{}};
  mStore.ListPresets(records);
  struct Row
  {
    int number;
    std::string name;
    std::string fileName;
  };
  // The order is by character code: the empty name first, "Alpha" before "Alpha 2", and capitals
  // before "alpha". The number comes from the digits at the start of the file name, so "2.tmp"
  // gives 2 and "abc" gives 0.
  const std::vector<Row> expected = {{12, "", "12"},          {1, "Alpha", "1"}, {3, "Alpha 2", "3"},
                                     {2, "Dot tmp", "2.tmp"}, {0, "Zeta", "0"},  {0, "alpha", "abc"}};
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(records[i].number, expected[i].number) << "row " << i;
    EXPECT_EQ(records[i].name, expected[i].name) << "row " << i;
    EXPECT_EQ(records[i].fileName, expected[i].fileName) << "row " << i;
    EXPECT_EQ(records[i].path, PresetsFolder() + "/" + expected[i].fileName) << "row " << i;
  }
}

TEST_F(CustomPresetsTest, NextFreeNumberIsTheLowestNumberNoFileUses)
{
  struct Row
  {
    std::vector<std::string> files;
    int expected;
  };
  // A name without leading digits counts as 0, so {"abc"} leaves 1 as the lowest free number. "07"
  // counts as 7, so with 0 and 1 taken the answer is 2. The temporary file of a running save takes
  // no number, which leaves 1 free in the last row.
  const Row rows[] = {
      {{}, 0},           {{"0", "1", "3"}, 2},  {{"0", "1", "2"}, 3},
      {{"1", "2"}, 0},   {{"2", "0"}, 1},       {{"abc"}, 1},
      {{"abc", "1"}, 2}, {{"07", "0", "1"}, 2}, {{"0", "1.99.1234.tmp"}, 1},
  };
  for (const Row& row : rows)
  {
    // Removes the folder itself along with its files, so no number from the previous row is still
    // taken.
    fs::remove_all(PresetsFolder());
    std::string what;
    for (const std::string& file : row.files)
    {
      WritePreset(file, "P" + file, ParamBlock({0.0}));
      what += file + " ";
    }
    EXPECT_EQ(mStore.NextFreePresetNumber(), row.expected) << "files " << what;
  }
  // A numeric sub-folder takes its number too: a save there would fail.
  fs::remove_all(PresetsFolder());
  WritePreset("0", "P0", ParamBlock({0.0}));
  fs::create_directory(PresetsFolder() + "/1");
  EXPECT_EQ(mStore.NextFreePresetNumber(), 2);
}

TEST_F(CustomPresetsTest, ANewPresetNeverReplacesAFileThatTookItsNumber)
{
  const std::string text = BuildSettingsFileText(mMeter->GetDecimalVersion(), "New", ParamBlock({0.0}));
  // The return value is the number under which the file was stored, here the lowest one in an
  // empty folder.
  EXPECT_EQ(mStore.WriteNewPresetFile(text), 0);
  EXPECT_EQ(ReadTestFile(PresetsFolder() + "/0"), text);
  // The final step refuses an existing target.
  EXPECT_EQ(WriteNewWholeFile(PresetsFolder() + "/0", "other"), NewFileResult::AlreadyExists);
  EXPECT_EQ(ReadTestFile(PresetsFolder() + "/0"), text);
  // The same text again must go to the next number; the file with number 0 keeps its content.
  EXPECT_EQ(mStore.WriteNewPresetFile(text), 1);
  std::vector<std::string> expected{"0", "1"};
  EXPECT_EQ(FolderEntries(PresetsFolder()), expected) << "no temporary file is left";
}

TEST_F(CustomPresetsTest, SaveThenLoadRestoresEveryParameterButTheUntouchedOne)
{
  SetEveryParamAwayFromDefault(0.3);
  const std::vector<double> saved = Values();
  const std::string path = PresetsFolder() + "/0";
  ASSERT_TRUE(SavePresetFile(*mMeter, "Round Trip", path));
  // Serialized after the save with no parameter change in between, so the block must equal the
  // body that was written.
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  // The version is spelled out and not asked from the meter, so this line also pins what the file
  // says. It has to follow when the meter's version changes.
  EXPECT_EQ(ReadTestFile(path), BuildSettingsFileText(20514, "Round Trip", BytesOf(block)));

  SetEveryParamAwayFromDefault(0.8);
  // Read after the second change and just before the load, so it is the value the load must leave
  // alone, not the saved one.
  const double untouched = mMeter->GetParam(Param::ClearMeasurements)->Value();
  ASSERT_TRUE(LoadPresetFile(*mMeter, path, kParamSourceStateLoad));
  const std::vector<double> loaded = Values();
  for (int i = 0; i < mMeter->NParams(); ++i)
  {
    if (i == Param::ClearMeasurements)
    {
      EXPECT_EQ(loaded[i], untouched);
    }
    else if (!DerivedByTheMeter(i))
    {
      EXPECT_DOUBLE_EQ(loaded[i], saved[i]) << "parameter " << i << " " << mMeter->GetParam(i)->GetName();
    }
  }

  // Every control shows its parameter's loaded value.
  IGraphics* editor = mEditor;
  int boundControls = 0;
  for (int c = 0; c < editor->GetControlCount(); ++c)
  {
    const IControl* control = editor->GetControl(c);
    const int paramIdx = control->GetParamIdx();
    // Controls without a parameter have a negative index. The other two groups are skipped for the
    // same reason as in the loop over the parameters.
    if (paramIdx < 0 || paramIdx == Param::ClearMeasurements || DerivedByTheMeter(paramIdx))
      continue;
    ++boundControls;
    EXPECT_DOUBLE_EQ(control->GetValue(), mMeter->GetParam(paramIdx)->GetNormalized())
        << "control " << c << " on parameter " << paramIdx;
  }
  // Keeps the loop above from passing by skipping everything. The probe on ClearMeasurements does
  // not count, but those on the other parameters are there to be compared.
  EXPECT_GE(boundControls, 5);
}

TEST_F(CustomPresetsTest, PresetWithFewerParametersLeavesTheLaterOnesAtTheirDefaults)
{
  SetEveryParamAwayFromDefault(0.3);
  const std::vector<double> stored = Values();
  // The block announces 100 values, for indices 0 to 99. Before the load the later parameters are
  // moved away from their defaults, so finding them at the default proves that the load set them.
  const std::vector<double> firstHundred(stored.begin(), stored.begin() + 100);
  const std::string path = WritePreset("5", "Short", ParamBlock(firstHundred));
  SetEveryParamAwayFromDefault(0.8);
  const double untouched = mMeter->GetParam(Param::ClearMeasurements)->Value();

  ASSERT_TRUE(LoadPresetFile(*mMeter, path, kParamSourceStateLoad));
  for (int i = 0; i < mMeter->NParams(); ++i)
  {
    const IParam* param = mMeter->GetParam(i);
    if (i == Param::ClearMeasurements)
    {
      EXPECT_EQ(param->Value(), untouched);
    }
    else if (DerivedByTheMeter(i))
    {
      continue;
    }
    else if (i < 100)
    {
      EXPECT_DOUBLE_EQ(param->Value(), stored[i]) << "parameter " << i;
    }
    else
    {
      EXPECT_DOUBLE_EQ(param->Value(), param->GetDefault()) << "parameter " << i;
    }
  }
}

TEST_F(CustomPresetsTest, DamagedPresetIsListedButLoadingItChangesNothing)
{
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  std::string path = WritePreset("4", "Damaged", BytesOf(block));
  std::string bytes = ReadTestFile(path);
  // Flips one bit in the last byte, which belongs to the body. The lines before it stay readable,
  // so the preset can be listed by name, but the checksum no longer fits.
  bytes.back() ^= 0x01;
  WriteTestFile(path, bytes);

  std::vector<PresetRecord> records;
  mStore.ListPresets(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Damaged");
  EXPECT_EQ(records[0].number, 4);

  SetEveryParamAwayFromDefault(0.3);
  const std::vector<double> before = Values();
  EXPECT_FALSE(LoadPresetFile(*mMeter, path, kParamSourceHost));
  EXPECT_FALSE(LoadPresetFile(*mMeter, PresetsFolder() + "/missing", kParamSourceHost));
  // Compares the complete lists, derived parameters included, because a refused file must not have
  // touched any value or set off a reaction.
  EXPECT_EQ(Values(), before);
}

TEST_F(CustomPresetsTest, VerifiedPresetWhoseBlockDoesNotReadLeavesTheDefaults)
{
  // The values put into the cut block must differ from the defaults. Otherwise a load that kept
  // the first hundred values it read would look the same as one that returned to the defaults.
  SetEveryParamAwayFromDefault(0.3);
  // A block announcing every parameter but holding only the first hundred values.
  std::string cut = ParamBlock(Values());
  // 12 bytes of header and 100 values of 8 bytes make 812 bytes, while the second count still
  // announces the full number of parameters.
  cut.resize(12 + 100 * 8);
  const struct
  {
    const char* what;
    std::string body;
  } rows[] = {{"no block at all", "xy"}, {"a block cut after 100 values", cut}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string path = WritePreset("2", "Not a block", row.body);
    // Repeated for each row, as the previous row's failed load left the parameters at their
    // defaults and the next check would prove nothing.
    SetEveryParamAwayFromDefault(0.3);
    const double untouched = mMeter->GetParam(Param::ClearMeasurements)->Value();
    // The result is false although the parameters have changed. This differs from a failed
    // checksum, which is noticed before anything is set.
    EXPECT_FALSE(LoadPresetFile(*mMeter, path, kParamSourceHost));
    for (int i = 0; i < mMeter->NParams(); ++i)
    {
      const IParam* param = mMeter->GetParam(i);
      if (i == Param::ClearMeasurements)
      {
        EXPECT_EQ(param->Value(), untouched);
      }
      // The modified mark follows the menu-source reports; the preset menu owns it.
      else if (!DerivedByTheMeter(i) && i != Param::PresetModified)
      {
        EXPECT_DOUBLE_EQ(param->Value(), param->GetDefault()) << "parameter " << i;
      }
    }
    // The controls show those defaults, not what was there before the load.
    for (int c = 0; c < mEditor->GetControlCount(); ++c)
    {
      const IControl* control = mEditor->GetControl(c);
      const int paramIdx = control->GetParamIdx();
      if (paramIdx < 0 || paramIdx == Param::ClearMeasurements || DerivedByTheMeter(paramIdx))
        continue;
      EXPECT_DOUBLE_EQ(control->GetValue(), mMeter->GetParam(paramIdx)->GetNormalized())
          << "control " << c << " on parameter " << paramIdx;
    }
  }
}

TEST_F(CustomPresetsTest, RenameKeepsTheBodyAndPatchChangesOneValueUnderTheOldName)
{
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  const std::string body = BytesOf(block);
  const std::string path = WritePreset("0", "Before", body);

  ASSERT_TRUE(mStore.RenamePresetFile(path, "After"));
  EXPECT_EQ(ReadTestFile(path), BuildSettingsFileText(20514, "After", body));
  // Renaming must not create a file where there was none.
  EXPECT_FALSE(mStore.RenamePresetFile(PresetsFolder() + "/missing", "After"));
  EXPECT_FALSE(fs::exists(PresetsFolder() + "/missing"));

  const IParam* target = mMeter->GetParam(17);
  const double patched = ValueOtherThan(*target, target->Value(), 0.25);
  ASSERT_TRUE(mStore.PatchPresetParameter(path, 17, patched));
  StateChunk read;
  std::string name;
  ASSERT_TRUE(ReadSettingsFile(path, read, &name));
  EXPECT_EQ(name, "After");
  ASSERT_EQ(read.Size(), block.Size());
  int32_t guiSizeValues = 0;
  // Byte 8 holds the third count of the header, the number of GUI-size values. Those values lie
  // between the header and the parameters.
  ASSERT_GT(read.Get(&guiSizeValues, 8), 0);
  // With no GUI-size values, parameter 17 starts at byte 12 + 0 + 136 = 148. The formula leaves
  // out the first group, so it holds for blocks in which that group is empty.
  const int valueAt = 12 + 8 * guiSizeValues + 8 * 17;
  double value = 0.0;
  ASSERT_GT(read.Get(&value, valueAt), 0);
  EXPECT_EQ(value, patched);
  // Everything but those eight bytes is as before.
  std::string expected = body;
  expected.replace(static_cast<size_t>(valueAt), 8, reinterpret_cast<const char*>(&patched), 8);
  EXPECT_EQ(BytesOf(read), expected);

  // An index that cannot be patched leaves the file alone.
  const std::string file = ReadTestFile(path);
  // 221 is the first index past the end, as 220 is still a parameter; -1 and 1000 lie clearly
  // outside.
  for (int badIndex : {-1, 221, 1000})
    EXPECT_FALSE(mStore.PatchPresetParameter(path, badIndex, 1.0)) << "index " << badIndex;
  EXPECT_EQ(ReadTestFile(path), file);
}

TEST_F(CustomPresetsTest, PatchingManyValuesAtOnceGivesTheBytesOfOneByOnePatches)
{
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  // An older file: fewer parameters, so the patch fills the rest from the current values.
  const std::vector<double> olderValues(100, 0.5);
  const struct
  {
    const char* what;
    std::string body;
  } bodies[] = {{"current block", BytesOf(block)}, {"older, shorter block", ParamBlock(olderValues)}};
  const IParam& p17 = *mMeter->GetParam(17);
  const IParam& p220 = *mMeter->GetParam(220);
  // Index 17 appears twice with other indices in between, so the batch must apply the values in
  // the given order. In the older body of 100 values, index 220 lies beyond the end and the block
  // has to grow before it can be patched.
  const std::vector<PresetParameterValue> values{{17, ValueOtherThan(p17, p17.Value(), 0.25)},
                                                 {0, 1.0},
                                                 {220, ValueOtherThan(p220, p220.Value(), 0.75)},
                                                 {17, ValueOtherThan(p17, p17.Value(), 0.6)}};
  for (const auto& row : bodies)
  {
    SCOPED_TRACE(row.what);
    // Both files start with the same name and body, so that after patching they can be compared
    // byte for byte.
    const std::string batch = WritePreset("0", "Batch", row.body);
    const std::string single = WritePreset("1", "Batch", row.body);
    ASSERT_TRUE(mStore.PatchPresetParameters(batch, values));
    for (const PresetParameterValue& patch : values)
      ASSERT_TRUE(mStore.PatchPresetParameter(single, patch.paramIdx, patch.value));
    EXPECT_EQ(ReadTestFile(batch), ReadTestFile(single));

    StateChunk read;
    ASSERT_TRUE(ReadSettingsFile(batch, read));
    // The result is read into a second meter. Loading it into mMeter would change the current
    // values from which the patch fills up a short block in the next round.
    RecordingMeter check;
    ASSERT_GE(check.UnserializeParams(read, 0), 0);
    EXPECT_EQ(check.GetParam(17)->Value(), values[3].value) << "the last value of an index wins";
    EXPECT_EQ(check.GetParam(220)->Value(), values[2].value);
  }
}

TEST_F(CustomPresetsTest, PatchingManyValuesLeavesTheFileAsItWasWhenOneCannotBePatched)
{
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  const std::string body = BytesOf(block);
  std::string damaged = BuildSettingsFileText(20514, "Damaged", body);
  // The checksum was made before this bit was flipped, so the file has a readable head and a body
  // that fails verification.
  damaged.back() ^= 0x40;
  // The patch is all or nothing: in the first row 17 and 20 are valid, yet neither may reach the
  // file because 221 is not. An empty list counts as success and leaves the file alone, older
  // version number included.
  const struct
  {
    const char* what;
    std::string file; // empty: no file
    std::vector<PresetParameterValue> values;
    bool patched;
  } rows[] = {
      {"an index out of range after good ones",
       BuildSettingsFileText(20514, "A", body),
       {{17, 1.0}, {20, 1.0}, {221, 1.0}},
       false},
      {"a negative index first", BuildSettingsFileText(20514, "A", body), {{-1, 1.0}, {17, 1.0}}, false},
      {"a body that is no parameter block", BuildSettingsFileText(20514, "A", "abc"), {{17, 1.0}}, false},
      {"a file failing its checksum", damaged, {{17, 1.0}}, false},
      {"no values", BuildSettingsFileText(20400, "Old", body), {}, true},
      {"a missing file", "", {{17, 1.0}}, false},
  };
  const std::string path = PresetsFolder() + "/0";
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    // Removing a file that does not exist is no error for fs::remove, so this also works in the
    // first row and for the missing file.
    fs::remove(path);
    if (!row.file.empty())
      WriteTestFile(path, row.file);
    EXPECT_EQ(mStore.PatchPresetParameters(path, row.values), row.patched);
    if (row.file.empty())
      EXPECT_FALSE(fs::exists(path));
    else
      EXPECT_EQ(ReadTestFile(path), row.file);
  }
}

TEST_F(CustomPresetsTest, SessionFileSavesAndLoadsLikeAPreset)
{
  SetEveryParamAwayFromDefault(0.3);
  const std::vector<double> saved = Values();
  const std::string path = GetAppSessionPath(*mMeter);
  ASSERT_TRUE(SavePresetFile(*mMeter, "App-Session", path));
  std::string name;
  ASSERT_TRUE(ReadSettingsFileName(path, name));
  EXPECT_EQ(name, "App-Session");
  SetEveryParamAwayFromDefault(0.8);
  ASSERT_TRUE(LoadPresetFile(*mMeter, path, kParamSourceStateLoad));
  EXPECT_DOUBLE_EQ(mMeter->GetParam(17)->Value(), saved[17]);
  EXPECT_DOUBLE_EQ(mMeter->GetParam(Param::EnableTooltips)->Value(), saved[Param::EnableTooltips]);
}

TEST_F(CustomPresetsTest, LegacyFilesAreConvertedOnceIntoNumberedFilesWithABackup)
{
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  const std::string body = BytesOf(block);
  WritePreset("0", "Existing", body);
  const std::string legacyText = LegacyText("20400", "Old Loud", Fnv1a64Decimal(body), body);
  const std::string legacy3 = WriteLegacy(3, legacyText);
  // The checksum belongs to the body without the added "x", so this file fails verification and is
  // passed over.
  WriteLegacy(4, LegacyText("20400", "Broken", Fnv1a64Decimal(body), body + "x"));
  WriteLegacy(10, LegacyText("20400", "Slot Ten", Fnv1a64Decimal(body), body));

  // The conversion runs inside the constructor. Number 0 is taken, so legacy file 3 becomes "1"
  // and legacy file 10 becomes "2"; file 4 uses up no number.
  CustomPresets first(mMeter.get(), true);
  EXPECT_EQ(FolderEntries(PresetsFolder()), (std::vector<std::string>{"0", "1", "2"}));
  // The new layout has the current version, no unused line, and a CRC-32 in hex in place of the
  // decimal FNV checksum. The body is carried over unchanged.
  EXPECT_EQ(ReadTestFile(PresetsFolder() + "/1"), "20514\nOld Loud\n" + Crc32Hex(body) + "\n" + body);
  const std::string backup = PresetsFolder() + " - Backup Legacy";
  EXPECT_EQ(FolderEntries(backup), (std::vector<std::string>{"Custom Preset 10", "Custom Preset 3"}));
  EXPECT_EQ(ReadTestFile(backup + "/Custom Preset 3"), legacyText);
  std::string slotTen;
  EXPECT_TRUE(ReadSettingsFileName(PresetsFolder() + "/2", slotTen));
  EXPECT_EQ(slotTen, "Slot Ten") << "the last legacy file, which the menu loads, is converted too";
  // The conversion copies and does not move, so the legacy file stays where it was for a direct
  // load.
  EXPECT_EQ(ReadTestFile(legacy3), legacyText);

  // The backup folder marks the conversion as done.
  fs::remove(PresetsFolder() + "/1");
  CustomPresets second(mMeter.get(), true);
  EXPECT_EQ(FolderEntries(PresetsFolder()), (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(FolderEntries(backup), (std::vector<std::string>{"Custom Preset 10", "Custom Preset 3"}));

  // Slot 10 still loads directly.
  EXPECT_FALSE(mStore.MigrateLegacyPreset(4));
  EXPECT_TRUE(LoadLegacyPreset(*mMeter, 10));
}

// A start that ended during the conversion: legacy file 0 converted and marked, file 1
// converted but its mark not yet made, files 2 to 9 untouched. The next start converts
// exactly the rest, each once; later starts add nothing.
TEST_F(CustomPresetsTest, AConversionCutShortIsFinishedByTheNextStartFileByFile)
{
  const std::string body = ParamBlock(Values());
  for (int n = 0; n < 10; ++n)
    WriteLegacy(n, LegacyText("20400", "Legacy " + std::to_string(n), Fnv1a64Decimal(body), body));
  const std::string backup = PresetsFolder() + " - Backup Legacy";
  ASSERT_TRUE(mStore.MigrateLegacyPreset(0));
  ASSERT_TRUE(mStore.MigrateLegacyPreset(1));
  // Takes away the mark of file 1 but leaves its converted preset "1" in place. The next start
  // finds no mark and must still not add a second "Legacy 1", which would show as an eleventh
  // file.
  ASSERT_TRUE(fs::remove(backup + "/Custom Preset 1"));
  ASSERT_EQ(FolderEntries(PresetsFolder()), (std::vector<std::string>{"0", "1"}));

  std::vector<std::string> expectedFiles, expectedNames, expectedCopies;
  for (int n = 0; n < 10; ++n)
  {
    expectedFiles.push_back(std::to_string(n));
    expectedNames.push_back("Legacy " + std::to_string(n));
    expectedCopies.push_back("Custom Preset " + std::to_string(n));
  }
  // The first start finishes the rest. The second finds every mark in place and has to leave the
  // same files, names and copies.
  for (int start = 0; start < 2; ++start)
  {
    CustomPresets next(mMeter.get(), true);
    EXPECT_EQ(FolderEntries(PresetsFolder()), expectedFiles) << "start " << start;
    EXPECT_EQ(SortedPresetNames(), expectedNames) << "start " << start;
    EXPECT_EQ(FolderEntries(backup), expectedCopies) << "start " << start;
  }
}

// Two instances starting together check the marks under the shared lock: each legacy file
// is converted once, not once per instance.
TEST_F(CustomPresetsTest, TwoProcessesStartingAtOnceConvertEachLegacyFileOnce)
{
  const std::string body = ParamBlock(Values());
  // Written before the fork, so both children find the same eleven legacy files.
  for (int n = 0; n <= 10; ++n)
    WriteLegacy(n, LegacyText("20400", "Legacy " + std::to_string(n), Fnv1a64Decimal(body), body));
  pid_t starts[2];
  for (pid_t& pid : starts)
  {
    // Both children are started before the parent waits for either, so that their conversions can
    // overlap.
    pid = fork();
    if (pid == 0)
    {
      // The preset menu's store converts at the meter's start.
      {
        Quorvan_Meter meter;
        const CustomPresets store(&meter, true);
      }
      // _exit ends the child without the fixture's teardown, the remaining tests or exit handlers,
      // which belong to the parent and its temporary folder. The inner block has already destroyed
      // the child's store and meter, in that order.
      _exit(0);
    }
  }
  for (pid_t pid : starts)
  {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Reports a child that crashed or was ended by a signal, which the file checks below might not
    // reveal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> expected;
  for (int n = 0; n <= 10; ++n)
    expected.push_back("Legacy " + std::to_string(n));
  // Sorting by character puts "Legacy 10" right after "Legacy 1", so the expected list needs the
  // same sorting as the one read from the folder.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedPresetNames(), expected);
  EXPECT_EQ(FolderEntries(PresetsFolder() + " - Backup Legacy").size(), 11u);
}

TEST_F(CustomPresetsTest, ConversionWithoutAValidLegacyFileLeavesNoTrace)
{
  WriteLegacy(2, LegacyText("20400", "Bad Sum", "12345", ParamBlock({1.0, 2.0})));
  // Ends after the third line, so there is neither a checksum nor a body to read.
  WriteLegacy(5, "20400\nunused\nNo checksum line\n");
  CustomPresets store(mMeter.get(), true);
  EXPECT_TRUE(FolderEntries(PresetsFolder()).empty());
  // The backup folder must not appear when nothing was converted.
  EXPECT_FALSE(fs::exists(PresetsFolder() + " - Backup Legacy"));
}

TEST_F(CustomPresetsTest, ConversionVerifiesByTheLegacyFilesVersionButDirectLoadAlwaysByFnv)
{
  const std::string body = ParamBlock(Values());
  struct Row
  {
    std::string version;
    std::string checksum;
    bool converts;
    bool loads;
  };
  // The rows pin the boundary: the conversion expects FNV up to version 20505 and CRC-32 from
  // 20506 on. A direct load ignores the version and accepts FNV alone, so the CRC-32 file of
  // version 20506 converts but does not load.
  const Row rows[] = {
      {"20400", Fnv1a64Decimal(body), true, true},  {"20505", Fnv1a64Decimal(body), true, true},
      {"20506", Fnv1a64Decimal(body), false, true}, {"20506", Crc32Hex(body), true, false},
      {"20400", Crc32Hex(body), false, false},
  };
  for (const Row& row : rows)
  {
    // Clears the presets but not the backup folder, which lies beside them. From the second row
    // on, a copy of slot 6 is already there, and the direct call must still give the result of the
    // row.
    fs::remove_all(PresetsFolder());
    WriteLegacy(6, LegacyText(row.version, "Six", row.checksum, body));
    EXPECT_EQ(mStore.MigrateLegacyPreset(6), row.converts) << row.version << " " << row.checksum;
    EXPECT_EQ(LoadLegacyPreset(*mMeter, 6), row.loads) << row.version << " " << row.checksum;
  }
}

TEST_F(CustomPresetsTest, LegacyLoadSetsParametersAndEveryControlButTheResizeOnes)
{
  SetEveryParamAwayFromDefault(0.3);
  const std::vector<double> stored = Values();
  const std::string body = ParamBlock(stored);
  WriteLegacy(1, LegacyText("20400", "One", Fnv1a64Decimal(body), body));
  SetEveryParamAwayFromDefault(0.8);
  // A value other than 0, so that the reset of the control without a parameter can be seen after
  // the load.
  mUnbound->SetValue(0.7);
  auto* resize = dynamic_cast<IGraphicsResize*>(mMeter->GetResizeControl());
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(resize->GetRightHandle(), nullptr);
  const std::vector<IControl*> resizeControls = {resize, resize->GetRightHandle(), resize->GetBottomHandle()};
  // The load must leave this value in place on the resize control and both handles, unlike on the
  // unbound probe, which goes back to 0.
  for (IControl* control : resizeControls)
    control->SetValue(0.6);

  ASSERT_TRUE(LoadLegacyPreset(*mMeter, 1));
  // 109 is loaded too here; the report with source 2 then clears the measurement.
  for (int i = 0; i < mMeter->NParams(); ++i)
  {
    if (!DerivedByTheMeter(i))
    {
      EXPECT_DOUBLE_EQ(mMeter->GetParam(i)->Value(), stored[i]) << "parameter " << i;
    }
  }
  for (int c = 0; c < mEditor->GetControlCount(); ++c)
  {
    const IControl* control = mEditor->GetControl(c);
    if (control->GetParamIdx() >= 0 && !DerivedByTheMeter(control->GetParamIdx()))
    {
      EXPECT_DOUBLE_EQ(control->GetValue(), mMeter->GetParam(control->GetParamIdx())->GetNormalized())
          << "control " << c;
    }
  }
  EXPECT_EQ(mUnbound->GetValue(), 0.0);
  for (const IControl* control : resizeControls)
    EXPECT_EQ(control->GetValue(), 0.6) << "resize control " << control->GetControlIdx();
  EXPECT_FALSE(LoadLegacyPreset(*mMeter, 7)) << "no such file";
}

TEST_F(CustomPresetsTest, LegacyFileWithoutTheTooltipParameterTurnsTooltipsOff)
{
  IParam* tooltips = mMeter->GetParam(Param::EnableTooltips);
  const double originalDefault = tooltips->GetDefault();
  ASSERT_NE(originalDefault, 0.0) << "the rule must be seen in the default";
  struct Row
  {
    int storedCount;
    double expectedValue;
    double expectedDefault;
  };
  // The stored values are all 1, so a stored tooltip switch reads on.
  const Row rows[] = {
      {86, 1.0, originalDefault},
      {85, 0.0, 0.0},
  };
  for (const Row& row : rows)
  {
    // A load can change the default itself, so it is put back before each row. Without this, the
    // result would depend on the order of the rows.
    tooltips->SetDefault(originalDefault);
    tooltips->Set(1.0);
    const std::string body = ParamBlock(std::vector<double>(static_cast<size_t>(row.storedCount), 1.0));
    WriteLegacy(2, LegacyText("20400", "Two", Fnv1a64Decimal(body), body));
    ASSERT_TRUE(LoadLegacyPreset(*mMeter, 2)) << "count " << row.storedCount;
    EXPECT_EQ(tooltips->Value(), row.expectedValue) << "count " << row.storedCount;
    EXPECT_EQ(tooltips->GetDefault(), row.expectedDefault) << "count " << row.storedCount;
  }
}

TEST_F(CustomPresetsTest, LoadReportsTheBlockThenEveryParameterButTheUntouchedOneWithTheGivenSource)
{
  const std::string path = PresetsFolder() + "/0";
  ASSERT_TRUE(SavePresetFile(*mMeter, "Reports", path));
  // With the state-load source both passes carry the same source, and only the order of the
  // indices separates them. With the host source they differ in the source too.
  for (int source : {int{kParamSourceHost}, int{kParamSourceStateLoad}})
  {
    mMeter->reports.clear();
    ASSERT_TRUE(LoadPresetFile(*mMeter, path, source));
    std::vector<RecordingMeter::Report> expected;
    // Reading the block reports every index first, ClearMeasurements included. The second pass
    // leaves that one out and uses the source of the caller.
    for (int i = 0; i < mMeter->NParams(); ++i)
      expected.push_back({i, kParamSourceStateLoad});
    for (int i = 0; i < mMeter->NParams(); ++i)
    {
      if (i != Param::ClearMeasurements)
        expected.push_back({i, source});
    }
    // The meter's own reactions may report more parameters in between; the load's reports
    // come in this order.
    size_t next = 0;
    // Looks for the expected reports as a subsequence. Anything else in between is passed over,
    // and `next` reaches the full count only if every expected report came in its turn.
    for (const RecordingMeter::Report& report : mMeter->reports)
    {
      if (next < expected.size() && report == expected[next])
        ++next;
    }
    EXPECT_EQ(next, expected.size()) << "source " << source;
  }
}

TEST_F(CustomPresetsTest, LegacyLoadReportsEveryParameterAsAnEditorChange)
{
  const std::string body = ParamBlock(Values());
  WriteLegacy(9, LegacyText("20400", "Nine", Fnv1a64Decimal(body), body));
  mMeter->reports.clear();
  ASSERT_TRUE(LoadLegacyPreset(*mMeter, 9));
  size_t next = 0;
  for (const RecordingMeter::Report& report : mMeter->reports)
  {
    // Index and position must agree, so the reports have to come in ascending order from 0.
    // ClearMeasurements is not left out here, unlike in LoadPresetFile.
    if (next < static_cast<size_t>(mMeter->NParams()) && report.paramIdx == static_cast<int>(next) &&
        report.source == kParamSourceEditor)
      ++next;
  }
  EXPECT_EQ(next, static_cast<size_t>(mMeter->NParams()));
}

TEST_F(CustomPresetsTest, LegacyFileLargerThanAnySettingsFileIsNeitherConvertedNorLoaded)
{
  // A valid block, padded behind its end until the file passes the size limit.
  std::string body = ParamBlock(Values());
  // The body alone now has the size of the limit, so the lines before it push the file past it.
  // The checksum is made over the padded body and would match, which leaves the size as the reason
  // for the refusal.
  body.resize(static_cast<size_t>(kMaxSettingsFileBytes), '\0');
  WriteLegacy(3, LegacyText("20400", "Padded", Fnv1a64Decimal(body), body));
  EXPECT_FALSE(mStore.MigrateLegacyPreset(3));
  EXPECT_TRUE(FolderEntries(PresetsFolder()).empty());
  EXPECT_FALSE(LoadLegacyPreset(*mMeter, 3));
}

TEST_F(CustomPresetsTest, LegacyLoadReadsAndVerifiesItsFileWithoutWaitingForTheAudioThreadsLock)
{
  // The audio thread holds the spin lock for a block; a legacy file that is missing or fails
  // its checksum must be refused without waiting for that lock (and so without the file
  // access happening while the audio thread would wait).
  const std::string body = ParamBlock(Values());
  WriteLegacy(4, LegacyText("20400", "Bad Sum", "12345", body));
  // Slot 4 has a wrong checksum and slot 7 has no file, the two cases that must be refused without
  // the lock.
  for (int n : {4, 7})
  {
    SCOPED_TRACE(n);
    std::atomic<bool> held{false}, release{false};
    std::thread audio(
        [&]
        {
          SpinLockGuard guard(*mMeter);
          held = true;
          while (!release)
            std::this_thread::yield();
        });
    // Waits until the other thread really holds the lock. Otherwise the load could finish before
    // that and the test would pass without proving anything.
    while (!held)
      std::this_thread::yield();
    // launch::async forces a thread of its own. A deferred call would not start during wait_for
    // and would never be reported as ready.
    auto load = std::async(std::launch::async, [&] { return LoadLegacyPreset(*mMeter, n); });
    // Generous: the load finishes at once unless it waits for the lock.
    const bool finished = load.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The lock is released and the thread joined before anything is checked. A load that did wait
    // for the lock can then finish, so load.get() returns and the test fails with a message and
    // does not hang.
    release = true;
    audio.join();
    EXPECT_TRUE(finished) << "the load waited for the spin lock";
    EXPECT_FALSE(load.get());
  }
}

TEST_F(CustomPresetsTest, ConversionThatCannotMarkItselfDoneConvertsNothingSoStartsAddNoCopies)
{
  // A file where the backup folder belongs: the conversion could never be marked done, so
  // every start would add another copy of each legacy preset.
  const std::string body = ParamBlock(Values());
  WriteLegacy(3, LegacyText("20400", "Old Loud", Fnv1a64Decimal(body), body));
  WriteTestFile(PresetsFolder() + " - Backup Legacy", "in the way");
  // The store is a temporary of the loop body, so each pass is a full start that tries the
  // conversion again.
  for (int start = 0; start < 3; ++start)
    CustomPresets store(mMeter.get(), true);
  EXPECT_TRUE(FolderEntries(PresetsFolder()).empty());
  EXPECT_FALSE(mStore.MigrateLegacyPreset(3));
  EXPECT_EQ(ReadTestFile(PresetsFolder() + " - Backup Legacy"), "in the way");

  // Once the way is clear, the conversion runs once.
  fs::remove(PresetsFolder() + " - Backup Legacy");
  CustomPresets first(mMeter.get(), true);
  CustomPresets second(mMeter.get(), true);
  // One file after two starts: the first converts and makes its mark, the second finds the mark.
  EXPECT_EQ(FolderEntries(PresetsFolder()), std::vector<std::string>{"0"});
}
