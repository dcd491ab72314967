#pragma once
// The "IMPORT" button (Param::ImportButton): loads a saved "qvms" state file into the running meter.
// The meter keeps its own settings and takes the measurement and the A/B memories from the
// file; a file that cannot be read keeps the current measurement and says so. GUI thread.

#include "WDL/IPlug/graphics/IControl.h"
#include "common/WDL_String.h"
#include "meter/controls/QKnobDesignQG.h"

#include <cstdint>
#include <string>

class Quorvan_Meter;

class LoadPluginState : public IControl, public QKnobDesignQG
{
public:
  static constexpr const char* kLabel = "IMPORT";
  static constexpr const char* kExtension = "qvms";

  LoadPluginState(Quorvan_Meter* plugin, const RectF& rect);

  // The ripple, the file dialog, then the import of the chosen file.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  // The hover that every push button shares.
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  // The file chosen at the last click; empty when that dialog was cancelled.
  const std::string& GetLastPath() const { return mLastPath; }
  const WDL_String& GetDialogFolder() const { return mDialogFolder; }

private:
  Quorvan_Meter* mPlugin; // not owned
  RectF mDrawRectCopy;
  std::string mLastPath;
  WDL_String mDialogFolder;
  std::int32_t mDialogAction = 0; // open a file
};
