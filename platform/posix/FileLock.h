#pragma once
// An exclusive lock between processes (and threads) around a read-modify-write of a file
// that is replaced by rename: the lock is taken on a separate lock file beside it, which
// is created once and never replaced or removed, so every writer locks the same inode.
// It is an fcntl open-file-description lock (F_OFD_SETLK): each holder opens its own
// description, so two holders in one process exclude each other too, and the kernel
// drops the lock when the holder dies.

#include <string>

struct flock;

// An exclusive lock of the whole file, as the lock takes it and IsFileLocked probes for it.
void FillWholeFileWriteLock(struct flock& request);

class FileLock
{
public:
  // Long enough for another process's read, merge and fsync'd write; short enough that a
  // stuck holder costs one failed save, not a hung caller.
  static constexpr int kDefaultWaitMs = 2000;

  // The lock file that guards `path`: path + ".lock".
  static std::string LockPathFor(const std::string& path);

  // Takes the lock of `path`'s lock file, retrying for up to waitMs; Held() says whether
  // it was taken. The lock file is created when missing (its folder must exist).
  explicit FileLock(const std::string& path, int waitMs = kDefaultWaitMs);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return mFd >= 0; }

private:
  int mFd = -1;
};
