// The settings-file container: byte layout, both checksum rules, rejection of damaged files,
// binary bodies and the safe replacement of an existing file.
#include "meter/presets/SettingsFile.h"

#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "common/Crc32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// An empty chunk may have no data pointer, and a std::string must not be built from null, so that
// case gives an empty string. The explicit length keeps zero bytes inside the body.
std::string BodyOf(const StateChunk& chunk)
{
  const uint8_t* data = chunk.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(chunk.Size()))
              : std::string();
}

// GoogleTest builds a new fixture for each test, so each one works in its own temporary folder and
// the same file names can be reused freely.
class SettingsFileTest : public ::testing::Test
{
protected:
  std::string PathOf(const std::string& name) const { return (mConfig.Path() / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const
  {
    WriteTestFile(PathOf(name), bytes);
    return PathOf(name);
  }
  // The order of a directory_iterator is unspecified. That does no harm while callers compare with
  // a list of one name; sort the result before expecting more.
  std::vector<std::string> FilesIn(const fs::path& folder) const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TempConfigDir mConfig;
};
} // namespace

TEST(SettingsFileChecksum, CrcHexAbove20505AndFnvDecimalUpToIt)
{
  struct Row
  {
    int version;
    std::string body;
    std::string expected;
  };
  // The two rows with body "a" at 20505 and 20506 pin the switch from one rule to the other. The
  // body of two zero bytes is given its length, because a string built from the bare literal would
  // end at the first zero.
  const Row rows[] = {
      {20514, "123456789", "cbf43926"},
      {20506, "a", "e8b7be43"},
      {20506, std::string("\x00\x00", 2), "41d912ff"}, // leading zeros are kept: 8 digits
      {20505, "a", "12638187200555641996"},            // FNV-1a 64 of "a" = 0xaf63dc4c8601ec8c
      {20505, "", "14695981039346656037"},             // the offset basis alone
      {0, "foobar", "9625390261332436968"},            // 0x85944171f73967e8
      {-1, "a", "12638187200555641996"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SettingsFileChecksum(row.version, row.body), row.expected) << "version " << row.version;
}

TEST(SettingsFileVersionLine, ParsesLikeAnIntegerReadAndFallsBackToZero)
{
  struct Row
  {
    std::string line;
    int expected;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit, so "+20506x" gives 20506. A number outside the int32 range gives 0 instead of the
  // nearest limit. The lowest int is written as a subtraction because 2147483648 alone does not
  // fit an int.
  const Row rows[] = {
      {"20514", 20514},
      {"  20514", 20514},
      {"20514\r", 20514},
      {"+20506x", 20506},
      {"-3", -3},
      {"", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"99999999999999999999", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ParseSettingsVersionLine(row.line), row.expected) << "line \"" << row.line << "\"";
}

TEST_F(SettingsFileTest, WrittenFileIsVersionNameChecksumThenTheBodyWithLineFeedsOnly)
{
  const std::string path = PathOf("preset");
  // The two bytes of the UTF-8 letter must come back unchanged: the name is written as bytes, with
  // no conversion.
  ASSERT_TRUE(WriteSettingsFile(20514, "Broadcast \xC3\xA9", path, "123456789"));
  EXPECT_EQ(ReadTestFile(path), "20514\nBroadcast \xC3\xA9\ncbf43926\n123456789");

  // An empty name still takes its own line, so the checksum stays on the third line. Writing to
  // the same path also shows that an existing file is replaced, not appended to.
  ASSERT_TRUE(WriteSettingsFile(20505, "", path, "a"));
  EXPECT_EQ(ReadTestFile(path), "20505\n\n12638187200555641996\na");
}

TEST_F(SettingsFileTest, ChunkWriterUsesTheChunkBytesAsBody)
{
  StateChunk chunk;
  // The body starts with four zero bytes, so a writer that took the chunk for a C string would
  // write an empty body.
  chunk.Put(int32_t{0});
  chunk.Put(int32_t{221});
  chunk.Put(1.5);
  const std::string body = BodyOf(chunk);
  const std::string path = PathOf("chunk");
  ASSERT_TRUE(WriteSettingsChunk(20514, "Default", path, chunk));
  EXPECT_EQ(ReadTestFile(path), "20514\nDefault\n" + SettingsFileChecksum(20514, body) + "\n" + body);
}

TEST_F(SettingsFileTest, ReaderVerifiesByTheRuleOfTheFilesOwnVersion)
{
  const std::string body = "body bytes";
  struct Row
  {
    std::string versionLine;
    std::string checksum;
    bool accepted;
  };
  // Each checksum is correct for the body under one of the two rules, so a refusal can only come
  // from choosing the other rule. By the parsing tested above, the letter O ends the number after
  // the 2, and version 2 falls under the FNV rule.
  const Row rows[] = {
      {"20505", Fnv1a64Decimal(body), true}, {"20505", Crc32Hex(body), false},
      {"20506", Crc32Hex(body), true},       {"20506", Fnv1a64Decimal(body), false},
      {"20400", Fnv1a64Decimal(body), true}, {"20514", Crc32Hex(body), true},
      {"2O514", Crc32Hex(body), false}, // a damaged version line reads as 0: FNV-1a
      {"2O514", Fnv1a64Decimal(body), true},
  };
  for (const Row& row : rows)
  {
    // The file is put together by hand because the writer would always store the matching
    // checksum.
    const std::string path = Write("file", row.versionLine + "\nName\n" + row.checksum + "\n" + body);
    StateChunk chunk;
    std::string name;
    EXPECT_EQ(ReadSettingsFile(path, chunk, &name), row.accepted) << row.versionLine << " / " << row.checksum;
    if (row.accepted)
    {
      EXPECT_EQ(BodyOf(chunk), body);
      EXPECT_EQ(name, "Name");
    }
  }
}

TEST_F(SettingsFileTest, DamagedFilesAreRejectedWithoutTouchingChunkOrName)
{
  const std::string crcOfX = Crc32Hex("x");
  const std::string crcOfBody = Crc32Hex("body");
  struct Row
  {
    const char* what;
    std::string bytes;
  };
  // Each row breaks one thing and keeps the rest valid. The one-byte body has its correct CRC, so
  // its size alone gets it refused. CBF43926 is the right value for "123456789" in the wrong case,
  // which shows that checksums are compared as text. With CR LF the version still parses, but the
  // checksum line keeps its CR and no longer matches.
  const Row rows[] = {
      {"empty file", ""},
      {"1-byte file", "2"},
      {"1-byte body", "20514\nName\n" + crcOfX + "\nx"},
      {"upper-case hex", "20514\nName\n" + std::string("CBF43926") + "\n123456789"},
      {"CR LF line ends", "20514\r\nName\r\n" + crcOfBody + "\r\nbody"},
      {"no body", "20514\nName\n" + crcOfBody + "\n"},
      {"no checksum line", "20514\nName\n"},
      {"no name line", "20514\n"},
      {"version line only", "20514"},
      {"body changed", "20514\nName\n" + crcOfBody + "\nbodY"},
      {"checksum with a trailing blank", "20514\nName\n" + crcOfBody + " \nbody"},
  };
  for (const Row& row : rows)
  {
    const std::string path = Write("damaged", row.bytes);
    StateChunk chunk;
    // Four bytes are in the chunk beforehand. A reader that appended the body before checking it
    // would leave more than 4 here.
    chunk.Put(int32_t{7});
    std::string name = "kept";
    EXPECT_FALSE(ReadSettingsFile(path, chunk, &name)) << row.what;
    EXPECT_EQ(chunk.Size(), 4) << row.what;
    EXPECT_EQ(name, "kept") << row.what;
  }
  StateChunk chunk;
  EXPECT_FALSE(ReadSettingsFile(PathOf("missing"), chunk));
  // On some platforms a folder can be opened like a file and fails only when it is read, so it is
  // tested apart from the missing path.
  EXPECT_FALSE(ReadSettingsFile(mConfig.Path().string(), chunk)) << "a folder";
}

TEST_F(SettingsFileTest, BodyWithLineFeedsAndZeroBytesRoundTrips)
{
  // The length of 13 is needed because the literal holds zero bytes. The body opens with line
  // feeds directly behind the one that ends the checksum line, so the reader must end the header
  // at exactly the third line feed and take the rest as it is.
  const std::string body("\n\n\0line\n\0\x0a\xff\r\n", 13);
  const std::string path = PathOf("binary");
  ASSERT_TRUE(WriteSettingsFile(20514, "Binary", path, body));
  StateChunk chunk;
  std::string name;
  ASSERT_TRUE(ReadSettingsFile(path, chunk, &name));
  EXPECT_EQ(BodyOf(chunk), body);
  EXPECT_EQ(name, "Binary");

  // The reader appends behind what the chunk already holds.
  StateChunk filled;
  // The int32 takes the first 4 bytes, hence the substr(4) below.
  filled.Put(int32_t{1});
  ASSERT_TRUE(ReadSettingsFile(path, filled));
  EXPECT_EQ(BodyOf(filled).substr(4), body);
}

TEST_F(SettingsFileTest, NameOnlyReadShowsTheNameOfADamagedFile)
{
  struct Row
  {
    const char* what;
    std::string bytes;
    bool readable;
    std::string name;
  };
  // Only the second line matters here: neither the version nor the checksum is verified, and the
  // end of the file may end the name. An empty name counts as readable, so the return value, not
  // the text, tells it from a missing name line.
  const Row rows[] = {
      {"body damaged", "20514\nLoud Mix\nbadbadba\nbody", true, "Loud Mix"},
      {"no checksum line", "20514\nNo Sum", true, "No Sum"},
      {"empty name", "20514\n\n" + Crc32Hex("ab") + "\nab", true, ""},
      {"version line garbage", "abc\nName\nx\nyy", true, "Name"},
      {"no name line", "20514\n", false, ""},
      {"1-byte file", "2", false, ""},
  };
  for (const Row& row : rows)
  {
    const std::string path = Write("named", row.bytes);
    // Unlike the full reader, which leaves the name alone on failure, this one clears it. The old
    // value makes that visible.
    std::string name = "previous";
    EXPECT_EQ(ReadSettingsFileName(path, name), row.readable) << row.what;
    EXPECT_EQ(name, row.name) << row.what;
  }
  std::string name = "previous";
  EXPECT_FALSE(ReadSettingsFileName(PathOf("missing"), name));
  EXPECT_EQ(name, "");
}

TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
  // A folder of its own, so that the listing shows only what the writer put there and a leftover
  // temporary file would be a second entry.
  const fs::path folder = mConfig.Path() / "presets";
  fs::create_directory(folder);
  const std::string path = (folder / "3").string();
  ASSERT_TRUE(WriteSettingsFile(20514, "Old", path, "old body"));
  const std::string old = ReadTestFile(path);

  // A name with a line feed would give a file that never reads back.
  EXPECT_FALSE(WriteSettingsFile(20514, "two\nlines", path, "new body"));
  EXPECT_EQ(ReadTestFile(path), old);

  // On POSIX systems a rename over a read-only file succeeds if the folder is writable, so
  // replacing by rename alone would not give the refusal expected here.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WriteSettingsFile(20514, "New", path, "new body"));
  EXPECT_EQ(ReadTestFile(path), old);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"3"});
  // The write permission comes back so that the last write of this test can replace the file.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);

  EXPECT_FALSE(WriteWholeFile((folder / "no such folder" / "x").string(), "bytes"));

  ASSERT_TRUE(WriteSettingsFile(20514, "New", path, "new body"));
  EXPECT_EQ(ReadTestFile(path), "20514\nNew\n" + Crc32Hex("new body") + "\nnew body");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"3"});
}

TEST_F(SettingsFileTest, SettingsFolderIsMakerThenProductUnderTheAppDataFolder)
{
  const fs::path expected = mConfig.Path() / "config" / "Quorvan" / "Quorvan Meter 2";
  // Asking with false only works out the path. The check that nothing exists must stand before the
  // call with true, which creates the folder.
  const std::string uncreated = GetSettingsFolderPath(false);
  EXPECT_FALSE(fs::exists(expected));
  const std::string folder = GetSettingsFolderPath(true);
  EXPECT_EQ(folder, uncreated);
  EXPECT_TRUE(fs::is_directory(expected));
  // Compares the folders themselves, not their spelling, and needs both to exist, so it comes
  // after the creation.
  EXPECT_TRUE(fs::equivalent(folder, expected));
  EXPECT_EQ(GetSettingsFilePath("Settings-Global", false), folder + "/Settings-Global");
}

TEST_F(SettingsFileTest, FileLargerThanAnySettingsFileIsRefusedWithoutBeingRead)
{
  // A header of three lines, then a body that fills the file to `fileBytes`.
  const auto validFile = [](size_t fileBytes)
  {
    const std::string header = "20514\nHuge\n";
    const size_t bodyBytes = fileBytes - header.size() - 9; // 8 hex digits and a line feed
    const std::string body(bodyBytes, 'b');
    return header + Crc32Hex(body) + "\n" + body;
  };
  const size_t limit = static_cast<size_t>(kMaxSettingsFileBytes);
  struct Row
  {
    const char* what;
    size_t fileBytes;
    bool readable;
  };
  // Both files carry a correct checksum, so the one extra byte alone decides.
  const Row rows[] = {
      {"at the limit", limit, true},
      {"one byte beyond", limit + 1, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string path = Write("big", validFile(row.fileBytes));
    StateChunk chunk;
    // Starts empty for each row: on a refusal the full reader leaves it so and the name reader
    // clears it, which gives the "" expected below.
    std::string name;
    EXPECT_EQ(ReadSettingsFile(path, chunk, &name), row.readable);
    EXPECT_EQ(ReadSettingsFileName(path, name), row.readable);
    EXPECT_EQ(name, row.readable ? "Huge" : "");
  }

  // A sparse file of 8 GiB behind a settings header: refused at once, nothing allocated.
  const std::string sparse = Write("sparse", "20514\nSparse\n00000000\n");
  // The shift is done in uintmax_t because 8 << 30 overflows a 32-bit int. Growing the file this
  // way writes no data where the file system supports sparse files.
  fs::resize_file(sparse, std::uintmax_t{8} << 30);
  StateChunk chunk;
  std::string name;
  EXPECT_FALSE(ReadSettingsFile(sparse, chunk, &name));
  EXPECT_FALSE(ReadSettingsFileName(sparse, name));
  EXPECT_EQ(chunk.Size(), 0);
}
