#pragma once

#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/CustomPresets.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"
#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_types.h"

#include <array>
#include <span>
#include <string>
#include <vector>

class IGraphics;
class IPlugBase;
class LoudnessMeter;
class SettingsStore;

// The preset menu (Param::PresetIndex): the built-in target presets in two groups and the user's
// presets (ids 500 + file number) in a third; the apply step with its reset question; the
// bar actions SET DEFAULT, IMPORT and SAVE PRESET; the row actions export, rename and delete;
// the modified mark (Param::PresetModified) and the selected preset's name. The list is drawn by the
// editor's drop-down pop-up, which calls the operations here. Every failure is shown in a
// message box and leaves the presets as they were. GUI thread.
class StandardDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  // The DEFAULT entry and the entry of no preset carry no mark.
  static constexpr int kDefaultPresetId = ::kDefaultPresetId;
  static constexpr int kNoPresetId = ::kNoPresetId;
  static constexpr int kNameEntryMaxLength = 32;
  // Row buttons of a custom preset row and the bar's buttons.
  enum RowButton : int
  {
    kRowExport = 0,
    kRowRename = 1,
    kRowDelete = 2
  };
  enum BarButton : int
  {
    kBarSetDefault = 0,
    kBarImport = 1,
    kBarSavePreset = 2
  };

  // Reads "Default Preset Index" (29 when absent) and builds the list; the preset store
  // converts the older preset files once. globalExcludedParams are the parameters the global
  // settings never hold (the built-in presets reload the global settings first).
  StandardDropDownMenu(IPlugBase* plug, SettingsStore* settings, const LoudnessMeter* engine,
                       std::span<const int> globalExcludedParams, const RectF& rect = RectF());
  ~StandardDropDownMenu() override;
  StandardDropDownMenu(const StandardDropDownMenu&) = delete;
  StandardDropDownMenu& operator=(const StandardDropDownMenu&) = delete;

  // ---- The list ----
  // Fixed entries, then one entry per custom preset file in name order; the group headers
  // keep their folded state; the default mark follows.
  void BuildMenu();
  // The default preset's row carries the mark, none when DEFAULT is the default.
  void MarkDefaultPreset();
  // Every time the pop-up opens: presets written by other instances appear.
  void OnOpen() override { BuildMenu(); }
  const std::vector<PresetRecord>& GetCustomPresets() const { return mCustomPresets; }

  // ---- Choosing a preset ----
  // The selection step: writes the preset's parameters and returns true when the choice is
  // taken. When the preset would change how a running measurement is measured (gate, momentary
  // window, channel layout, measurement mode, or a legacy preset, which always clears), it
  // first asks "Applying ... requires clearing all measurements" and changes nothing: false.
  // The question's Yes applies the preset, clears the measurement and selects the preset.
  bool ApplyPreset(int id);
  // The menu's selection step is the apply step; the button then writes Param::PresetIndex (and
  // writes the old value back when the step refused) and offers it to the global settings.
  bool OnSelect(int id) override { return ApplyPreset(id); }
  void AfterSelect() override { SaveGlobalSetting(); }
  // The answer to the apply question: 6 applies the pending preset, 7 forgets it; a Yes after
  // the question was settled otherwise does nothing.
  void OnApplyAnswer(int answer);
  bool IsQuestionPending() const { return mQuestionPending; }
  int GetPendingPresetId() const { return mPendingPresetId; }

  // ---- Modified mark and name ----
  // Param::PresetModified := 1 (value only), the mark on the selected preset's label, menu dirty.
  void SetPresetModified();
  // Param::PresetModified := 0, no title override, menu dirty.
  void ClearPresetModified();
  // The label of the preset with that id, with the "*" mark or without; nothing for the
  // default and no-preset entries or an id without an item.
  void UpdateModifiedMark(bool modified, int presetId);
  // The list text of the item whose id is Param::PresetIndex's value ("DEFAULT" for the default
  // entry, without its leading blanks); empty for an id without an item.
  std::string GetSelectedPresetName() const;
  // The label shown instead of the selected item's button text ("" for none).
  const std::string& GetTitleOverride() const { return mTitleOverride; }

  // ---- The bar under the list ----
  // The three button rectangles for the bar rectangle the pop-up gives (the bar's drawing
  // uses the same ones); they stay for the hit tests until the next layout.
  void LayoutPresetBar(const RectF& barRect);
  const RectF& GetBarButtonRect(BarButton button) const { return mBarButtons[button]; }
  // SET DEFAULT, IMPORT (open-file dialog) or SAVE PRESET (the name entry); true when a
  // button was hit (left and top edges inside).
  bool OnPresetBarClick(float x, float y);
  void OnPresetBarClick(float x, float y, const MouseModifiers&) override { OnPresetBarClick(x, y); }
  int GetDefaultPresetId() const { return mDefaultPresetId; }

  // ---- Row buttons of a custom preset ----
  // Export (save-file dialog), rename (the name entry over the row) or delete (question);
  // true when the click was handled.
  bool OnItemButtonClick(int id, int buttonType);
  bool OnItemButtonClick(int id, int buttonType, const RectF&) override { return OnItemButtonClick(id, buttonType); }

  // ---- The name entry and the answers ----
  // The typed preset name, of the save entry or of a rename.
  void OnTextEntryDone(const std::string& text);
  bool IsSaveEntryOpen() const { return mSaveEntryOpen; }
  // The pop-up scrolled away from the bar: the save entry is no longer open over it.
  void OnPopupScrolled() override { mSaveEntryOpen = false; }

  // ---- Drawing in the open pop-up ----
  // The bar under the list: its background, and unless the save entry is open the three
  // buttons on LayoutPresetBar's rects with their labels and star, import and save icons, all
  // at the pop-up's open amount as opacity.
  void DrawPresetBar(const RectF& bar, float openAmount) override;
  // A row button of a custom preset row: a disc that darkens with its hover and the export,
  // rename or delete icon. Other rows and the row text (button -1) get nothing.
  void DecorateItem(int id, int rowButton, const RectF& rect) override;
  void StartRowButtonHover(int id, int rowButton, const RectF& rect) override;
  void EndRowButtonHover(int id, int rowButton, const RectF& rect) override;
  // Over a bar button: the hand cursor and that button highlighted, the others back; elsewhere
  // the arrow and all back. Every row-button hover runs back.
  void OnPresetBarHover(float x, float y, const MouseModifiers& mod) override;
  void OnPresetBarLeave() override;
  // The pointer left the rows or the pop-up: bar buttons back, the arrow cursor.
  void OnPopupLeave();
  void OnPopupHoverEnd() override { OnPopupLeave(); }
  // Every redraw check: the row-button hovers advance, the name entry takes the list's font,
  // the modified mark follows Param::PresetModified, the colours follow the theme.
  void UpdateStyle() override;
  const TextStyle& GetNameEntryStyle() const { return mNameEntryStyle; }
  QKnobDesignQG& BarButtonDesign(BarButton button) { return mBarDesigns[button]; }
  // The hover of one row button; null for an id without a custom preset row.
  FloatAnimation* RowButtonHover(int id, int rowButton);
  void OnPopupWheel(float, float, const MouseModifiers&, float) override { OnPopupScrolled(); }
  int GetRenameId() const { return mRenameId; }
  // Where the last name entry was opened (logical units).
  const RectF& GetNameEntryRect() const { return mNameEntryRect; }
  // The answer to "A preset with this name already exists": 6 replaces it, 7 saves under a
  // numbered name, anything else saves nothing.
  void SavePreset(int answer);
  // The answer to "Do you want to delete ...": 6 deletes the file.
  void DeletePreset(int answer);
  // Imports a preset file chosen with IMPORT ("" does nothing).
  void ImportPreset(const std::string& path);
  // The answer to the import's replace question: 6 replaces, 7 imports under a numbered name.
  void ImportPresetReplace(int answer);
  // The command-line form of the import: never asks, replaces a preset of the same name.
  bool ImportPresetDirect(const std::string& path);
  // Copies the custom preset chosen by the export button to the path ("" does nothing).
  void ExportPreset(const std::string& path);

private:
  // The editor's text entry reports to a control; this one passes the text to the menu.
  class NameEntryTarget : public IControl
  {
  public:
    explicit NameEntryTarget(StandardDropDownMenu& menu);
    void Draw(IGraphics&) override {}
    void OnTextEntryDone(const char* text) override;

  private:
    StandardDropDownMenu& mMenu;
  };

  // The hovers of one custom preset row's buttons (export, rename, delete). They are advanced
  // by UpdateStyle and never registered: the records are rebuilt at every opening.
  struct PresetRowButtons
  {
    int presetId = -1;
    std::array<FloatAnimation, 3> hover;
  };

  // What applying a preset would leave in the parameters the reset question watches.
  struct WatchedValues
  {
    int measurementMode = 0;
    int layout = 0; // resolved
    int gateMenu = 0;
    int momentaryMs = 0;
    bool clearsAlways = false;
  };

  IGraphics* Editor() const;
  void ShowMessage(const std::string& text, const char* title, int kind, MessageBoxCallback answer = nullptr);
  WatchedValues CurrentWatchedValues() const;
  // False when a custom preset's file does not read (nothing is applied then).
  bool PredictWatchedValues(int id, WatchedValues& out) const;
  bool NeedsResetQuestion(int id, bool& readable) const;
  bool ApplyCustomPreset(int id);
  // The current parameters as a new preset under the number free now (never over a file);
  // selects it. False, after the save error, when it could not be written.
  bool SaveCurrentAsNew(const std::string& name);
  // A settings file's bytes as a new preset under the number free now; the copy error when
  // it could not be written.
  bool ImportAsNew(const std::string& bytes);
  bool ApplyNonCustomPreset(int id);
  void AskApplyQuestion(int id);
  std::string PresetFilePath(int number) const;
  std::string ListTextOf(int id) const;
  // The number of a listed preset with exactly this name and another number, else -1.
  int FindPresetNamed(const std::string& name, int otherThan) const;
  // The first steps of both imports: the source must be a preset that would load; then its
  // name, the next free number and a preset of the same name are remembered. False (after
  // the error message) for a source that is not.
  bool PrepareImport(const std::string& path);
  bool AnyPresetNamed(const std::string& name) const;
  // The name, or the name with " (n)" for the first n from 1 to 998 that no preset has.
  std::string UniquePresetName(const std::string& name) const;
  // A save or import target number that a menu id can address.
  bool IsStorableNumber(int number) const { return number >= 0 && number < kMaxCustomPresets; }
  void SelectCustomPreset(int number);
  bool SaveCurrentAs(const std::string& name, int number);
  void OpenNameEntry(const RectF& rect, const std::string& text);
  void StoreDefaultPresetId(int id);

  SettingsStore* mSettings = nullptr;
  const LoudnessMeter* mEngine = nullptr;
  std::vector<int> mGlobalExcludedParams;
  CustomPresets mPresets;

  int mExportId = -1;
  int mRenameId = -1;
  int mDeleteId = -1;
  int mNewNumber = -1;
  int mExistingNumber = -1;
  int mDefaultPresetId = kDefaultPresetId;
  bool mQuestionPending = false;
  int mPendingPresetId = -1;
  // Counts the apply questions asked, so only the latest one's answer counts.
  int mQuestionSerial = 0;
  // Set while the Yes of the apply question applies its preset, which then asks nothing.
  bool mApplyingAnswer = false;
  // Set when the question's Yes applied the preset before the question returned (the
  // system message box answers at once; the in-editor one later).
  bool mAppliedByAnswer = false;
  TextStyle mNameEntryStyle;
  bool mSaveEntryOpen = false;
  std::array<RectF, 3> mBarButtons{};
  std::array<QKnobDesignQG, 3> mBarDesigns;
  std::vector<PresetRowButtons> mRowButtons;
  RectF mNameEntryRect;
  NameEntryTarget mNameEntry;

  std::string mImportSourcePath;
  std::string mDestinationPath;
  std::string mImportedName;
  std::string mTypedName;
  std::vector<PresetRecord> mCustomPresets;
  std::string mTitleOverride;
};

// Construction's default preset: applies the stored "Default Preset Index" through the menu,
// then clears the modified mark.
void ApplyStartupPreset(StandardDropDownMenu& menu, int defaultPresetIndex);
