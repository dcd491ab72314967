#pragma once

#include <string>
#include <vector>

// One release of the built-in change log (or, with version 0, its closing notice).
struct ReleaseEntry
{
  int day = 30;
  int month = 11;
  int year = 2016;
  // major x 10000 + minor x 100 + patch; 0 for the closing notice.
  int version = 0;
  // Two line feeds, then one line per change: a tab, the change, a line feed.
  std::string text;

  // "V2.5.14" for 20514.
  std::string VersionText() const;
  // "November 24, 2025"; "Error" in place of a month outside 1 to 12.
  std::string DateText() const;
};

// The meter's change log, newest release first, and the two texts built from it: the
// full log (the "CHANGELOG" window) and the releases newer than the version that ran
// last for this user (the "WHAT'S NEW" window).
class ReleaseNotes
{
public:
  ReleaseNotes();

  // The full text, and the what's-new text when version > 0 (else it stays empty).
  void SetLastSeenVersion(int version);
  // Every entry newer than `sinceVersion`, each with its heading (the notice has none),
  // separated by blank lines.
  std::string BuildText(int sinceVersion) const;

  const std::vector<ReleaseEntry>& Entries() const { return mEntries; }
  const std::string& FullText() const { return mFullText; }
  std::string GetWhatsNewText() const { return mWhatsNewText; }

  // The compile date "Nov 24 2025" as day, month number and year (the newest entry's date).
  static void ParseBuildDate(const char* compileDate, int& day, int& month, int& year);

private:
  // Inserts the running number of each change and ". " after its tab.
  void NumberLines();

  std::vector<ReleaseEntry> mEntries;
  std::string mFullText;
  std::string mWhatsNewText;
};
