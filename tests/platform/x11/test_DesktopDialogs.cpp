/*
 * Checks message, file, folder and colour dialogs from the arguments they build to the answer they
 * return. Most tests put a fake zenity or kdialog on a PATH without real programs, run the dialog
 * function and compare both ends; the others call the argument builders and answer readers
 * directly. The fake must be added before the dialog runs, and adding it again replaces its answer
 * for the next run.
 */
#include <gtest/gtest.h>

#include "platform/x11/DesktopDialogs.h"
#include "tests/platform/x11/support_fakeprograms.h"

namespace
{
using Args = std::vector<std::string>;

struct BoxRow
{
  const char* label;
  int type;
  std::string output;
  int exitCode;
  int expectedAnswer;
};

// Runs one box through the fake program and checks both what it was given and what came back.
void CheckBoxRow(FakeProgramFolder& fake, const char* program, const BoxRow& row, const Args& expectedArgs)
{
  fake.AddProgram(program, row.output, row.exitCode);
  fake.ExpectArguments(program, expectedArgs);
  const MessageBoxOutcome outcome = RunMessageBox("Delete the preset?", "Quorvan Meter - Delete Preset", row.type);
  // The expected list starts with the program's name, which the log leaves out, so the comparison
  // skips one element and the list must not be empty. Comparing here as well shows which argument
  // differs, where the script's exit code 99 only tells that one does.
  EXPECT_EQ(fake.LoggedArguments(program), Args(expectedArgs.begin() + 1, expectedArgs.end())) << row.label;
  EXPECT_EQ(outcome.answer, row.expectedAnswer) << row.label;
  // A missing program gives the same answer as closing the box, so for rows that expect OK, No or
  // Cancel the answer alone would not prove that the fake was used.
  EXPECT_NE(outcome.status, DialogStatus::Unavailable) << row.label;
}

// Builds the expected command line in the exact order, since script and test both compare it
// argument by argument. The low four bits of the type choose the kind of box, but the labels are
// added only when the whole type matches, so callers pass a type without further flags.
Args ZenityBoxArgs(int type)
{
  const Args common{"--title=Quorvan Meter - Delete Preset", "--text=Delete the preset?", "--no-markup"};
  Args args{"zenity"};
  switch (type & 0xF)
  {
    case kMessageBoxOk: args.push_back("--info"); break;
    default: args.push_back("--question"); break;
  }
  args.insert(args.end(), common.begin(), common.end());
  if (type == kMessageBoxYesNo)
    args.insert(args.end(), {"--ok-label=Yes", "--cancel-label=No"});
  if (type == kMessageBoxYesNoCancel)
    args.insert(args.end(), {"--ok-label=Yes", "--cancel-label=Cancel", "--extra-button=No"});
  return args;
}
} // namespace

TEST(MessageBoxThroughZenity, MapsEveryButtonAndClosingToItsAnswer)
{
  FakeProgramFolder fake(/*keepSystemPath=*/false);
  // With three buttons, zenity ends with 1 both for Cancel and for the extra button, and only the
  // printed "No" tells them apart. Other failures, such as 5 or 255, count as closing the box: No
  // where there is no Cancel, otherwise Cancel. An OK box has a single answer, even when closed.
  const BoxRow rows[] = {
    {"OK box answered", kMessageBoxOk, "", 0, kAnswerOk},
    {"OK box closed", kMessageBoxOk, "", 1, kAnswerOk},
    {"yes/no: Yes", kMessageBoxYesNo, "", 0, kAnswerYes},
    {"yes/no: No", kMessageBoxYesNo, "", 1, kAnswerNo},
    {"yes/no: closed by zenity's timeout", kMessageBoxYesNo, "", 5, kAnswerNo},
    {"yes/no/cancel: Yes", kMessageBoxYesNoCancel, "", 0, kAnswerYes},
    {"yes/no/cancel: No (the extra button)", kMessageBoxYesNoCancel, "No\n", 1, kAnswerNo},
    {"yes/no/cancel: Cancel", kMessageBoxYesNoCancel, "", 1, kAnswerCancel},
    {"yes/no/cancel: zenity failed", kMessageBoxYesNoCancel, "", 255, kAnswerCancel},
  };
  for (const BoxRow& row : rows)
    CheckBoxRow(fake, "zenity", row, ZenityBoxArgs(row.type));
}

TEST(MessageBoxThroughZenity, IconFlagsChooseTheKindOfNotice)
{
  struct
  {
    int type;
    const char* option;
  } rows[] = {{kMessageBoxIconError, "--error"}, {kMessageBoxIconWarning, "--warning"},
              {kMessageBoxIconInformation, "--info"}, {0, "--info"}};
  // Element 0 is the program's name and element 1 the kind of notice. Nothing is started here, and
  // a type of 0 falls back to the plain notice.
  for (const auto& row : rows)
    EXPECT_EQ(MessageBoxArguments(DialogProgram::Zenity, "m", "c", row.type)[1], row.option) << row.option;
}

TEST(MessageBoxThroughZenity, TextReachesTheProgramAsOneArgumentUntouched)
{
  FakeProgramFolder fake(false);
  // If a shell ever parsed this text, the touch command would create the file looked for at the
  // end. The leading dash, quotes and line break would show up as a changed or split argument.
  const std::string hostile = "-rf $(touch /tmp/qv-never) `id` \"quoted\" 'single' ; | & \n second line – Ünïcödé";
  fake.AddProgram("zenity", "", 0);
  RunMessageBox(hostile, "Info", kMessageBoxOk);
  const Args logged = fake.LoggedArguments("zenity");
  ASSERT_GE(logged.size(), 3u);
  // The log omits the program's name, so the kind is at 0, the title at 1 and the text at 2.
  EXPECT_EQ(logged[2], "--text=" + hostile);
  EXPECT_FALSE(std::filesystem::exists("/tmp/qv-never"));
}

TEST(MessageBoxThroughKDialog, MapsExitCodesToAnswers)
{
  FakeProgramFolder fake(false);
  ASSERT_EQ(FindDialogProgram(), DialogProgram::NoProgram);
  fake.AddProgram("kdialog", "", 0);
  // The first search found nothing, so this one succeeds only if the search looks at PATH again
  // and does not keep its earlier result.
  ASSERT_EQ(FindDialogProgram(), DialogProgram::KDialog);
  const Args yesNoCancel{"kdialog", "--title", "Quorvan Meter - Delete Preset", "--yesnocancel", "Delete the preset?",
                         "--yes-label", "Yes", "--no-label", "No", "--cancel-label", "Cancel"};
  const Args yesNo{"kdialog", "--title", "Quorvan Meter - Delete Preset", "--yesno", "Delete the preset?",
                   "--yes-label", "Yes", "--no-label", "No"};
  const Args ok{"kdialog", "--title", "Quorvan Meter - Delete Preset", "--msgbox", "Delete the preset?"};
  // kdialog has an exit code for each button, 0, 1 and 2, so unlike zenity it needs no printed
  // text to tell No from Cancel.
  const BoxRow rows[] = {
    {"OK", kMessageBoxOk, "", 0, kAnswerOk},
    {"yes/no: Yes", kMessageBoxYesNo, "", 0, kAnswerYes},
    {"yes/no: No", kMessageBoxYesNo, "", 1, kAnswerNo},
    {"yes/no/cancel: Yes", kMessageBoxYesNoCancel, "", 0, kAnswerYes},
    {"yes/no/cancel: No", kMessageBoxYesNoCancel, "", 1, kAnswerNo},
    {"yes/no/cancel: Cancel", kMessageBoxYesNoCancel, "", 2, kAnswerCancel},
  };
  for (const BoxRow& row : rows)
    CheckBoxRow(fake, "kdialog", row,
                row.type == kMessageBoxOk ? ok : row.type == kMessageBoxYesNo ? yesNo : yesNoCancel);
}

TEST(MessageBoxWithoutDialogProgram, IsUnavailableAndAnswersLikeClosing)
{
  FakeProgramFolder fake(false);
  // The two arrays run in parallel: each type's answer is the one that closing its box would give.
  const int types[] = {kMessageBoxOk, kMessageBoxYesNo, kMessageBoxYesNoCancel};
  const int answers[] = {kAnswerOk, kAnswerNo, kAnswerCancel};
  for (int i = 0; i < 3; ++i)
  {
    const MessageBoxOutcome outcome = RunMessageBox("m", "t", types[i]);
    EXPECT_EQ(outcome.status, DialogStatus::Unavailable) << types[i];
    EXPECT_EQ(outcome.answer, answers[i]) << types[i];
  }
  // The path starts filled to show that it is cleared even when no dialog could open. The colour
  // below is the opposite case and keeps its value.
  std::string path = "keep";
  EXPECT_EQ(RunFileDialog(false, "", "", "wav", path), DialogStatus::Unavailable);
  EXPECT_TRUE(path.empty());
  DialogRgb color{1, 2, 3};
  EXPECT_EQ(RunColorDialog(color, nullptr), DialogStatus::Unavailable);
  EXPECT_EQ(color.red, 1);
}

TEST(FileDialogThroughZenity, SaveBuildsFilterAndStartPathAndAddsTheDefaultExtension)
{
  FakeProgramFolder fake(false);
  // The printed name has no extension, so saving adds the first one of the list "wav flac".
  fake.AddProgram("zenity", "/home/user/Mixes/final take\n", 0);
  // Folder and name are joined with a slash into one start path, and the blank in the folder must
  // not split the argument. The filter's label stands before the bar, its patterns after it.
  fake.ExpectArguments("zenity", {"zenity", "--file-selection", "--save", "--filename=/home/user/Mix es/take.wav",
                                  "--file-filter=*.wav;*.flac | *.wav *.flac"});
  std::string chosen;
  EXPECT_EQ(RunFileDialog(true, "take.wav", "/home/user/Mix es", "wav flac", chosen), DialogStatus::Chosen);
  EXPECT_EQ(chosen, "/home/user/Mixes/final take.wav");
}

TEST(FileDialogThroughZenity, OpenKeepsTheChosenNameAndCancelGivesNothing)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("zenity", "/a/b/c.flac\n", 0);
  // Without a start name the folder still ends in a slash, which marks b as a folder and not as a
  // file to select.
  fake.ExpectArguments("zenity", {"zenity", "--file-selection", "--filename=/a/b/", "--file-filter=*.wav | *.wav"});
  std::string chosen;
  EXPECT_EQ(RunFileDialog(false, "", "/a/b", "wav", chosen), DialogStatus::Chosen);
  // Opening returns the name as chosen, even though .flac is not in the filter.
  EXPECT_EQ(chosen, "/a/b/c.flac");

  fake.AddProgram("zenity", "", 1);
  fake.ExpectArguments("zenity", {"zenity", "--file-selection", "--filename=/a/b/", "--file-filter=*.wav | *.wav"});
  // The old value must not survive a cancelled dialog, or a caller could take it for a choice.
  chosen = "old";
  EXPECT_EQ(RunFileDialog(false, "", "/a/b", "wav", chosen), DialogStatus::Cancelled);
  EXPECT_TRUE(chosen.empty());
}

TEST(FileDialogAnswer, ReadsOnePathOnly)
{
  // An extension is looked for only after the last slash, so /x.d/y still gets .wav, while
  // /x/y.flac keeps its own. A path that ends in a slash names a folder and gives an empty answer.
  const struct
  {
    const char* label;
    std::string output;
    int exitCode;
    bool save;
    std::string expected;
  } rows[] = {
    {"plain", "/x/y.wav\n", 0, false, "/x/y.wav"},
    {"CR LF", "/x/y.wav\r\n", 0, false, "/x/y.wav"},
    {"two lines keep the first", "/x/a.wav\n/x/b.wav\n", 0, false, "/x/a.wav"},
    {"a folder is no file", "/x/\n", 0, false, ""},
    {"cancelled", "", 1, false, ""},
    {"save with its own extension", "/x/y.flac\n", 0, true, "/x/y.flac"},
    {"save without one", "/x/y\n", 0, true, "/x/y.wav"},
    {"dot in a folder name only", "/x.d/y\n", 0, true, "/x.d/y.wav"},
  };
  for (const auto& row : rows)
  {
    ProcessResult result;
    // Describes a program that started and ended by itself, so only its exit code and output
    // differ between the rows.
    result.started = result.exited = true;
    result.exitCode = row.exitCode;
    result.output = row.output;
    EXPECT_EQ(FileDialogAnswer(result, row.save, "wav flac"), row.expected) << row.label;
  }
}

TEST(FolderDialogThroughZenity, GivesTheFolderWithoutTrailingSlash)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("zenity", "/home/user/Music/\n", 0);
  fake.ExpectArguments("zenity", {"zenity", "--file-selection", "--directory", "--title=Choose a Directory"});
  std::string folder;
  EXPECT_EQ(RunFolderDialog(folder), DialogStatus::Chosen);
  EXPECT_EQ(folder, "/home/user/Music");
  // The argument list given above stays in force, so the second run is checked against it too.
  fake.AddProgram("zenity", "", 1);
  EXPECT_EQ(RunFolderDialog(folder), DialogStatus::Cancelled);
  EXPECT_TRUE(folder.empty());
}

TEST(ColorDialogThroughZenity, StartsAtTheColourAndReadsTheChoice)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("zenity", "rgb(10,20,30)\n", 0);
  // The start colour is passed as two hex digits for each part: 255, 128, 0 becomes ff, 80, 00.
  fake.ExpectArguments("zenity", {"zenity", "--color-selection", "--color=#ff8000", "--title=Peak colour"});
  DialogRgb color{255, 128, 0};
  EXPECT_EQ(RunColorDialog(color, "Peak colour"), DialogStatus::Chosen);
  EXPECT_EQ(color.red, 10);
  EXPECT_EQ(color.green, 20);
  EXPECT_EQ(color.blue, 30);

  fake.AddProgram("zenity", "", 1);
  // The colour now holds the first choice, 10, 20, 30, hence 0a141e. A null title leaves the title
  // option out.
  fake.ExpectArguments("zenity", {"zenity", "--color-selection", "--color=#0a141e"});
  EXPECT_EQ(RunColorDialog(color, nullptr), DialogStatus::Cancelled);
  EXPECT_EQ(color.red, 10) << "a cancelled choice leaves the colour";
}

TEST(ColorDialogAnswer, ReadsTheFormsDialogProgramsPrint)
{
  // In the short form each digit counts twice, so #fff is 255 for each part, and the fourth value
  // of rgba is ignored. A part above 255, a missing part or a digit that is not hex makes the
  // whole text invalid.
  const struct
  {
    const char* text;
    bool ok;
    int r, g, b;
  } rows[] = {
    {"rgb(1,2,3)", true, 1, 2, 3},       {"rgba(255,0,128,0.5)", true, 255, 0, 128}, {"#0a141e", true, 10, 20, 30},
    {"#fff", true, 255, 255, 255},       {"rgb(300,0,0)", false, 0, 0, 0},           {"rgb(1,2)", false, 0, 0, 0},
    {"#12345g", false, 0, 0, 0},         {"blue", false, 0, 0, 0},                   {"", false, 0, 0, 0},
  };
  for (const auto& row : rows)
  {
    ProcessResult result;
    result.started = result.exited = true;
    result.exitCode = 0;
    result.output = std::string(row.text) + "\n";
    DialogRgb chosen;
    EXPECT_EQ(ColorDialogAnswer(result, chosen), row.ok) << row.text;
    // A refused text promises nothing about the colour, so its parts are compared only on success.
    if (row.ok)
    {
      EXPECT_TRUE(chosen.red == row.r && chosen.green == row.g && chosen.blue == row.b) << row.text;
    }
  }
}

TEST(DialogRunner, KeepsTheCallersLoopTurningWhileTheDialogIsOpen)
{
  FakeProgramFolder fake(false);
  // The fake sleeps for 0.2 seconds, so more than five turns means that the callback ran about
  // every 33 milliseconds or faster, not just once before or after the wait.
  fake.AddProgram("zenity", "", 0, 0.2);
  int turns = 0;
  RunMessageBox("m", "t", kMessageBoxOk, [&] { ++turns; });
  EXPECT_GT(turns, 5);
}

TEST(FileDialogThroughKDialog, BuildsItsArgumentsAndReadsTheChoice)
{
  FakeProgramFolder fake(false);
  fake.AddProgram("kdialog", "/x/y.wav\n", 0);
  // kdialog wants the patterns before the bar and the label after it, the reverse of zenity's
  // filter.
  fake.ExpectArguments("kdialog", {"kdialog", "--getopenfilename", "/x/", "*.wav *.flac|*.wav;*.flac"});
  std::string chosen;
  EXPECT_EQ(RunFileDialog(false, "", "/x", "wav flac", chosen), DialogStatus::Chosen);
  EXPECT_EQ(chosen, "/x/y.wav");
  // Only the arguments are built here. Small parts keep their leading zero: 1, 2, 255 becomes
  // 0102ff.
  EXPECT_EQ(ColorDialogArguments(DialogProgram::KDialog, {1, 2, 255}, "C"),
            (Args{"kdialog", "--title", "C", "--getcolor", "--default", "#0102ff"}));
}
