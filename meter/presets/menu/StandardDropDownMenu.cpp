// The preset menu's list, its apply step with the reset question, and the modified mark.

#include "meter/presets/menu/StandardDropDownMenu.h"

#include "meter/presets/GlobalSettings.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/IPlugBase.h"
#include "engine/LoudnessMeter.h"
#include "meter/presets/SettingsFile.h"
#include "common/SettingsStore.h"

#include <algorithm>

namespace
{
constexpr int kMeasurementMode = 9;
constexpr int kChannelConfiguration = 20;
constexpr int kPresetIndex = 21;
constexpr int kPresetModified = 22;
constexpr int kLoudnessGateMenu = 96;
constexpr int kMomentaryWindowMs = 101;
constexpr int kClearMeasurements = 109;
constexpr int kStandardMomentaryMs = 400;
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kDefaultPresetIndexKey = "Default Preset Index";
constexpr const char* kDefaultListText = "    DEFAULT";
constexpr float kRowButtonSize = 26.f; // one row at list text size 13
constexpr float kListWidth = 300.f;    // before the row buttons
} // namespace

StandardDropDownMenu::NameEntryTarget::NameEntryTarget(StandardDropDownMenu& menu) : IControl(RectF()), mMenu(menu)
{
  SetTextEntryLength(kNameEntryMaxLength);
}

void StandardDropDownMenu::NameEntryTarget::OnTextEntryDone(const char* text)
{
  mMenu.OnTextEntryDone(text != nullptr ? text : "");
}

StandardDropDownMenu::StandardDropDownMenu(IPlugBase* plug, SettingsStore* settings, const LoudnessMeter* engine,
                                           std::span<const int> globalExcludedParams, const RectF& rect)
    : QuorvanDropDownMenuControlBase(rect, kPresetIndex), mSettings(settings), mEngine(engine),
      mGlobalExcludedParams(globalExcludedParams.begin(), globalExcludedParams.end()), mPresets(plug, true),
      mNameEntry(*this)
{
  mPlug = plug;
  DropDownMenuStyle& style = Style();
  style.font = "OpenSans-SemiBold";
  style.headerFont = "OpenSans-ExtraBold";
  style.buttonTextSize = 15.f;
  style.listTextSize = 13.f;
  // The list opens upward from the button, with the action bar under it and three row buttons
  // of one row height (export, rename, delete) on every row.
  style.placement = 0;
  // A fixed width from the button's left edge, so that the bar's three buttons fit whatever the
  // names' widths.
  style.widthMode = 2;
  style.extraWidth = kListWidth;
  style.actionBar = true;
  style.rowButtons = true;
  style.rowButtonWidths = {kRowButtonSize, kRowButtonSize, kRowButtonSize};
  for (QKnobDesignQG& design : mBarDesigns)
    design.Init();
  if (mSettings != nullptr)
    mDefaultPresetId = mSettings->GetInt(kSettingsSection, kDefaultPresetIndexKey, kDefaultPresetId);
  BuildMenu();
}

StandardDropDownMenu::~StandardDropDownMenu()
{
  // An entry still open must not report to a menu that is gone.
  if (auto* window = dynamic_cast<IGraphicsWin*>(Editor()))
    if (window->GetTextEntryControl() == &mNameEntry)
      window->CancelTextEntry();
}

IGraphics* StandardDropDownMenu::Editor() const
{
  return IGraphics::FromPlug(mPlug);
}

void StandardDropDownMenu::ShowMessage(const std::string& text, const char* title, int kind,
                                       MessageBoxCallback answer)
{
  if (IGraphics* editor = Editor())
    editor->ShowMessageBox(text.c_str(), title, kind, std::move(answer));
}

// ---- The list ----

void StandardDropDownMenu::BuildMenu()
{
  // Folding a group survives the rebuild at every opening.
  const std::vector<int16_t> groupStates = GetGroupStates();
  ClearItems();
  for (const PresetMenuEntry& entry : PresetMenuEntries())
  {
    if (entry.IsHeader())
      AddGroupHeader(entry.id, entry.listText, true);
    else
      AddItem(entry.id, entry.listText, entry.buttonText);
  }
  std::vector<PresetRecord> records;
  mPresets.ListPresets(records);
  mCustomPresets.clear();
  mRowButtons.clear();
  for (PresetRecord& record : records)
  {
    // Only a file named by its own number can be reached through the id 500 + number; a name
    // like "abc" (number 0) would otherwise stand for the file "0".
    const int id = kFirstCustomPresetId + record.number;
    if (!IsStorableNumber(record.number) || record.fileName != std::to_string(record.number) ||
        FindItem(id) != nullptr)
      continue;
    AddItem(id, record.name, record.name);
    mCustomPresets.push_back(std::move(record));
    PresetRowButtons& buttons = mRowButtons.emplace_back();
    buttons.presetId = id;
    for (FloatAnimation& hover : buttons.hover)
    {
      if (mClock != nullptr)
        hover.SetClock(*mClock);
      hover.SetRange(0.f, 1.f, 0);
      hover.SetEasing(kEaseQuintOut);
      hover.SetForwardDuration(0.15f);
      hover.SetBackwardDuration(0.3f);
      hover.SetOwner(this);
    }
  }
  if (!groupStates.empty())
    SetGroupStates(groupStates);
  MarkDefaultPreset();
  SetDirty();
}

void StandardDropDownMenu::MarkDefaultPreset()
{
  // Id -1 belongs to the headers, which never carry the mark.
  MarkOnlyItem(mDefaultPresetId == kDefaultPresetId ? -1 : mDefaultPresetId);
}

// ---- Choosing a preset ----

StandardDropDownMenu::WatchedValues StandardDropDownMenu::CurrentWatchedValues() const
{
  WatchedValues now;
  now.measurementMode = mPlug->GetParam(kMeasurementMode)->Int();
  now.layout = ResolveChannelLayout(*mPlug, mPlug->GetParam(kChannelConfiguration)->Int());
  now.gateMenu = mPlug->GetParam(kLoudnessGateMenu)->Int();
  now.momentaryMs = mPlug->GetParam(kMomentaryWindowMs)->Int();
  return now;
}

bool StandardDropDownMenu::PredictWatchedValues(int id, WatchedValues& out) const
{
  out = CurrentWatchedValues();
  if (IsCustomPresetId(id))
  {
    StateChunk block;
    std::vector<double> values;
    if (!ReadSettingsFile(PresetFilePath(id - kFirstCustomPresetId), block) ||
        !ParamValuesOfBlock(*mPlug, block, values))
      return false;
    out.measurementMode = static_cast<int>(values[kMeasurementMode]);
    out.layout = ResolveChannelLayout(*mPlug, static_cast<int>(values[kChannelConfiguration]));
    out.gateMenu = static_cast<int>(values[kLoudnessGateMenu]);
    out.momentaryMs = static_cast<int>(values[kMomentaryWindowMs]);
    return true;
  }
  // A legacy preset reports every parameter as an editor change, the clearing one included.
  if (IsLegacyPresetId(id))
  {
    out.clearsAlways = true;
    return true;
  }
  if (const BuiltInPresetRow* row = FindBuiltInPreset(id))
  {
    const int gateMenu = GateMenuForRelativeGate(row->relativeGateLu);
    if (gateMenu >= 0)
      out.gateMenu = gateMenu;
    out.momentaryMs = kStandardMomentaryMs;
    return true;
  }
  // An id without a row applies the global settings only; the last stored momentary window wins.
  const GlobalSettings globals(*mPlug, mGlobalExcludedParams);
  for (const GlobalRecord& record : globals.ReadRecords())
    if (record.paramIdx == kMomentaryWindowMs && record.flag != GlobalSettings::kFlagEmpty)
      out.momentaryMs = static_cast<int>(mPlug->GetParam(kMomentaryWindowMs)->Constrain(record.value));
  return true;
}

bool StandardDropDownMenu::NeedsResetQuestion(int id, bool& readable) const
{
  readable = true;
  // The answer's own run does not ask again; any other choice, also one made while a
  // question is open, is decided afresh.
  if (mApplyingAnswer || mEngine == nullptr || mEngine->History100HzLength() <= 0)
    return false;
  WatchedValues next;
  readable = PredictWatchedValues(id, next);
  if (!readable)
    return false;
  const WatchedValues now = CurrentWatchedValues();
  return next.clearsAlways || next.gateMenu != now.gateMenu || next.momentaryMs != now.momentaryMs ||
         next.layout != now.layout || next.measurementMode != now.measurementMode;
}

bool StandardDropDownMenu::ApplyPreset(int id)
{
  if (mPlug == nullptr)
    return false;
  // The decision comes before any write, so a No (or a question still open) leaves the
  // parameters, the engine's windows, the measurement and the modified mark exactly as they
  // were; the mark goes only with a preset that was taken.
  bool readable = true;
  if (NeedsResetQuestion(id, readable))
  {
    mQuestionPending = true;
    mPendingPresetId = id;
    ++mQuestionSerial;
    mAppliedByAnswer = false;
    AskApplyQuestion(id);
    // A box that answered at once has applied and selected the preset already.
    const bool applied = mAppliedByAnswer;
    mAppliedByAnswer = false;
    return applied;
  }
  const bool taken = IsCustomPresetId(id) ? ApplyCustomPreset(id) : ApplyNonCustomPreset(id);
  if (taken)
    mTitleOverride.clear();
  mQuestionPending = false;
  mPendingPresetId = -1;
  return taken;
}

bool StandardDropDownMenu::ApplyCustomPreset(int id)
{
  const std::string path = PresetFilePath(id - kFirstCustomPresetId);
  // A file that does not read changes nothing.
  StateChunk block;
  std::vector<double> values;
  if (!ReadSettingsFile(path, block) || !ParamValuesOfBlock(*mPlug, block, values))
  {
    ShowMessage("An error occurred while reading the preset.", "Error", kBoxOk);
    return false;
  }
  StateChunk backup(4096);
  const bool backedUp = mPlug->SerializeParams(backup);
  preset_writes::ResetAllButSelectionToDefaults(*mPlug);
  if (!LoadPresetFile(*mPlug, path, kParamSourceHost))
  {
    if (backedUp)
      preset_writes::RestoreParams(*mPlug, backup);
    ShowMessage("An error occurred while reading the preset.", "Error", kBoxOk);
    return false;
  }
  WriteParamFromGUI(kPresetIndex, id);
  preset_writes::FinishCustomPreset(*mPlug);
  return true;
}

bool StandardDropDownMenu::ApplyNonCustomPreset(int id)
{
  if (IsLegacyPresetId(id))
  {
    // The file is read and checked before anything changes: a damaged or cut-short one
    // leaves the current settings and the menu's choice.
    const int n = id - (kFirstLegacyPresetId - 1);
    StateChunk block;
    std::vector<double> values;
    if (!ReadLegacyPresetBlock(*mPlug, n, kLegacyPresetPrefix, block) ||
        !ParamValuesOfBlock(*mPlug, block, values))
    {
      ShowMessage("An error occurred while reading the preset.", "Error", kBoxOk);
      return false;
    }
    GlobalSettings(*mPlug, mGlobalExcludedParams).Load();
    preset_writes::ResetAlertsToDefaults(*mPlug);
    LoadLegacyPreset(*mPlug, n, kLegacyPresetPrefix);
    preset_writes::FinishCustomPreset(*mPlug);
    return true;
  }
  // The global parameters take their stored values first.
  GlobalSettings(*mPlug, mGlobalExcludedParams).Load();
  preset_writes::ResetAlertsToDefaults(*mPlug);
  if (const BuiltInPresetRow* row = FindBuiltInPreset(id))
  {
    preset_writes::WriteBuiltInRow(*mPlug, *row);
    preset_writes::FinishBuiltInPreset(*mPlug);
  }
  return true;
}

void StandardDropDownMenu::AskApplyQuestion(int id)
{
  const std::string text = "Applying \"" + ListTextOf(id) +
                           "\" preset requires clearing all measurements.\nConfirm reset and apply new preset?";
  // An answer to a question that a later one has replaced is settled: it changes nothing.
  const int serial = mQuestionSerial;
  ShowMessage(text, "WARNING", kBoxYesNo, AnswerWhileAlive([this, serial](int answer) {
                if (serial == mQuestionSerial)
                  OnApplyAnswer(answer);
              }));
}

void StandardDropDownMenu::OnApplyAnswer(int answer)
{
  // A Yes to a question that another choice has settled since would apply no preset and
  // still clear the measurement.
  if (answer == kAnswerYes && mQuestionPending)
  {
    const int id = mPendingPresetId;
    // The answer's run does not ask again; it ends with the question settled.
    mApplyingAnswer = true;
    const bool applied = ApplyPreset(id);
    mApplyingAnswer = false;
    if (applied)
    {
      mPlug->HandleParamChange(kClearMeasurements, kParamSourceEditor);
      // The confirmed preset becomes the selected one, also when the answer came later.
      WriteParamFromGUI(kPresetIndex, id);
      mAppliedByAnswer = true;
    }
  }
  else if (answer == kAnswerNo)
  {
    mQuestionPending = false;
    mPendingPresetId = -1;
  }
}

// ---- Modified mark and name ----

void StandardDropDownMenu::SetPresetModified()
{
  if (mPlug == nullptr)
    return;
  mPlug->GetParam(kPresetModified)->Set(1.0);
  UpdateModifiedMark(true, mPlug->GetParam(kPresetIndex)->Int());
  SetDirty();
}

void StandardDropDownMenu::ClearPresetModified()
{
  if (mPlug != nullptr)
    mPlug->GetParam(kPresetModified)->Set(0.0);
  mTitleOverride.clear();
  SetDirty();
}

void StandardDropDownMenu::UpdateModifiedMark(bool modified, int presetId)
{
  if (presetId == kDefaultPresetId || presetId == kNoPresetId)
    return;
  const Item* item = FindItem(presetId);
  if (item == nullptr || item->groupHeader)
    return;
  mTitleOverride = modified ? "*" + item->buttonText : item->buttonText;
}

std::string StandardDropDownMenu::GetSelectedPresetName() const
{
  if (mPlug == nullptr)
    return std::string();
  const Item* item = FindItem(mPlug->GetParam(kPresetIndex)->Int());
  if (item == nullptr || item->groupHeader)
    return std::string();
  if (item->listText == kDefaultListText)
    return "DEFAULT";
  return item->listText;
}

// ---- Helpers of the flows ----

std::string StandardDropDownMenu::PresetFilePath(int number) const
{
  return mPresets.GetPresetsFolderPath() + "/" + std::to_string(number);
}

std::string StandardDropDownMenu::ListTextOf(int id) const
{
  const Item* item = FindItem(id);
  return item != nullptr && !item->groupHeader ? item->listText : std::string();
}

void StandardDropDownMenu::StoreDefaultPresetId(int id)
{
  mDefaultPresetId = id;
  if (mSettings != nullptr)
    mSettings->SetInt(kSettingsSection, kDefaultPresetIndexKey, id);
}

void ApplyStartupPreset(StandardDropDownMenu& menu, int defaultPresetIndex)
{
  menu.ApplyPreset(defaultPresetIndex);
  menu.ClearPresetModified();
}
