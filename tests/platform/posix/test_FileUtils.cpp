/*
 * Checks the POSIX file helpers against a real file system, one temporary folder for each test.
 * The largest group covers the safe save, which writes a temporary file and renames it over the
 * target: after success or failure the target must hold one complete text and no temporary may
 * remain. Other tests cover reading, folder handling, lock detection, copying and the settings
 * path. Several of them fork a child or change process-wide state such as resource limits, signal
 * handlers and environment variables, and put that state back before they end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/TestFiles.h"
#include "platform/posix/AppDataFolder.h"
#include "platform/posix/FileUtils.h"
#include "tests/support/TempConfigDir.h"

namespace fs = std::filesystem;

namespace
{
// Files left beside the target: a safe save must leave none.
int LeftoverTemporaries(const fs::path& folder)
{
  // Looks at one level only and at the last extension: "Settings.12.5.tmp" counts,
  // "Settings.12.5.tmp.bak" does not.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".tmp")
      ++count;
  return count;
}

class Files : public ::testing::Test
{
protected:
  // Must stay declared before mFolder, whose initializer reads it; members are initialized in
  // declaration order.
  TempConfigDir mTemp;
  fs::path mFolder = mTemp.Path();
  std::string At(const std::string& name) const { return (mFolder / name).string(); }
};
} // namespace

TEST_F(Files, ReadWholeFileCases)
{
  // The old text shows that a failed read clears the output, so a caller cannot mistake earlier
  // contents for the file's.
  std::string out = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadWholeFile(FileRetryTiming{300, 10}, At("missing"), out, true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "a missing file is not retried";
  EXPECT_TRUE(out.empty());

  WriteTestFile(At("empty"), "");
  out = "stale";
  EXPECT_TRUE(ReadWholeFile(FileRetryTiming{}, At("empty"), out, false));
  EXPECT_TRUE(out.empty());

  // The length of 6 is needed because the text holds a zero byte, where a plain C string would end
  // after "a". Line endings and the invalid UTF-8 byte must also come back unchanged.
  const std::string binary("a\0b\r\n\xFF", 6);
  WriteTestFile(At("binary"), binary);
  EXPECT_TRUE(ReadWholeFile(FileRetryTiming{}, At("binary"), out, false));
  EXPECT_EQ(out, binary);

  out = "stale";
  EXPECT_FALSE(ReadWholeFile(FileRetryTiming{}, mFolder.string(), out, false)) << "a folder is no file";
  EXPECT_TRUE(out.empty());
  // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang here.
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(FileRetryTiming{}, At("fifo"), out, false)) << "a FIFO must not block the reader";
}

TEST_F(Files, SafeSaveReplacesOrCreatesCompletely)
{
  EXPECT_TRUE(SaveTextFileSafely(FileRetryTiming{}, At("new"), "first", false));
  EXPECT_EQ(ReadTestFile(At("new")), "first");
  EXPECT_TRUE(SaveTextFileSafely(FileRetryTiming{}, At("new"), "second, longer", false));
  EXPECT_EQ(ReadTestFile(At("new")), "second, longer");
  // Empty text is a valid save: it must truncate the file to nothing, not be refused or leave the
  // second text.
  EXPECT_TRUE(SaveTextFileSafely(FileRetryTiming{}, At("new"), "", false));
  EXPECT_EQ(fs::file_size(At("new")), 0u);
  EXPECT_EQ(LeftoverTemporaries(mFolder), 0);
  // The temporary name carries the process id.
  EXPECT_NE(SafeSaveTemporaryPath(At("x")).find("x." + std::to_string(::getpid()) + "."), std::string::npos);
}

TEST_F(Files, SafeSaveKeepsOldFileWhenTheWriteFails)
{
  const std::string path = At("Settings");
  WriteTestFile(path, "old content");
  // The file-size limit makes the write itself fail part-way.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; while it is ignored, a write beyond the limit returns an
  // error that the save can handle.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
  // again. Of the 100000 bytes saved below, at most 4096 fit.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = SaveTextFileSafely(FileRetryTiming{}, path, std::string(100000, 'n'), false);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler apply to the whole process, so both are restored before the results are
  // checked.
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadTestFile(path), "old content");
  EXPECT_EQ(LeftoverTemporaries(mFolder), 0);
}

TEST_F(Files, SafeSaveFailuresLeaveTargetAndNoTemporary)
{
  // A read-only target.
  const std::string readOnly = At("readonly");
  WriteTestFile(readOnly, "keep");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // Renaming over a file needs write access to its folder, not to the file, so the rename alone
  // would not protect a read-only target.
  EXPECT_FALSE(SaveTextFileSafely(FileRetryTiming{}, readOnly, "replace", false));
  EXPECT_EQ(ReadTestFile(readOnly), "keep");
  // A folder in the target's place: the rename fails.
  fs::create_directory(At("folder"));
  EXPECT_FALSE(SaveTextFileSafely(FileRetryTiming{}, At("folder"), "text", false));
  EXPECT_TRUE(fs::is_directory(At("folder")));
  // A missing folder: nothing can be created.
  EXPECT_FALSE(SaveTextFileSafely(FileRetryTiming{}, At("no/such/file"), "text", false));
  EXPECT_EQ(LeftoverTemporaries(mFolder), 0);
}

// A process killed during its save leaves its temporary file; the next save of that target
// removes those whose process is gone and nothing else.
TEST_F(Files, SafeSaveRemovesTheTemporariesOfDeadProcessesOnly)
{
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor
  // flushes output buffers copied from the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child); // reaped: its pid names no process now
  const std::string dead = std::to_string(child);
  // The parent is a running process other than this one, so its file has to survive.
  const std::string live = std::to_string(::getppid());
  // A temporary is named target, process id, number, ".tmp"; with child 4321 this one starts
  // "Settings.4321.".
  const std::string stale = "Settings." + dead + ".1469598103934665603.tmp";
  const std::string liveFile = "Settings." + live + ".1469598103934665603.tmp";
  const std::string otherTarget = "News." + dead + ".12.tmp";
  // Each name misses the pattern in one way: an extra "x." that makes the target "Settings.x", no
  // number after the process id, and a different ending.
  const std::string lookalikes[] = {"Settings.x." + dead + ".12.tmp", "Settings." + dead + ".tmp",
                                    "Settings." + dead + ".12.tmp.bak"};
  for (const std::string& name : {stale, liveFile, otherTarget})
    WriteTestFile(At(name), "partial");
  for (const std::string& name : lookalikes)
    WriteTestFile(At(name), "partial");

  ASSERT_TRUE(SaveTextFileSafely(FileRetryTiming{}, At("Settings"), "saved", false));
  EXPECT_EQ(ReadTestFile(At("Settings")), "saved");
  EXPECT_FALSE(fs::exists(At(stale)));
  EXPECT_TRUE(fs::exists(At(liveFile))) << "a live process may still be writing it";
  EXPECT_TRUE(fs::exists(At(otherTarget))) << "another target's";
  for (const std::string& name : lookalikes)
    EXPECT_TRUE(fs::exists(At(name))) << name;
}

TEST_F(Files, SafeSaveKeepsTargetPermissions)
{
  const std::string path = At("private");
  WriteTestFile(path, "a");
  // The rename puts a new file in the target's place, so the old mode survives only if the save
  // carries it over.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(SaveTextFileSafely(FileRetryTiming{}, path, "b", false));
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // st_mode also holds the file type; the mask leaves just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Files, ConcurrentSafeSavesNeverMixContents)
{
  const std::string path = At("shared");
  std::vector<std::thread> writers;
  // The four threads share one process id, so the id alone cannot keep their temporary names
  // apart.
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        SaveTextFileSafely(FileRetryTiming{}, path, std::string(5000, static_cast<char>('a' + t)), false);
    });
  for (auto& writer : writers)
    writer.join();
  // Whichever rename came last decides the letter, but all 5000 characters must be that one
  // letter; a mixture such as "aaab" would mean two saves shared a file.
  const std::string text = ReadTestFile(path);
  ASSERT_EQ(text.size(), 5000u);
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  EXPECT_EQ(LeftoverTemporaries(mFolder), 0);
}

TEST_F(Files, ExistenceAndFolderTests)
{
  WriteTestFile(At("file"), "x");
  EXPECT_TRUE(FileExistsUTF8(At("file")));
  EXPECT_FALSE(FileExistsUTF8(mFolder.string())) << "a folder is not a file";
  EXPECT_FALSE(FileExistsUTF8(At("missing")));
  EXPECT_TRUE(IsDirectory(mFolder.string()));
  EXPECT_FALSE(IsDirectory(At("file")));
  // The name contains a two-byte UTF-8 character, so this also covers names outside ASCII.
  EXPECT_TRUE(CreateDirectoryUTF8(At("Lautst\xC3\xA4rke")));
  EXPECT_FALSE(CreateDirectoryUTF8(At("a/b"))) << "one level only";
  EXPECT_FALSE(EnsureFolderUTF8(At("Lautst\xC3\xA4rke"))) << "false when it already exists";
  // True means that this call created the folder, not merely that it exists now.
  EXPECT_TRUE(EnsureFolderUTF8(At("fresh")));
  EXPECT_TRUE(DeleteFileUTF8(At("file")));
  EXPECT_FALSE(DeleteFileUTF8(At("file")));
}

TEST_F(Files, ListFolderFilesSkipsOrDescendsIntoSubfolders)
{
  WriteTestFile(At("one.preset"), "1");
  fs::create_directory(At("sub"));
  WriteTestFile(At("sub/two.preset"), "2");
  std::vector<std::string> names;
  ListFolderFilesUTF8(mFolder.string(), names);
  EXPECT_EQ(names, std::vector<std::string>{"one.preset"});
  names.clear();
  // With recursion, files in subfolders are listed relative to the starting folder, and "sub"
  // itself is not an entry.
  ListFolderFiles(mFolder.string(), names, true);
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.preset", "sub/two.preset"}));
  names.clear();
  ListFolderFilesUTF8(At("missing"), names);
  EXPECT_TRUE(names.empty());
}

TEST_F(Files, IsFileLockedSeesAdvisoryLocksOfOthers)
{
  const std::string path = At("locked.wav");
  EXPECT_FALSE(IsFileLocked(path)) << "missing file";
  WriteTestFile(path, "data");
  EXPECT_FALSE(IsFileLocked(path));

  // An open-file-description lock held through another descriptor.
  FileLockHolder holder(path);
  ASSERT_TRUE(holder.Held());
  EXPECT_TRUE(IsFileLocked(path));
  holder.Release();
  EXPECT_FALSE(IsFileLocked(path));

  // A classic POSIX lock of another process.
  int ready[2], release[2];
  // Classic locks belong to a process and vanish when it closes any descriptor of the file, so a
  // child holds this one. It reports through "ready" once it has tried to lock, then keeps the
  // lock until a byte arrives on "release".
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock childLock;
    // Zeroed start and length mean the lock runs from the first byte to the end of the file,
    // however long it grows.
    std::memset(&childLock, 0, sizeof(childLock));
    childLock.l_type = F_RDLCK;
    childLock.l_whence = SEEK_SET;
    const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &childLock) == 0) ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    char wait;
    (void)!::read(release[0], &wait, 1);
    ::_exit(0);
  }
  char ok = 0;
  // Blocks until the child has reported, so the check below cannot run before the lock is taken.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(IsFileLocked(path)) << "a shared lock still blocks exclusive use";
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child's exit dropped its lock, and waiting for the child first guarantees that this has
  // happened.
  EXPECT_FALSE(IsFileLocked(path));
  for (int fd : {ready[0], ready[1], release[0], release[1]})
    ::close(fd);
}

TEST_F(Files, CopyCreatesMissingFoldersAndReplaces)
{
  WriteTestFile(At("source.wav"), "RIFF....WAVE");
  fs::create_directory(At("a"));
  // Only "a" exists, so the copy has to create both "b" and "c".
  const std::string destination = At("a/b/c/file.wav");
  EXPECT_TRUE(CopyFileCreatingFolders(At("source.wav"), destination));
  EXPECT_EQ(ReadTestFile(destination), "RIFF....WAVE");
  WriteTestFile(At("source.wav"), "new");
  EXPECT_TRUE(CopyFileCreatingFolders(At("source.wav"), destination));
  EXPECT_EQ(ReadTestFile(destination), "new");
  // A failed copy must not leave an empty or partial destination behind.
  EXPECT_FALSE(CopyFileCreatingFolders(At("missing.wav"), At("a/other.wav")));
  EXPECT_FALSE(fs::exists(At("a/other.wav")));
  EXPECT_EQ(LeftoverTemporaries(At("a/b/c")), 0);
}

TEST_F(Files, SettingsFolderFollowsXdgConfigHome)
{
  // The expected paths rely on XDG_CONFIG_HOME naming "config" in the temporary folder and on that
  // folder being the home folder.
  const std::string config = (mFolder / "config").string();
  EXPECT_EQ(GetUserAppDataFolder(), config);
  EXPECT_EQ(GetUserAppDataFolder(true), "/var/lib");
  // The last argument decides whether folders are created: with false the path is only composed,
  // with true its whole folder chain appears.
  const std::string path = BuildSettingsFilePath(kMakerFolderName, kProductFolderName, "Settings", false);
  EXPECT_EQ(path, config + "/Quorvan/Quorvan Meter 2/Settings");
  EXPECT_FALSE(fs::exists(config + "/Quorvan"));
  BuildSettingsFilePath(kMakerFolderName, kProductFolderName, "Settings", true);
  EXPECT_TRUE(fs::is_directory(config + "/Quorvan/Quorvan Meter 2"));

  // Without XDG_CONFIG_HOME (or with a relative one) the folder is ~/.config.
  const std::string saved = std::getenv("XDG_CONFIG_HOME");
  // The old value was copied into a string because the pointer from getenv may not survive this
  // change.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(GetUserAppDataFolder(), mFolder.string() + "/.config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(GetUserAppDataFolder(), mFolder.string() + "/.config");
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
