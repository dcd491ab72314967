// The question when an export target exists and what each answer does to the files.
#include "tests/meter/support_state.h"

#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportOverwriteAnswer.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "common/UniqueFilePath.h"
#include "tests/meter/recording_message_box.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Each test starts with a file holding "old" at the export path and a recording message box in
// place of the editor's own. A test can then read the question and choose when and how it is
// answered, while the file's content tells whether the writer ran.
class ExportOverwriteAnswerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mEditor = mMeter->GetEditorWindow();
    ASSERT_NE(mEditor, nullptr);
    mBox = new RecordingMessageBox();
    mEditor->AddControl(mBox);
    mEditor->SetMessageBoxControl(mBox);
    mEditor->EnableCustomMessageBox(true);
    mTarget = (mConfig.Path() / "Quorvan Meter Export.pdf").string();
    WriteTestFile(mTarget, "old");
    mExport.ExportPath().Set(mTarget.c_str());
  }
  // The export control's writer: writes at the export path as it is when called.
  std::function<bool()> Writer()
  {
    // The path is read when the writer runs, not when it is made. A "no" answer changes the export
    // path first, so a path copied at this point would send the new file to the old name.
    return [this] {
      writtenPaths.push_back(mExport.ExportPath().Get());
      WriteTestFile(mExport.ExportPath().Get(), "new");
      return true;
    };
  }
  // A failed ASSERT in here leaves only this helper, which keeps Answer from reaching for a box
  // that was never recorded. The count of one also means that a caller in a loop must clear the
  // boxes first.
  void AskAndAnswer(int answer)
  {
    AskExportOverwrite(mEditor, mExport.ExportPath(), Writer());
    ASSERT_EQ(mBox->boxes.size(), 1u);
    mBox->Answer(0, answer);
  }
  std::string At(const std::string& name) const { return (mConfig.Path() / name).string(); }

  // The directory is declared before the meter, so it exists when the meter is built and is
  // destroyed after it. In the same way mExport must follow mMeter, whose pointer its initialiser
  // takes.
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphics* mEditor = nullptr;       // owned by the meter
  RecordingMessageBox* mBox = nullptr; // owned by the editor
  ExportCreatePDF mExport{nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40)};
  std::string mTarget;
  std::vector<std::string> writtenPaths;
};

TEST_F(ExportOverwriteAnswerTest, AsksWhetherToReplaceWithYesNoAndCancel)
{
  AskExportOverwrite(mEditor, mExport.ExportPath(), Writer());
  ASSERT_EQ(mBox->boxes.size(), 1u);
  EXPECT_EQ(mBox->boxes[0].text, "This file already exists. Do you want to replace the existing file?");
  EXPECT_EQ(mBox->boxes[0].title, "Warning");
  EXPECT_EQ(mBox->boxes[0].kind, kBoxYesNoCancel);
  EXPECT_TRUE(writtenPaths.empty()) << "nothing is written before the answer";
  EXPECT_EQ(ReadTestFile(mTarget), "old");
}

TEST_F(ExportOverwriteAnswerTest, YesOverwritesTheFile)
{
  AskAndAnswer(kAnswerYes);
  // Comparing the whole list checks the number of writes as well as the path: a second write would
  // add an entry.
  EXPECT_EQ(writtenPaths, std::vector<std::string>{mTarget});
  EXPECT_EQ(ReadTestFile(mTarget), "new");
  EXPECT_EQ(mBox->boxes.size(), 1u) << "no further message";
}

TEST_F(ExportOverwriteAnswerTest, YesOnAFileInUseShowsTheMessageAndWritesNothing)
{
  // The lock is held while the answer is handled and let go before the file is read back.
  FileLockHolder holder(mTarget);
  ASSERT_TRUE(holder.Held());
  AskAndAnswer(kAnswerYes);
  holder.Release();
  EXPECT_TRUE(writtenPaths.empty());
  EXPECT_EQ(ReadTestFile(mTarget), "old");
  ASSERT_EQ(mBox->boxes.size(), 2u);
  EXPECT_EQ(mBox->boxes[1].text, "The file is in use. Please close all applications that have opened this file!");
  EXPECT_EQ(mBox->boxes[1].title, "Error");
  EXPECT_EQ(mBox->boxes[1].kind, kBoxOk);
}

TEST_F(ExportOverwriteAnswerTest, NoWritesUnderTheFirstFreeNumberedName)
{
  // With (1) taken, the search has to go on to (2). The different content shows below that the
  // occupied file was not touched.
  WriteTestFile(At("Quorvan Meter Export (1).pdf"), "older");
  AskAndAnswer(kAnswerNo);
  const std::string expected = At("Quorvan Meter Export (2).pdf");
  EXPECT_EQ(writtenPaths, std::vector<std::string>{expected});
  EXPECT_EQ(std::string(mExport.ExportPath().Get()), expected) << "the export path follows the new name";
  EXPECT_EQ(ReadTestFile(expected), "new");
  EXPECT_EQ(ReadTestFile(mTarget), "old");
  EXPECT_EQ(ReadTestFile(At("Quorvan Meter Export (1).pdf")), "older");
  EXPECT_EQ(mBox->boxes.size(), 1u);
}

TEST_F(ExportOverwriteAnswerTest, NoWithoutAFreeNameShowsTheErrorAndKeepsThePath)
{
  // Every number the search may try is taken, from 1 up to and including the limit. Empty files
  // are enough, and closing each descriptor at once keeps the number of open files from growing
  // with the limit.
  for (int n = 1; n <= kMaxUniqueFileNumber; ++n)
  {
    const std::string name = At("Quorvan Meter Export (" + std::to_string(n) + ").pdf");
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  AskAndAnswer(kAnswerNo);
  EXPECT_TRUE(writtenPaths.empty());
  EXPECT_EQ(std::string(mExport.ExportPath().Get()), mTarget);
  EXPECT_EQ(ReadTestFile(mTarget), "old");
  ASSERT_EQ(mBox->boxes.size(), 2u);
  EXPECT_EQ(mBox->boxes[1].text, "A new file could not be created. Please try again.");
  EXPECT_EQ(mBox->boxes[1].title, "Error");
  EXPECT_EQ(mBox->boxes[1].kind, kBoxOk);
}

TEST_F(ExportOverwriteAnswerTest, CancelOrClosingDoesNothing)
{
  // A yes/no/cancel box has no OK button and 0 stands for no button, so both must count as no
  // decision. The casts give the braced list the single element type that the loop needs.
  for (int answer : {static_cast<int>(kAnswerCancel), static_cast<int>(kAnswerOk), 0})
  {
    SCOPED_TRACE(answer);
    mBox->boxes.clear();
    AskAndAnswer(answer);
    EXPECT_TRUE(writtenPaths.empty());
    EXPECT_EQ(std::string(mExport.ExportPath().Get()), mTarget);
    EXPECT_EQ(ReadTestFile(mTarget), "old");
    EXPECT_EQ(mBox->boxes.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(At("Quorvan Meter Export (1).pdf")));
}

TEST_F(ExportOverwriteAnswerTest, AnAnswerAfterTheFileWentAwayWritesAtTheAskedPath)
{
  // The helper is not used because the file has to vanish between the question and the answer.
  AskExportOverwrite(mEditor, mExport.ExportPath(), Writer());
  fs::remove(mTarget);
  // "No" would otherwise lead to the name with (1). The existence of the file is looked at again
  // when the answer comes.
  mBox->Answer(0, kAnswerNo);
  EXPECT_EQ(writtenPaths, std::vector<std::string>{mTarget}) << "the asked path is free again";
  EXPECT_EQ(ReadTestFile(mTarget), "new");
}
} // namespace
