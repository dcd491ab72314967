/*
 * Exercises FileLock on real files in a temporary folder: who is shut out, how long an attempt
 * waits, and how the lock file relates to the guarded file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/posix/FileLock.h"
#include "platform/posix/FileUtils.h"
#include "tests/support/TempConfigDir.h"

namespace fs = std::filesystem;

TEST(FileLock, ExcludesEveryOtherHolderUntilReleasedAndWaitsOnlyAsLongAsAsked)
{
  TempConfigDir temp;
  const std::string path = (temp.Path() / "Settings").string();
  auto first = std::make_unique<FileLock>(path);
  ASSERT_TRUE(first->Held());
  EXPECT_TRUE(fs::exists(FileLock::LockPathFor(path)));

  // Another holder in the same process is excluded too (its own file description).
  const auto start = std::chrono::steady_clock::now();
  const FileLock second(path, 150);
  const double waitedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(second.Held());
  // The limit asked for is 150 ms; 140 leaves slack for timing, and the wide upper bound tolerates
  // a busy machine.
  EXPECT_GE(waitedMs, 140.0);
  EXPECT_LT(waitedMs, 1500.0);

  // Destroying the holder is the release, so an attempt with no waiting time must now succeed.
  first.reset();
  const FileLock third(path, 0);
  EXPECT_TRUE(third.Held());
}

TEST(FileLock, TheLockFileOutlivesReplacementsOfTheGuardedFile)
{
  TempConfigDir temp;
  const std::string path = (temp.Path() / "Settings").string();
  struct stat before{};
  {
    const FileLock lock(path);
    ASSERT_TRUE(lock.Held());
    ASSERT_EQ(::stat(FileLock::LockPathFor(path).c_str(), &before), 0);
    ASSERT_TRUE(SaveTextFileSafely(FileRetryTiming{}, path, "[S]\n", false));
  }
  ASSERT_TRUE(SaveTextFileSafely(FileRetryTiming{}, path, "[T]\n", false));
  const FileLock again(path);
  ASSERT_TRUE(again.Held());
  struct stat after{};
  // The inode must stay the same: holders locking different files under one path would not exclude
  // each other.
  ASSERT_EQ(::stat(FileLock::LockPathFor(path).c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "one lock file, never replaced";
}

TEST(FileLock, AFolderThatCannotBeWrittenGivesNoLock)
{
  TempConfigDir temp;
  // The folder "missing" does not exist, so no lock file can be created in it.
  EXPECT_FALSE(FileLock((temp.Path() / "missing" / "Settings").string(), 0).Held());
}
