/*
 * Checks the release list by itself, with its headings, texts and date parser, and then the meter
 * that relies on it. The last seen version selects which releases count as new, while the full
 * text stays the same. At construction the meter takes that version from its settings and replaces
 * it there with the running one.
 */
#include "meter/Quorvan_Meter.h"

#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"
#include "tests/support/TempConfigDir.h"
#include "meter/core/ReleaseNotes.h"
#include "qgraphics/qg_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int Count(const std::string& text, const std::string& part)
{
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}
} // namespace

TEST(ReleaseNotes, ListsFiftyReleasesNewestFirstAndTheNoticeLast)
{
  const ReleaseNotes notes;
  const auto& entries = notes.Entries();
  ASSERT_EQ(entries.size(), 51u);
  EXPECT_EQ(entries.front().version, 20514);
  // The closing notice is no release and carries version 0.
  EXPECT_EQ(entries[50].version, 0);
  EXPECT_EQ(entries[49].version, 10000);
  EXPECT_EQ(entries[15].version, 20404);
  EXPECT_EQ(entries.front().text, "\n\n\t1. Fixed update notification not working correctly\n\t2. Fixed horrible GUI lag on some "
                                  "Windows PCs\n");
  EXPECT_EQ(entries[49].text, "\n\n\t1. Initial release\n");
  EXPECT_EQ(entries[50].text.find('\t'), std::string::npos);
  // 125 dashes and two line feeds make the 127 characters compared.
  EXPECT_EQ(entries[50].text.substr(0, 127), std::string(125, '-') + "\n\n");
}

TEST(ReleaseNotes, HeadingsAndTheBuildDate)
{
  ReleaseEntry entry;
  entry.version = 20514;
  entry.day = 24;
  entry.month = 11;
  entry.year = 2025;
  // A version packs its parts as major * 10000 + minor * 100 + patch: 20514 is 2, 5 and 14.
  EXPECT_EQ(entry.VersionText() + " - " + entry.DateText(), "V2.5.14 - November 24, 2025");
  entry.version = 10000;
  // A month outside 1 to 12 yields "Error" as its name; day and year are still printed.
  entry.month = 13;
  EXPECT_EQ(entry.VersionText(), "V1.0.0");
  EXPECT_EQ(entry.DateText(), "Error 24, 2025");

  int day = 0, month = 0, year = 0;
  ReleaseNotes::ParseBuildDate("Nov 24 2025", day, month, year);
  EXPECT_EQ(day, 24);
  EXPECT_EQ(month, 11);
  EXPECT_EQ(year, 2025);
  // The compiler's __DATE__ pads a one-digit day with a space, hence the two blanks.
  ReleaseNotes::ParseBuildDate("Jan  3 2026", day, month, year);
  EXPECT_EQ(day, 3);
  EXPECT_EQ(month, 1);
}

TEST(ReleaseNotes, WhatsNewHoldsOnlyTheReleasesNewerThanTheLastSeenVersion)
{
  ReleaseNotes notes;
  notes.SetLastSeenVersion(20512);
  const std::string whatsNew = notes.GetWhatsNewText();
  const auto& e = notes.Entries();
  EXPECT_EQ(whatsNew, e[0].VersionText() + " - " + e[0].DateText() + e[0].text + "\n\n" + e[1].VersionText() + " - " +
                          e[1].DateText() + e[1].text + "\n\n");

  const std::string& full = notes.FullText();
  EXPECT_EQ(Count(full, "V2.5.14 - "), 1);
  EXPECT_EQ(Count(full, "V1.0.0 - "), 1);
  EXPECT_EQ(full.substr(full.size() - e[50].text.size()), e[50].text) << "ends with the notice, nothing after it";

  // Zero and negative versions count as nothing seen yet and offer no news; at 20514 no release is
  // newer.
  for (int version : {0, 20514, -3})
  {
    ReleaseNotes other;
    other.SetLastSeenVersion(version);
    EXPECT_TRUE(other.GetWhatsNewText().empty()) << version;
    EXPECT_EQ(other.FullText(), full);
  }
}

TEST(MeterVersionBookkeeping, AFreshInstallationStoresTheRunningVersionAndHasNothingNew)
{
  TempConfigDir config;
  {
    Quorvan_Meter meter;
    // The getter keeps the version found at start, 0 for none, although the store already holds
    // 20514 by now.
    EXPECT_EQ(meter.GetStoredMeterVersion(), 0);
    EXPECT_TRUE(meter.GetReleaseNotes().GetWhatsNewText().empty());
    EXPECT_FALSE(meter.GetReleaseNotes().FullText().empty());
    EXPECT_EQ(meter.GetSettingsStore().GetInt(kSettingsSection, "Meter Version", 0), 20514);
    EXPECT_EQ(meter.GetHistogramMenuVersion(), 20514);
    // The neutral colour entry and the empty A/B memories.
    EXPECT_EQ(meter.GetColorAdjustStack().Depth(), 1u);
    EXPECT_EQ(meter.GetGraphMemoryA().Size(), 0);
    EXPECT_EQ(meter.GetGraphMemoryB().Size(), 0);
    // Poses as an earlier release: the meter's destructor saves 20512 for the next one to find.
    meter.GetSettingsStore().SetInt(kSettingsSection, "Meter Version", 20512);
  }
  Quorvan_Meter older;
  EXPECT_EQ(older.GetStoredMeterVersion(), 20512);
  // Each heading contributes one " - ", so two releases are newer than 20512.
  EXPECT_EQ(Count(older.GetReleaseNotes().GetWhatsNewText(), " - "), 2);
  EXPECT_EQ(older.GetSettingsStore().GetInt(kSettingsSection, "Meter Version", 0), 20514);
}
