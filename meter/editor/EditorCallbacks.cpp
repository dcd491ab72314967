#include "meter/editor/EditorCallbacks.h"

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/SettingsStores.h"

#include <string>

namespace
{
constexpr const char* kWhatsNewHashKey = "Whats New Window Hash";
} // namespace

std::string Quorvan_Meter::GetVersionString() const
{
  // The dotted version ("2.5.14") is IPlugBase's text without its leading "V".
  std::string hash = IPlugBase::GetVersionString().substr(1);
  return hash + std::to_string(mReleaseNotes.GetWhatsNewText().size());
}

PopupCloseCallback MakeWhatsNewCallback(Quorvan_Meter& plugin, LayoutContainer* popup)
{
  return [&plugin, popup](IControl*)
  {
    plugin.GetSettingsStore().SetString(kSettingsSection, kWhatsNewHashKey, plugin.GetVersionString());
    if (popup != nullptr)
      popup->Hide();
  };
}
