// Free names beside an existing file: name (1), name (2) ... before the extension.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "common/UniqueFilePath.h"

namespace fs = std::filesystem;

namespace
{
class UniqueFilePath : public ::testing::Test
{
protected:
  TempConfigDir mTemp;
  // Gives the full path of a name in the temporary folder, as the string that MakeUniqueFilePath
  // takes and changes in place.
  std::string At(const std::string& name) const { return (mTemp.Path() / name).string(); }
};

TEST_F(UniqueFilePath, FindsTheFirstFreeNumberedName)
{
  struct Case
  {
    const char* row;
    std::vector<std::string> existing; // relative to the temporary folder
    std::string path;
    std::string expected;
  };
  // The number goes before the last dot of the file name, and the lowest free number wins, even in
  // a gap. A dot in a folder name does not count as an extension, and a dot at the very end is
  // dropped once a number is added.
  const Case cases[] = {
      {"free path stays", {}, "report.pdf", "report.pdf"},
      {"first number", {"report.pdf"}, "report.pdf", "report (1).pdf"},
      {"next number", {"report.pdf", "report (1).pdf"}, "report.pdf", "report (2).pdf"},
      {"gap is filled", {"report.pdf", "report (2).pdf"}, "report.pdf", "report (1).pdf"},
      {"only the last extension", {"take.1.wav"}, "take.1.wav", "take.1 (1).wav"},
      {"no extension", {"summary"}, "summary", "summary (1)"},
      {"final dot", {"summary."}, "summary.", "summary (1)"},
      {"dot in a folder, none in the name", {"my.folder/summary"}, "my.folder/summary", "my.folder/summary (1)"},
      {"other extensions do not count", {"log.csv", "log (1).txt"}, "log.csv", "log (1).csv"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.row);
    // Each case starts with an empty folder, or files of the case before would take numbers.
    fs::remove_all(mTemp.Path() / "case");
    fs::create_directories(mTemp.Path() / "case");
    for (const std::string& name : c.existing)
    {
      // Some names contain a folder of their own, which has to exist before the file can be
      // written.
      fs::create_directories((mTemp.Path() / "case" / name).parent_path());
      WriteTestFile(mTemp.Path() / "case" / name, "x");
    }
    std::string path = At("case/" + c.path);
    EXPECT_TRUE(MakeUniqueFilePath(path));
    EXPECT_EQ(path, At("case/" + c.expected));
    EXPECT_FALSE(fs::exists(path) && c.expected != c.path) << "the new name must be free";
  }
}

// An existence check that follows links reports a dangling link as missing. The name is taken all
// the same, so the search must go on to number 2.
TEST_F(UniqueFilePath, AFolderOrADanglingLinkTakesTheName)
{
  fs::create_directories(mTemp.Path() / "export.svg");
  fs::create_symlink(mTemp.Path() / "nowhere", mTemp.Path() / "export (1).svg");
  std::string path = At("export.svg");
  EXPECT_TRUE(MakeUniqueFilePath(path));
  EXPECT_EQ(path, At("export (2).svg"));
}

TEST_F(UniqueFilePath, AllNumbersTakenLeavesThePathAndFails)
{
  const std::string original = At("full.csv");
  WriteTestFile(original, "x");
  // One empty file per number, closed at once so that the loop does not run out of file
  // descriptors.
  for (int n = 1; n <= kMaxUniqueFileNumber; ++n)
  {
    const std::string name = At("full (" + std::to_string(n) + ").csv");
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  std::string path = original;
  EXPECT_FALSE(MakeUniqueFilePath(path));
  EXPECT_EQ(path, original);

  // Freeing the last number makes it the answer.
  fs::remove(At("full (65535).csv"));
  EXPECT_TRUE(MakeUniqueFilePath(path));
  EXPECT_EQ(path, At("full (65535).csv"));
}

TEST_F(UniqueFilePath, AStatusThatCannotBeReadFailsWithoutThrowing)
{
  // 253 characters: the file fits the 255-byte name limit, its numbered names do not.
  const std::string longName = std::string(249, 'n') + ".pdf";
  const std::string original = At(longName);
  WriteTestFile(original, "x");
  ASSERT_TRUE(fs::exists(original));
  std::string path = original;
  // The system answers such a name with an error instead of "not found", for which std::filesystem
  // calls without an error_code throw. The error must not be taken for a free name either.
  EXPECT_NO_THROW(EXPECT_FALSE(MakeUniqueFilePath(path)));
  EXPECT_EQ(path, original);
}
} // namespace
