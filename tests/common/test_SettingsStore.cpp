/*
 * Checks the settings store in two layers: first the text format on plain strings, then a store
 * working on a real file. The format tests parse text into sections of typed entries, write it
 * back, scramble it and format reals, all without touching the disk. The file tests open a store
 * on a path in a temporary folder, change values, save, and read the result through a second store
 * or as raw bytes. Between them they fix the rules of a save: it merges with what is on disk,
 * holds a lock, waits after a failure and keeps unsaved changes pending.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/TestFiles.h"
#include "common/SettingsStore.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "platform/posix/FileLock.h"
#include "common/SettingsStore.h"
#include "tests/support/TempConfigDir.h"

namespace
{
// Finds the section, then the key in it, and returns a reference into the caller's sections, which
// therefore have to outlive it. A miss is reported as a test failure, but the caller still gets an
// entry to compare, so the rest of the test runs on instead of indexing with -1.
const SettingsStore::Entry& EntryOf(const SettingsStore::Sections& sections, const std::string& section,
                                    const std::string& key)
{
  // The index may be -1 here and is still handed to FindKey, which is expected to answer -1 for a
  // section that does not exist.
  const int s = SettingsStore::FindSection(sections, section);
  EXPECT_GE(s, 0) << "section " << section;
  const int k = SettingsStore::FindKey(sections, s, key);
  EXPECT_GE(k, 0) << "key " << key;
  // Static, because the reference returned for a miss must stay valid after the function ends.
  static const SettingsStore::Entry missing;
  if (s < 0 || k < 0)
    return missing;
  return sections[static_cast<size_t>(s)].entries[static_cast<size_t>(k)];
}

class SettingsStoreFile : public ::testing::Test
{
protected:
  TempConfigDir mConfig;
  // Built from mConfig, so it has to be declared after it: members are initialised in declaration
  // order. Nothing exists at this path when a test starts, since gtest builds a new fixture for
  // each test.
  std::string mPath = (mConfig.Path() / "Settings").string();
};
} // namespace

// The characters of a value decide its kind: digits and minus signs give an integer, one dot among
// them a real, and a second dot, a letter or a plus sign gives text. The kind does not promise a
// clean number: "1-2" is an integer whose reading stops at the second sign and yields 1, and an
// empty value is an integer of 0.
TEST(SettingsStoreParse, ValuesAreTypedFromTheirText)
{
  struct Row
  {
    const char* value;
    int kind;
    int64_t integer;
    double real;
  };
  const Row rows[] = {
    {"-12", SettingsStore::kEntryInteger, -12, 0},
    {"1-2", SettingsStore::kEntryInteger, 1, 0},
    {"", SettingsStore::kEntryInteger, 0, 0},
    {"-", SettingsStore::kEntryInteger, 0, 0},
    {"99999999999999999999", SettingsStore::kEntryInteger, 0, 0}, // overflow stores no value
    {"1.5", SettingsStore::kEntryReal, 0, 1.5},
    {"-0.25", SettingsStore::kEntryReal, 0, -0.25},
    {"1.2.3", SettingsStore::kEntryText, 0, 0},
    {"1e5", SettingsStore::kEntryText, 0, 0},
    {"+3", SettingsStore::kEntryText, 0, 0},
    {"hello world", SettingsStore::kEntryText, 0, 0},
  };
  for (const Row& row : rows)
  {
    const auto sections = SettingsStore::ParseText(std::string("[S]\nk=") + row.value + "\n");
    const auto& entry = EntryOf(sections, "S", "k");
    EXPECT_EQ(entry.kind, row.kind) << "value " << row.value;
    EXPECT_EQ(entry.integerValue, row.integer) << "value " << row.value;
    // Exact comparison works because 1.5 and -0.25 have exact binary forms.
    EXPECT_EQ(entry.realValue, row.real) << "value " << row.value;
    EXPECT_EQ(entry.valueText, row.value) << "the read text is kept";
  }
}

TEST(SettingsStoreParse, StructureOfSectionsAndLines)
{
  // Covers stray lines before the first section, a key without a second equals sign, a value that
  // itself contains one, brackets within values, and a section name that appears twice.
  const std::string text = "stray line\n"
                           "another stray line\n"
                           "[First]\n"
                           "=5\n"
                           "url=https://x.test/?a=b\n"
                           "multi={line one\nline [two\n}\n"
                           "folder=/home/u/Mixes [2026]/\n"
                           "[Second]\n"
                           "empty=\n"
                           "[First]\n"
                           "late=1\n";
  const auto sections = SettingsStore::ParseText(text);
  // The repeated [First] counts as a section of its own and the stray lines create none, so First,
  // Second and First make three.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].name, "First");
  EXPECT_EQ(sections[1].name, "Second");
  // "=" starting a line is part of the key; the value is empty.
  EXPECT_EQ(EntryOf(sections, "First", "=5").kind, SettingsStore::kEntryInteger);
  // The line is split at its first equals sign; the one in "?a=b" stays in the value.
  EXPECT_EQ(EntryOf(sections, "First", "url").valueText, "https://x.test/?a=b");
  // Brackets inside a value, braced or plain, belong to it: a folder name with brackets
  // reads back whole instead of as a cut value and a stray section.
  EXPECT_EQ(EntryOf(sections, "First", "multi").kind, SettingsStore::kEntryBracedText);
  // The line feed before the closing brace belongs to the value, the brace itself does not.
  EXPECT_EQ(EntryOf(sections, "First", "multi").valueText, "line one\nline [two\n");
  EXPECT_EQ(EntryOf(sections, "First", "folder").valueText, "/home/u/Mixes [2026]/");
  EXPECT_EQ(EntryOf(sections, "Second", "empty").integerValue, 0);
  // Duplicate section names: lookups find the first.
  EXPECT_EQ(SettingsStore::FindSection(sections, "First"), 0);
  EXPECT_EQ(SettingsStore::FindKey(sections, 0, "late"), -1);
  // Index 7 lies outside the three sections and has to give -1 rather than an access out of range.
  EXPECT_EQ(SettingsStore::FindKey(sections, 7, "late"), -1);
}

TEST(SettingsStoreParse, WrittenTextReadsBackUnchanged)
{
  SettingsStore::Sections sections(2);
  sections[0].name = "Settings";
  sections[1].name = "News";
  // Sets the text of an entry but not its numbers, so the expected output below can come from
  // valueText alone.
  const auto add = [](SettingsStore::Section& section, int kind, const std::string& key, const std::string& text) {
    SettingsStore::Entry entry;
    entry.kind = kind;
    entry.key = key;
    entry.valueText = text;
    section.entries.push_back(entry);
  };
  add(sections[0], SettingsStore::kEntryInteger, "Meter Version", "20514");
  add(sections[0], SettingsStore::kEntryReal, "Scale", "1.25");
  // The double space and the trailing space must survive without braces, so neither writing nor
  // parsing may trim a value.
  add(sections[0], SettingsStore::kEntryText, "Name", "Loud  room ");
  // A line break would end a plain value, so this entry has to be written in braces although its
  // kind is plain text.
  add(sections[1], SettingsStore::kEntryText, "News Content Text", "two\nlines");
  // An entry already marked as braced keeps its braces, even when its text would fit on one plain
  // line.
  add(sections[1], SettingsStore::kEntryBracedText, "Braced", "one line");
  // A text ending in CR is braced, or the CR would read as part of a CR LF line end.
  add(sections[1], SettingsStore::kEntryText, "Trailing CR", "text\r");
  const std::string text = SettingsStore::WriteText(sections);
  EXPECT_EQ(text, "[Settings]\nMeter Version=20514\nScale=1.25\nName=Loud  room \n"
                  "[News]\nNews Content Text={two\nlines}\nBraced={one line}\nTrailing CR={text\r}\n");
  const auto back = SettingsStore::ParseText(text);
  // Kinds may change on the way, as "News Content Text" goes in as plain text and comes back
  // braced, but writing the parsed result again must give the same bytes.
  EXPECT_EQ(SettingsStore::WriteText(back), text);
  EXPECT_EQ(EntryOf(back, "News", "News Content Text").kind, SettingsStore::kEntryBracedText);
  EXPECT_EQ(EntryOf(back, "News", "News Content Text").valueText, "two\nlines");
  EXPECT_EQ(EntryOf(back, "Settings", "Scale").realValue, 1.25);
  EXPECT_EQ(EntryOf(back, "News", "Trailing CR").valueText, "text\r");
}

TEST(SettingsStoreScramble, IsItsOwnInverseAndFollowsTheKeyBytes)
{
  // Zero bytes as input make the value mixed in at each position directly visible in the output.
  std::string zeros(3, '\0');
  // Key byte 0xFF is -1 as a signed byte: -1, 0, 1 for positions 0, 1, 2.
  SettingsStore::ScrambleText(zeros, "\xFF");
  // The explicit length is needed because the expected bytes include a zero, at which a plain C
  // string would end.
  EXPECT_EQ(zeros, std::string("\xFF\x00\x01", 3));
  // Position 200 with key byte 'A' (65): 265 % 128 = 9.
  std::string long_(201, '\0');
  SettingsStore::ScrambleText(long_, "A");
  EXPECT_EQ(static_cast<unsigned char>(long_[200]), 9);

  // The fixed seed gives the same 5000 bytes on each run, so a failure can be repeated.
  std::mt19937 random(1770);
  std::string text(5000, '\0');
  for (char& c : text)
    c = static_cast<char>(random());
  const std::string original = text;
  SettingsStore::ScrambleText(text, kSettingsScrambleKey);
  // Without this check a scramble that does nothing would pass the round trip below.
  EXPECT_NE(text, original);
  SettingsStore::ScrambleText(text, kSettingsScrambleKey);
  EXPECT_EQ(text, original);
  SettingsStore::ScrambleText(text, "");
  EXPECT_EQ(text, original);
}

// A real must be written so that the parser types it as a real again: with exactly one dot and no
// exponent, since "1e5" reads as text. Whole numbers therefore get ".0", negative zero keeps its
// sign, and 1e20f is written out in full, showing the value the float really holds.
TEST(SettingsStoreReal, WrittenWithOneDotNoExponentAndReadBackExactly)
{
  struct Row
  {
    float value;
    const char* text;
  };
  const Row rows[] = {{1.5f, "1.5"}, {2.0f, "2.0"}, {0.1f, "0.1"}, {-0.0f, "-0.0"}, {-23.0f, "-23.0"},
                      {1e20f, "100000002004087734272.0"}};
  for (const Row& row : rows)
    EXPECT_EQ(SettingsStore::FormatReal(row.value), row.text) << "value " << row.value;

  std::mt19937 random(128);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  // Multiplied by 3 below, this gives powers of two from -150 to 126, which reaches from the
  // subnormal floats, where tiny products round to zero, up to just below the largest float.
  std::uniform_int_distribution<int> exponent(-50, 42);
  for (int i = 0; i < 2000; ++i)
  {
    const float value = std::ldexp(mantissa(random), exponent(random) * 3);
    if (!std::isfinite(value))
      continue;
    const std::string text = SettingsStore::FormatReal(value);
    // ASSERT rather than EXPECT, so the loop stops at the first bad value instead of reporting up
    // to 2000 of them.
    ASSERT_EQ(std::count(text.begin(), text.end(), '.'), 1) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    const auto sections = SettingsStore::ParseText("[S]\nk=" + text + "\n");
    const auto& entry = EntryOf(sections, "S", "k");
    ASSERT_EQ(entry.kind, SettingsStore::kEntryReal) << text;
    // Compared as float, because the text carries just the digits a float needs: "0.1" read as a
    // double is not equal to 0.1f, but is once narrowed.
    ASSERT_EQ(static_cast<float>(entry.realValue), value) << text;
  }
}

TEST_F(SettingsStoreFile, NumbersIgnoreACommaDecimalLocale)
{
  std::string text;
  double gain = 0, big = 0;
  int count = 0;
  {
    ScopedCommaLocale comma((mConfig.Path() / "locale").string());
    // A machine without a suitable locale skips the test; one that was selected but has no effect
    // fails it, as the checks would then prove nothing.
    if (!comma.Selected())
      GTEST_SKIP() << comma.Why();
    ASSERT_TRUE(comma.Active()) << comma.Why();
    {
      SettingsStore store;
      store.Open(mPath, false, "");
      store.SetReal("S", "gain", 1.5f);
      // Large enough to reveal a thousands separator as well, and exact as a float, so it can be
      // compared exactly as a double.
      store.SetReal("S", "big", 12345.25f);
      store.SetInt("S", "count", -1234567);
      ASSERT_TRUE(store.Save());
    }
    text = ReadTestFile(mPath);
    SettingsStore again;
    again.Open(mPath, false, "");
    gain = again.GetReal("S", "gain", 0);
    big = again.GetReal("S", "big", 0);
    count = again.GetInt("S", "count", 0);
  }
  EXPECT_EQ(text, "[S]\ngain=1.5\nbig=12345.25\ncount=-1234567\n");
  EXPECT_EQ(gain, 1.5);
  EXPECT_EQ(big, 12345.25);
  EXPECT_EQ(count, -1234567);
}

TEST_F(SettingsStoreFile, UntouchedEntriesKeepTheirRawText)
{
  // These spellings would change if they were rebuilt from their numbers: 007 would become 7, and
  // 1.50 would become 1.5.
  WriteTestFile(mPath, "[Settings]\nZero Padded=007\nHalf=1.50\nPlain=1.500000\nEmpty=\n");
  SettingsStore store;
  store.Open(mPath, false, "");
  ASSERT_TRUE(store.IsLoaded());
  EXPECT_EQ(store.GetInt("Settings", "Zero Padded", 0), 7);
  // Adding a key gives Save something to write, so the old entries really pass through a rewrite
  // of the file.
  store.SetInt("Settings", "New", 3);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadTestFile(mPath), "[Settings]\nZero Padded=007\nHalf=1.50\nPlain=1.500000\nEmpty=\nNew=3\n");
  // A change rewrites only that entry.
  store.SetReal("Settings", "Half", 0.75f);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadTestFile(mPath), "[Settings]\nZero Padded=007\nHalf=0.75\nPlain=1.500000\nEmpty=\nNew=3\n");
}

// Setting a value equal to the stored one must not count as a change, for integers, text and reals
// alike.
TEST_F(SettingsStoreFile, UnchangedValueDoesNotMarkTheStore)
{
  SettingsStore store;
  store.Open(mPath, true, kSettingsScrambleKey);
  // There is no file yet, so nothing is loaded, but the store still answers with defaults and
  // accepts new values.
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_EQ(store.GetInt("Settings", "Default Preset Index", 29), 29);
  store.SetInt("Settings", "Default Preset Index", 4);
  store.SetString("Settings", "Name", "a");
  store.SetReal("Settings", "Scale", 1.25f);
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(store.HasChanges());
  store.SetInt("Settings", "Default Preset Index", 4);
  store.SetString("Settings", "Name", "a");
  store.SetReal("Settings", "Scale", 1.25f);
  // NaN compares unequal even to itself, so a plain "differs from the old value" test would mark
  // the store. The call must leave the stored 1.25 in place.
  store.SetReal("Settings", "Scale", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(store.HasChanges());
  EXPECT_EQ(store.GetReal("Settings", "Scale", 0), 1.25);
}

TEST_F(SettingsStoreFile, ScrambledFileReadsBackOnlyWithTheKey)
{
  {
    SettingsStore store;
    store.Open(mPath, true, kSettingsScrambleKey);
    store.SetString("Settings", "Enable News", "yes");
    store.SetBool("Settings", "GPU Rendering V1", true);
    ASSERT_TRUE(store.Save());
  }
  const std::string raw = ReadTestFile(mPath);
  // The key name must not be legible in the raw bytes of the file.
  EXPECT_EQ(raw.find("Enable News"), std::string::npos);
  SettingsStore plain;
  plain.Open(mPath, false, "");
  // Opened as plain text, the scrambled file must not yield the entry, so the caller gets the
  // default.
  EXPECT_EQ(plain.GetString("Settings", "Enable News", "absent"), "absent");
  SettingsStore keyed;
  keyed.Open(mPath, true, kSettingsScrambleKey);
  EXPECT_EQ(keyed.GetString("Settings", "Enable News", "absent"), "yes");
  EXPECT_TRUE(keyed.GetBool("Settings", "GPU Rendering V1", false));
}

// Both stores open before the file exists, so neither learns of the other's entries except through
// a merge during its own Save. Where both changed the same key, the later save wins: "Both" is 1
// after the first save and 2 after the second.
TEST_F(SettingsStoreFile, SaveMergesWithWhatOthersWrote)
{
  SettingsStore first, second;
  first.Open(mPath, true, kSettingsScrambleKey);
  second.Open(mPath, true, kSettingsScrambleKey);
  first.SetInt("Settings", "Only First", 1);
  first.SetInt("Settings", "Both", 1);
  ASSERT_TRUE(first.Save());
  second.SetInt("Settings", "Only Second", 2);
  second.SetInt("Settings", "Both", 2);
  ASSERT_TRUE(second.Save());
  // The second store now sees the first one's key as well.
  EXPECT_EQ(second.GetInt("Settings", "Only First", 0), 1);
  SettingsStore reader;
  reader.Open(mPath, true, kSettingsScrambleKey);
  EXPECT_EQ(reader.GetInt("Settings", "Only First", 0), 1);
  EXPECT_EQ(reader.GetInt("Settings", "Only Second", 0), 2);
  EXPECT_EQ(reader.GetInt("Settings", "Both", 0), 2);
  // An unchanged entry of the first store takes the file's newer value.
  first.SetInt("Settings", "Other", 5);
  ASSERT_TRUE(first.Save());
  EXPECT_EQ(first.GetInt("Settings", "Both", 0), 2);
  EXPECT_EQ(first.GetInt("Settings", "Only Second", 0), 2);
}

// Feeds random mixtures of the format's own special characters to the parser. A damaged file must
// still count as loaded, accept a new key and save it in a form that a fresh store can find again.
TEST_F(SettingsStoreFile, CorruptFileLoadsWithoutHarmAndKeepsItsReadableParts)
{
  std::mt19937 random(2024);
  for (int round = 0; round < 50; ++round)
  {
    std::string garbage(static_cast<size_t>(random() % 2000), '\0');
    // Contains a zero byte in the middle; sizeof minus 1 drops just the terminator, leaving 14
    // characters to draw from.
    const char alphabet[] = "[]={}\n\r\0ab=1.-";
    for (char& c : garbage)
      c = alphabet[random() % (sizeof(alphabet) - 1)];
    WriteTestFile(mPath, garbage);
    SettingsStore store;
    store.Open(mPath, false, "");
    ASSERT_TRUE(store.IsLoaded());
    store.SetInt("Settings", "After Corruption", round);
    ASSERT_TRUE(store.Save()) << "round " << round;
    SettingsStore reader;
    reader.Open(mPath, false, "");
    EXPECT_EQ(reader.GetInt("Settings", "After Corruption", -1), round) << "round " << round;
  }
  // Stray lines before the first section and an unterminated brace.
  WriteTestFile(mPath, "junk\nmore junk\n[Settings]\nKeep=1\n[News]\nNews Title={no end");
  SettingsStore store;
  store.Open(mPath, false, "");
  EXPECT_EQ(store.GetInt("Settings", "Keep", 0), 1);
  // A brace that is not closed takes the rest of the text as its value.
  EXPECT_EQ(store.GetString("News", "News Title", ""), "no end");
}

// Uses a path that exists but cannot be loaded. Overwriting it would destroy content the store has
// not seen, so Save has to refuse and keep the change pending.
TEST_F(SettingsStoreFile, FileThatCannotBeReadIsNeverOverwritten)
{
  // A FIFO exists but is no readable file: merging is impossible, so no write.
  ASSERT_EQ(::mkfifo(mPath.c_str(), 0600), 0);
  SettingsStore store;
  store.Open(mPath, false, "");
  EXPECT_FALSE(store.IsLoaded());
  store.SetInt("Settings", "Value", 1);
  EXPECT_FALSE(store.Save());
  struct stat info;
  ASSERT_EQ(::stat(mPath.c_str(), &info), 0);
  // A save that renames a new file over the path would have left a regular file here.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(store.HasChanges());
}

// Drives the waiting time after failed saves with a clock that moves just when the test moves it,
// so no real time passes. The missing folder is what makes a save fail.
TEST_F(SettingsStoreFile, FailedSaveBacksOffAndKeepsTheChange)
{
  const std::string folder = (mConfig.Path() / "later").string();
  const std::string path = folder + "/Settings";
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  SettingsStore store;
  // The clock reads the local variable by reference; it is declared before the store and so
  // outlives it.
  store.SetClock([&] { return now; });
  store.Open(path, false, "");
  store.SetInt("Settings", "Value", 42);
  EXPECT_FALSE(store.Save()); // the folder is missing
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // The folder exists by now, so a failure here can come from the waiting time alone.
  EXPECT_FALSE(store.Save()) << "retried within the back-off";
  EXPECT_FALSE(std::filesystem::exists(path));
  // Moves the clock by exactly the waiting time, so a save must be allowed at the limit itself and
  // not just after it.
  now += SettingsStore::kFirstSaveBackoff;
  EXPECT_TRUE(store.Save());
  SettingsStore reader;
  reader.Open(path, false, "");
  EXPECT_EQ(reader.GetInt("Settings", "Value", 0), 42) << "the change survived the failure";

  // The back-off doubles with every failure in a row, and a forced save ignores it.
  std::filesystem::remove_all(folder);
  // The success above ended the row of failures. With B as the first waiting time, the next
  // failure blocks for B and the one after it for 2B; moving the clock by just one more B then
  // still falls within the wait, though the folder is back.
  store.SetInt("Settings", "Value", 43);
  EXPECT_FALSE(store.Save());
  now += SettingsStore::kFirstSaveBackoff;
  EXPECT_FALSE(store.Save());
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  now += SettingsStore::kFirstSaveBackoff;
  EXPECT_FALSE(store.Save()) << "the second back-off is twice as long";
  EXPECT_TRUE(store.Save(true));
  EXPECT_FALSE(store.HasChanges());
}

TEST(SettingsStoreParse, CrLfLineEndsReadLikeLineFeeds)
{
  // Left on the line, the CR would turn "20600" into text, so the integer kind below shows that it
  // was removed.
  const auto sections =
    SettingsStore::ParseText("[News]\r\nAvailable Plugin Version=20600\r\nNews Title=Hi\r\nBody={a\r\nb}\r\n");
  EXPECT_EQ(EntryOf(sections, "News", "Available Plugin Version").kind, SettingsStore::kEntryInteger);
  EXPECT_EQ(EntryOf(sections, "News", "Available Plugin Version").integerValue, 20600);
  EXPECT_EQ(EntryOf(sections, "News", "News Title").valueText, "Hi");
  EXPECT_EQ(EntryOf(sections, "News", "Body").valueText, "a\r\nb") << "braced text keeps its bytes";
}

// A store opened before its file exists must find the content once Reload is called, without being
// opened again.
TEST_F(SettingsStoreFile, ReloadPicksUpAReplacedFile)
{
  const std::string news = (mConfig.Path() / "News").string();
  SettingsStore store;
  store.Open(news, false, "");
  EXPECT_EQ(store.GetInt("News", "News Version", -1), -1);
  WriteTestFile(news, "[News]\nNews Version=12\nAvailable Plugin Version=20600\nNews Title=Hello\n");
  EXPECT_TRUE(store.Reload());
  EXPECT_EQ(store.GetInt("News", "News Version", -1), 12);
  EXPECT_EQ(store.GetInt("News", "Available Plugin Version", -1), 20600);
  EXPECT_EQ(store.GetString("News", "News Title", ""), "Hello");
}

// Two processes raise their own key with a save per step: both final values must reach the
// file in every trial (an unlocked read-merge-rename loses one of them now and then, and
// for good, since the loser's entry no longer counts as changed).
TEST_F(SettingsStoreFile, SavesOfTwoProcessesNeverLoseAValue)
{
  constexpr int kTrials = 20;
  constexpr int kSteps = 40;
  for (int trial = 0; trial < kTrials; ++trial)
  {
    // Starts each trial without a file, so a result left by the previous trial cannot hide a lost
    // value.
    std::filesystem::remove(mPath);
    pid_t children[2] = {-1, -1};
    for (int child = 0; child < 2; ++child)
    {
      children[child] = ::fork();
      ASSERT_GE(children[child], 0);
      if (children[child] == 0)
      {
        // The child works on copies of the parent's fixture and gtest state. It leaves through
        // _exit, which runs no destructors or exit handlers, so it neither cleans up the parent's
        // objects nor goes on with the remaining tests.
        SettingsStore store;
        store.Open(mPath, true, kSettingsScrambleKey);
        const std::string key = child == 0 ? "A" : "B";
        bool saved = true;
        for (int step = 1; step <= kSteps; ++step)
        {
          store.SetInt("Settings", key, trial * 1000 + step);
          // Forced, so that a failed save does not make the following steps fall into the waiting
          // time. The result of the last step decides, as it carries the final value.
          saved = store.Save(true);
        }
        ::_exit(saved ? 0 : 1);
      }
    }
    // Both children must have ended before the file is read, or the final values might not be
    // there yet.
    for (pid_t child : children)
    {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial;
    }
    SettingsStore reader;
    reader.Open(mPath, true, kSettingsScrambleKey);
    // The trial number is part of the value: trial 3 must end at 3040 for both keys.
    EXPECT_EQ(reader.GetInt("Settings", "A", -1), trial * 1000 + kSteps) << "trial " << trial;
    EXPECT_EQ(reader.GetInt("Settings", "B", -1), trial * 1000 + kSteps) << "trial " << trial;
  }
}

TEST_F(SettingsStoreFile, ASaveThatCannotTakeTheLockFailsAndKeepsTheChangePending)
{
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  SettingsStore store;
  store.SetClock([&] { return now; });
  store.Open(mPath, false, "");
  store.SetInt("Settings", "Value", 7);
  {
    // Held by this same process, so the lock has to shut out a second holder within one process
    // too, not just another process.
    const FileLock other(mPath);
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.HasChanges());
    // Neither taking the lock nor the failed save may create the settings file.
    EXPECT_FALSE(std::filesystem::exists(mPath));
    EXPECT_FALSE(store.Save()) << "within the back-off: no second wait";
  }
  // The block has ended and with it the life of the other lock; once the waiting time is over too,
  // the pending change must go through.
  now += SettingsStore::kFirstSaveBackoff;
  EXPECT_TRUE(store.Save());
  SettingsStore reader;
  reader.Open(mPath, false, "");
  EXPECT_EQ(reader.GetInt("Settings", "Value", 0), 7);
}
