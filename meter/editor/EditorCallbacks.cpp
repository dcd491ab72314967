/*
 * Builds the close action of the release-notes pop-up; the hash is stored before the null test, so
 * it is recorded even without a container.
 */
#include "meter/editor/EditorCallbacks.h"

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/SettingsStores.h"

#include <string>

namespace
{
constexpr const char* kWhatsNewHashKey = "Whats New Window Hash";
} // namespace

PopupCloseCallback MakeWhatsNewCallback(Quorvan_Meter& plugin, LayoutContainer* popup)
{
  return [&plugin, popup](IControl*)
  {
    plugin.GetSettingsStore().SetString(kSettingsSection, kWhatsNewHashKey, plugin.GetWhatsNewHash());
    if (popup != nullptr)
      popup->Hide();
  };
}
