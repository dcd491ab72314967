#pragma once
// The badge of the settings page that the last news check left: shown when it announced a
// release newer than this one, it opens the download link when clicked. Decided once, when the
// editor's controls are made. GUI thread only.

#include <string>

#include "WDL/IPlug/graphics/IControl.h"

class SettingsStore;

class UpdateNotice : public IControl
{
public:
  UpdateNotice(IPlugBase* plug, SettingsStore& settings, SettingsStore& news, const RectF& rect);

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

  bool IsShown() const { return mShown; }
  const std::string& GetLink() const { return mLink; }

private:
  SettingsStore& mSettings;
  SettingsStore& mNews;
  bool mShown = false;
  std::string mLink;
};
