/*
 * Checks the text helpers for lines, delimiters and markers, then the function that turns dropped
 * text into a file path. The first group works on strings alone; the second needs real files,
 * because a candidate counts only if it names a file that can be opened. Where nothing fits, the
 * extracting functions hand back their input unchanged, so callers get no separate failure signal.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/posix/PathUtils.h"
#include "tests/support/TempConfigDir.h"

namespace
{
void Touch(const std::string& path)
{
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file.
  std::ofstream(path) << "x";
}
} // namespace

TEST(PathUtils, SplitAndJoinLines)
{
  struct Row
  {
    std::string text;
    std::vector<std::string> lines;
  };
  // A newline ends a line instead of separating two, so "a\n" gives one line and "\n" one empty
  // line. Joining is therefore no exact inverse: the final newline is lost.
  const Row rows[] = {
    {"", {}},
    {"\n", {""}},
    {"a\n\nb", {"a", "", "b"}},
    {"a\n", {"a"}},
    {"one", {"one"}},
    {"\n\nx\n", {"", "", "x"}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SplitLines(row.text), row.lines) << "text \"" << row.text << "\"";
  EXPECT_EQ(JoinLines({""}), "");
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\n\nb");
}

TEST(PathUtils, SplitStringAtDelimiter)
{
  struct Row
  {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
  };
  // Empty pieces are kept: two delimiters in "::" give three pieces. An empty delimiter matches
  // nowhere and leaves the text whole.
  const Row rows[] = {
    {"1:30", ":", {"1", "30"}},
    {"a:", ":", {"a", ""}},
    {"", ":", {""}},
    {"::", ":", {"", "", ""}},
    {"a, b, c", ", ", {"a", "b", "c"}},
    {"no delimiter", ";", {"no delimiter"}},
    {"kept", "", {"kept"}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SplitString(row.text, row.delimiter), row.pieces) << "text \"" << row.text << "\"";
}

TEST(PathUtils, ExtractBetweenMarkers)
{
  EXPECT_EQ(ExtractBetween("x src=\"a%20b\" y", "src=\"", '"'), "a b");
  EXPECT_EQ(ExtractBetween("<%20%20>", "<", '>'), "  ");
  // The empty start marker matches at once, but without an end the text comes back with even its
  // %20 undecoded.
  EXPECT_EQ(ExtractBetween("%2520%20", "", '!'), "%2520%20") << "end not found: whole text";
  EXPECT_EQ(ExtractBetween("no marker", "[", ']'), "no marker");
  EXPECT_EQ(ExtractBetween("a[b%41c]", "[", ']'), "b%41c") << "no other escape is decoded";
}

TEST(PathUtils, DroppedTextYieldsAnOpenableFile)
{
  TempConfigDir temp;
  const std::string folder = temp.Path().string();
  const std::string plain = folder + "/mix.wav";
  const std::string spaced = folder + "/My Mix.wav";
  Touch(plain);
  Touch(spaced);
  struct Row
  {
    std::string dropped;
    std::string expected;
  };
  // Paths come plain, as file URLs, inside markup or among other lines; the first candidate that
  // can be opened wins, so the missing link target is passed over.
  const Row rows[] = {
    {plain, plain},
    {"<img src=\"file://" + folder + "/My%20Mix.wav\" alt=\"\">", spaced},
    {"<img src=\"file://localhost" + folder + "/My%20Mix.wav\">", spaced},
    {"file://" + folder + "/My%20Mix.wav", spaced},
    // Another machine's file, and an escape that is no escape, name nothing here.
    {"<img src=\"file://elsewhere.example" + folder + "/mix.wav\">", "<img src=\"file://elsewhere.example" + folder + "/mix.wav\">"},
    {"file://" + folder + "/My%2GMix.wav", "file://" + folder + "/My%2GMix.wav"},
    {"Some text\r\n" + plain + "\r\nmore text", plain},
    {"<a href=\"" + folder + "/missing.wav\">x</a><a href=\"" + plain + "\">", plain},
    {"nothing openable here.", "nothing openable here."},
    {folder, folder}, // a folder is no file
  };
  for (const Row& row : rows)
    EXPECT_EQ(ExtractDroppedFilePaths(row.dropped), row.expected) << "dropped \"" << row.dropped << "\"";
}

TEST(PathUtils, DroppedFifoIsNeverOpened)
{
  TempConfigDir temp;
  const std::string fifo = temp.Path().string() + "/pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears: run it aside so a
  // regression fails the test instead of hanging it.
  auto result = std::async(std::launch::async, [&] { return ExtractDroppedFilePaths("see " + fifo + " here"); });
  // The future's destructor waits for its task, so leaving the test with the reader still blocked
  // would hang after all.
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
  {
    // Release the blocked reader so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    result.wait();
    if (writer >= 0)
      ::close(writer);
    FAIL() << "blocked on the FIFO";
  }
  EXPECT_EQ(result.get(), "see " + fifo + " here");
  EXPECT_FALSE(CanOpenFileForReading(fifo));
}
