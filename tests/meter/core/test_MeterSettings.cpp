// The stores and the version bookkeeping of one instance, on a framework base without a meter
// and without an editor.
#include "meter/core/MeterSettings.h"

#include "WDL/IPlug/IPlugCMD.h"
#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(MeterSettings, TheStoredVersionDecidesWhatIsNewAndTheRunningOneIsStoredForTheNextInstance)
{
  TempConfigDir config;
  IPlugCMD plug;
  {
    // The scope ends this instance before the next one is built, so the second gets its values
    // from what was saved.
    MeterSettings first(plug);
    EXPECT_EQ(first.StoredDefaultPresetIndex(7), 7) << "no file yet: every read gives its default";
    first.ApplyVersionBookkeeping();
    // This keeps the version found before the bookkeeping, 0 without a file, while the setting
    // itself already holds the running 20514.
    EXPECT_EQ(first.StoredMeterVersion(), 0);
    EXPECT_TRUE(first.GetReleaseNotes().GetWhatsNewText().empty());
    // The hash is the version text followed by the length of the news: "2.5.14" and 0 here.
    EXPECT_EQ(first.WhatsNewHash(), "2.5.140");
    EXPECT_EQ(first.Settings().GetInt(kSettingsSection, "Meter Version", 0), 20514);
    // Poses as an installation last run at 20512, so that the next instance has two releases to
    // report.
    first.Settings().SetInt(kSettingsSection, "Meter Version", 20512);
    first.Settings().SetInt(kSettingsSection, "Default Preset Index", 3);
    first.SaveNow();
  }
  MeterSettings older(plug);
  EXPECT_EQ(older.StoredDefaultPresetIndex(7), 3);
  older.ApplyVersionBookkeeping();
  EXPECT_EQ(older.StoredMeterVersion(), 20512);
  const std::string whatsNew = older.GetReleaseNotes().GetWhatsNewText();
  ASSERT_FALSE(whatsNew.empty());
  // The two releases after 20512, not that one.
  EXPECT_NE(whatsNew.find("V2.5.14"), std::string::npos);
  EXPECT_NE(whatsNew.find("V2.5.13"), std::string::npos);
  EXPECT_EQ(whatsNew.find("V2.5.12"), std::string::npos);
  EXPECT_EQ(older.WhatsNewHash(), "2.5.14" + std::to_string(whatsNew.size()));
  EXPECT_EQ(older.Settings().GetInt(kSettingsSection, "Meter Version", 0), 20514);
}
} // namespace
