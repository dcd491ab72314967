// Emptying a store on disk (the reset of all settings) and asking whether a key is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/SettingsStore.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

// A key counts as present whatever its value, so 0 and empty text are found too. The store has no
// file here; the answers come from memory alone.
TEST(SettingsStoreReset, HasKeyFindsKeysOfEveryKindInTheirSectionOnly)
{
  SettingsStore store;
  store.SetInt("Settings", "Number", 0);
  store.SetString("Settings", "Empty Text", "");
  store.SetReal("Other", "Real", 1.5f);
  EXPECT_TRUE(store.HasKey("Settings", "Number"));
  EXPECT_TRUE(store.HasKey("Settings", "Empty Text"));
  EXPECT_TRUE(store.HasKey("Other", "Real"));
  EXPECT_FALSE(store.HasKey("Settings", "Real"));
  EXPECT_FALSE(store.HasKey("Missing", "Number"));
}

// An ordinary save merges with the file, so clearing memory alone would let the old keys return.
// The reset has to empty both the file and the store, and also drop a change that was still
// pending.
TEST(SettingsStoreReset, ClearAndWriteEmptyEmptiesTheFileSoNoSaveBringsTheOldKeysBack)
{
  TempConfigDir config;
  const std::string path = (config.Path() / "Settings").string();
  {
    SettingsStore writer;
    writer.Open(path, true, kSettingsScrambleKey);
    writer.SetInt("Settings", "Meter Version", 20514);
    writer.SetString("Settings", "Whats New Window Hash", "2.5.140");
    ASSERT_TRUE(writer.Save(true));
  }
  SettingsStore store;
  store.Open(path, true, kSettingsScrambleKey);
  ASSERT_TRUE(store.HasKey("Settings", "Meter Version"));
  store.SetInt("Settings", "Default Preset Index", 3); // a change not saved yet

  EXPECT_TRUE(store.ClearAndWriteEmpty());
  EXPECT_EQ(ReadTestFile(path), "");
  EXPECT_TRUE(store.GetSections().empty());
  EXPECT_FALSE(store.HasChanges());
  // Even a forced save right after the reset must find nothing to write or to merge back.
  EXPECT_TRUE(store.Save(true));
  EXPECT_EQ(ReadTestFile(path), "");

  // Later changes are saved on their own.
  store.SetInt("Settings", "Meter Version", 20514);
  ASSERT_TRUE(store.Save(true));
  SettingsStore reader;
  reader.Open(path, true, kSettingsScrambleKey);
  EXPECT_EQ(reader.GetInt("Settings", "Meter Version", 0), 20514);
  // Checks both sources of old data: a key that was in the file and one that was just pending in
  // memory.
  EXPECT_FALSE(reader.HasKey("Settings", "Whats New Window Hash"));
  EXPECT_FALSE(reader.HasKey("Settings", "Default Preset Index"));
}

TEST(SettingsStoreReset, ClearAndWriteEmptyReportsAFileItCannotWrite)
{
  TempConfigDir config;
  SettingsStore store;
  store.Open((config.Path() / "missing folder" / "Settings").string(), false, "");
  store.SetInt("Settings", "Key", 1);
  EXPECT_FALSE(store.ClearAndWriteEmpty());
  // Memory is cleared although the file could not be written, so a caller must look at the result
  // to learn that the reset did not reach the disk.
  EXPECT_TRUE(store.GetSections().empty());
}
