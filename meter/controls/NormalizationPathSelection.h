#pragma once
// The folder menu of the normalisation (parameter 117): beside the input file, in a subfolder
// there, the desktop, the documents folder or a folder the user picks. The folder is stored in
// the "Settings" store under "Normalization Export Path"; after CUSTOM the button shows it.
// GUI thread.

#include <functional>
#include <string>

#include "meter/controls/OptionMenuRecipe.h"

class IGraphics;
class SettingsStore;

class NormalizationPathSelection : public OptionDropDownMenu
{
public:
  static constexpr const char* kSection = "Settings";
  static constexpr const char* kPathKey = "Normalization Export Path";
  static constexpr const char* kCurrentMarker = "***CURRENT***";
  static constexpr const char* kSubdirMarker = "***SUBDIR***";

  // Reads the stored folder (empty when none).
  NormalizationPathSelection(IPlugBase* plug, SettingsStore* settings, IGraphics* graphics, const RectF& rect);

  // Stores the folder of the id, tells the change handler (117) and accepts. A cancelled
  // folder dialog refuses the choice and keeps the stored folder, so 117 stays as it was.
  bool OnSelect(int id) override;
  // With 117 at CUSTOM the button shows the folder instead of the entry and no side label.
  void UpdateStyle() override;
  const std::string& GetCustomPath() const { return mCustomPath; }
  // For MeterEditorLinks::normalizationCustomPath: the folder while this menu exists.
  std::function<std::string()> CustomPathSource() const;

private:
  IGraphics* Graphics() const;

  SettingsStore* mSettings = nullptr; // not owned
  IGraphics* mEditor = nullptr;       // not owned
  std::string mPath;
  std::string mCustomPath;
};
