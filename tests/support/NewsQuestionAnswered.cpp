/*
 * Saves a false answer to the question in the plug-in's settings file, through a store of its own
 * that ends here.
 */
#include "tests/support/NewsQuestionAnswered.h"

#include "WDL/IPlug/IPlugConfig.h"
#include "common/SettingsStore.h"
#include "platform/posix/AppDataFolder.h"

void StoreNewsQuestionAnswered()
{
  SettingsStore store;
  store.Open(BuildSettingsFilePath(kPlugMfrName, kPlugEffectName, "Settings", true), true, kSettingsScrambleKey);
  store.SetBool("Settings", "Ask To Enable News 2", false);
  store.Save(true);
}
