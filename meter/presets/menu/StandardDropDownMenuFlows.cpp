// The preset menu's user flows: the bar (SET DEFAULT, IMPORT, SAVE PRESET), the row buttons
// (export, rename, delete), the name entry and the answers of their questions.

#include "meter/presets/menu/StandardDropDownMenu.h"

#include "platform/posix/FileUtils.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/presets/SettingsFile.h"
#include "common/WDL_String.h"

namespace
{
constexpr int kPresetIndex = 21;
constexpr const char* kPresetExtension = "qvmpreset";
// The bar's button row and the name entry's margins, in logical units.
constexpr float kBarButtonHeight = 25.f;
constexpr float kListTextSize = 13.f;
// With a size of 13 the insets are 16.25 and 3.25, which makes the entry 18.5 high inside a button
// row of 25.
constexpr float kEntryInsetX = 1.25f * kListTextSize;
constexpr float kEntryInsetY = 0.25f * kListTextSize;

constexpr const char* kErrorTitle = "Error";
constexpr const char* kNameBlank = "The preset name cannot be invisible!";
constexpr const char* kSaveFailed = "An error occurred while saving the preset.";
constexpr const char* kImportFailed = "An error occurred while importing the preset.";
constexpr const char* kCopyFailed = "A new file could not be created. Please try again.";
constexpr const char* kFileInUse = "The file is in use. Please close all applications that have opened this file!";
constexpr const char* kReplaceQuestion =
    "A preset with this name already exists. Do you want to replace the existing preset?";

bool Inside(const RectF& rect, float x, float y)
{
  return !rect.IsAllZero() && x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Only the space character counts as invisible. An empty text is blank too, but OnTextEntryDone
// has already left by then.
bool IsBlank(const std::string& text)
{
  return text.find_first_not_of(' ') == std::string::npos;
}
} // namespace

// ---- The bar under the list ----

void StandardDropDownMenu::LayoutPresetBar(const RectF& barRect)
{
  // Each button sits in its own third, with the outer two shifted 5 units towards the middle. For
  // a bar 360 wide starting at 0 the centres are 60, 180 and 300, which gives 10 to 120, 138 to
  // 222 and 240 to 350.
  const float third = barRect.W() / 3.f;
  const float middle = (barRect.top + barRect.bottom) / 2.f;
  const float top = middle - kBarButtonHeight / 2.f;
  const float bottom = middle + kBarButtonHeight / 2.f;
  auto centre = [&](int i) { return barRect.left + third * (static_cast<float>(i) + 0.5f); };
  mBarButtons[kBarSetDefault] = RectF(centre(0) - 50.f, top, centre(0) + 60.f, bottom);
  mBarButtons[kBarImport] = RectF(centre(1) - 42.f, top, centre(1) + 42.f, bottom);
  mBarButtons[kBarSavePreset] = RectF(centre(2) - 60.f, top, centre(2) + 50.f, bottom);
}

// True means the press was used by a button; a press in the gaps returns false. The test relies on
// the rectangles from the last LayoutPresetBar.
bool StandardDropDownMenu::OnPresetBarClick(float x, float y)
{
  if (mPlug == nullptr)
    return false;
  const int current = mPlug->GetParam(kPresetIndex)->Int();
  if (Inside(mBarButtons[kBarSetDefault], x, y))
  {
    // A second press on the default preset gives the default back to DEFAULT; a selection
    // without an entry cannot be a default.
    const bool selectable = FindItem(current) != nullptr;
    // The one expression covers three cases: the current default is pressed again, the selection
    // has no entry, or a selectable preset becomes the new default. The first two store
    // kDefaultPresetId.
    StoreDefaultPresetId(current == mDefaultPresetId || !selectable ? kDefaultPresetId : current);
    MarkDefaultPreset();
    return true;
  }
  if (Inside(mBarButtons[kBarImport], x, y))
  {
    if (IGraphics* editor = Editor())
    {
      WDL_String file;
      WDL_String folder;
      editor->GetDesktopFolder(folder);
      editor->PromptForFile(file, folder, 0, kPresetExtension,
                            [this](const WDL_String& chosen, const WDL_String&) { ImportPreset(chosen.Get()); });
    }
    return true;
  }
  if (Inside(mBarButtons[kBarSavePreset], x, y))
  {
    // The entry runs across the whole button row, from the first button's left edge to the last
    // one's right edge. With buttons from 10 to 350 it spans 26.25 to 333.75.
    const RectF& left = mBarButtons[kBarSetDefault];
    const RectF& right = mBarButtons[kBarSavePreset];
    // The save entry is not a rename, whatever a cancelled rename entry left behind.
    mRenameId = -1;
    // DrawPresetBar leaves the buttons out while this is set, so they do not show around the
    // entry.
    mSaveEntryOpen = true;
    OpenNameEntry(RectF(left.left + kEntryInsetX, right.top + kEntryInsetY, right.right - kEntryInsetX,
                        right.bottom - kEntryInsetY),
                  ListTextOf(current));
    SetDirty();
    return true;
  }
  return false;
}

// The rectangle is recorded even when it is all zero, but no entry is created then. A rename whose
// row has no place in the pop-up takes that path.
void StandardDropDownMenu::OpenNameEntry(const RectF& rect, const std::string& text)
{
  mNameEntryRect = rect;
  mNameEntry.SetTargetRect(rect);
  if (IGraphics* editor = Editor(); editor != nullptr && !rect.IsAllZero())
    editor->CreateTextEntry(&mNameEntry, mNameEntryStyle, rect, kNameEntryMaxLength, text.c_str());
}

// ---- Row buttons ----

bool StandardDropDownMenu::OnItemButtonClick(int id, int buttonType)
{
  // Only custom presets have a file to act on. Their file number is the id less
  // kFirstCustomPresetId, and PresetFilePath expects that number, not the id.
  if (mPlug == nullptr || !IsCustomPresetId(id))
    return false;
  switch (buttonType)
  {
  case kRowExport:
  {
    // The path arrives later through the prompt's callback, so ExportPreset reads the id from this
    // member.
    mExportId = id;
    std::string name;
    // The name stored inside the file is offered as the file name. If it cannot be read, the
    // prompt does not open and the click counts as unused.
    if (!ReadSettingsFileName(PresetFilePath(id - kFirstCustomPresetId), name))
      return false;
    if (IGraphics* editor = Editor())
    {
      WDL_String file;
      file.Set(name.c_str());
      WDL_String folder;
      editor->GetDesktopFolder(folder);
      editor->PromptForFile(file, folder, 1, kPresetExtension,
                            [this](const WDL_String& chosen, const WDL_String&) { ExportPreset(chosen.Get()); });
    }
    return true;
  }
  case kRowRename:
  {
    // A value of zero or more tells OnTextEntryDone to rename instead of save. Clearing
    // mSaveEntryOpen brings the bar's buttons back if a save entry was open.
    mRenameId = id;
    mSaveEntryOpen = false;
    const RectF row = GetItemRectInPopup(id);
    OpenNameEntry(row.IsAllZero() ? RectF()
                                  : RectF(row.left + 20.f, row.top + 3.25f, row.right - 65.f, row.bottom - 3.25f),
                  ListTextOf(id));
    SetDirty();
    return true;
  }
  case kRowDelete:
    // DeletePreset gets only the answer, so the id waits here until the question is closed.
    mDeleteId = id;
    ShowMessage("Do you want to delete \"" + ListTextOf(id) + "\" preset?", "Delete Preset", kBoxYesNo,
                AnswerWhileAlive([this](int answer) { DeletePreset(answer); }));
    return true;
  default:
    return false;
  }
}

void StandardDropDownMenu::ExportPreset(const std::string& path)
{
  // An empty path ends the export silently.
  if (path.empty() || !IsCustomPresetId(mExportId))
    return;
  if (!CopyFileCreatingFolders(PresetFilePath(mExportId - kFirstCustomPresetId), path))
    ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
}

void StandardDropDownMenu::DeletePreset(int answer)
{
  // Any answer but yes leaves the file, the default and the selection as they are.
  if (answer != kAnswerYes || !IsCustomPresetId(mDeleteId))
    return;
  const int id = mDeleteId;
  const std::string path = PresetFilePath(id - kFirstCustomPresetId);
  // A file that is already missing is no error: the steps below still run, so the default, the
  // selection and the list stop referring to it.
  if (FileExistsUTF8(path))
    DeleteFileUTF8(path);
  // The next start must not look for a file that is gone.
  if (mDefaultPresetId == id)
    StoreDefaultPresetId(kDefaultPresetId);
  // The selection moves off the deleted preset before the list is rebuilt without it.
  if (mPlug->GetParam(kPresetIndex)->Int() == id)
    OnItemChosen(kDefaultPresetId);
  mDeleteId = -1;
  BuildMenu();
}

// ---- The name entry ----

void StandardDropDownMenu::OnTextEntryDone(const std::string& text)
{
  // The name is kept because SavePreset may need it after the replace question, when this call has
  // long returned.
  mTypedName = text;
  // The id is copied first, since the member is cleared before any of the early returns below.
  const int renameId = mRenameId;
  // Whatever happens, the entry is done: a pending rename does not carry over to the next one.
  mRenameId = -1;
  mSaveEntryOpen = false;
  // An empty text closes the entry without a message, whereas one made of spaces gets an error.
  if (text.empty() || mPlug == nullptr)
    return;
  if (IsBlank(text))
  {
    ShowMessage(kNameBlank, kErrorTitle, kBoxOk);
    return;
  }
  // This number is only a marker for the name search. SaveCurrentAsNew lets WriteNewPresetFile
  // pick the number it really uses.
  mNewNumber = mPresets.NextFreePresetNumber();
  if (renameId < 0)
  {
    // Presets are numbered from zero or above, so -1 means the name is free and the preset is
    // saved without a question.
    mExistingNumber = FindPresetNamed(text, mNewNumber);
    if (mExistingNumber >= 0)
    {
      ShowMessage(kReplaceQuestion, "Warning", kBoxYesNoCancel,
                  AnswerWhileAlive([this](int answer) { SavePreset(answer); }));
      return;
    }
    SaveCurrentAsNew(text);
    return;
  }
  // A rename keeps the file and its number; the name must not be one any preset has.
  if (AnyPresetNamed(text))
  {
    ShowMessage("A preset with \"" + text + "\" name already exists!\nPlease enter a unique name.", kErrorTitle,
                kBoxOk);
    return;
  }
  // The path comes from the id being renamed, so the preset keeps its id and a stored default or
  // selection still points to it.
  mDestinationPath = PresetFilePath(renameId - kFirstCustomPresetId);
  if (!mPresets.RenamePresetFile(mDestinationPath, text))
  {
    ShowMessage(kSaveFailed, kErrorTitle, kBoxOk);
    return;
  }
  // The list is rebuilt before the parameter change is announced, so whoever handles it finds the
  // new name.
  BuildMenu();
  // The exports print the selected preset's name.
  if (mPlug->GetParam(kPresetIndex)->Int() == renameId)
    mPlug->HandleParamChange(kPresetIndex, kParamSourceEditor);
}

// Yes overwrites the preset found by OnTextEntryDone, no keeps both by saving under a unique name,
// and cancel changes nothing. The name and number come from mTypedName and mExistingNumber, so
// those must survive until the answer.
void StandardDropDownMenu::SavePreset(int answer)
{
  if (answer == kAnswerYes)
  {
    mDestinationPath = PresetFilePath(mExistingNumber);
    // The lock is tested before writing, so the user is told to close the other application
    // instead of getting the general save error.
    if (IsFileLocked(mDestinationPath))
      ShowMessage(kFileInUse, kErrorTitle, kBoxOk);
    else
      SaveCurrentAs(mTypedName, mExistingNumber);
  }
  else if (answer == kAnswerNo)
  {
    // The free number is found now: a preset saved meanwhile under the one the question
    // saw is never overwritten.
    SaveCurrentAsNew(UniquePresetName(mTypedName));
  }
}

bool StandardDropDownMenu::SaveCurrentAsNew(const std::string& name)
{
  StateChunk block;
  // A failed serialisation and a failed write both end as -1 and share one error path. The block
  // is passed as a view into the chunk, so the chunk must live until the text has been built.
  const int number =
      mPlug->SerializeParams(block)
          ? mPresets.WriteNewPresetFile(BuildSettingsFileText(
                mPlug->GetDecimalVersion(), name,
                std::string_view(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.Size()))))
          : -1;
  if (number < 0)
  {
    ShowMessage(kSaveFailed, kErrorTitle, kBoxOk);
    return false;
  }
  mDestinationPath = PresetFilePath(number);
  // Selection comes last, because the rebuilt list can only show the preset once its file exists.
  SelectCustomPreset(number);
  return true;
}

// The bytes become a new preset file as they are, so the name inside them is the one listed.
// Unlike SaveCurrentAsNew, this leaves the current selection alone.
bool StandardDropDownMenu::ImportAsNew(const std::string& bytes)
{
  const int number = mPresets.WriteNewPresetFile(bytes);
  if (number < 0)
  {
    ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
    return false;
  }
  mDestinationPath = PresetFilePath(number);
  BuildMenu();
  return true;
}

// Writes to a given number, replacing what is there, and selects the preset only if the write
// succeeded.
bool StandardDropDownMenu::SaveCurrentAs(const std::string& name, int number)
{
  mDestinationPath = PresetFilePath(number);
  if (!SavePresetFile(*mPlug, name, mDestinationPath))
  {
    ShowMessage(kSaveFailed, kErrorTitle, kBoxOk);
    return false;
  }
  SelectCustomPreset(number);
  return true;
}

void StandardDropDownMenu::SelectCustomPreset(int number)
{
  // The list first, so the parameter's change handling finds the new entry's name.
  BuildMenu();
  // This turns a file number back into a parameter value, the reverse of the subtraction used for
  // PresetFilePath.
  WriteParamFromGUI(kPresetIndex, kFirstCustomPresetId + number);
}

// ---- Import ----

void StandardDropDownMenu::ImportPreset(const std::string& path)
{
  // The path is kept for ImportPresetReplace, which reads the source again once the question is
  // answered.
  mImportSourcePath = path;
  if (path.empty() || mPlug == nullptr)
    return;
  // PrepareImport shows its own error, so there is nothing to report here. On success it has set
  // mExistingNumber, which the next test depends on.
  if (!PrepareImport(path))
    return;
  if (mExistingNumber >= 0)
  {
    ShowMessage(kReplaceQuestion, "Warning", kBoxYesNoCancel,
                AnswerWhileAlive([this](int answer) { ImportPresetReplace(answer); }));
    return;
  }
  std::string bytes;
  // With no name clash the file is taken over byte for byte, and its text is not rebuilt.
  if (!ReadSettingsFileBytes(path, bytes))
    ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
  else
    ImportAsNew(bytes);
}

// Yes copies the source over the existing preset, no adds it under another name, and cancel only
// rebuilds the list.
void StandardDropDownMenu::ImportPresetReplace(int answer)
{
  if (answer == kAnswerYes)
  {
    mDestinationPath = PresetFilePath(mExistingNumber);
    if (IsFileLocked(mDestinationPath))
      ShowMessage(kFileInUse, kErrorTitle, kBoxOk);
    else if (!CopyFileCreatingFolders(mImportSourcePath, mDestinationPath))
      ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
    else
      BuildMenu();
    return;
  }
  if (answer == kAnswerNo)
  {
    // The source under a name no preset has, at the number free when the answer comes.
    StateChunk block;
    // The name is stored in the file, so a plain copy would bring the clash along. Only the
    // parameter block is taken from the source, and a new text is built around it with the unique
    // name.
    if (!ReadSettingsFile(mImportSourcePath, block))
    {
      ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
      return;
    }
    ImportAsNew(BuildSettingsFileText(
        mPlug->GetDecimalVersion(), UniquePresetName(mImportedName),
        std::string_view(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.Size()))));
    return;
  }
  BuildMenu();
}

// Imports without a question: a preset of the same name is replaced at once. Failures still show a
// message, and the result tells the caller whether a preset was written.
bool StandardDropDownMenu::ImportPresetDirect(const std::string& path)
{
  mImportSourcePath = path;
  if (path.empty() || mPlug == nullptr)
    return false;
  if (!PrepareImport(path))
    return false;
  if (mExistingNumber < 0)
  {
    std::string bytes;
    if (ReadSettingsFileBytes(path, bytes))
      return ImportAsNew(bytes);
    ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
    return false;
  }
  mDestinationPath = PresetFilePath(mExistingNumber);
  // The lock is tested before the copy, so a file in use gets its own message and is left
  // untouched.
  if (IsFileLocked(mDestinationPath))
  {
    ShowMessage(kFileInUse, kErrorTitle, kBoxOk);
    return false;
  }
  if (!CopyFileCreatingFolders(path, mDestinationPath))
  {
    ShowMessage(kCopyFailed, kErrorTitle, kBoxOk);
    return false;
  }
  BuildMenu();
  return true;
}

// Checks the source and sets up the state both import paths use. The members are assigned only
// after every check has passed, so a refused file leaves the earlier values in place. The decoded
// values are dropped: decoding them only proves that the block can be read.
bool StandardDropDownMenu::PrepareImport(const std::string& path)
{
  std::string name;
  StateChunk block;
  std::vector<double> values;
  // A file that would not load later is refused now, before it can replace a preset.
  if (!ReadSettingsFileName(path, name) || name.empty() || !ReadSettingsFile(path, block) ||
      !ParamValuesOfBlock(*mPlug, block, values))
  {
    ShowMessage(kImportFailed, kErrorTitle, kBoxOk);
    return false;
  }
  mImportedName = name;
  mNewNumber = mPresets.NextFreePresetNumber();
  // A match means the import would duplicate a name, and its number is the file to replace.
  mExistingNumber = FindPresetNamed(name, mNewNumber);
  return true;
}

// ---- Names ----

int StandardDropDownMenu::FindPresetNamed(const std::string& name, int otherThan) const
{
  std::vector<PresetRecord> records;
  mPresets.ListPresets(records);
  for (const PresetRecord& record : records)
    if (record.name == name && record.number != otherThan)
      return record.number;
  return -1;
}

// No number is skipped here, so a rename to the preset's present name also counts as taken.
bool StandardDropDownMenu::AnyPresetNamed(const std::string& name) const
{
  std::vector<PresetRecord> records;
  mPresets.ListPresets(records);
  for (const PresetRecord& record : records)
    if (record.name == name)
      return true;
  return false;
}

std::string StandardDropDownMenu::UniquePresetName(const std::string& name) const
{
  // The presets are listed once and every candidate is tested against that list, so the files are
  // not read again for each try.
  std::vector<PresetRecord> records;
  mPresets.ListPresets(records);
  auto taken = [&](const std::string& candidate) {
    for (const PresetRecord& record : records)
      if (record.name == candidate)
        return true;
    return false;
  };
  // Each suffix is added to the original name, not to the last candidate. If "Lead" and "Lead (1)"
  // are taken, the result is "Lead (2)".
  std::string candidate = name;
  // After 998 tries the last candidate is used even when it is taken.
  for (int n = 1; taken(candidate) && n <= 998; ++n)
    candidate = name + " (" + std::to_string(n) + ")";
  return candidate;
}
