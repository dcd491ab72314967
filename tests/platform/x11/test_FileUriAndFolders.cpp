/*
 * Checks the conversions between file URIs and paths, the reading of URI lists, and the lookup of
 * user and program folders. The parser cases work on text held in memory. The fallback case needs
 * a temporary home folder, and the last case inspects the running test binary.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/posix/FileUri.h"
#include "platform/x11/StandardFolders.h"
#include "tests/support/TempConfigDir.h"

TEST(FileUri, DecodesLocalFileUris)
{
  // The last byte stays zero, so the name is terminated even when gethostname cuts it short.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const struct
  {
    std::string uri;
    bool ok;
    std::string path;
  } rows[] = {
    {"file:///home/user/a%20b.wav", true, "/home/user/a b.wav"},
    {"FILE:///x", true, "/x"},
    {"file://localhost/tmp/%C3%BC", true, "/tmp/\xC3\xBC"},
    {"file://" + std::string(host) + "/srv/x", true, "/srv/x"},
    {"file://elsewhere.invalid/srv/x", false, ""},
    {"file:///bad%2", false, ""},
    {"file:///bad%zz", false, ""},
    {"file:///nul%00byte", false, ""},
    {std::string("file:///raw\0nul", 16), false, ""},
    {"http://x/y", false, ""},
    {"file:relative", false, ""},
    {"file:///with%23hash#frag", true, "/with#hash"},
  };
  for (const auto& row : rows)
  {
    // A fresh string per row: the failing rows then also show that a refused URI leaves no partial
    // path behind.
    std::string path;
    EXPECT_EQ(FileUriToPath(row.uri, path), row.ok) << row.uri;
    EXPECT_EQ(path, row.path) << row.uri;
  }
}

TEST(FileUri, EncodesAndDecodesLongAndNonAsciiPathsWithoutLoss)
{
  // Each turn adds 34 bytes of UTF-8 and one or two digits, 1434 bytes in the end. The '#' has to
  // come out escaped, since a bare one would start a fragment and cut the path.
  std::string path = "/tmp";
  for (int i = 0; i < 40; ++i)
    path += "/Ordner mit Ümlauten – 音楽 #" + std::to_string(i);
  ASSERT_GT(path.size(), 1000u);
  std::string back;
  ASSERT_TRUE(FileUriToPath(PathToFileUri(path), back));
  EXPECT_EQ(back, path);
}

TEST(UriList, SkipsCommentsAndEmptyLinesAndKeepsOrder)
{
  EXPECT_EQ(ParseUriList("# comment\r\nfile:///a\r\n\r\nfile:///b\nfile:///c"),
            (std::vector<std::string>{"file:///a", "file:///b", "file:///c"}));
  EXPECT_TRUE(ParseUriList("").empty());
}

TEST(XdgUserDirs, ReadsHomeRelativeAndAbsoluteValues)
{
  const std::string body = "# written by xdg-user-dirs-update\n"
                           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                           "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n"
                           "XDG_MUSIC_DIR=\"relative/not/allowed\"\n"
                           "XDG_VIDEOS_DIR=\"$HOME\"\n";
  EXPECT_EQ(ParseXdgUserDirs(body, "DESKTOP", "/home/u"), "/home/u/Schreibtisch");
  EXPECT_EQ(ParseXdgUserDirs(body, "DOCUMENTS", "/home/u"), "/data/docs");
  EXPECT_EQ(ParseXdgUserDirs(body, "MUSIC", "/home/u"), "");
  EXPECT_EQ(ParseXdgUserDirs(body, "VIDEOS", "/home/u"), "/home/u");
  EXPECT_EQ(ParseXdgUserDirs(body, "PICTURES", "/home/u"), "");
}

TEST(XdgUserDirs, FallsBackToTheHomeFolders)
{
  TempConfigDir config;
  EXPECT_EQ(GetDesktopFolderPath(), (config.Path() / "Desktop").string());
  EXPECT_EQ(GetDocumentsFolderPath(), (config.Path() / "Documents").string());
  // The temporary stream closes at the end of the statement, so the next lookup reads a finished
  // file. Lookups have already run by now, so an answer kept from them would fail here.
  std::ofstream(config.Path() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(GetDocumentsFolderPath(), (config.Path() / "Dokumente").string());
  EXPECT_EQ(GetDesktopFolderPath(), (config.Path() / "Desktop").string());
}

TEST(ProgramNames, NameTheRunningTestProgram)
{
  // Holds the name of the built binary; renaming the test target breaks this check.
  EXPECT_EQ(GetHostExecutableName(), "platform_x11_test_FileUriAndFolders");
  const std::string folder = GetProgramFolderPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(GetModuleFolderPath(reinterpret_cast<const void*>(&GetProgramFolderPath)), folder);
  EXPECT_TRUE(GetModuleFolderPath(nullptr).empty());
}
