// The export control on the meter's headless editor: the file each export type writes and its
// name, the free "name (N)" of a clash, the replace question's answers, the file in use, the
// messages of failed writes, the automatic export after a file analysis, the EXPORT button's
// done tick on the manual clock, drawn; and the COPY SUMMARY button with its clipboard.
#include "tests/meter/editor/support_control_editor.h"
#include "tests/meter/editor/support_control_image.h"

#include "meter/analysis/DragAndDrop.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCopyToClipboardIcon.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportOverwriteAnswer.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/FontconfigLeakSuppression.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kText = 6;

// Gives each test an export control that writes "Report" into its own "exports" folder. Message
// boxes do not block: mMessages records them, and a test that expects the question calls Answer
// afterwards, which runs the rest of the export. This is why Export returns false in those tests
// even when a file is written later.
class ExportControlTest : public ControlEditorTest
{
protected:
  void SetUp() override
  {
    ControlEditorTest::SetUp();
    mFolder = mConfig.Path() / "exports";
    fs::create_directories(mFolder);
    mExport = Add(new ExportCreatePDF(nullptr, nullptr, mMeter.get(), RectF(40, 60, 190, 100), mClock));
    mExport->SetFileName("Report");
    mExport->SetExportFolder(mFolder.string());
    P(Param::ExportFileResolution).Set(0.0); // small pages: 1280 x 720
    // Text is the starting type because its content can be read back and compared as a string.
    SetType(kText);
  }
  void SetType(int type) { P(Param::ExportFileType).Set(type); }
  std::string In(const std::string& name) const { return (mFolder / name).string(); }
  // Collects the texts of the recorded boxes, so a failed "no boxes" check prints what was shown.
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> texts;
    for (const RecordingMessageBox::Box& box : mMessages->boxes)
      texts.push_back(box.text);
    return texts;
  }

  fs::path mFolder;
  ExportCreatePDF* mExport = nullptr; // owned by the editor
};

TEST_F(ExportControlTest, EachTypeWritesItsExtensionAndAClashGetsTheFirstFreeNumber)
{
  const struct
  {
    int type;
    const char* extension;
  } kTypes[] = {{0, "pdf"}, {1, "png"}, {2, "svg"}, {3, "csv"}, {4, "qvms"}, {5, "csv"}, {6, "txt"}};
  for (const auto& row : kTypes)
  {
    SCOPED_TRACE(row.type);
    // One folder per type, because types 3 and 5 both write "csv": in a shared folder the first
    // file of type 5 would clash with those of type 3 and get a number.
    const fs::path folder = mFolder / std::to_string(row.type);
    fs::create_directories(folder);
    mExport->SetExportFolder(folder.string());
    SetType(row.type);
    const std::string ext = row.extension;
    ASSERT_TRUE(mExport->Export(false, false));
    EXPECT_EQ(std::string(mExport->ExportPath().Get()), (folder / ("Report." + ext)).string());
    EXPECT_TRUE(fs::is_regular_file(folder / ("Report." + ext)));
    EXPECT_GT(fs::file_size(folder / ("Report." + ext)), 0u);
    // The first argument turns the question on. With false, the second export finds "Report" taken
    // and uses "Report (1)", and the third finds both taken and uses "Report (2)".
    ASSERT_TRUE(mExport->Export(false, false)) << "a clash without the question takes a new name";
    EXPECT_TRUE(fs::is_regular_file(folder / ("Report (1)." + ext)));
    ASSERT_TRUE(mExport->Export(false, false));
    EXPECT_TRUE(fs::is_regular_file(folder / ("Report (2)." + ext)));
  }
  EXPECT_TRUE(mMessages->boxes.empty()) << ::testing::PrintToString(Texts());
}

TEST_F(ExportControlTest, ThePathJoinsFolderAndNameWithOneSlashAndAnEmptyNameTakesTheDefault)
{
  const struct
  {
    std::string folderSuffix, name, file;
  } kCases[] = {
      {"", "Report", "Report.txt"},
      {"/", "Mix: final?", "Mix final.txt"},
      {"/", "", "Quorvan Meter Export.txt"},
  };
  for (const auto& c : kCases)
  {
    SCOPED_TRACE(c.name);
    mExport->SetExportFolder(mFolder.string() + c.folderSuffix);
    std::string name = c.name;
    // The test removes the invalid characters itself before SetFileName: "Mix: final?" loses the
    // colon and the question mark and becomes "Mix final". The folders with a trailing slash must
    // still give the same path as In(), with a single slash.
    RemoveInvalidFileNameChars(name);
    mExport->SetFileName(name);
    ASSERT_TRUE(mExport->Export(false, false));
    EXPECT_EQ(std::string(mExport->ExportPath().Get()), In(c.file));
    EXPECT_TRUE(fs::is_regular_file(In(c.file)));
  }
  EXPECT_EQ(mExport->GetFileName(), "") << "the default is used for the file, not stored";
}

TEST_F(ExportControlTest, AnExistingFileAsksAndEachAnswerDoesItsPart)
{
  // Yes overwrites the target, No keeps it and writes the numbered file, Cancel keeps it and
  // writes nothing.
  const struct
  {
    int answer;
    const char* targetAfter; // "old" or "new"
    bool numbered;
  } kAnswers[] = {{kAnswerYes, "new", false}, {kAnswerNo, "old", true}, {kAnswerCancel, "old", false}};
  for (const auto& row : kAnswers)
  {
    SCOPED_TRACE(row.answer);
    // The folder is emptied for each answer. Otherwise the "Report (1).txt" left by No would still
    // be there in the Cancel round, where no numbered file may exist.
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    mMessages->boxes.clear();
    WriteTestFile(In("Report.txt"), "old");
    EXPECT_FALSE(mExport->Export(true, false)) << "the answer comes after the call";
    ASSERT_EQ(mMessages->boxes.size(), 1u);
    EXPECT_EQ(mMessages->boxes[0].text, kExportExistsMessage);
    EXPECT_EQ(mMessages->boxes[0].title, "Warning");
    EXPECT_EQ(mMessages->boxes[0].kind, kBoxYesNoCancel);
    EXPECT_EQ(ReadTestFile(In("Report.txt")), "old") << "nothing before the answer";

    mMessages->Answer(0, row.answer);
    const std::string target = ReadTestFile(In("Report.txt"));
    // Any content other than "old" counts as "new"; the next check then makes sure that the new
    // content starts with the product line. rfind with position 0 is a starts-with test.
    EXPECT_EQ(target == "old" ? "old" : "new", std::string(row.targetAfter));
    if (std::string(row.targetAfter) == "new")
      EXPECT_EQ(target.rfind("Quorvan Meter 2 - V2.5.14", 0), 0u) << target;
    EXPECT_EQ(fs::exists(In("Report (1).txt")), row.numbered);
    // Still one box: neither the write nor the cancel adds a message of its own.
    EXPECT_EQ(mMessages->boxes.size(), 1u);
  }
}

TEST_F(ExportControlTest, YesOnAFileInUseSaysSoAndWritesNothing)
{
  WriteTestFile(In("Report.txt"), "old");
  // The lock has to last through the answer, because the write is tried there and not in Export.
  // It is released before the file is read back.
  FileLockHolder holder(In("Report.txt"));
  ASSERT_TRUE(holder.Held());
  EXPECT_FALSE(mExport->Export(true, false));
  mMessages->Answer(0, kAnswerYes);
  holder.Release();
  EXPECT_EQ(ReadTestFile(In("Report.txt")), "old");
  ASSERT_EQ(mMessages->boxes.size(), 2u);
  EXPECT_EQ(mMessages->boxes[1].text, kExportInUseMessage);
  EXPECT_EQ(mMessages->boxes[1].title, "Error");
  // Yes means this file or none: a target in use does not fall back to a numbered name.
  EXPECT_FALSE(fs::exists(In("Report (1).txt")));
}

TEST_F(ExportControlTest, AFailedWriteOfEveryTypeShowsItsMessage)
{
  const fs::path missing = mConfig.Path() / "no such folder";
  mExport->SetExportFolder(missing.string());
  for (int type = 0; type <= 6; ++type)
  {
    SCOPED_TRACE(type);
    SetType(type);
    mMessages->boxes.clear();
    EXPECT_FALSE(mExport->Export(false, false));
    ASSERT_EQ(mMessages->boxes.size(), 1u);
    // Types 0 to 2 (pdf, png, svg) report an image error, 3 to 6 a file that was not saved. Only
    // the start of the text is compared, so more may follow it.
    const std::string expected = type <= 2 ? "An error occurred while creating the image file." : kExportFileNotSavedMessage;
    EXPECT_EQ(mMessages->boxes[0].text.rfind(expected, 0), 0u) << mMessages->boxes[0].text;
    EXPECT_EQ(mMessages->boxes[0].title, "Error");
  }
  // The export must not create the missing folder to make the write succeed.
  EXPECT_FALSE(fs::exists(missing));
}

// A name whose temporary file name is too long for the file system: the target can exist, every
// write to it (or to its numbered name) fails.
TEST_F(ExportControlTest, AWriteThatFailsAfterYesOrNoShowsItsMessage)
{
  // With its extension the name has 240 + 4 = 244 characters, still within the usual limit of 255
  // bytes for a file name, so the test can create the target itself.
  const std::string name(240, 'n');
  mExport->SetFileName(name);
  for (int type : {3, kText})
    for (int answer : {kAnswerYes, kAnswerNo})
    {
      SCOPED_TRACE(::testing::Message() << type << " " << answer);
      SetType(type);
      const std::string target = In(name + (type == 3 ? ".csv" : ".txt"));
      WriteTestFile(target, "old");
      mMessages->boxes.clear();
      EXPECT_FALSE(mExport->Export(true, false));
      mMessages->Answer(0, answer);
      // Box 0 is the question and box 1 the failure. For both answers the old content must survive
      // the failed write.
      ASSERT_EQ(mMessages->boxes.size(), 2u);
      EXPECT_EQ(mMessages->boxes[1].text, kExportFileNotSavedMessage);
      EXPECT_EQ(ReadTestFile(target), "old");
    }
}

TEST_F(ExportControlTest, AFinishedAnalysisExportsIntoTheInputFolderWithoutAsking)
{
  auto* drop = Add(new DragAndDrop(mMeter.get(), RectF(0, 0, 400, 200)));
  // The link has to be set before the job runs, as the export after an analysis goes to the folder
  // of the file that was analysed.
  mExport->SetDragAndDrop(drop);
  const fs::path inputFolder = mConfig.Path() / "input";
  fs::create_directories(inputFolder);
  const std::string input = (inputFolder / "mix.wav").string();
  WriteTestFile(input, WavBytes(SineSignal(48000, 2, 16, 48000 * 2)));
  // The name is already taken in the input folder, so the export has to pick a number and must not
  // ask.
  WriteTestFile((inputFolder / "Report.txt").string(), "old");
  P(Param::AnalyzeAutoExport).Set(1.0);

  drop->StartJob({input}, kAutomaticChannelLayout, false, false);
  // The analysis does not run on the manual clock, so the wait uses real time. The deadline turns
  // a job that hangs into a failed assert after 60 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (drop->PendingJobs() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(drop->PendingJobs(), 0);
  // The editor tasks run before the clock moves, so the next tick finds the finished analysis and
  // exports.
  mMeter->RunEditorTasks();

  Advance(IGraphicsWin::kTimerPeriodMs); // the control's tick
  const fs::path written = inputFolder / "Report (1).txt";
  ASSERT_TRUE(fs::is_regular_file(written));
  EXPECT_NE(ReadTestFile(written.string()).find("mix.wav"), std::string::npos) << "the summary names the input";
  EXPECT_EQ(ReadTestFile((inputFolder / "Report.txt").string()), "old");
  EXPECT_TRUE(mMessages->boxes.empty()) << ::testing::PrintToString(Texts());
  EXPECT_EQ(mExport->GetExportFolder(), mFolder.string()) << "the configured folder comes back";
  EXPECT_TRUE(fs::is_empty(mFolder));

  // A second tick with nothing new: if the request were not used up by the first, "Report (2).txt"
  // would appear here.
  Advance(IGraphicsWin::kTimerPeriodMs);
  EXPECT_FALSE(fs::exists(inputFolder / "Report (2).txt")) << "one request, one export";

  // SAVE IN INPUT FILE FOLDER does the same for a press of the button.
  P(Param::ExportToInputFolder).Set(1.0);
  // "Report" and "Report (1)" exist in the input folder, so this one becomes "Report (2)". With
  // the option off again the file goes to the configured folder, which is still empty, and needs
  // no number.
  EXPECT_TRUE(mExport->Export(false, false));
  EXPECT_TRUE(fs::exists(inputFolder / "Report (2).txt"));
  P(Param::ExportToInputFolder).Set(0.0);
  EXPECT_TRUE(mExport->Export(false, false));
  EXPECT_TRUE(fs::exists(In("Report.txt")));
}

// The button drawn on its own after a written file, a window timer period at a time.
class ExportButtonTick : public ExportControlTest
{
protected:
  // Moves the clock first and draws afterwards, so the image shows the new state. mMs adds up the
  // steps; the tests export right before their first step, so it reads as the time since the
  // export.
  void Step(ControlImage& image)
  {
    Advance(IGraphicsWin::kTimerPeriodMs);
    image.Render(*mExport);
    mMs += IGraphicsWin::kTimerPeriodMs;
  }
  double mMs = 0.0;
};

TEST_F(ExportButtonTick, AWrittenFilePulsesAndTheTickFadesInAndOut)
{
  ControlImage image(*mEditor, 400, 200);
  image.Render(*mExport);
  const double restingLight = image.LightPixels(40, 60, 190, 100, 240);
  ASSERT_TRUE(mExport->Export(false, false));

  // -1 stands for "not seen yet" in the times, so that each start and end is noted once.
  double pulsePeakMs = -1, tickStartMs = -1, tickPeak = 0, tickPeakMs = -1, tickGoneMs = -1;
  double pulsePeak = 0;
  while (mMs < 2500)
  {
    Step(image);
    const double pulse = mExport->ExportPulse().GetValue();
    const double tick = mExport->ExportTick().GetValue();
    // The strict comparison keeps the time at which a peak is first reached; a value that merely
    // holds does not move it.
    if (pulse > pulsePeak)
      pulsePeak = pulse, pulsePeakMs = mMs;
    if (tick > 0 && tickStartMs < 0)
      tickStartMs = mMs;
    if (tick > tickPeak)
      tickPeak = tick, tickPeakMs = mMs;
    // The tick is also 0 before it starts, so its end counts only after a peak has been noted.
    if (tickPeakMs > 0 && tick == 0 && tickGoneMs < 0)
      tickGoneMs = mMs;
  }
  EXPECT_NEAR(pulsePeak, 1.0, 1e-6);
  // The rise takes 300 ms. The samples are a timer period apart, so the peak can be seen a little
  // late, which the tolerance allows for.
  EXPECT_NEAR(pulsePeakMs, 300, 20);
  EXPECT_GT(tickStartMs, 0);
  EXPECT_LT(tickStartMs, 100) << "the tick starts once the pulse passes 0.5";
  EXPECT_GT(tickPeak, 0.95);
  // The pulse's eased fall (0.6 s) is below 0.001 after 0.749 of it, at 749 ms: the tick,
  // nearly in by then, fades out over 0.6 s.
  EXPECT_NEAR(tickPeakMs, 749, 30);
  // 300 ms of rise and 0.749 x 600 = 449 ms of fall give the 749 above; the tick's own 600 ms fade
  // ends at 749 + 600 = 1349.
  EXPECT_NEAR(tickGoneMs, 1349, 40);
  EXPECT_EQ(mExport->ExportPulse().GetValue(), 0.0);
  EXPECT_EQ(image.LightPixels(40, 60, 190, 100, 240), restingLight) << "at rest the button is drawn as before";
}

TEST_F(ExportButtonTick, TheTickReplacesTheCaptionWhileShown)
{
  // The button is 150 wide: the tick's square is 30 wide around the centre (115, 80) and its arc
  // has the radius 30 / 1.57. The caption's "E" lies left of the arc, the arc's top above the
  // caption.
  const RectF captionStart(84, 70, 94, 90), arcTop(110, 60, 120, 64), tickBody(104, 70, 126, 90);
  ControlImage image(*mEditor, 400, 200);
  auto light = [&](const RectF& r) {
    return image.LightPixels(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                             static_cast<int>(r.bottom), 200);
  };
  image.Render(*mExport);
  ASSERT_GT(light(captionStart), 10) << "the caption EXPORT";
  // 30 / 1.57 is about 19.1, so the arc's top lies near y = 80 - 19.1 = 60.9, inside the sampled
  // 60 to 64. Its left end is near x = 115 - 19.1 = 95.9, clear of the caption sample that ends at
  // 94.
  EXPECT_EQ(light(arcTop), 0);

  ASSERT_TRUE(mExport->Export(false, false));
  // 700 ms is late enough for the tick to be nearly full and still before 749 ms, when it starts
  // to fade out.
  while (mMs < 700)
    Step(image);
  ASSERT_GT(mExport->ExportTick().GetValue(), 0.95);
  image.Render(*mExport);
  EXPECT_EQ(light(captionStart), 0) << "the caption faded out";
  EXPECT_GT(light(arcTop), 5) << "the arc";
  EXPECT_GT(light(tickBody), 20) << "the tick";
}

TEST_F(ExportButtonTick, APressStopsAPlayingPulseAndItsExportStartsItAgain)
{
  ControlImage image(*mEditor, 400, 200);
  ASSERT_TRUE(mExport->Export(false, false));
  // 150 ms is half of the 300 ms rise, so the press arrives while the pulse is still playing.
  while (mMs < 150)
    Step(image);
  ASSERT_GT(mExport->ExportPulse().GetValue(), 0.5);
  Click(115, 80); // writes "Report (1).txt" after the question: the target exists
  ASSERT_EQ(mMessages->boxes.size(), 1u);
  // Checked while the question is still open: the press alone stops the pulse, whatever the answer
  // will be.
  EXPECT_EQ(mExport->ExportPulse().GetPhase(), ControlAnimation::kPhaseIdle) << "stopped at the press";
  EXPECT_EQ(mExport->ExportPulse().GetValue(), 0.0);
  mMessages->Answer(0, kAnswerNo);
  EXPECT_TRUE(fs::exists(In("Report (1).txt")));
  EXPECT_EQ(mExport->ExportPulse().GetPhase(), ControlAnimation::kPhaseForward) << "the answer's write restarts it";
}
} // namespace

namespace
{
// Adds the copy button below the export button of the base fixture. The base SetUp has to run
// first, since the copy button is linked to mExport, from which it gets the summary. (190, 140),
// where the tests click, is the button's centre.
class CopySummaryButton : public ExportControlTest
{
protected:
  void SetUp() override
  {
    ExportControlTest::SetUp();
    mCopy = Add(new ExportCopyToClipboardIcon(RectF(40, 120, 340, 160), mClock));
    mCopy->SetExportControl(mExport);
  }
  ExportCopyToClipboardIcon* mCopy = nullptr; // owned by the editor
};

TEST_F(CopySummaryButton, APressPutsTheSummaryOnTheClipboardAndPlaysCopied)
{
  // The two escaped bytes are one UTF-8 character, so a file name outside ASCII is set when the
  // summary is copied.
  mExport->SetFileName("Mischung \xC3\xA4");
  Click(190, 140);
  ASSERT_TRUE(mPlatform.desktop.clipboardHasText);
  EXPECT_EQ(mPlatform.desktop.clipboardText, mExport->GetSummaryText());
  EXPECT_EQ(mPlatform.desktop.clipboardText.rfind("Quorvan Meter 2 - V2.5.14\n", 0), 0u);
  EXPECT_EQ(mPlatform.desktop.clipboardText.find('\r'), std::string::npos) << "the clipboard takes \\n line ends";

  // 0.9 s up, 0.6 s held, 0.6 s down.
  std::vector<std::pair<double, double>> samples;
  // The whole run takes 900 + 600 + 600 = 2100 ms, so 2300 also covers the rest after it. Each
  // value is stored with the time at the end of its step.
  for (double ms = 0; ms < 2300; ms += IGraphicsWin::kTimerPeriodMs)
  {
    Advance(IGraphicsWin::kTimerPeriodMs);
    samples.push_back({ms + IGraphicsWin::kTimerPeriodMs, mCopy->Copied().GetValue()});
  }
  // Returns the first sample at or after the given time, or -1 when the samples end earlier.
  auto at = [&](double ms) {
    for (const auto& s : samples)
      if (s.first >= ms)
        return s.second;
    return -1.0;
  };
  // At 450 ms half of the rise is over, and a quintic ease-out is then at 1 - 0.5^5 = 0.969,
  // between the two bounds.
  EXPECT_GT(at(450), 0.9) << "quintic ease-out rises fast";
  EXPECT_LT(at(450), 1.0);
  // 950 and 1450 lie near the two ends of the hold, which lasts from 900 to 1500 ms; 1700 is 200
  // ms into the fall and 2200 is past its end.
  EXPECT_NEAR(at(950), 1.0, 1e-9);
  EXPECT_NEAR(at(1450), 1.0, 1e-9);
  EXPECT_LT(at(1700), 1.0);
  EXPECT_GT(at(1700), 0.0);
  EXPECT_NEAR(at(2200), 0.0, 1e-9);
}

TEST_F(CopySummaryButton, ASecondPressRestartsCopiedFromZero)
{
  Click(190, 140);
  // 1200 ms is within the hold, so the second press meets a mark that is fully shown.
  Advance(1200);
  ASSERT_NEAR(mCopy->Copied().GetValue(), 1.0, 1e-9);
  Click(190, 140);
  Advance(IGraphicsWin::kTimerPeriodMs);
  // A low value one period after the press proves the restart; if the old run had gone on, it
  // would still be 1. The 950 ms that follow outlast the 900 ms rise.
  EXPECT_LT(mCopy->Copied().GetValue(), 0.2);
  Advance(950);
  EXPECT_NEAR(mCopy->Copied().GetValue(), 1.0, 1e-9);
}

TEST_F(CopySummaryButton, ARefusedClipboardShowsNoCopied)
{
  mPlatform.desktop.clipboardTakesText = false;
  Click(190, 140);
  // 500 ms would be in the middle of the rise if the refused copy had started it.
  Advance(500);
  EXPECT_EQ(mCopy->Copied().GetValue(), 0.0);

  // Without the export control there is nothing to copy.
  mPlatform.desktop.clipboardTakesText = true;
  // The clipboard accepts text again, so only the removed link can keep it empty this time.
  mCopy->SetExportControl(nullptr);
  Click(190, 140);
  Advance(500);
  EXPECT_FALSE(mPlatform.desktop.clipboardHasText);
  EXPECT_EQ(mCopy->Copied().GetValue(), 0.0);
}

TEST_F(CopySummaryButton, CopiedReplacesTheCaptionAndTheIconWithTheMark)
{
  ControlImage image(*mEditor, 400, 200);
  image.Render(*mCopy);
  // The icon square: 20 high at the right end of the text area (300 to 320).
  const int iconLight = image.LightPixels(298, 128, 322, 152, 215);
  const int textLight = image.LightPixels(60, 130, 200, 150, 215);
  // Both areas must show something at rest, or the comparisons after the press would prove
  // nothing.
  ASSERT_GT(iconLight, 10);
  ASSERT_GT(textLight, 30) << "COPY SUMMARY";
  Click(190, 140);
  Advance(1200);
  image.Render(*mCopy);
  EXPECT_LT(image.LightPixels(60, 130, 200, 150, 215), textLight) << "COPIED is shorter than COPY SUMMARY";
  EXPECT_GT(image.LightPixels(60, 130, 200, 150, 215), 10) << "COPIED is shown";
  EXPECT_GT(image.LightPixels(280, 120, 340, 160, 215), 0) << "the mark is drawn";
  // 2400 ms after the press the 2100 ms run is over, so the caption must have exactly its first
  // pixel count again.
  Advance(1200);
  image.Render(*mCopy);
  EXPECT_EQ(image.LightPixels(60, 130, 200, 150, 215), textLight) << "back to COPY SUMMARY";
}
} // namespace

namespace
{
// The command-line analyser's way: a meter whose editor never opens, and a control it owns
// without adding it to the editor.
TEST(ExportControlWithoutWindow, ExportsAfterTheAnalyserSetItsFields)
{
  TempConfigDir config;
  std::unique_ptr<StateTestMeter> meter = MakeStateTestMeter();
  MeasureProgramme(*meter, 5.0, 3);
  // The control lives on the stack and is declared after the meter, so it is destroyed first and
  // the meter it points to stays valid throughout.
  ExportCreatePDF control(nullptr, &meter->GetFallbackFonts(), meter.get(), RectF(0, 0, 300, 40));
  control.SetDragAndDrop(meter->GetEditorLinks().dropZone);
  control.SetFileName("cli");
  control.SetExportFolder(config.Path().string());
  // Turned off so that the files land in the folder set above, where the checks look for them.
  meter->GetParam(Param::ExportToInputFolder)->Set(0.0);
  meter->GetParam(Param::ExportFileResolution)->Set(0.0);
  // The rows depend on their order: the png and the first txt do not clash because the extensions
  // differ, while the second txt finds "cli.txt" taken and gets the number.
  for (const auto& [type, file] : {std::pair<int, const char*>{1, "cli.png"}, {6, "cli.txt"}, {6, "cli (1).txt"}})
  {
    meter->GetParam(Param::ExportFileType)->Set(type);
    EXPECT_TRUE(control.Export(false, false)) << file;
    EXPECT_TRUE(fs::is_regular_file(config.Path() / file)) << file;
  }
  EXPECT_NE(control.GetSummaryText().find("Quorvan Meter 2 - V2.5.14"), std::string::npos);
  // The meter's editor outlives this control: it must hold none of its animations.
  EXPECT_FALSE(control.ExportPulse().IsRegistered());
  EXPECT_FALSE(control.ExportTick().IsRegistered());
}
} // namespace
