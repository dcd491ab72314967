/*
 * Turns a fixed release table and a closing notice into the numbered change-log texts. The
 * constructor copies the table into entries, gives the first one the compile date, appends the
 * notice and then numbers the change lines in place. BuildText filters those finished entries by
 * version, and SetLastSeenVersion stores two of its results, so both stored texts stay empty until
 * that call. Nothing sorts the entries: they keep the order of the table, with the notice last.
 */
#include "meter/core/ReleaseNotes.h"

#include <cstdlib>
#include <cstring>

namespace
{
// One row of the table below. A new release goes in as the first row, because the constructor
// picks the newest by position and not by comparing versions; the row it displaces then needs a
// real date of its own.
struct ReleaseRecord
{
  // In the first row the three date fields are ignored and can stay 0.
  int version, day, month, year;
  // Written without numbers: NumberLines adds them to the copy held in ReleaseEntry, so a change
  // line needs just its leading tab.
  const char* text;
};

// The newest release carries the build date instead of the one written here.
constexpr ReleaseRecord kReleases[] = {
    {20514, 0, 0, 0, "\n\n\tFixed update notification not working correctly\n\tFixed horrible GUI lag on some Windows PCs\n"},
    {20513, 3, 11, 2025, "\n\n\tFixed the true-peak readout holding after a reset\n\tFaster loading of long measurement sessions\n"},
    {20512, 14, 10, 2025, "\n\n\tFixed the export folder menu losing its custom path\n"},
    {20511, 22, 9, 2025, "\n\n\tFixed time-code positions drifting after a host loop\n\tSmaller memory footprint of the graph display\n"},
    {20510, 1, 9, 2025, "\n\n\tFixed the dialogue loudness range after a state load\n"},
    {20509, 5, 8, 2025, "\n\n\tFixed a crash when the host changed the channel count during playback\n"},
    {20508, 17, 7, 2025, "\n\n\tImproved the speech detection on quiet dialogue\n\tFixed tooltips staying visible after closing a window\n"},
    {20507, 26, 6, 2025, "\n\n\tFixed CSV export of ranges shorter than one second\n"},
    {20506, 2, 6, 2025, "\n\n\tSettings are now shared between all instances\n\tFixed preset names with non-Latin characters\n"},
    {20505, 12, 5, 2025, "\n\n\tFixed the histogram scale after changing the loudness target\n"},
    {20504, 18, 4, 2025, "\n\n\tFixed the drop zone ignoring files with upper-case extensions\n"},
    {20503, 27, 3, 2025, "\n\n\tTrue-peak distribution display\n\tHistory ranges of silence stored compactly\n"},
    {20502, 4, 3, 2025, "\n\n\tFixed the window size not being restored on high-DPI screens\n"},
    {20501, 10, 2, 2025, "\n\n\tFixed the graph selection snapping to the wrong position\n"},
    {20500, 20, 1, 2025, "\n\n\tDialogue-gated loudness range\n\tNew report page layout\n\tGUI scaling from 50 to 400 percent\n"},
    {20404, 9, 2, 2025, "\n\n\tFixed the loudness range of very short measurements\n"},
    {20403, 25, 11, 2024, "\n\n\tFixed the standalone program not remembering its audio device\n"},
    {20402, 30, 10, 2024, "\n\n\tFixed the PLR readout after a true-peak reset\n"},
    {20401, 8, 10, 2024, "\n\n\tFixed the broadcast log export time stamps\n"},
    {20400, 16, 9, 2024, "\n\n\tDialogue-gated integrated loudness\n\tSpeech content percentage\n"},
    {20302, 21, 7, 2024, "\n\n\tFixed the graph freezing after the host changed its block size\n"},
    {20301, 29, 6, 2024, "\n\n\tFixed the file analysis of 24-bit AIFF files\n"},
    {20300, 3, 6, 2024, "\n\n\tNormalisation of dropped files\n\tNew target presets for streaming services\n"},
    {20204, 13, 4, 2024, "\n\n\tMeasurement positions stored in 64 bits for sessions longer than 13 hours\n"},
    {20203, 19, 3, 2024, "\n\n\tFixed the CSV export decimal separator\n"},
    {20202, 26, 2, 2024, "\n\n\tFixed the loudness graph colours in the export\n"},
    {20201, 5, 2, 2024, "\n\n\tFixed the time-code display at 29.97 frames per second\n"},
    {20200, 15, 1, 2024, "\n\n\tA/B measurement memories\n\tExport of the graph memory\n"},
    {20101, 4, 12, 2023, "\n\n\tFixed the histogram mode default in some hosts\n"},
    {20100, 20, 11, 2023, "\n\n\tHost-dependent histogram mode defaults\n\tCustom presets can be saved to files\n"},
    {20002, 24, 10, 2023, "\n\n\tFixed the meter bars in mono layouts\n"},
    {20001, 2, 10, 2023, "\n\n\tFixed the state of sessions saved while the editor was closed\n"},
    {20000, 11, 9, 2023, "\n\n\tNew editor with resizable window\n\tMeasurement state stored with the session\n\tFile analysis by drag and drop\n"},
    {10909, 14, 6, 2023, "\n\n\tFixed the true-peak meter at 192 kHz\n"},
    {10908, 23, 5, 2023, "\n\n\tFixed the integrated loudness after a pause\n"},
    {10907, 28, 4, 2023, "\n\n\tFixed a crash when closing the editor during an export\n"},
    {10906, 6, 4, 2023, "\n\n\tFixed the loudness range readout rounding\n"},
    {10905, 10, 3, 2023, "\n\n\tFixed the text summary export\n"},
    {10904, 15, 2, 2023, "\n\n\tFixed the graph zoom with the mouse wheel\n"},
    {10903, 24, 1, 2023, "\n\n\tFixed the preset menu in some hosts\n"},
    {10902, 5, 1, 2023, "\n\n\tFixed the surround channel weights\n"},
    {10901, 12, 12, 2022, "\n\n\tFixed the momentary maximum after a reset\n"},
    {10900, 21, 11, 2022, "\n\n\tSurround layouts up to 24 channels\n\tLoudness range readout\n"},
    {10500, 17, 8, 2022, "\n\n\tTrue-peak metering with 4x oversampling\n"},
    {10005, 3, 6, 2022, "\n\n\tFixed the short-term readout refresh\n"},
    {10004, 9, 5, 2022, "\n\n\tFixed the meter in hosts without a transport\n"},
    {10003, 18, 4, 2022, "\n\n\tFixed the editor size on Retina screens\n"},
    {10002, 22, 3, 2022, "\n\n\tFixed the reset button\n"},
    {10001, 1, 3, 2022, "\n\n\tFixed the integrated loudness gating\n"},
    {10000, 7, 2, 2022, "\n\n\tInitial release\n"},
};

// Must stay free of tab characters, since NumberLines would number the text after a tab as if it
// were a change.
const char* const kClosingNoticeBody =
    "\nLicense:\n\n"
    "This software measures loudness according to ITU-R BS.1770 and EBU R 128.\n"
    "The names of the standards and of their organisations belong to their owners and are used here only\n"
    "to describe what the measurement follows.\n"
    "VST is a trademark of Steinberg Media Technologies GmbH. AAX and Pro Tools are trademarks of Avid\n"
    "Technology, Inc. All other product names are trademarks of their respective owners.\n"
    "Ogg Vorbis decoding: Copyright (c) Xiph.Org Foundation, used under its BSD-style licence.\n"
    "zlib: Copyright (c) Jean-loup Gailly and Mark Adler.\n"
    "cairo, FreeType and NanoVG are used under their own licences.";

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
} // namespace

std::string ReleaseEntry::VersionText() const
{
  // Integer division drops the lower parts and the remainder drops the higher ones: 20514 / 100 is
  // 205, and 205 % 100 leaves minor 5. Minor and patch therefore have to stay below 100. Parts are
  // not zero-padded, so 10005 gives "V1.0.5".
  return "V" + std::to_string(version / 10000) + "." + std::to_string((version / 100) % 100) + "." +
         std::to_string(version % 100);
}

std::string ReleaseEntry::DateText() const
{
  // The range test guards the array access and also catches the 0 that ParseBuildDate gives for an
  // unknown month.
  const char* monthName = (month >= 1 && month <= 12) ? kMonthNames[month - 1] : "Error";
  return std::string(monthName) + " " + std::to_string(day) + ", " + std::to_string(year);
}

// Reads fixed columns: month at 0, day at 4, year at 7. The string must have the full layout of
// __DATE__, as its length is not checked.
void ReleaseNotes::ParseBuildDate(const char* compileDate, int& day, int& month, int& year)
{
  // "Nov 24 2025" (the day may be padded with a space).
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The closing 0 makes the three letters a C string that strstr can search for.
  char abbreviation[4] = {compileDate[0], compileDate[1], compileDate[2], 0};
  const char* found = std::strstr(kMonths, abbreviation);
  // Each name takes three letters, so the offset divided by 3 is the month counted from 0: "Nov"
  // is found at 30, and 30 / 3 + 1 is 11.
  month = found ? static_cast<int>(found - kMonths) / 3 + 1 : 0;
  // atoi skips a padding space and stops at the space after the day, so " 4 2025" yields 4.
  day = std::atoi(compileDate + 4);
  year = std::atoi(compileDate + 7);
}

ReleaseNotes::ReleaseNotes()
{
  int buildDay = 0, buildMonth = 0, buildYear = 0;
  // __DATE__ is fixed when this source file is compiled; a partial build that does not recompile
  // it keeps the earlier date.
  ParseBuildDate(__DATE__, buildDay, buildMonth, buildYear);
  mEntries.reserve(std::size(kReleases) + 1);
  for (const ReleaseRecord& record : kReleases)
  {
    ReleaseEntry entry;
    entry.version = record.version;
    // Compares addresses, so exactly the first row matches, whatever its version number.
    const bool newest = &record == &kReleases[0];
    entry.day = newest ? buildDay : record.day;
    entry.month = newest ? buildMonth : record.month;
    entry.year = newest ? buildYear : record.year;
    entry.text = record.text;
    mEntries.push_back(std::move(entry));
  }
  // Keeps version 0, which makes BuildText leave out the heading, so the default date in the entry
  // is never printed there.
  ReleaseEntry notice;
  notice.text = std::string(125, '-') + "\n" + kClosingNoticeBody;
  mEntries.push_back(std::move(notice));
  // Runs once, after the last entry is in place; a second run would put another number in front of
  // each change.
  NumberLines();
}

void ReleaseNotes::NumberLines()
{
  for (ReleaseEntry& entry : mEntries)
  {
    // Restarts for each entry, so every release counts its changes from 1.
    int number = 0;
    for (size_t at = entry.text.find('\t'); at != std::string::npos; at = entry.text.find('\t', at + 1))
    {
      const std::string label = std::to_string(++number) + ". ";
      entry.text.insert(at + 1, label);
      // Moves to the last character of the label so that the search resumes at the change text.
      // With the tab at 2, "1. " goes in at 3, at becomes 5 and the next search starts at 6.
      at += label.size();
    }
  }
}

std::string ReleaseNotes::BuildText(int sinceVersion) const
{
  std::string text;
  for (size_t i = 0; i < mEntries.size(); ++i)
  {
    const ReleaseEntry& entry = mEntries[i];
    // The notice has version 0, so it passes for -1 but is dropped for 0 and above. With 20512,
    // just 20514 and 20513 remain; with the newest version the result is empty.
    if (entry.version <= sinceVersion)
      continue;
    if (entry.version > 0)
      text += entry.VersionText() + " - " + entry.DateText();
    text += entry.text;
    // Tests the position in the whole list, so the closing notice is the one entry that adds no
    // line feeds after its text.
    if (i + 1 != mEntries.size())
      text += "\n\n";
  }
  return text;
}

void ReleaseNotes::SetLastSeenVersion(int version)
{
  mFullText = BuildText(-1);
  // The full text is rebuilt for every value, while 0 or a negative version clears any earlier
  // what's-new text.
  mWhatsNewText = version > 0 ? BuildText(version) : std::string();
}
