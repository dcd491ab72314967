// The export page's settings controls on the meter's headless editor: the folder menu with its
// scripted folder dialog and the "Settings" store, the file-name field with its typing filter,
// the custom-logo button, and the export name and folder carried by the measurement state.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "common/SettingsStore.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/BrowseExportLogo.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "meter/export/ExportPathSelection.h"
#include "meter/export/FileNameChars.h"
#include "platform/WindowSink.h"
#include "tests/meter/editor/support_control_editor.h"
#include "tests/meter/editor/support_control_image.h"
#include "tests/meter/support_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace Param;
namespace fs = std::filesystem;

// Windows virtual-key codes, the form in which Key hands a press to the editor.
constexpr int kVkReturn = 13;
constexpr int kVkEscape = 27;
constexpr int kVkBackspace = 8;
// Left, top, right, bottom in the editor's coordinates. The tests press at fixed points that must
// stay inside these: (100, 95) lies in the name field and (50, 135) in the logo button.
const RectF kMenuRect(20, 40, 220, 70);
const RectF kFieldRect(20, 80, 320, 110);
const RectF kLogoRect(20, 120, 160, 150);

// The controls under test write their results into the one export control held here, so a test
// acts on a menu or field and reads the outcome from mExport.
class ExportSettingsTest : public ControlEditorTest
{
protected:
  // The two folders have to be in place before AddMenu, because the menu already sends a folder to
  // the export control while it is constructed.
  void SetUp() override
  {
    ControlEditorTest::SetUp();
    mPlatform.desktop.desktopFolder = "/home/ana/Desktop";
    mPlatform.desktop.documentsFolder = "/home/ana/Documents";
  }

  SettingsStore& Settings() { return mMeter->GetSettingsStore(); }
  // The fallback "(none)" tells a key that was never written from one stored as an empty string.
  std::string StoredCustomFolder() { return Settings().GetString("Settings", "Custom Export Path", "(none)"); }
  void Set(int paramIdx, double value) { P(paramIdx).Set(value); }
  ExportPathSelection* AddMenu()
  {
    return Add(new ExportPathSelection(mMeter.get(), &Settings(), mEditor, kMenuRect, &mExport));
  }
  ExportFileNameSelector* AddField() { return Add(new ExportFileNameSelector(mMeter.get(), kFieldRect, &mExport)); }
  // The window's redraw check: menus run UpdateStyle in it.
  void RedrawCheck()
  {
    // The rectangle itself is of no interest; the call is made for the work the controls do during
    // the check.
    RectF dirty;
    mEditor->IsDirty(dirty);
  }
  // The entry closes at the window's next timer tick; a committed text reaches its field then.
  void Key(int virtualKey)
  {
    mEditor->OnKeyDown(virtualKey, WindowModifiers());
    mPlatform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs);
  }

  ExportCreatePDF mExport{nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40)}; // the controls only point at it
};

// Item ids and the values of ExportFolderChoice are the same numbers: 0 desktop, 1 documents, 2
// custom.
TEST_F(ExportSettingsTest, FolderMenuSendsEachChoiceToTheExportControlAndStoresTheCustomFolder)
{
  ExportPathSelection* menu = AddMenu();
  EXPECT_EQ(mExport.GetExportFolder(), "/home/ana/Desktop");
  EXPECT_EQ(menu->FindItem(0)->listText, "DESKTOP");
  EXPECT_EQ(menu->FindItem(2)->listText, "CUSTOM");

  // The last row repeats CUSTOM after a visit to DESKTOP, so it shows that a deliberate choice
  // opens the dialog even though a custom folder is already stored.
  const struct
  {
    int id;
    const char* folder;
    const char* shown;
  } rows[] = {
      {1, "/home/ana/Documents", "DOCUMENTS"},
      {2, "/srv/loudness/out/", "/srv/loudness/out/"},
      {0, "/home/ana/Desktop", "DESKTOP"},
      {2, "/srv/loudness/out/", "/srv/loudness/out/"}, // asks again
  };
  for (const auto& row : rows)
  {
    // The answer must be queued before the choice, since the dialog is answered inside
    // OnItemChosen. It has no trailing slash, yet the folder arrives as "/srv/loudness/out/": the
    // menu adds the separator.
    if (row.id == 2)
      mPlatform.desktop.QueueFolderAnswer(true, "/srv/loudness/out");
    EXPECT_TRUE(menu->OnItemChosen(row.id)) << row.id;
    RedrawCheck();
    EXPECT_EQ(Value(ExportFolderChoice), row.id);
    EXPECT_EQ(mExport.GetExportFolder(), row.folder) << row.id;
    EXPECT_EQ(menu->GetShownText(), row.shown) << row.id;
  }
  // Two of the four rows choose CUSTOM, hence two dialogs.
  ASSERT_EQ(mPlatform.desktop.folderTitles.size(), 2u);
  EXPECT_EQ(mPlatform.desktop.folderTitles.back(), "Choose a Directory");
  EXPECT_EQ(StoredCustomFolder(), "/srv/loudness/out/");

  // The editor rebuilt (or another instance) with 28 at CUSTOM: the same folder, no question.
  ExportCreatePDF otherExport(nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40));
  // This menu is not added to the editor, so the redraw check would not reach it and UpdateStyle
  // is called by hand.
  ExportPathSelection other(mMeter.get(), &Settings(), mEditor, kMenuRect, &otherExport);
  other.UpdateStyle();
  EXPECT_EQ(otherExport.GetExportFolder(), "/srv/loudness/out/");
  EXPECT_EQ(other.GetShownText(), "/srv/loudness/out/");
  EXPECT_EQ(mPlatform.desktop.folderTitles.size(), 2u);
}

TEST_F(ExportSettingsTest, CancelledFolderDialogFallsBackToDesktopAtTheNextRedrawCheck)
{
  // An earlier pick is stored first, so that the test can tell whether a cancel overwrites it.
  Settings().SetString("Settings", "Custom Export Path", "/srv/old/");
  ExportPathSelection* menu = AddMenu();
  mPlatform.desktop.QueueFolderAnswer(false);
  EXPECT_TRUE(menu->OnItemChosen(2));
  // Until the next redraw check the parameter stays at CUSTOM while the export control has an
  // empty folder. The fallback is a separate, later step.
  EXPECT_EQ(Value(ExportFolderChoice), 2);
  EXPECT_EQ(mExport.GetExportFolder(), "");
  EXPECT_EQ(StoredCustomFolder(), "/srv/old/") << "a cancel keeps the folder picked earlier";

  RedrawCheck();
  EXPECT_EQ(Value(ExportFolderChoice), 0);
  EXPECT_EQ(mExport.GetExportFolder(), "/home/ana/Desktop");
  EXPECT_EQ(menu->GetShownText(), "DESKTOP");

  // Chosen again later (from a preset or a load), CUSTOM is the remembered folder again.
  Set(ExportFolderChoice, 2);
  // No answer is queued here: the folder has to come from the store.
  RedrawCheck();
  EXPECT_EQ(mExport.GetExportFolder(), "/srv/old/");
  EXPECT_EQ(StoredCustomFolder(), "/srv/old/");
}

// The parameter is set directly, as a load would do, and not through OnItemChosen. The menu
// therefore learns of the change in its redraw check.
TEST_F(ExportSettingsTest, FolderFollowsParameter28WhenALoadChangesIt)
{
  Settings().SetString("Settings", "Custom Export Path", "/srv/mine/");
  Set(ExportFolderChoice, 1);
  ExportPathSelection* menu = AddMenu();
  EXPECT_EQ(mExport.GetExportFolder(), "/home/ana/Documents") << "DOCUMENTS at construction";
  const struct
  {
    int choice;
    const char* folder;
  } rows[] = {{2, "/srv/mine/"}, {0, "/home/ana/Desktop"}, {1, "/home/ana/Documents"}};
  for (const auto& row : rows)
  {
    Set(ExportFolderChoice, row.choice);
    RedrawCheck();
    EXPECT_EQ(mExport.GetExportFolder(), row.folder) << row.choice;
    EXPECT_EQ(menu->GetCurrentFolder(), row.folder) << row.choice;
  }
}

TEST_F(ExportSettingsTest, RestoredFolderIsTakenOnlyWhileItIsAWritableFolder)
{
  // These rows need real paths, because a restored folder is tested against the disk. The
  // temporary configuration directory provides them.
  const fs::path kept = mConfig.Path() / "exports";
  fs::create_directories(kept);
  const fs::path aFile = mConfig.Path() / "not-a-folder";
  { std::ofstream(aFile) << "x"; }
  Settings().SetString("Settings", "Custom Export Path", "/srv/mine/");
  ExportPathSelection* menu = AddMenu();
  // An existing folder wins over the choice, whichever that is. A missing folder, a plain file and
  // an empty string give the folder of the current choice. The restored text is used as it stands:
  // the last row has no trailing slash and gets none, unlike a folder from the dialog.
  const struct
  {
    int choice;
    std::string restored;
    std::string expected;
  } rows[] = {
      {0, kept.string() + "/", kept.string() + "/"},
      {0, (mConfig.Path() / "gone").string() + "/", "/home/ana/Desktop"},
      {1, aFile.string(), "/home/ana/Documents"},
      {1, "", "/home/ana/Documents"},
      {2, (mConfig.Path() / "gone").string(), "/srv/mine/"},
      {2, kept.string(), kept.string()},
  };
  for (const auto& row : rows)
  {
    // The parameter is set before the restore and the redraw check comes last, so the rows also
    // show that the check keeps a restored folder and does not put the choice's folder over it.
    Set(ExportFolderChoice, row.choice);
    menu->RestoreFolder(row.restored);
    RedrawCheck();
    EXPECT_EQ(mExport.GetExportFolder(), row.expected) << row.choice << " " << row.restored;
  }
  EXPECT_EQ(StoredCustomFolder(), "/srv/mine/") << "a restored folder is not the user's stored choice";
}

TEST(FileNameChars, RemovesTheNineRefusedCharactersOnly)
{
  // The bytes \xC3\xA4 are one UTF-8 letter. Bytes of such letters are all 0x80 or above and
  // cannot match the refused ASCII characters, so the letter survives. Dots and spaces stay too,
  // at the ends as well.
  const struct
  {
    const char* in;
    const char* out;
  } rows[] = {
      {"a/b:c?", "abc"},
      {"\\/:*?\"<>|", ""},
      {"Mix v1.2 - final (2).", "Mix v1.2 - final (2)."},
      {"Kl\xC3\xA4nge: \"live\" <A|B>", "Kl\xC3\xA4nge live AB"},
      {"a\\b*c\"d<e>f|g", "abcdefg"},
      {" .name. with spaces. ", " .name. with spaces. "},
  };
  for (const auto& row : rows)
  {
    // A copy, because the function edits the string in place.
    std::string name = row.in;
    RemoveInvalidFileNameChars(name);
    EXPECT_EQ(name, row.out) << row.in;
  }
}

TEST_F(ExportSettingsTest, SetFileNameCleansTheNameAndPutsTheDefaultForAnEmptyOne)
{
  ExportFileNameSelector* field = AddField();
  EXPECT_EQ(mExport.GetFileName(), "Quorvan Meter Export");
  const struct
  {
    const char* in;
    const char* out;
  } rows[] = {
      {"a/b:c?", "abc"},
      {"", "Quorvan Meter Export"},
      {"Mix 1", "Mix 1"},
      {"???", "Quorvan Meter Export"}, // nothing left: never a hidden ".csv"
  };
  for (const auto& row : rows)
  {
    field->SetFileName(row.in);
    EXPECT_EQ(field->GetFileName(), row.out) << row.in;
    EXPECT_EQ(mExport.GetFileName(), row.out) << row.in;
  }
}

TEST_F(ExportSettingsTest, TypingRefusesTheCharactersAndAnEmptyEntryStaysEmpty)
{
  ExportFileNameSelector* field = AddField();
  // The same nine characters that RemoveInvalidFileNameChars drops. The flag makes the list one of
  // refused characters, not of permitted ones.
  EXPECT_STREQ(field->GetTextEntryCharacters(), "\\/:*?\"<>|");
  EXPECT_TRUE(field->GetTextEntryRefusesCharacters());

  field->OnMouseDown(100, 95, MouseModifiers(true));
  ASSERT_TRUE(mEditor->IsTextEntryOpen());
  EXPECT_TRUE(field->IsEditing());
  EXPECT_EQ(mEditor->GetTextEntryBuffer().TextUtf8(), "Quorvan Meter Export");
  EXPECT_EQ(mEditor->GetTextEntryRect(), field->GetTextArea());
  // The typed text replaces the old name instead of being appended, and the filter drops the colon
  // and the question mark: "Live: take 2?" becomes "Live take 2".
  mEditor->OnTextInput("Live: take 2?");
  Key(kVkReturn);
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(field->GetFileName(), "Live take 2");
  EXPECT_EQ(mExport.GetFileName(), "Live take 2");

  // Text that reaches the field past the filter is cleaned when the entry completes.
  field->OnTextEntryDone("a<b>|c*d");
  EXPECT_EQ(mExport.GetFileName(), "abcd");

  field->OnMouseDown(100, 95, MouseModifiers(true));
  // One backspace clears all of "abcd", since the entry opens with its text selected.
  Key(kVkBackspace);
  Key(kVkReturn);
  EXPECT_EQ(field->GetFileName(), "");
  EXPECT_EQ(mExport.GetFileName(), "") << "only SetFileName puts the default in";

  // Escape closes the entry without a report: the field shows its name again.
  field->OnMouseDown(100, 95, MouseModifiers(true));
  mEditor->OnTextInput("never");
  Key(kVkEscape);
  RedrawCheck();
  EXPECT_FALSE(field->IsEditing());
  // The name was empty before this entry, so an empty name shows that "never" was dropped.
  EXPECT_EQ(field->GetFileName(), "");
}

TEST_F(ExportSettingsTest, LogoButtonAddsAndRemovesAndKeepsThePathInTheStore)
{
  auto* logo = new BrowseExportLogo(mMeter.get(), &Settings(), kLogoRect);
  mEditor->AddControl(logo);
  logo->SetExportControl(&mExport);
  EXPECT_EQ(logo->GetShownText(), "ADD");

  // A cancelled dialog: no logo, and the empty path is stored.
  logo->OnMouseDown(50, 135, MouseModifiers(true));
  // No answer was queued, and the scripted dialog counts that as a cancel. The request is recorded
  // all the same.
  ASSERT_EQ(mPlatform.desktop.fileRequests.size(), 1u);
  EXPECT_FALSE(mPlatform.desktop.fileRequests[0].save);
  EXPECT_EQ(mPlatform.desktop.fileRequests[0].extensions, std::vector<std::string>{"png"});
  EXPECT_EQ(logo->GetLogoPath(), "");
  EXPECT_EQ(Settings().GetString("Settings", "Custom Logo Path", "(none)"), "");

  mPlatform.desktop.QueueFileAnswer(true, "/home/ana/logos/studio.png");
  logo->OnMouseDown(50, 135, MouseModifiers(true));
  EXPECT_EQ(mExport.GetCustomLogoPath(), "/home/ana/logos/studio.png");
  EXPECT_EQ(Settings().GetString("Settings", "Custom Logo Path", ""), "/home/ana/logos/studio.png");
  // The button shows the last part of the path; the export control and the store keep the full
  // path.
  EXPECT_EQ(logo->GetShownText(), "studio.png");
  logo->OnMouseOver(50, 135, MouseModifiers());
  EXPECT_EQ(logo->GetShownText(), "REMOVE");
  logo->OnMouseOut();
  EXPECT_EQ(logo->GetShownText(), "studio.png");

  // Another instance takes the stored logo when it is given its export control.
  ExportCreatePDF otherExport(nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40));
  BrowseExportLogo other(mMeter.get(), &Settings(), kLogoRect);
  other.SetExportControl(&otherExport);
  EXPECT_EQ(otherExport.GetCustomLogoPath(), "/home/ana/logos/studio.png");

  // With a logo set, a press removes it without any dialog.
  logo->OnMouseOver(50, 135, MouseModifiers());
  logo->OnMouseDown(50, 135, MouseModifiers(true));
  // Still two: the cancelled dialog and the one that picked the logo.
  EXPECT_EQ(mPlatform.desktop.fileRequests.size(), 2u);
  EXPECT_EQ(logo->GetLogoPath(), "");
  EXPECT_EQ(mExport.GetCustomLogoPath(), "");
  EXPECT_EQ(Settings().GetString("Settings", "Custom Logo Path", "(none)"), "");
  EXPECT_EQ(logo->GetShownText(), "ADD");
}

TEST_F(ExportSettingsTest, GreyedLogoButtonFadesOutAndBack)
{
  // The button starts at 0, 0 and has the size of the image, so control and pixel coordinates
  // agree. The test clock drives the fade, which keeps the timings independent of the machine.
  BrowseExportLogo* logo = Add(new BrowseExportLogo(mMeter.get(), &Settings(), RectF(0, 0, 140, 30), mClock));
  ControlImage image(*mEditor, 140, 30);
  // Each call draws the button and returns the alpha byte of one pixel. Calls whose result is
  // ignored are made for the draw, which gives the fade its starting time.
  const auto alphaInBox = [&] {
    image.Render(*logo);
    return static_cast<int>(image.Pixel(12, 15) >> 24);
  };
  EXPECT_GT(alphaInBox(), 200) << "the accent box";
  logo->GrayOut(true);
  alphaInBox(); // the fade starts at the draw
  Advance(400);
  EXPECT_LT(alphaInBox(), 10) << "greyed: faded out";
  logo->GrayOut(false);
  alphaInBox();
  Advance(250);
  // 250 ms into a 600 ms fade. The wide bounds prove a partial value without fixing the curve.
  const int halfway = alphaInBox();
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 250) << "0.6 s back";
  // 250 + 450 = 700 ms, past the end of the fade.
  Advance(450);
  EXPECT_GT(alphaInBox(), 200);
}

TEST_F(ExportSettingsTest, StateCarriesTheExportNameAndFolderBackToTheFields)
{
  // A real directory, because the load takes the saved folder only if it exists.
  const fs::path documents = mConfig.Path() / "Documents";
  fs::create_directories(documents);
  mPlatform.desktop.documentsFolder = documents.string();
  Set(ExportFolderChoice, 1);
  // A reference, so the assignments below link the controls in the meter itself.
  MeterEditorLinks& links = mMeter->GetEditorLinks();
  ExportPathSelection* menu = AddMenu();
  ExportFileNameSelector* field = AddField();
  links.exportControl = &mExport;
  links.exportFolderMenu = menu;
  links.exportFileNameSelector = field;
  mMeter->OnEditorTick();
  field->SetFileName("Concert 2026");
  // Every save from this meter follows a tick made after the last name change.
  mMeter->OnEditorTick();
  const StateChunk saved = SaveChunk(*mMeter);

  // Changed after the save, then the state loaded on a machine whose documents folder is elsewhere.
  field->SetFileName("Other");
  ASSERT_TRUE(menu->OnItemChosen(0));
  mMeter->OnEditorTick();
  // The two possible sources now differ: the saved path still exists, while the DOCUMENTS choice
  // would give "/nowhere/Documents".
  mPlatform.desktop.documentsFolder = "/nowhere/Documents";
  // LoadState returns the position after the last byte read; equality with the size means the
  // whole chunk was consumed.
  ASSERT_EQ(mMeter->LoadState(saved, 0), saved.Size());
  mMeter->OnEditorTick();
  RedrawCheck();
  EXPECT_EQ(Value(ExportFolderChoice), 1);
  EXPECT_EQ(field->GetFileName(), "Concert 2026");
  EXPECT_EQ(mExport.GetFileName(), "Concert 2026");
  EXPECT_EQ(mExport.GetExportFolder(), documents.string()) << "the state's folder exists: taken";

  // A state whose folder is gone: the folder of the user's choice instead.
  fs::remove_all(documents);
  // The same chunk again, with its folder deleted: choice 1 now leads to the current documents
  // folder.
  ASSERT_EQ(mMeter->LoadState(saved, 0), saved.Size());
  mMeter->OnEditorTick();
  RedrawCheck();
  EXPECT_EQ(mExport.GetExportFolder(), "/nowhere/Documents");

  // A save writes the current name and folder; a meter without an editor carries them on.
  field->SetFileName("Final:Mix");
  mMeter->OnEditorTick();
  const StateChunk again = SaveChunk(*mMeter);
  // This meter has no export controls linked, so name and folder stay in the state extras. The
  // folder is kept although it does not exist here.
  auto reader = MakeStateTestMeter();
  ASSERT_EQ(reader->LoadState(again, 0), again.Size());
  EXPECT_EQ(reader->GetStateExtras().exportFileName, "FinalMix");
  EXPECT_EQ(reader->GetStateExtras().exportFolder, "/nowhere/Documents");
  // A tick without linked controls must not clear the extras before the next save.
  reader->OnEditorTick();
  const StateChunk carried = SaveChunk(*reader);
  auto third = MakeStateTestMeter();
  ASSERT_EQ(third->LoadState(carried, 0), carried.Size());
  EXPECT_EQ(third->GetStateExtras().exportFileName, "FinalMix");
  // The links are plain pointers, and mExport, a member of this class, is destroyed before the
  // base class's members. Clearing them leaves the meter nothing to follow during teardown.
  links = MeterEditorLinks();
}
} // namespace
