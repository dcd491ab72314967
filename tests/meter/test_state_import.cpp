// "IMPORT" of state files: a good file replaces the measurement and keeps the meter's own
// settings; a damaged, missing, oversized or newer file keeps the current measurement and
// says "The file cannot be loaded.".
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/QuorvanStateImport.h"
#include "tests/support/TempConfigDir.h"
#include "tests/meter/recording_message_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Each test gets its own temporary directory and its own meter. OtherStateFile builds the bytes of
// a file whose live measurement and stored memories have separately recorded loudness values, so a
// test can tell which measurement ended up live and which in memory.
class StateImportTest : public ::testing::Test
{
protected:
  // Declared before the meter, so the directory is set up before the meter is constructed and is
  // still there while the meter is destroyed.
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();

  // Binary mode keeps bytes that look like line ends unchanged. The stream closes on return, so
  // the import opens a finished file; an empty vector gives a file of zero bytes.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
  {
    const std::string path = (mConfig.Path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A state file of another measurement, with parameter 46 off and A active.
  std::vector<uint8_t> OtherStateFile(double seconds, uint32_t seed, int activeAb = 0)
  {
    auto other = MakeStateTestMeter();
    MeasureProgramme(*other, seconds, seed);
    other->GetParam(Param::CompressGraphs)->Set(0.0);
    other->GetParam(Param::StateAB)->Set(activeAb);
    // Both memories of the saved meter get this 5-second measurement. Whichever side activeAb
    // makes active, the other side's memory therefore holds the third measurement, while the live
    // one stays the longer programme.
    auto third = MakeStateTestMeter();
    MeasureProgramme(*third, 5.0, seed + 1);
    third->WriteMeasurementState(other->GetGraphMemoryB(), true);
    third->WriteMeasurementState(other->GetGraphMemoryA(), true);
    // Recorded before both helper meters go away at the return; the tests compare the imported
    // readouts with these.
    mOtherIntegrated = other->GetEngine().LiveReadout(kReadoutIntegratedLufs);
    mThirdIntegrated = third->GetEngine().LiveReadout(kReadoutIntegratedLufs);
    return BytesOf(SaveChunk(*other));
  }
  // The box is handed to the editor, and nothing here deletes it. The returned pointer serves to
  // read the recorded boxes and to answer them.
  RecordingMessageBox* AttachMessageBox()
  {
    IGraphics* editor = mMeter->GetEditorWindow();
    auto* box = new RecordingMessageBox();
    editor->AddControl(box);
    editor->SetMessageBoxControl(box);
    editor->EnableCustomMessageBox(true);
    return box;
  }

  // Both are filled by OtherStateFile, so they mean something only after a call, and a second call
  // overwrites them.
  double mOtherIntegrated = 0.0;
  double mThirdIntegrated = 0.0;
};

TEST_F(StateImportTest, GoodFileReplacesTheMeasurementAndKeepsTheSettings)
{
  const std::string path = WriteFile("good.qvms", OtherStateFile(30.0, 41));
  // The meter first measures a programme of its own, so the import has something to replace.
  MeasureProgramme(*mMeter, 10.0, 3);
  // The file was saved with this parameter at 0.0; finding 1.0 after the import shows that the
  // file's setting was left out.
  mMeter->GetParam(Param::CompressGraphs)->Set(1.0);
  std::string error;
  ASSERT_TRUE(mMeter->ImportStateFile(path.c_str(), error));
  // Compared without a tolerance: the import has to bring back the stored value itself, not a
  // close one.
  EXPECT_EQ(mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs), mOtherIntegrated);
  EXPECT_EQ(mMeter->GetParam(Param::CompressGraphs)->Value(), 1.0) << "the meter keeps its own settings";
  // B's memory came from the file.
  auto check = MakeStateTestMeter();
  // The memory is a block of bytes, so a fresh meter reads it and its live readout shows which
  // measurement was inside.
  ASSERT_GT(check->ReadMeasurementState(mMeter->GetGraphMemoryB(), 0), 0);
  EXPECT_EQ(check->GetEngine().LiveReadout(kReadoutIntegratedLufs), mThirdIntegrated);
}

TEST_F(StateImportTest, FileWithTheOtherSideActiveKeepsTheMemoriesInTheirRoles)
{
  // The file was saved with B live; this meter has A live: the file's B measurement is
  // in memory B and its A measurement comes back live.
  const std::string path = WriteFile("b-active.qvms", OtherStateFile(30.0, 51, 1));
  std::string error;
  ASSERT_TRUE(mMeter->ImportStateFile(path.c_str(), error));
  // The import leaves the active side alone. Side A is live here, so the file's A memory, the
  // third measurement, becomes live and the file's live B measurement goes to memory B: the
  // reverse of the test above.
  EXPECT_EQ(mMeter->GetParam(Param::StateAB)->Value(), 0.0);
  EXPECT_EQ(mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs), mThirdIntegrated);
  auto check = MakeStateTestMeter();
  ASSERT_GT(check->ReadMeasurementState(mMeter->GetGraphMemoryB(), 0), 0);
  EXPECT_EQ(check->GetEngine().LiveReadout(kReadoutIntegratedLufs), mOtherIntegrated);
}

TEST_F(StateImportTest, UnreadableFilesKeepTheMeasurementAndShowTheMessage)
{
  std::vector<uint8_t> good = OtherStateFile(10.0, 61);
  // Cutting off the second half leaves the version at the front intact, so this file has to be
  // refused for what is missing further on.
  std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> newer = good;
  const int32_t newerVersion = 20515;
  // The version is the first four bytes. The rest stays as in the good file, which leaves the
  // version as the sole reason for refusal.
  std::memcpy(newer.data(), &newerVersion, 4);
  struct Case
  {
    const char* name;
    std::string path;
  };
  // The resize below uses cases[4], so "too large" has to stay the fifth entry. Its file starts as
  // the good one and is then stretched to one byte over the limit. The "missing" path is
  // deliberately not written.
  const Case cases[] = {
      {"damaged", WriteFile("damaged.qvms", damaged)},
      {"newer version", WriteFile("newer.qvms", newer)},
      {"empty", WriteFile("empty.qvms", {})},
      {"missing", (mConfig.Path() / "missing.qvms").string()},
      {"too large", WriteFile("large.qvms", good)},
  };
  // Sparse: the size is what the import looks at first.
  std::filesystem::resize_file(cases[4].path, static_cast<uintmax_t>(Quorvan_Meter::kMaxStateFileBytes) + 1);
  RecordingMessageBox* box = AttachMessageBox();
  MeasureProgramme(*mMeter, 20.0, 4);
  mMeter->GetParam(Param::CompressGraphs)->Set(1.0);
  // Memory B gets a real measurement, and this chunk keeps a copy for the byte comparison, so an
  // import that fails halfway cannot touch B unnoticed.
  StateChunk memoryB;
  mMeter->WriteMeasurementState(memoryB, true);
  mMeter->GetGraphMemoryB().Clear();
  mMeter->GetGraphMemoryB().PutBytes(memoryB.GetData(), memoryB.Size());
  // Taken once before the loop: the cases share one meter, so a change made by one case also shows
  // in those after it.
  const double integrated = mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs);
  const double maxTruePeak = mMeter->GetEngine().LiveReadout(kReadoutMaxTruePeakDbtp);
  const int64_t position = mMeter->GetEngine().Position();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so a size of 1 means that this import showed exactly one message.
    box->boxes.clear();
    EXPECT_FALSE(ImportStateFileWithMessage(*mMeter, c.path));
    ASSERT_EQ(box->boxes.size(), 1u);
    EXPECT_EQ(box->boxes[0].text, "The file cannot be loaded.");
    EXPECT_EQ(box->boxes[0].title, "Error");
    EXPECT_EQ(mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs), integrated);
    EXPECT_EQ(mMeter->GetEngine().LiveReadout(kReadoutMaxTruePeakDbtp), maxTruePeak);
    EXPECT_EQ(mMeter->GetEngine().Position(), position);
    EXPECT_EQ(BytesOf(mMeter->GetGraphMemoryB()), BytesOf(memoryB));
    EXPECT_EQ(mMeter->GetParam(Param::CompressGraphs)->Value(), 1.0);
  }
}

TEST_F(StateImportTest, RestoreDefaultsAsksAndRestoresOnlyOnYes)
{
  RecordingMessageBox* box = AttachMessageBox();
  IParam& dynamicsRange = *mMeter->GetParam(Param::DynamicsScaleRange);
  const double defaultRange = dynamicsRange.GetDefault();
  // Moved off its default, so that a restore can be seen.
  dynamicsRange.Set(defaultRange + 10.0);
  std::function<void()> press = MakeRestoreDefaultsCallback(*mMeter);
  // Answers 7 and 2 must leave the range where it is; the 6 further down is the one that restores
  // it.
  for (int answer : {7, 2})
  {
    SCOPED_TRACE(answer);
    press();
    // Pressing only asks; the change waits for the answer. The list is not cleared between
    // presses, so the newest box is the last one.
    box->Answer(box->boxes.size() - 1, answer);
    EXPECT_EQ(dynamicsRange.Value(), defaultRange + 10.0);
  }
  press();
  box->Answer(box->boxes.size() - 1, 6);
  EXPECT_EQ(dynamicsRange.Value(), defaultRange);
  EXPECT_EQ(box->boxes.back().text, "Would you like to restore all settings to their default values?");
  EXPECT_EQ(box->boxes.back().title, "Warning");
}
} // namespace

namespace
{
class BoundControl : public IControl
{
public:
  explicit BoundControl(int paramIdx) : IControl(RectF(0, 0, 10, 10), paramIdx) {}
  void Draw(IGraphics&) override {}
};

TEST_F(StateImportTest, ParamSetCallbackSetsThePlainValueAndSyncsBoundControls)
{
  // One control is bound to the parameter being set and one to another parameter, which shows that
  // the update stays with the matching control.
  auto* bound = new BoundControl(Param::ChangelogButton);
  auto* other = new BoundControl(Param::CompressGraphs);
  mMeter->GetEditorWindow()->AddControl(bound);
  mMeter->GetEditorWindow()->AddControl(other);
  const double otherValue = other->GetValue();
  MakeParamSetCallback(*mMeter, Param::ChangelogButton)();
  EXPECT_EQ(mMeter->GetParam(Param::ChangelogButton)->Value(), 1.0);
  // The callback sets the plain value 1.0, whereas a control holds the normalized value, hence the
  // conversion.
  EXPECT_EQ(bound->GetValue(), mMeter->GetParam(Param::ChangelogButton)->GetNormalized());
  EXPECT_EQ(other->GetValue(), otherValue);
}
} // namespace
