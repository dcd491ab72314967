// The meter's own editor opened in-process on the X11 back end under the private Xvfb: the frame
// read back with XGetImage matches the headless frame of a meter fed the same programme at the
// same probes, and xdotool clicks on the top-bar switches and the bar toggle change their
// parameters; the export window, opened with its switch, writes its PNG into the chosen folder,
// COPY SUMMARY fills the X CLIPBOARD, and the export settings reach a second editor and a new
// meter through the store and a saved state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "WDL/IPlug/StateChunk.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "common/LiveProgramme.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "meter/export/ExportPathSelection.h"
#include "platform/x11/X11EventLoop.h"
#include "platform/x11/X11Platform.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/platform/x11/display/support_xserver.h"
#include "tests/platform/x11/editor/support_x11_editor.h"
#include "tests/platform/x11/support_fakeprograms.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/NewsQuestionAnswered.h"
#include "tests/support/TempConfigDir.h"

namespace
{
constexpr int kBlock = 480;

// Stereo in and out, then 2 s of the live programme.
void Feed(Quorvan_Meter& meter)
{
  meter.SetInputChannelConnections(0, meter.NInChannels(), false);
  meter.SetInputChannelConnections(0, 2, true);
  meter.SetOutputChannelConnections(0, meter.NOutChannels(), false);
  meter.SetOutputChannelConnections(0, 2, true);
  meter.SetSampleRate(48000.0);
  meter.Reset();
  std::vector<double> left(kBlock), right(kBlock), sink(kBlock);
  std::vector<double*> inputs(static_cast<std::size_t>(meter.NInChannels()), left.data());
  std::vector<double*> outputs(static_cast<std::size_t>(meter.NOutChannels()), sink.data());
  inputs[1] = right.data();
  LiveProgramme programme(48000.0);
  for (int i = 0; i < 200; ++i)
  {
    programme.Fill(left.data(), right.data(), kBlock);
    meter.ProcessBlock(inputs.data(), outputs.data(), kBlock);
  }
}

class X11MeterEditor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!XServerRunning())
      GTEST_SKIP() << "no Xvfb";
    mPlatform = std::make_unique<X11Platform>(mLoop);
    ASSERT_TRUE(mPlatform->HasDisplay());
    StoreNewsQuestionAnswered();
    mMeter = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), mPlatform->Services());
    Feed(*mMeter);
    mEditor = dynamic_cast<IGraphicsWin*>(mMeter->GetEditorWindow());
    ASSERT_NE(mEditor, nullptr);
    ASSERT_NE(mEditor->OpenWindow(nullptr), nullptr);
    Run(400);
  }
  void TearDown() override
  {
    if (mEditor)
      mEditor->CloseWindow();
  }
  void Run(int ms) { RunLoopFor(mLoop, ms); }
  void Click(int x, int y)
  {
    ASSERT_TRUE(RunXdotool(mLoop, {"mousemove", std::to_string(x), std::to_string(y), "click", "1", "sleep", "0.4"}));
    Run(150);
  }
  // The window has the default panels' width, 1050: the export window lies at 730 to 1050.
  void OpenExportWindow()
  {
    Click(985, 25); // the top bar's export switch
    ASSERT_EQ(Value(Param::ExportWindowOpen), 1.0);
    Run(600); // the slide
  }
  // The folder menu on the EXPORT page: its list opens over it, 26 a row.
  void ChooseExportFolder(int choice)
  {
    Click(890, 140);
    Click(800, 163 + 26 * choice);
    EXPECT_EQ(Value(Param::ExportFolderChoice), choice);
  }
  // The XDG documents folder, as the desktop reads it at every request.
  void PointDocumentsAt(const std::filesystem::path& folder)
  {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    std::ofstream dirs(std::filesystem::path(configHome) / "user-dirs.dirs");
    dirs << "XDG_DOCUMENTS_DIR=\"" << folder.string() << "\"\n";
  }
  // A second meter on the same display with its editor open; the caller closes the window.
  std::unique_ptr<Quorvan_Meter> OpenSecondMeter(IGraphicsWin*& editor, const StateChunk* state = nullptr)
  {
    auto meter = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), mPlatform->Services());
    if (state != nullptr)
    {
      EXPECT_EQ(meter->LoadState(*state, 0), state->Size());
    }
    editor = dynamic_cast<IGraphicsWin*>(meter->GetEditorWindow());
    if (editor == nullptr || editor->OpenWindow(nullptr) == nullptr)
    {
      ADD_FAILURE() << "the second editor did not open";
      editor = nullptr;
    }
    Run(300);
    return meter;
  }
  unsigned long Pixel(int x, int y) { return WindowPixel(*mPlatform, *mEditor, x, y); }
  double Value(int index) { return mMeter->GetParam(index)->Value(); }

  TempConfigDir mConfig;
  X11EventLoop mLoop;
  std::unique_ptr<X11Platform> mPlatform;
  std::unique_ptr<Quorvan_Meter> mMeter;
  IGraphicsWin* mEditor = nullptr; // owned by the meter
};
} // namespace

TEST_F(X11MeterEditor, TheWindowShowsTheHeadlessFrame)
{
  HeadlessPlatform headless;
  auto twin = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), headless.Services());
  Feed(*twin);
  auto* twinEditor = dynamic_cast<IGraphicsWin*>(twin->GetEditorWindow());
  ASSERT_NE(twinEditor->OpenWindow(nullptr), nullptr);
  for (int i = 0; i < 60; ++i)
    headless.loop.AdvanceMs(6);
  HeadlessWindow* frame = headless.LastWindow();
  ASSERT_NE(frame, nullptr);
  // The readout box, the panels' background, the top and bottom bars, the meter scale's area.
  const int probes[][2] = {{155, 335}, {130, 300}, {300, 25}, {600, 580}, {40, 300}, {700, 100}};
  for (const auto& p : probes)
    EXPECT_EQ(Pixel(p[0], p[1]), frame->PixelAt(p[0], p[1]) & 0xFFFFFF) << p[0] << "," << p[1];
}

TEST_F(X11MeterEditor, ClicksOnTheTopBarSwitchesAndTheBarToggleSetTheirParameters)
{
  // The window has the default panels' width, 1050: the right group sits 340 left of where it was built.
  Click(1025, 25); // settings
  EXPECT_EQ(Value(Param::SettingsWindowOpen), 1.0);
  Click(25, 25); // view
  EXPECT_EQ(Value(Param::ViewWindowOpen), 1.0);
  EXPECT_EQ(Value(Param::SettingsWindowOpen), 0.0) << "one window at a time";
  Click(985, 25); // export
  EXPECT_EQ(Value(Param::ExportWindowOpen), 1.0);
  EXPECT_EQ(Value(Param::ViewWindowOpen), 0.0);
  Click(525, 5); // the bar toggle at the top centre
  EXPECT_EQ(Value(Param::HideTopBottomBars), 1.0);
  EXPECT_EQ(Value(Param::ExportWindowOpen), 0.0);
}

// The export window opened with the top bar's switch: DOCUMENTS chosen in the folder menu (the
// XDG documents folder is a fresh one), PNG in the file-type menu, then EXPORT writes the page
// into that folder at the size of parameter 72 (720p here, to keep the run short).
TEST_F(X11MeterEditor, TheExportWindowWritesThePngIntoTheChosenFolder)
{
  const std::filesystem::path chosen = mConfig.Path() / "chosen exports";
  std::filesystem::create_directories(chosen);
  PointDocumentsAt(chosen);
  mMeter->SetParamValue(Param::ExportFileType, 0, kParamSourceEditor); // PDF, so that PNG is a choice
  mMeter->SetParamValue(Param::ExportFileResolution, 0, kParamSourceEditor);
  Run(100);
  OpenExportWindow();
  ChooseExportFolder(1); // DOCUMENTS
  Click(890, 180); // the file-type menu
  Click(800, 229); // PNG
  ASSERT_EQ(Value(Param::ExportFileType), 1.0);
  Click(970, 490); // EXPORT
  Run(500);

  const std::filesystem::path png = chosen / "Quorvan Meter Export.png";
  ASSERT_TRUE(std::filesystem::exists(png)) << png;
  // The PNG header's size: width and height, big-endian, at bytes 16 to 23.
  std::ifstream file(png, std::ios::binary);
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  ASSERT_EQ(file.gcount(), 24);
  auto be32 = [&](int at) {
    return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
           (std::uint32_t(header[at + 2]) << 8) | std::uint32_t(header[at + 3]);
  };
  EXPECT_EQ(be32(16), 1280u);
  EXPECT_EQ(be32(20), 720u);
}

// A file with a non-ASCII name analysed through the drop zone, then COPY SUMMARY: another program
// reading the X CLIPBOARD gets the summary as the export control gives it, byte for byte.
TEST_F(X11MeterEditor, CopySummaryPutsTheExactSummaryOnTheXClipboard)
{
  MeterEditorLinks& links = mMeter->GetEditorLinks();
  ASSERT_NE(links.dropZone, nullptr);
  ASSERT_NE(links.exportControl, nullptr);
  const std::filesystem::path input = mConfig.Path() / "Übertragung – 日本語 mix.wav";
  {
    std::ofstream file(input, std::ios::binary);
    file << WavBytes(SineSignal(48000, 2, 16, 48000));
  }
  links.dropZone->StartJob({input.string()}, kAutomaticChannelLayout, false, false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (links.dropZone->PendingJobs() != 0 && std::chrono::steady_clock::now() < deadline)
    Run(20);
  ASSERT_EQ(links.dropZone->PendingJobs(), 0);
  Run(100);
  OpenExportWindow();

  const std::string before = links.exportControl->GetSummaryText();
  ASSERT_NE(before.find(input.filename().string()), std::string::npos) << before;
  Click(940, 315); // COPY SUMMARY
  const ProcessResult pasted = RunWhileLooping(mLoop, {"xclip", "-o", "-selection", "clipboard"});
  const std::string after = links.exportControl->GetSummaryText();
  ASSERT_TRUE(pasted.exited && pasted.exitCode == 0);
  // The summary carries the time of day to the second: the copy is the text of one of the two.
  EXPECT_TRUE(pasted.output == before || pasted.output == after) << pasted.output << "\n---\n" << before;
}

// CUSTOM with its folder and a logo, both picked through the desktop's dialog program, reach a
// second meter's editor through the "Settings" store the first editor's tick saved.
TEST_F(X11MeterEditor, TheCustomFolderAndTheLogoPersistIntoASecondEditor)
{
  const std::filesystem::path custom = mConfig.Path() / "custom exports";
  std::filesystem::create_directories(custom);
  const std::filesystem::path logo = mConfig.Path() / "studio logo.png";
  std::ofstream(logo) << "logo";
  FakeProgramFolder programs;
  programs.AddProgram("zenity", custom.string() + "\n", 0);
  OpenExportWindow();
  ChooseExportFolder(ExportPathSelection::kCustom);
  MeterEditorLinks& links = mMeter->GetEditorLinks();
  EXPECT_EQ(links.exportControl->GetExportFolder(), custom.string() + "/");

  programs.AddProgram("zenity", logo.string() + "\n", 0);
  mMeter->SetParamValue(Param::ExportPage, 2, kParamSourceEditor); // CONTENT
  Run(600);
  Click(960, 140); // ADD
  EXPECT_EQ(links.exportControl->GetCustomLogoPath(), logo.string());
  Run(100); // the tick that saves the store

  IGraphicsWin* editor = nullptr;
  std::unique_ptr<Quorvan_Meter> second = OpenSecondMeter(editor);
  ASSERT_NE(editor, nullptr);
  MeterEditorLinks& secondLinks = second->GetEditorLinks();
  auto* menu = dynamic_cast<ExportPathSelection*>(secondLinks.exportFolderMenu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetCustomFolder(), custom.string() + "/");
  EXPECT_EQ(secondLinks.exportControl->GetCustomLogoPath(), logo.string());
  second->SetParamValue(Param::ExportFolderChoice, ExportPathSelection::kCustom, kParamSourceEditor);
  Run(100);
  EXPECT_EQ(secondLinks.exportControl->GetExportFolder(), custom.string() + "/");
  editor->CloseWindow();
}

// The file name and the DOCUMENTS folder saved with a state come back in a new meter's editor
// after the documents folder moved elsewhere (the saved one still exists), and its next export
// goes there.
TEST_F(X11MeterEditor, ASavedStateBringsTheFileNameAndFolderIntoANewMetersEditor)
{
  const std::filesystem::path saved = mConfig.Path() / "Dokumente für später";
  const std::filesystem::path moved = mConfig.Path() / "moved documents";
  std::filesystem::create_directories(saved);
  std::filesystem::create_directories(moved);
  PointDocumentsAt(saved);
  OpenExportWindow();
  ChooseExportFolder(ExportPathSelection::kDocuments);
  MeterEditorLinks& links = mMeter->GetEditorLinks();
  links.exportFileNameSelector->SetFileName("Konzert – Nacht");
  Run(100); // the tick that writes the fields into the state
  StateChunk state;
  ASSERT_TRUE(mMeter->SaveState(state));

  PointDocumentsAt(moved);
  IGraphicsWin* editor = nullptr;
  std::unique_ptr<Quorvan_Meter> restored = OpenSecondMeter(editor, &state);
  ASSERT_NE(editor, nullptr);
  MeterEditorLinks& restoredLinks = restored->GetEditorLinks();
  EXPECT_EQ(restored->GetParam(Param::ExportFolderChoice)->Value(), ExportPathSelection::kDocuments);
  EXPECT_EQ(restoredLinks.exportFileNameSelector->GetFileName(), "Konzert – Nacht");
  EXPECT_EQ(restoredLinks.exportControl->GetExportFolder(), saved.string());

  restored->SetParamValue(Param::ExportFileType, 6, kParamSourceEditor); // the text summary: quick
  Run(100);
  EXPECT_TRUE(restoredLinks.exportControl->Export(false, false));
  EXPECT_EQ(std::string(restoredLinks.exportControl->ExportPath().Get()), (saved / "Konzert – Nacht.txt").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(saved / "Konzert – Nacht.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(moved));
  editor->CloseWindow();
}
