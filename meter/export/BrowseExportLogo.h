#pragma once
// The custom-logo button of the export page: ADD picks a PNG for the report page's top right,
// a press with a logo set removes it. The path is kept under "Custom Logo Path" in the
// "Settings" store; the file itself is read only by the report page. Bound to parameter 88,
// which it never writes. GUI thread.

#include <string>

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"

class ExportCreatePDF;
class SettingsStore;

class BrowseExportLogo : public IControl, public QKnobDesignQG
{
public:
  static constexpr const char* kSection = "Settings";
  static constexpr const char* kLogoPathKey = "Custom Logo Path";
  static constexpr const char* kAddText = "ADD";
  static constexpr const char* kRemoveText = "REMOVE";

  BrowseExportLogo(IPlugBase* plug, SettingsStore* settings, const RectF& rect,
                   const AnimationClock& clock = AnimationClock::Steady());

  // A stored logo becomes the export control's logo.
  void SetExportControl(ExportCreatePDF* exportControl);

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  const std::string& GetLogoPath() const { return mLogoPath; }
  const std::string& GetLogoName() const { return mLogoName; }
  // What the button says now: ADD, the logo's file name, or REMOVE while hovered over a logo.
  const std::string& GetShownText() const;
  const ControlAnimation& GrayFade() const { return mGrayFade; }

private:
  void SetLogoPath(const std::string& path);

  ExportCreatePDF* mExportControl = nullptr; // not owned
  SettingsStore* mSettings = nullptr;        // not owned
  ControlAnimation mHoverFade;
  ControlAnimation mGrayFade;
  bool mHovered = false;
  std::string mLogoPath;
  std::string mLogoName;
  std::string mDialogFolder;
};
