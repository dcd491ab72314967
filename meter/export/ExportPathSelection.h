#pragma once
// The export folder menu on parameter 28: DESKTOP, DOCUMENTS or CUSTOM (a folder picked once
// and kept under "Custom Export Path" in the "Settings" store). The folder follows the
// parameter whenever it changes, so a preset, state or settings load moves it too. After CUSTOM
// the button shows the folder; a cancelled folder dialog falls back to DESKTOP at the next
// redraw check. GUI thread.

#include <string>

#include "meter/controls/OptionMenuRecipe.h"

class ExportCreatePDF;
class IGraphics;
class SettingsStore;

class ExportPathSelection : public OptionDropDownMenu
{
public:
  static constexpr const char* kSection = "Settings";
  static constexpr const char* kCustomPathKey = "Custom Export Path";
  enum Choice
  {
    kDesktop = 0,
    kDocuments = 1,
    kCustom = 2
  };

  // The desktop folder is taken once here; the custom folder comes from the store (the desktop
  // folder when it holds none) and the current folder from parameter 28.
  ExportPathSelection(IPlugBase* plug, SettingsStore* settings, IGraphics* graphics, const RectF& rect,
                      ExportCreatePDF* exportControl);

  // CUSTOM asks for a folder; its answer (empty when cancelled) is stored as the custom folder.
  bool OnSelect(int id) override;
  // Follows parameter 28, falls back to DESKTOP while the folder is empty, shows the custom
  // folder on the button in CUSTOM, and the theme's list colours.
  void UpdateStyle() override;

  // A folder restored from a state or project: taken while it is a writable folder, else the
  // folder of the user's choice (parameter 28) stays. Taken under CUSTOM, it is the custom
  // folder of this editor but not stored: the user's choice in the store is unchanged.
  void RestoreFolder(const std::string& folder);

  const std::string& GetCurrentFolder() const { return mCurrentFolder; }
  const std::string& GetCustomFolder() const { return mCustomFolder; }

private:
  IGraphics* Graphics() const;
  // Parameter 28's value.
  int ChosenValue() const;
  std::string DesktopFolder() const;
  std::string DocumentsFolder() const;
  // The folder parameter 28's value stands for.
  std::string FolderOf(int choice) const;
  void SetCurrentFolder(const std::string& folder);
  void ShowCustomFolder(bool show);

  SettingsStore* mSettings = nullptr;      // not owned
  IGraphics* mEditor = nullptr;            // not owned
  ExportCreatePDF* mExportControl = nullptr; // not owned
  std::string mCurrentFolder;
  std::string mCustomFolder;
  std::string mDesktopFolder;
  int mFollowedChoice = kDesktop;
};
