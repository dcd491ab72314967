// The preset menu's list and flows on a real meter: entries, SET DEFAULT and the bar's hit
// test, the name entry with save and rename, delete, import (with its replace question, and
// the command-line form) and export.
#include "tests/meter/presets/support_preset_menu.h"

#include "meter/presets/BuiltInPresets.h"
#include "meter/core/ParameterIndex.h"
#include "meter/presets/SettingsFile.h"
#include "meter/editor/MeterEditorLinks.h"
#include "common/SettingsStore.h"
#include "tests/support/TestFiles.h"
#include "tests/meter/recording_message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Param;

namespace
{
// The save and the import flows must both ask exactly this text, so one constant serves both
// groups of tests, and a changed wording in the menu shows up in each of them.
const std::string kReplaceQuestion =
    "A preset with this name already exists. Do you want to replace the existing preset?";
const std::string kInUse = "The file is in use. Please close all applications that have opened this file!";

// The bar of a 330-wide pop-up: thirds centred at 55, 165 and 275, buttons from 107.5 to 132.5.
const RectF kBar(0, 100, 330, 140);

// The fixture works on the menu object directly: it lays the bar out itself, clicks the resulting
// rects and hands over typed names without going through a text field. Answers to message boxes
// and file dialogs are queued before the call that asks for them, because the question is put and
// answered inside that call.
class PresetMenuFlowsTest : public PresetMenuTest
{
protected:
  // ClickBar aims at the rects this layout produces, so it has to run before the first bar click
  // of a test.
  PresetMenuFlowsTest() { Menu().LayoutPresetBar(kBar); }

  // Clicks the middle of the button's rect, for example (270, 120) for SAVE PRESET, which spans
  // 215 to 325 and 107.5 to 132.5. A failed ASSERT_TRUE leaves only this helper; the calling test
  // carries on.
  void ClickBar(StandardDropDownMenu::BarButton button)
  {
    const RectF& rect = Menu().GetBarButtonRect(button);
    ASSERT_TRUE(Menu().OnPresetBarClick((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  }
  // SAVE PRESET, then the typed name.
  void SaveAs(const std::string& name)
  {
    // The click has to come first: it makes the menu treat the next finished entry as a save. The
    // same OnTextEntryDone call also ends a rename, so the two are told apart by what was started
    // before it.
    ClickBar(StandardDropDownMenu::kBarSavePreset);
    Menu().OnTextEntryDone(name);
  }
  // Keeps the order in which the menu holds its custom presets, so comparing the result checks the
  // sorting as well as the names.
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (const PresetRecord& record : mMenu->GetCustomPresets())
      names.push_back(record.name);
    return names;
  }
  // Counts regular files only, so a subfolder would not add to the result. The folder must exist,
  // since directory_iterator throws on a missing one.
  size_t PresetFileCount() const
  {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(PresetsFolder()))
      count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
  // Writes the meter's current settings to a file outside the presets folder, so it does not count
  // as a custom preset until it is imported. Values that the file should carry must be set before
  // the call. The preset's name is stored in the file and is independent of the file name.
  std::string ExternalPreset(const std::string& fileName, const std::string& name)
  {
    const std::string path = (mConfig.Path() / fileName).string();
    EXPECT_TRUE(SavePresetFile(*mMeter, name, path));
    return path;
  }
  int DefaultIndexInStore() const
  {
    // The fallback -1000 differs from the ids the tests expect, so a key that was never written
    // cannot pass for a stored default.
    return mMeter->GetSettingsStore().GetInt("Settings", "Default Preset Index", -1000);
  }
};
} // namespace

TEST_F(PresetMenuFlowsTest, EntriesAreTheTableThenTheAddressableCustomPresetsInByteOrder)
{
  // The number is the file's place in the folder and the id is 500 plus that number, so these
  // three become 500, 501 and 507. Gaps between the numbers are allowed.
  SavePresetNow(0, "beta");
  SavePresetNow(1, "Alpha");
  SavePresetNow(7, "alpha");
  // This file lies beside the presets folder, not in it, so it must not show up in the list.
  ExternalPreset("unused", "x");
  fs::copy_file(PresetPath(0), PresetsFolder() + "/abc"); // number 0 without being file "0"
  Menu().BuildMenu();

  const auto entries = PresetMenuEntries();
  // The 3 stands for beta, Alpha and alpha. Listing "abc" or "unused" as well would make the count
  // too high.
  ASSERT_EQ(Menu().NItems(), static_cast<int>(entries.size()) + 3);
  for (size_t i = 0; i < entries.size(); ++i)
  {
    EXPECT_EQ(Menu().ItemAt(static_cast<int>(i)).listText, entries[i].listText);
    EXPECT_EQ(Menu().ItemAt(static_cast<int>(i)).groupHeader, entries[i].IsHeader());
  }
  EXPECT_EQ(Menu().ItemAt(0).listText, "    DEFAULT");
  EXPECT_EQ(Menu().ItemAt(0).buttonText, "DEFAULT");
  EXPECT_EQ(Menu().ItemAt(static_cast<int>(entries.size()) - 1).listText, "CUSTOM PRESETS");
  // Upper case sorts before lower case in byte order, so the rows run 501, 507, 500: sorted by
  // name, not by file number.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
  EXPECT_EQ(Menu().FindItem(501)->listText, "Alpha");
  EXPECT_EQ(Menu().FindItem(507)->buttonText, "alpha");
  EXPECT_EQ(Menu().FindItem(500)->listText, "beta");
}

TEST_F(PresetMenuFlowsTest, FoldedGroupsStayFoldedWhenTheListIsRebuilt)
{
  Menu().SetGroupStates({1, 0, 1});
  // Opening the menu rebuilds its list; the mixed states 1, 0, 1 would expose a rebuild that
  // resets all groups to one value.
  Menu().OnOpen();
  EXPECT_EQ(Menu().GetGroupStates(), (std::vector<int16_t>{1, 0, 1}));
}

TEST_F(PresetMenuFlowsTest, BarButtonsFollowTheBarThirdsAndHitLeftAndTopEdgesOnly)
{
  struct Row
  {
    StandardDropDownMenu::BarButton button;
    RectF expected;
  };
  // Each third is 110 wide. SET DEFAULT runs from 50 left of its centre to 60 right of it (55
  // gives 5 to 115), IMPORT 42 to either side (165 gives 123 to 207), and SAVE PRESET 60 left and
  // 50 right (275 gives 215 to 325). These halves are exact in a float, so EXPECT_EQ is enough.
  const Row rows[] = {{StandardDropDownMenu::kBarSetDefault, RectF(5, 107.5f, 115, 132.5f)},
                      {StandardDropDownMenu::kBarImport, RectF(123, 107.5f, 207, 132.5f)},
                      {StandardDropDownMenu::kBarSavePreset, RectF(215, 107.5f, 325, 132.5f)}};
  for (const Row& row : rows)
  {
    const RectF& rect = Menu().GetBarButtonRect(row.button);
    EXPECT_EQ(rect.left, row.expected.left) << row.button;
    EXPECT_EQ(rect.top, row.expected.top) << row.button;
    EXPECT_EQ(rect.right, row.expected.right) << row.button;
    EXPECT_EQ(rect.bottom, row.expected.bottom) << row.button;
  }
  // The hit test is half open: left and top edges belong to a button, right and bottom edges do
  // not. Hence x = 115 misses while x = 5 with y = 107.5 hits.
  EXPECT_FALSE(Menu().OnPresetBarClick(115, 120)) << "right edge of SET DEFAULT";
  EXPECT_FALSE(Menu().OnPresetBarClick(60, 132.5f)) << "bottom edge";
  EXPECT_FALSE(Menu().OnPresetBarClick(119, 120)) << "between the buttons";
  EXPECT_TRUE(Menu().OnPresetBarClick(5, 107.5f)) << "top-left corner of SET DEFAULT";
}

TEST_F(PresetMenuFlowsTest, SetDefaultTogglesBetweenTheSelectedPresetAndDefault)
{
  ASSERT_TRUE(Menu().OnItemChosen(7));
  ClickBar(StandardDropDownMenu::kBarSetDefault);
  EXPECT_EQ(Menu().GetDefaultPresetId(), 7);
  EXPECT_EQ(DefaultIndexInStore(), 7);
  // Every row is checked, so a mark left on another row fails the test just like a missing one on
  // row 7.
  for (int i = 0; i < Menu().NItems(); ++i)
    EXPECT_EQ(Menu().ItemAt(i).defaultMark, Menu().ItemAt(i).id == 7) << Menu().ItemAt(i).listText;

  // Preset 7 is still selected and is now the default, so the same click takes the default back
  // instead of setting it again.
  ClickBar(StandardDropDownMenu::kBarSetDefault);
  EXPECT_EQ(Menu().GetDefaultPresetId(), kDefaultPresetId);
  EXPECT_EQ(DefaultIndexInStore(), kDefaultPresetId);
  for (int i = 0; i < Menu().NItems(); ++i)
    EXPECT_FALSE(Menu().ItemAt(i).defaultMark) << "DEFAULT as default marks no row";
}

TEST_F(PresetMenuFlowsTest, TheStoredDefaultIsReadAndMarkedByANewMenu)
{
  // The value is stored before the second menu is constructed, because the constructor is what has
  // to read it; the fixture's own menu already exists by then.
  mMeter->GetSettingsStore().SetInt("Settings", "Default Preset Index", 9);
  StandardDropDownMenu menu(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(), {});
  EXPECT_EQ(menu.GetDefaultPresetId(), 9);
  EXPECT_TRUE(menu.FindItem(9)->defaultMark);
}

TEST_F(PresetMenuFlowsTest, SavePresetOpensTheEntryOverTheBarWithTheSelectedName)
{
  OpenWindow();
  ASSERT_TRUE(Menu().OnItemChosen(1));
  ClickBar(StandardDropDownMenu::kBarSavePreset);
  EXPECT_TRUE(Menu().IsSaveEntryOpen());
  const RectF& entry = Menu().GetNameEntryRect();
  // The entry runs from the left edge of SET DEFAULT to the right edge of SAVE PRESET, drawn in by
  // 16.25 at the sides and 3.25 above and below: 21.25 to 308.75 across and 110.75 to 129.25 down.
  EXPECT_EQ(entry.left, 5 + 16.25f);
  EXPECT_EQ(entry.right, 325 - 16.25f);
  EXPECT_EQ(entry.top, 107.5f + 3.25f);
  EXPECT_EQ(entry.bottom, 132.5f - 3.25f);
  ASSERT_TRUE(mEditor->IsTextEntryOpen());
  EXPECT_EQ(mEditor->GetTextEntryBuffer().CommittedText(), "EBU R128");
  EXPECT_EQ(mEditor->GetTextEntryControl()->GetTextEntryLength(), 32);
}

TEST_F(PresetMenuFlowsTest, SavingSelectsTheNewPresetAndAnExistingNameAnsweredNoGetsANumber)
{
  SetFromEditor(LoudnessTarget, -16);
  SaveAs("Mix");
  EXPECT_FALSE(Menu().IsSaveEntryOpen());
  EXPECT_EQ(PresetFileName(PresetPath(0)), "Mix");
  EXPECT_EQ(Value(PresetIndex), 500);
  EXPECT_EQ(Menu().GetSelectedPresetName(), "Mix");

  int number = 1;
  // The number added is the first one free: the first pass finds only "Mix" taken and gives "Mix
  // (1)", the second finds both and gives "Mix (2)". The files get numbers 1 and 2, so the
  // selected ids are 501 and 502.
  for (const char* expected : {"Mix (1)", "Mix (2)"})
  {
    Answer(kAnswerNo);
    SaveAs("Mix");
    EXPECT_EQ(Messages().back(), kReplaceQuestion);
    EXPECT_EQ(Titles().back(), "Warning");
    EXPECT_EQ(Desktop().boxes.back().kindFlags, kBoxYesNoCancel);
    EXPECT_EQ(PresetFileName(PresetPath(number)), expected);
    EXPECT_EQ(Value(PresetIndex), 500 + number);
    ++number;
  }

  Answer(kAnswerCancel);
  SaveAs("Mix");
  EXPECT_EQ(PresetFileCount(), 3u) << "Cancel creates nothing";
  // The selection stays on 502 from the last successful save, so Cancel leaves the selected preset
  // alone too.
  EXPECT_EQ(Value(PresetIndex), 502);
}

TEST_F(PresetMenuFlowsTest, AnsweringYesReplacesThePresetOfThatName)
{
  SaveAs("Mix");
  SaveAs("Other");
  // Changed after both saves, so only a real rewrite of the "Mix" file can hold -12.
  SetFromEditor(LoudnessTarget, -12);
  Answer(kAnswerYes);
  SaveAs("Mix");
  EXPECT_EQ(PresetFileCount(), 2u);
  // Replacing reuses file 0 and selects it again, although "Other" (501) was selected just before.
  EXPECT_EQ(Value(PresetIndex), 500);
  // Moves the value away from -12, so that the check below proves it was loaded from the file and
  // not merely left standing.
  SetFromEditor(LoudnessTarget, -30);
  ASSERT_TRUE(Menu().OnItemChosen(500));
  EXPECT_EQ(Value(LoudnessTarget), -12);
}

TEST_F(PresetMenuFlowsTest, NamesAreComparedByteForByte)
{
  SaveAs("Mix");
  // Differs from "Mix" only in case, and the next name only in a trailing space. Neither counts as
  // taken, so no question appears and each gets its own file.
  SaveAs("mix");
  SaveAs("Mix ");
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(PresetFileCount(), 3u);
}

TEST_F(PresetMenuFlowsTest, BlankNamesAreRefusedAndAnEmptyEntryIsIgnored)
{
  SaveAs("   ");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The preset name cannot be invisible!"});
  EXPECT_EQ(Titles()[0], "Error");
  SaveAs("");
  // The one box is still the error from the blank name above.
  EXPECT_EQ(Desktop().boxes.size(), 1u) << "no message for an empty entry";
  EXPECT_FALSE(Menu().IsSaveEntryOpen());
  EXPECT_EQ(PresetFileCount(), 0u);
}

TEST_F(PresetMenuFlowsTest, RenameRewritesTheNameAndRefusesAnyNameAlreadyTaken)
{
  SaveAs("Mix");
  SaveAs("Stem");
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowRename));
  EXPECT_EQ(Menu().GetRenameId(), 500);
  // The preset's own current name counts as taken too, so confirming a rename without a change is
  // refused.
  Menu().OnTextEntryDone("Mix");
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"A preset with \"Mix\" name already exists!\nPlease enter a unique name."});
  EXPECT_EQ(PresetFileName(PresetPath(0)), "Mix");

  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowRename));
  Menu().OnTextEntryDone("Final mix");
  // The name is rewritten inside the same file: the number and with it id 500 stay, and the file
  // count remains 2.
  EXPECT_EQ(PresetFileName(PresetPath(0)), "Final mix");
  EXPECT_EQ(Menu().FindItem(500)->listText, "Final mix");
  EXPECT_EQ(PresetFileCount(), 2u);
  EXPECT_EQ(Menu().GetRenameId(), -1);
}

TEST_F(PresetMenuFlowsTest, ARenameWhoseEntryWasCancelledDoesNotTurnTheNextSaveIntoARename)
{
  SaveAs("Mix");
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowRename));
  // SAVE PRESET has to drop the pending rename of 500; otherwise "New" would be written into file
  // 0.
  SaveAs("New");
  EXPECT_EQ(PresetFileName(PresetPath(0)), "Mix");
  EXPECT_EQ(PresetFileName(PresetPath(1)), "New");
}

TEST_F(PresetMenuFlowsTest, RowButtonsHandleOnlyCustomPresets)
{
  EXPECT_FALSE(Menu().OnItemButtonClick(7, StandardDropDownMenu::kRowDelete));
  EXPECT_FALSE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowExport)) << "no file to export";
  SaveAs("Mix");
  // The row buttons are numbered 0 to 2, so 3 is refused even though preset 500 now exists.
  EXPECT_FALSE(Menu().OnItemButtonClick(500, 3));
  EXPECT_TRUE(Desktop().boxes.empty());
}

TEST_F(PresetMenuFlowsTest, DeletingTheSelectedPresetSelectsDefaultAndNoKeepsTheFile)
{
  SetFromEditor(LoudnessTarget, -16);
  SaveAs("Mix");
  // Makes the preset both the selected and the default one, so that the delete has to undo both
  // roles.
  ClickBar(StandardDropDownMenu::kBarSetDefault);
  ASSERT_EQ(Menu().GetDefaultPresetId(), 500);

  Answer(kAnswerNo);
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowDelete));
  EXPECT_EQ(Messages().back(), "Do you want to delete \"Mix\" preset?");
  EXPECT_EQ(Titles().back(), "Delete Preset");
  EXPECT_EQ(Desktop().boxes.back().kindFlags, kBoxYesNo);
  EXPECT_TRUE(fs::exists(PresetPath(0)));

  Answer(kAnswerYes);
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowDelete));
  EXPECT_FALSE(fs::exists(PresetPath(0)));
  EXPECT_EQ(Menu().FindItem(500), nullptr);
  EXPECT_EQ(Value(PresetIndex), kDefaultPresetId);
  // The saved preset had -16, so -23 can only come from applying DEFAULT, not from merely changing
  // the index.
  EXPECT_EQ(Value(LoudnessTarget), -23) << "DEFAULT was applied";
  EXPECT_EQ(Menu().GetDefaultPresetId(), kDefaultPresetId) << "a deleted preset is no default";
  EXPECT_EQ(DefaultIndexInStore(), kDefaultPresetId);
}

TEST_F(PresetMenuFlowsTest, ImportCopiesANewPresetAndRefusesUnreadableFiles)
{
  const std::string good = ExternalPreset("good.qvmpreset", "Imported");
  const std::string noName = ExternalPreset("noname.qvmpreset", "");
  const std::string damaged = ExternalPreset("damaged.qvmpreset", "Damaged");
  // Losing a single byte at the end is enough for the file to be refused.
  fs::resize_file(damaged, fs::file_size(damaged) - 1);

  Menu().ImportPreset("");
  Menu().ImportPreset(noName);
  Menu().ImportPreset(damaged);
  Menu().ImportPreset((mConfig.Path() / "missing.qvmpreset").string());
  // Four imports but three messages: the first call returns without reporting anything.
  EXPECT_EQ(Messages(), std::vector<std::string>(3, "An error occurred while importing the preset."));
  EXPECT_EQ(PresetFileCount(), 0u);

  Menu().ImportPreset(good);
  EXPECT_EQ(PresetFileName(PresetPath(0)), "Imported");
  EXPECT_EQ(Names(), std::vector<std::string>{"Imported"});
  // Still the three errors from before, so a successful import shows no box.
  EXPECT_EQ(Desktop().boxes.size(), 3u);
}

TEST_F(PresetMenuFlowsTest, ImportOfATakenNameAsksToReplace)
{
  SetFromEditor(LoudnessTarget, -16);
  const std::string file = ExternalPreset("mix.qvmpreset", "Mix");
  // The outside file holds -16 and the menu's own "Mix" gets -20, so the value loaded at the end
  // tells which of them survived.
  SetFromEditor(LoudnessTarget, -20);
  SaveAs("Mix");

  Answer(kAnswerCancel);
  Menu().ImportPreset(file);
  EXPECT_EQ(Messages().back(), kReplaceQuestion);
  EXPECT_EQ(Titles().back(), "Warning");
  EXPECT_EQ(PresetFileCount(), 1u) << "Cancel imports nothing";

  Answer(kAnswerNo);
  Menu().ImportPreset(file);
  EXPECT_EQ(PresetFileName(PresetPath(1)), "Mix (1)");

  Answer(kAnswerYes);
  Menu().ImportPreset(file);
  // Yes overwrites file 0 in place; the count stays at the two files left by the No answer.
  EXPECT_EQ(PresetFileCount(), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mix", "Mix (1)"}));
  ASSERT_TRUE(Menu().OnItemChosen(500));
  EXPECT_EQ(Value(LoudnessTarget), -16) << "Yes replaced the preset's settings";
}

TEST_F(PresetMenuFlowsTest, DirectImportReplacesWithoutAsking)
{
  SetFromEditor(LoudnessTarget, -16);
  const std::string file = ExternalPreset("mix.qvmpreset", "Mix");
  SetFromEditor(LoudnessTarget, -20);
  SaveAs("Mix");

  EXPECT_FALSE(Menu().ImportPresetDirect(""));
  EXPECT_TRUE(Menu().ImportPresetDirect(file));
  // The name was taken, yet no question was asked; a failed import, as further down, still shows
  // its message and returns false.
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(PresetFileCount(), 1u);
  ASSERT_TRUE(Menu().OnItemChosen(500));
  EXPECT_EQ(Value(LoudnessTarget), -16);

  const std::string other = ExternalPreset("other.qvmpreset", "Other");
  EXPECT_TRUE(Menu().ImportPresetDirect(other));
  EXPECT_EQ(PresetFileName(PresetPath(1)), "Other");
  EXPECT_FALSE(Menu().ImportPresetDirect(ExternalPreset("blank.qvmpreset", "")));
  EXPECT_EQ(Messages(), std::vector<std::string>{"An error occurred while importing the preset."});
}

TEST_F(PresetMenuFlowsTest, ImportButtonOpensAPresetFileFromTheDesktop)
{
  OpenWindow();
  const std::string file = ExternalPreset("chosen.qvmpreset", "Chosen");
  // Queued before the click, because the file request is answered while the click is being
  // handled.
  Desktop().QueueFileAnswer(true, file);
  ClickBar(StandardDropDownMenu::kBarImport);
  ASSERT_EQ(Desktop().fileRequests.size(), 1u);
  EXPECT_FALSE(Desktop().fileRequests[0].save);
  EXPECT_EQ(Desktop().fileRequests[0].initialFolder, Desktop().desktopFolder);
  EXPECT_EQ(Desktop().fileRequests[0].extensions, std::vector<std::string>{"qvmpreset"});
  EXPECT_EQ(Names(), std::vector<std::string>{"Chosen"});

  Desktop().QueueFileAnswer(false);
  ClickBar(StandardDropDownMenu::kBarImport);
  EXPECT_EQ(PresetFileCount(), 1u) << "a cancelled dialog imports nothing";
}

TEST_F(PresetMenuFlowsTest, ExportButtonSavesACopyUnderThePresetsName)
{
  OpenWindow();
  SaveAs("Mix");
  const std::string target = (mConfig.Path() / "out" / "Mix.qvmpreset").string();
  Desktop().QueueFileAnswer(true, target);
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowExport));
  ASSERT_EQ(Desktop().fileRequests.size(), 1u);
  EXPECT_TRUE(Desktop().fileRequests[0].save);
  EXPECT_EQ(Desktop().fileRequests[0].initialFile, "Mix");
  EXPECT_EQ(Desktop().fileRequests[0].extensions, std::vector<std::string>{"qvmpreset"});
  // The export must match the preset file byte for byte.
  EXPECT_EQ(ReadTestFile(target), ReadTestFile(PresetPath(0)));

  // A folder where the file should go cannot take it.
  fs::create_directories(mConfig.Path() / "taken.qvmpreset" / "x");
  Menu().ExportPreset((mConfig.Path() / "taken.qvmpreset").string());
  EXPECT_EQ(Messages(), std::vector<std::string>{"A new file could not be created. Please try again."});
}

TEST_F(PresetMenuFlowsTest, ReplacingAPresetFileInUseIsRefused)
{
  SetFromEditor(LoudnessTarget, -16);
  SaveAs("Mix");
  const std::string before = ReadTestFile(PresetPath(0));
  // Another program holds a lock on the preset file.
  FileLockHolder holder(PresetPath(0));
  // Without a held lock the replacement would go through, and the failures below would say nothing
  // about files in use.
  ASSERT_TRUE(holder.Held());

  SetFromEditor(LoudnessTarget, -10);
  Answer(kAnswerYes);
  SaveAs("Mix");
  Answer(kAnswerYes);
  Menu().ImportPreset(ExternalPreset("mix.qvmpreset", "Mix"));
  // Each attempt asks first and only then finds the file locked, which gives a question and a
  // refusal for the save and the same pair for the import.
  EXPECT_EQ(Messages(), (std::vector<std::string>{kReplaceQuestion, kInUse, kReplaceQuestion, kInUse}));
  EXPECT_EQ(ReadTestFile(PresetPath(0)), before);
  // The direct form skips the question, so only the refusal is added.
  EXPECT_FALSE(Menu().ImportPresetDirect(ExternalPreset("mix2.qvmpreset", "Mix")));
  EXPECT_EQ(Messages().back(), kInUse);
  holder.Release();
}

TEST_F(PresetMenuFlowsTest, AFullPresetFolderRefusesNewPresetsInsteadOfWritingUnreachableFiles)
{
  SaveAs("Template");
  // File 0 is the template, so the copies take numbers 1 to kMaxCustomPresets - 1 and no number is
  // left. They are copied behind the menu's back, so the refusals depend on it noticing the files
  // in the folder.
  for (int n = 1; n < kMaxCustomPresets; ++n)
    fs::copy_file(PresetPath(0), PresetPath(n));
  SaveAs("One more");
  EXPECT_EQ(Messages(), std::vector<std::string>{"An error occurred while saving the preset."});
  // The same full folder is reported with different texts: saving has its own message, importing
  // the one about creating a new file.
  Menu().ImportPreset(ExternalPreset("new.qvmpreset", "New"));
  EXPECT_EQ(Messages().back(), "A new file could not be created. Please try again.");
  EXPECT_EQ(PresetFileCount(), static_cast<size_t>(kMaxCustomPresets));
}

TEST_F(PresetMenuFlowsTest, AnswersArrivingAfterTheMenuIsGoneChangeNothing)
{
  // The editor's own box answers later, possibly after the menu was destroyed with its page.
  auto* box = new RecordingMessageBox();
  mEditor->AddControl(box);
  mEditor->SetMessageBoxControl(box);
  mEditor->EnableCustomMessageBox(true);
  ASSERT_TRUE(Menu().OnItemChosen(1));
  // The name is still free here, so this save asks nothing; only the second one further down adds
  // a question.
  SaveAs("Mix");
  const std::string before = ReadTestFile(PresetPath(0));
  ASSERT_TRUE(Menu().OnItemButtonClick(500, StandardDropDownMenu::kRowDelete));
  SaveAs("Mix");
  Menu().ImportPreset(ExternalPreset("mix.qvmpreset", "Mix"));
  // With a measurement present, choosing another preset has to be confirmed first, so OnItemChosen
  // returns false and leaves its question open.
  Measure(2.0);
  EXPECT_FALSE(Menu().OnItemChosen(5));
  ASSERT_EQ(box->boxes.size(), 4u) << "delete, save, import and apply questions";
  // Taken while all four questions are open, so any difference afterwards comes from the late
  // answers.
  const std::vector<double> values = Values();
  const int64_t length = MeasuredLength();

  // The meter's link to the menu is cleared before the menu is destroyed, so that it does not
  // point to a dead object.
  mMeter->GetEditorLinks().presetMenu = nullptr;
  mMenu.reset();
  // The size is read again on each pass, so a box raised by one of the answers would be answered
  // as well.
  for (std::size_t i = 0; i < box->boxes.size(); ++i)
    box->Answer(i, kAnswerYes);
  // A delete that still ran would remove this file, and an apply that still ran would show in the
  // parameter values below.
  EXPECT_EQ(ReadTestFile(PresetPath(0)), before);
  EXPECT_EQ(PresetFileCount(), 1u);
  EXPECT_EQ(Values(), values);
  EXPECT_EQ(MeasuredLength(), length);
}
