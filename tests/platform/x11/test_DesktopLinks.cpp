/*
 * Checks the path of a link from the test of its scheme, through the confirmation and error boxes,
 * to the desktop program that opens it. The scheme test is called directly, the boxes and the
 * opener are replaced by a Recorder, and the last tests run fake xdg-open and dbus-send scripts on
 * a PATH without real ones.
 */
#include <gtest/gtest.h>

#include "platform/x11/DesktopDialogs.h"
#include "platform/x11/DesktopLinks.h"
#include "tests/platform/x11/support_fakeprograms.h"

TEST(OpenableUrl, AllowsOnlyWebMailAndFileSchemes)
{
  // The scheme is compared without regard to case and must be followed by something. Blanks and
  // line breaks are refused anywhere, and a file URL may name no host but localhost. Text that
  // starts with a dash would look like an option to the program that receives it.
  const struct
  {
    const char* url;
    bool allowed;
  } rows[] = {
    {"https://quorvan.example/news", true},
    {"HTTP://quorvan.example/", true},
    {"mailto:support@quorvan.example", true},
    {"file:///home/user/report.pdf", true},
    {"file://localhost/tmp/x", true},
    {"ftp://quorvan.example/", false},
    {"javascript:alert(1)", false},
    {"smb://server/share", false},
    {"/home/user/file", false},
    {"--help", false},
    {"-https://x", false},
    {"https:", false},
    {"https://a b", false},
    {"https://a\nb", false},
    {"file://otherhost.invalid/etc/passwd", false},
    {"", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(IsOpenableUrl(row.url), row.allowed) << row.url;
}

namespace
{
// Stands in for the user and the desktop, and keeps what was shown and opened. The functions
// returned by Through point back to this object, so it must outlive them and stay in place. They
// read answer and openSucceeds when called, so a test may change these between calls.
struct Recorder
{
  int answer = kAnswerYes;
  std::vector<std::pair<std::string, int>> boxes; // message, kind
  std::vector<std::string> opened;
  bool openSucceeds = true;

  LinkOpening Through()
  {
    LinkOpening through;
    through.messageBox = [this](const std::string& message, const std::string&, int kind) {
      boxes.emplace_back(message, kind);
      // Only a question gets the scripted answer; a notice has just OK.
      return kind == kMessageBoxYesNo ? answer : kAnswerOk;
    };
    through.open = [this](const std::string& url) {
      opened.push_back(url);
      return openSucceeds;
    };
    return through;
  }
};
} // namespace

TEST(OpenUrlAfterConfirmation, AnsweredNoOpensNothingAndShowsNoError)
{
  Recorder r;
  r.answer = kAnswerNo;
  EXPECT_FALSE(OpenUrlAfterConfirmation("https://x.example", "Update", "Open the page?", "Failed", r.Through()));
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].second, kMessageBoxYesNo);
  EXPECT_TRUE(r.opened.empty());
}

TEST(OpenUrlAfterConfirmation, OpensOnlyAfterYes)
{
  Recorder r;
  EXPECT_TRUE(OpenUrlAfterConfirmation("https://x.example", "Update", "Open the page?", "Failed", r.Through()));
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://x.example"});
}

TEST(OpenUrlAfterConfirmation, ServerUrlOfAnotherSchemeIsNeverOpened)
{
  for (const char* url : {"ssh://x.example", "javascript:evil()", "x-scheme-handler:run"})
  {
    Recorder r;
    EXPECT_FALSE(OpenUrlAfterConfirmation(url, "News", "Open?", "Cannot open the link.", r.Through())) << url;
    EXPECT_TRUE(r.opened.empty()) << url;
    // The Recorder says Yes by default, so the refusal comes from the scheme and not from the
    // user. The second box is the error notice.
    ASSERT_EQ(r.boxes.size(), 2u) << url;
    EXPECT_EQ(r.boxes[0].second, kMessageBoxYesNo) << url << ": confirmation first";
    EXPECT_EQ(r.boxes[1].first, "Cannot open the link.") << url;
  }
}

TEST(OpenUrlAfterConfirmation, WithoutConfirmationOpensAndReportsAFailedStart)
{
  Recorder r;
  // A null question skips the confirmation, so a successful start shows no box at all.
  EXPECT_TRUE(OpenUrlAfterConfirmation("mailto:a@b.example", "Mail", nullptr, nullptr, r.Through()));
  EXPECT_TRUE(r.boxes.empty());
  r.openSucceeds = false;
  EXPECT_FALSE(OpenUrlAfterConfirmation("https://x.example", "Web", nullptr, "No browser.", r.Through()));
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].first, "No browser.");
}

TEST(OpenUrlWithDesktop, HandsTheUrlToXdgOpenAsOneArgument)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("xdg-open", "", 0);
  EXPECT_FALSE(OpenUrlWithDesktop("https://x.example/a b?c=$(d)"));
  EXPECT_FALSE(fake.Ran("xdg-open")) << "a blank is refused before anything starts";
  // The dollar sign, brackets and quotes must arrive unchanged, which they would not if a shell
  // read the command.
  EXPECT_TRUE(OpenUrlWithDesktop("https://x.example/a?c=$(d)&e='f'"));
  EXPECT_EQ(fake.LoggedArguments("xdg-open"), std::vector<std::string>{"https://x.example/a?c=$(d)&e='f'"});
  // The program starts but ends with an error, which has to count as not opened.
  fake.AddProgram("xdg-open", "", 4);
  EXPECT_FALSE(OpenUrlWithDesktop("https://x.example/"));
}

TEST(RevealFile, SelectsTheFileThroughTheFileManagerElseOpensItsFolder)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("dbus-send", "", 0);
  fake.AddProgram("xdg-open", "", 0);
  EXPECT_FALSE(RevealFileInFileManager("", true));
  EXPECT_TRUE(RevealFileInFileManager("/home/user/Mixes/take 1,ü.wav", true));
  const std::vector<std::string> call = fake.LoggedArguments("dbus-send");
  ASSERT_FALSE(call.empty());
  // dbus-send splits an array at commas, so the comma in the name has to be written as %2C or the
  // file would become two entries. The blank becomes %20, and ü is two bytes in UTF-8, hence
  // %C3%BC.
  EXPECT_EQ(call[call.size() - 2], "array:string:file:///home/user/Mixes/take%201%2C%C3%BC.wav");
  EXPECT_FALSE(fake.Ran("xdg-open"));

  fake.AddProgram("dbus-send", "", 1); // no file manager answers
  EXPECT_TRUE(RevealFileInFileManager("/home/user/Mixes/take.wav", true));
  // The fallback opens the folder that holds the file, as xdg-open would open the file itself and
  // not show it.
  EXPECT_EQ(fake.LoggedArguments("xdg-open"), std::vector<std::string>{"/home/user/Mixes"});

  // With false the path is opened as the folder itself, not replaced by its parent /home/user.
  EXPECT_TRUE(RevealFileInFileManager("/home/user/Mixes", false));
  EXPECT_EQ(fake.LoggedArguments("xdg-open"), std::vector<std::string>{"/home/user/Mixes"});
}
