// Message boxes, dialogs, the clipboard, links, folders and screen rectangles of the editor window,
// answered by the scripted desktop or by the no-window mode of the analyser.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "platform/posix/AppDataFolder.h"

#include "tests/support/TempConfigDir.h"
#include "tests/WDL/IPlug/graphics/win_fixture.h"

namespace
{
// The in-editor message box: records what it is asked and answers later.
class InEditorBox : public RecordingControl
{
public:
  InEditorBox(EventLog* log) : RecordingControl(log, "box", RectF(0, 0, 10, 10)) {}
  // Stores the callback instead of calling it, so a test decides when the answer arrives. One
  // callback is held at a time: a second message would overwrite an unanswered first one.
  void ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback) override
  {
    shown.push_back(std::string(title) + "|" + text);
    pending = std::move(callback);
  }
  std::vector<std::string> shown;
  MessageBoxCallback pending;
};

class WinServicesTest : public ::testing::Test, public WinEditorFixture
{
protected:
  void SetUp() override { window = Open(); }
  HeadlessWindow* window = nullptr;
  // A reference, not a copy: answers queued through it are the ones the editor's platform reads.
  ScriptedDesktop& desktop = platform.desktop;
};

// The caption is the product name, " - " and the given title, so "Info" becomes "Quorvan Meter -
// Info". The message text passes unchanged.
TEST_F(WinServicesTest, SystemBoxGetsTheProductCaptionAndAnswersTheCallback)
{
  int answer = 0;
  editor->ShowMessageBox("Saved.", "Info", kBoxOk, [&](int a) { answer = a; });
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].caption, "Quorvan Meter - Info");
  EXPECT_EQ(desktop.boxes[0].message, "Saved.");
  EXPECT_NE(desktop.boxes[0].owner, nullptr) << "owned by the top-level window";
  EXPECT_EQ(answer, kAnswerOk);

  // The answer must be queued before the call, because the callback has already run when
  // ShowMessageBox returns. It serves one box: the next one finds no scripted answer and gets the
  // default, Yes.
  desktop.QueueBoxAnswer(kAnswerNo);
  editor->ShowMessageBox("Delete it?", "Delete Preset", kBoxYesNo, [&](int a) { answer = a; });
  EXPECT_EQ(answer, kAnswerNo);
  editor->ShowMessageBox("Keep going?", "WARNING", kBoxYesNoCancel, [&](int a) { answer = a; });
  EXPECT_EQ(answer, kAnswerYes) << "without a scripted answer the default button answers";
}

TEST_F(WinServicesTest, EnabledInEditorBoxTakesTheMessageAndAnswersLater)
{
  auto* box = new InEditorBox(&log);
  editor->AddControl(box);
  // Registering the control is not enough. EnableCustomMessageBox is a separate switch, and both
  // are needed before messages leave the system box.
  editor->SetMessageBoxControl(box);
  int answer = 0;

  editor->ShowMessageBox("Not enabled yet", "Error", kBoxOk, [&](int a) { answer = a; });
  EXPECT_EQ(desktop.boxes.size(), 1u) << "a box control that is not enabled is not used";

  editor->EnableCustomMessageBox(true);
  // The system box above has already written to this variable, so it is cleared to make the later
  // check for "no answer yet" meaningful.
  answer = 0;
  editor->ShowMessageBox("Overwrite?", "Warning", kBoxYesNo, [&](int a) { answer = a; });
  // Still the one box from before enabling, which shows that this message went to the control
  // alone.
  EXPECT_EQ(desktop.boxes.size(), 1u);
  ASSERT_EQ(box->shown, std::vector<std::string>({"Warning|Overwrite?"}));
  EXPECT_EQ(answer, 0) << "the call does not wait";
  // Calling the stored callback plays the part of the user's click. It writes through a reference
  // to the local variable, so it must run before the test ends.
  box->pending(kAnswerYes);
  EXPECT_EQ(answer, kAnswerYes);

  // The switch stays on here while the control goes away, so the message falls back to the system
  // box and the count rises from 1 to 2. The null callback shows that a message can be sent
  // without waiting for an answer.
  editor->SetMessageBoxControl(nullptr);
  editor->ShowMessageBox("Gone", "Error", kBoxOk, nullptr);
  EXPECT_EQ(desktop.boxes.size(), 2u) << "enabled without a box control: the system box";
}

TEST_F(WinServicesTest, SystemBoxResetsTheMouseCapture)
{
  WinControl* knob = Add("knob", RectF(10, 10, 50, 50));
  // The press at (20, 20) lies inside the knob and starts a capture. No mouse-up follows, so the
  // reset seen below can only come from the message box.
  editor->OnMouseDown(20, 20, MouseButton::Left, WindowModifiers());
  ASSERT_EQ(editor->GetCaptureIdx(), knob->GetControlIdx());
  editor->ShowMessageBox("m", "Info", kBoxOk, nullptr);
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  float x, y;
  // The last mouse position is forgotten along with the capture: x reads -1 instead of the 20 of
  // the press.
  editor->GetLastMousePosition(x, y);
  EXPECT_EQ(x, -1.f);
}

TEST_F(WinServicesTest, CancelledFileDialogCallsBackWithAnEmptyFileAndTheFolderUnchanged)
{
  // Both strings start filled so that the test can tell cleared from untouched: a cancel empties
  // the file but leaves the folder. Likewise "unset" tells an empty result from a callback that
  // never ran.
  WDL_String file, folder;
  file.Set("/music/old.wav");
  folder.Set("/music/");
  int calls = 0;
  std::string gotFile = "unset", gotFolder;
  // No answer is queued, which the scripted desktop treats as a cancel. The 0 asks for an open
  // dialog (1, in the next test, for a save dialog), and the extension list is split at its space
  // into two entries.
  editor->PromptForFile(file, folder, 0, "wav flac",
                        [&](const WDL_String& f, const WDL_String& d)
                        {
                          ++calls;
                          gotFile = f.Get();
                          gotFolder = d.Get();
                        });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gotFile, "");
  EXPECT_EQ(gotFolder, "/music/");
  ASSERT_EQ(desktop.fileRequests.size(), 1u);
  EXPECT_FALSE(desktop.fileRequests[0].save);
  EXPECT_EQ(desktop.fileRequests[0].extensions, std::vector<std::string>({"wav", "flac"}));
  EXPECT_EQ(desktop.fileRequests[0].initialFolder, "/music/");
}

TEST_F(WinServicesTest, ChosenFileGivesItsFolderWithTheSeparator)
{
  WDL_String file, folder;
  desktop.QueueFileAnswer(true, "/Audio/take.wav");
  std::string gotFolder;
  // The chosen path is written back into the file argument, and the folder is the path up to and
  // including its last separator: "/Audio/take.wav" gives "/Audio/". A null extension list leaves
  // the filter empty.
  editor->PromptForFile(file, folder, 1, nullptr,
                        [&](const WDL_String&, const WDL_String& d) { gotFolder = d.Get(); });
  EXPECT_EQ(std::string(file.Get()), "/Audio/take.wav");
  EXPECT_EQ(gotFolder, "/Audio/");
  EXPECT_TRUE(desktop.fileRequests[0].save);
  EXPECT_TRUE(desktop.fileRequests[0].extensions.empty());
}

TEST_F(WinServicesTest, FolderDialogEndsFoldersWithASeparatorAndCancelGivesNone)
{
  WDL_String folder;
  std::string got = "unset", gotFile = "unset";
  desktop.QueueFolderAnswer(true, "/data/exports");
  editor->PromptForFolder(folder,
                          [&](const WDL_String& f, const WDL_String& d)
                          {
                            gotFile = f.Get();
                            got = d.Get();
                          });
  EXPECT_EQ(got, "/data/exports/");
  EXPECT_EQ(gotFile, "");
  EXPECT_EQ(desktop.folderTitles, std::vector<std::string>({"Choose a Directory"}));
  // Reset so that the empty result must come from the second callback. Here a cancel still calls
  // back but hands over no folder, unlike the file dialog, which returns the starting one.
  got = "unset";
  editor->PromptForFolder(folder, [&](const WDL_String&, const WDL_String& d) { got = d.Get(); });
  EXPECT_EQ(got, "");
}

TEST_F(WinServicesTest, ColourDialogKeepsAlphaAndCallsBackOnlyOnOk)
{
  ColorARGB color(128, 10, 20, 30);
  int calls = 0;
  EXPECT_FALSE(editor->PromptForColor(color, "Colour", [&](const ColorARGB&) { ++calls; }));
  EXPECT_EQ(calls, 0);
  // The chosen colour has no alpha part, so the 128 already in the argument has to survive while
  // red, green and blue are replaced. The earlier call had no answer queued and left the callback
  // unused.
  desktop.QueueColorAnswer(true, RgbColor{200, 100, 50});
  EXPECT_TRUE(editor->PromptForColor(color, nullptr, [&](const ColorARGB&) { ++calls; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(color.a, 128);
  EXPECT_EQ(color.r, 200);
  EXPECT_EQ(color.b, 50);
}

TEST_F(WinServicesTest, LinkConfirmationAnsweredNoNeitherOpensNorShowsTheError)
{
  // A confirmation text makes OpenURL ask first. After No it returns before trying the link, so
  // the error text is not shown and the box count stays at one.
  desktop.QueueBoxAnswer(kAnswerNo);
  EXPECT_FALSE(editor->OpenURL("https://example.org", "Link", "Open it?", "Could not open"));
  EXPECT_TRUE(desktop.openedUrls.empty());
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].caption, "Link") << "link boxes keep the plain title";

  // With a null confirmation text no question is asked, so the second box can only be the error
  // message for the failed opening.
  desktop.urlOpens = false;
  EXPECT_FALSE(editor->OpenURL("https://example.org", "Link", nullptr, "Could not open"));
  ASSERT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(desktop.boxes[1].message, "Could not open");
  desktop.urlOpens = true;
  EXPECT_TRUE(editor->OpenURL("https://example.org", "Link", nullptr, nullptr));
}

TEST_F(WinServicesTest, ClipboardWithoutTextGivesFalseAndAnEmptyText)
{
  WDL_String text;
  // Old text is put in first to show that a failed read clears the argument rather than leaving it
  // as it was.
  text.Set("stale");
  EXPECT_FALSE(editor->GetTextFromClipboard(text));
  EXPECT_STREQ(text.Get(), "");
  EXPECT_TRUE(editor->SetTextToClipboard("-23.0 LUFS\tI"));
  EXPECT_TRUE(editor->GetTextFromClipboard(text));
  EXPECT_STREQ(text.Get(), "-23.0 LUFS\tI");
}

TEST_F(WinServicesTest, FoldersComeFromTheDesktopAndThePerUserConfigFolder)
{
  TempConfigDir config;
  WDL_String folder;
  editor->GetAppDataFolder(folder, false);
  EXPECT_EQ(std::string(folder.Get()), GetUserAppDataFolder(false));
  editor->GetAppDataFolder(folder, true);
  EXPECT_STREQ(folder.Get(), "/var/lib");
  // The separator at the end is deliberate: GetDocumentsFolder strips it, while the program folder
  // below keeps its own. Code that joins paths has to allow for both forms.
  desktop.documentsFolder = "/home/u/Documents/";
  editor->GetDocumentsFolder(folder);
  EXPECT_STREQ(folder.Get(), "/home/u/Documents") << "no trailing separator";
  editor->GetProgramFolder(folder);
  EXPECT_STREQ(folder.Get(), "/opt/quorvan/");
  EXPECT_FALSE(editor->RevealFile("", true));
  EXPECT_TRUE(editor->RevealFile("/a/b.wav", true));
}

// The two numbers are percentages of the rectangle's own size that may hang off the screen. At 25
// % of 800 units, 200 may hang off, so 100 is accepted. At 10 % only 80 may, so the left edge
// moves from -100 to -80. The top gets no such allowance: -50 becomes 0, not -40.
TEST_F(WinServicesTest, FitRectToMonitorsAllowsTheSidesButNeverTheTop)
{
  window->monitors = {MonitorArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  const RectF hanging(-100, 100, 700, 600); // 800 wide, 100 off the left edge
  EXPECT_EQ(editor->FitRectToMonitors(hanging, 25.f, 10.f, false), hanging);
  const RectF moved = editor->FitRectToMonitors(hanging, 10.f, 10.f, false);
  EXPECT_FLOAT_EQ(moved.left, -80.f);
  EXPECT_FLOAT_EQ(moved.W(), 800.f);
  const RectF above = editor->FitRectToMonitors(RectF(100, -50, 500, 350), 10.f, 10.f, false);
  EXPECT_FLOAT_EQ(above.top, 0.f);
  const RectF elsewhere = editor->FitRectToMonitors(RectF(5000, 5000, 5400, 5300), 10.f, 10.f, false);
  // The work area is 1920 x 1040, so its centre is (960, 520), and a 400 x 300 rectangle starts at
  // (760, 370). Centring in the full monitor height of 1080 would give a top of 390 instead.
  EXPECT_FLOAT_EQ(elsewhere.left, 960.f - 200.f) << "off every monitor: centred in the work area";
  EXPECT_FLOAT_EQ(elsewhere.top, 520.f - 150.f);
}

TEST_F(WinServicesTest, RectanglesDivideByTheDpiScaleWhenAsked)
{
  window->screenX = 300;
  window->screenY = 150;
  editor->SetDpiScale(1.5f);
  // Passing true divides by the scale: 300 / 1.5 = 200 and 150 / 1.5 = 100. The two calls below
  // pass false and get unscaled pixels, although the scale is still 1.5.
  const RectF r = editor->GetWindowRect(true);
  EXPECT_FLOAT_EQ(r.left, 200.f);
  EXPECT_FLOAT_EQ(r.top, 100.f);
  EXPECT_EQ(editor->GetMonitorRect(false), RectF(0, 0, 1920, 1080));
  EXPECT_EQ(editor->GetWorkAreaRect(false), RectF(0, 0, 1920, 1040));
}

TEST(WinServicesWithoutWindow, DialogsNeedAWindowAndRectanglesAreEmpty)
{
  // The editor exists but Open is never called. A file dialog then differs from a cancelled one:
  // the callback does not run at all, though the file argument is still emptied.
  WinEditorFixture fixture;
  WDL_String file, folder;
  file.Set("/x.wav");
  int calls = 0;
  fixture.editor->PromptForFile(file, folder, 0, "wav",
                                [&](const WDL_String&, const WDL_String&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_STREQ(file.Get(), "");
  ColorARGB color;
  EXPECT_FALSE(fixture.editor->PromptForColor(color, "c", nullptr));
  EXPECT_EQ(fixture.editor->GetWindowRect(false), RectF());
}

TEST(NoWindowMode, MessagesGoToTheStreamAndQuestionsTakeTheirDefault)
{
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    // Declared before the plug and therefore destroyed after it, so the services handed to the
    // editor outlive the plug that received the editor. The inner block ends both before the
    // stream is read back.
    NoWindowPlatform noWindow(stream);
    SpyPlug plug;
    auto* editor = new IGraphicsWin(&plug, noWindow.Services());
    plug.SetGraphics(editor);
    int answer = 0;
    editor->ShowMessageBox("File not found", "Error", kBoxOk, [&](int a) { answer = a; });
    EXPECT_EQ(answer, kAnswerOk);
    // The second-button flag turns the default of a yes/no question into No, which is the answer
    // given when nobody can be asked.
    editor->ShowMessageBox("Replace?", "Warning", kBoxYesNo | DesktopBox::kDefaultButton2,
                           [&](int a) { answer = a; });
    EXPECT_EQ(answer, kAnswerNo);
    WDL_String folder;
    folder.Set("/keep/");
    std::string got = "unset";
    editor->PromptForFolder(folder, [&](const WDL_String&, const WDL_String& d) { got = d.Get(); });
    EXPECT_EQ(got, "") << "dialogs are cancelled";
  }
  // C requires a repositioning call between writing to a stream and reading from it, and the
  // reading has to start at the first message.
  std::rewind(stream);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stream);
  std::fclose(stream);
  EXPECT_EQ(std::string(buffer, n),
            "Quorvan Meter - Error: File not found\nQuorvan Meter - Warning: Replace?\n");
}

TEST(NoWindowMode, WorkPostedFromAnotherThreadRunsWhenTheAnalyserPolls)
{
  NoWindowPlatform noWindow;
  std::vector<int> ran;
  std::thread worker(
      [&]
      {
        noWindow.loop.Post([&] { ran.push_back(1); });
        noWindow.loop.Post([&] { ran.push_back(2); });
      });
  // Joining first guarantees that both items are queued and that no other thread touches the list.
  // Posting alone runs nothing: Poll runs the items in the order they were posted and returns how
  // many there were.
  worker.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(noWindow.Poll(), 2);
  EXPECT_EQ(ran, std::vector<int>({1, 2}));
}
} // namespace
