/*
 * Reads, replaces, copies and lists files and probes their locks through POSIX calls.
 * SaveTextFileSafely and CopyFileCreatingFolders both end in ReplaceThroughTemporary, each passing
 * a callback that fills the temporary file. The temporary name ties saving and cleaning up
 * together: SafeSaveTemporaryPath builds it and SplitSafeSaveTemporaryName must accept the same
 * form, or leftovers are no longer recognised. No lock is taken here, so a caller that reads,
 * changes and saves a file has to hold a FileLock around the whole sequence.
 */
#include "platform/posix/FileUtils.h"

#include "platform/posix/FileLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>
#include <thread>

namespace
{
// Runs `attempt` once, or with retry as the timing says, until it succeeds.
bool Retried(const FileRetryTiming& timing, bool retry, const std::function<bool()>& attempt)
{
  if (attempt())
    return true;
  if (!retry || timing.stepMs <= 0)
    return false;
  // With the default 300 ms and 10 ms the loop runs 30 times, so a failing operation is tried 31
  // times in all before the result is false.
  for (int32_t remaining = timing.totalMs; remaining > 0; remaining -= timing.stepMs)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.stepMs));
    if (attempt())
      return true;
  }
  return false;
}

uint64_t Fnv1a64(const unsigned char* bytes, size_t count)
{
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < count; ++i)
  {
    // The xor comes before the multiplication, which sets FNV-1a apart from FNV-1. The unsigned
    // product wraps modulo 2^64, as the hash requires.
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

bool WriteAll(int fd, const char* data, size_t size)
{
  while (size > 0)
  {
    // A write may accept fewer bytes than offered, so the loop moves on by the accepted count
    // until nothing is left. A call interrupted by a signal is simply repeated.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives "." so that the result can always be
// opened as a folder name.
std::string ParentFolder(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a finished rename durable; a folder that cannot be synced is no error.
void SyncFolder(const std::string& folder)
{
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
}

bool IsReadOnlyTarget(const std::string& path)
{
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return false;
  // Rename needs write permission on the folder, not on the file, so without this check a
  // protected target would be replaced. The mode bits are tested separately because access can
  // succeed for root even when none of them is set.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// A process killed during its save leaves path.<pid>.<hash>.tmp behind. Those of the
// target whose process is gone are removed; a live process's may be in use (ours too:
// another thread may be saving the same target).
void RemoveStaleTemporaries(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  const std::string targetName = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(ParentFolder(path).c_str());
  if (!dir)
    return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir))
  {
    std::string target;
    int64_t pid = 0;
    // Ids of 0 or below must not reach kill, where they stand for groups of processes. The upper
    // limit keeps the cast to pid_t from changing the number.
    if (!SplitSafeSaveTemporaryName(entry->d_name, target, pid) || target != targetName || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max() || pid == self)
      continue;
    // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone proves it
    // gone; EPERM means that it runs under another user, so its file stays.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Writes the content (through `write`) to the temporary file, flushes it to
// disk, then renames it over the target. Every failure removes the temporary file.
bool ReplaceThroughTemporary(const FileRetryTiming& timing, const std::string& path,
                             const std::function<bool(int fd)>& write, bool retry, mode_t mode)
{
  if (IsReadOnlyTarget(path))
    return false;
  RemoveStaleTemporaries(path);
  // The temporary file sits beside the target, which lets the rename stay within one folder and
  // swap the file in a single step.
  const std::string temporary = SafeSaveTemporaryPath(path);
  int fd = -1;
  const bool opened = Retried(timing, retry, [&] {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    return fd >= 0;
  });
  if (!opened)
    return false;

  bool ok = write(fd);
  // The data must be on disk before the rename. In the other order a crash could leave the
  // target's name on a file whose content was never written out.
  ok = ok && ::fsync(fd) == 0;
  // The close stands left of the && so that the descriptor is closed even when the write or the
  // fsync failed.
  ok = (::close(fd) == 0) && ok;
  ok = ok && Retried(timing, retry, [&] { return ::rename(temporary.c_str(), path.c_str()) == 0; });
  if (ok)
    SyncFolder(ParentFolder(path));
  else
    ::unlink(temporary.c_str());
  return ok;
}
} // namespace

bool DeleteFileUTF8(const std::string& path)
{
  return ::unlink(path.c_str()) == 0;
}

bool FileExistsUTF8(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectoryUTF8(const std::string& path)
{
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool EnsureFolderUTF8(const std::string& path)
{
  if (IsDirectory(path))
    return false;
  return CreateDirectoryUTF8(path);
}

bool ReadWholeFile(const FileRetryTiming& timing, const std::string& path, std::string& out, bool retry)
{
  out.clear();
  // Waiting does not help with a missing file, so it fails at the first attempt instead of using
  // up the whole retry time.
  if (retry && !FileExistsUTF8(path))
    retry = false;
  int fd = -1;
  const bool opened = Retried(timing, retry, [&] {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the fstat below
    // then turns it away.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0;
  });
  if (!opened)
    return false;

  struct stat info;
  // Only regular files: a FIFO or device would block or never end.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
  {
    ::close(fd);
    return false;
  }
  std::string text;
  char chunk[65536];
  for (;;)
  {
    const ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got < 0)
    {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return false;
    }
    if (got == 0)
      break;
    text.append(chunk, static_cast<size_t>(got));
  }
  if (::close(fd) != 0)
    return false;
  // Reached only after the end of the file was seen, so a read that breaks off halfway never hands
  // out a part of the text.
  out = std::move(text);
  return true;
}

std::string SafeSaveTemporaryPath(const std::string& path)
{
  // The kernel thread id, as 32 bits, least significant byte first.
  const uint32_t threadId = static_cast<uint32_t>(::gettid());
  const unsigned char bytes[4] = {static_cast<unsigned char>(threadId), static_cast<unsigned char>(threadId >> 8),
                                  static_cast<unsigned char>(threadId >> 16),
                                  static_cast<unsigned char>(threadId >> 24)};
  return path + "." + std::to_string(::getpid()) + "." + std::to_string(Fnv1a64(bytes, 4)) + ".tmp";
}

bool SplitSafeSaveTemporaryName(const std::string& fileName, std::string& target, int64_t& processId)
{
  constexpr std::string_view kSuffix = ".tmp";
  const std::string_view name(fileName);
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
    return false;
  const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
  // Searching from the right lets the target's own name contain dots: "my.set.xml.4321.99.tmp"
  // splits into the hash "99", the process id 4321 and the target "my.set.xml".
  const size_t hashDot = stem.rfind('.');
  if (hashDot == std::string_view::npos || hashDot == 0)
    return false;
  const size_t pidDot = stem.rfind('.', hashDot - 1);
  if (pidDot == std::string_view::npos || pidDot == 0)
    return false;
  const auto allDigits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::string_view pid = stem.substr(pidDot + 1, hashDot - pidDot - 1);
  if (!allDigits(pid) || !allDigits(stem.substr(hashDot + 1)))
    return false;
  // A number too long for a process id is no process's.
  processId = pid.size() > 18 ? -1 : 0;
  // At most 18 digits are converted, which always fit into int64_t. A longer number keeps the -1,
  // the loop is skipped, and RemoveStaleTemporaries passes over the file because the id is not
  // positive.
  for (size_t i = 0; processId >= 0 && i < pid.size(); ++i)
    processId = processId * 10 + (pid[i] - '0');
  target = std::string(stem.substr(0, pidDot));
  return true;
}

bool SaveTextFileSafely(const FileRetryTiming& timing, const std::string& path, const std::string& text, bool retry)
{
  // A replaced file keeps its permissions.
  mode_t mode = 0666;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0)
    mode = info.st_mode & 07777;
  return ReplaceThroughTemporary(
    timing, path, [&](int fd) { return WriteAll(fd, text.data(), text.size()); }, retry, mode);
}

// Nested calls append full paths, and only the outermost call strips its folder from them: for
// "/p", the entry "/p/sub/a.txt" becomes "sub/a.txt". Entries that were in `out` before the call
// lie below firstNew and stay as they are. A folder that cannot be opened adds nothing.
void ListFolderFiles(const std::string& folder, std::vector<std::string>& out, bool recurse, bool nested)
{
  const size_t firstNew = out.size();
  if (DIR* dir = ::opendir(folder.c_str()))
  {
    while (const dirent* entry = ::readdir(dir))
    {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      const std::string full = folder + "/" + name;
      if (IsDirectory(full))
      {
        if (recurse)
          ListFolderFiles(full, out, true, true);
        continue;
      }
      out.push_back(full);
    }
    ::closedir(dir);
  }
  if (!nested)
  {
    const std::string prefix = folder + "/";
    for (size_t i = firstNew; i < out.size(); ++i)
      if (out[i].compare(0, prefix.size(), prefix) == 0)
        out[i].erase(0, prefix.size());
  }
}

void ListFolderFilesUTF8(const std::string& folder, std::vector<std::string>& out)
{
  ListFolderFiles(folder, out, false, false);
}

bool IsFileLocked(const std::string& path)
{
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined counts as not
  // locked.
  if (!std::filesystem::exists(path, error))
    return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return true;
  struct flock probe;
  // A write lock conflicts with read and write locks alike, so the query finds both kinds. The
  // kernel sets l_type to F_UNLCK when nothing is in the way. A FileLock is held on path +
  // ".lock", so it shows only when that file is probed.
  FillWholeFileWriteLock(probe);
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool CopyFileCreatingFolders(const std::string& sourcePath, const std::string& destinationPath)
{
  // Find the missing folders from the innermost outwards, then create them
  // outermost first; a failed creation shows up as a failed copy.
  std::vector<std::string> missing;
  std::string current = destinationPath;
  // For "/a/b/c/d.wav" with only "/a" present, this collects "/a/b/c" and then "/a/b"; the
  // reversed loop below creates "/a/b" first, as mkdir needs an existing parent.
  for (;;)
  {
    const size_t slash = current.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
      break;
    const std::string parent = current.substr(0, slash);
    if (parent.empty() || IsDirectory(parent))
      break;
    missing.push_back(parent);
    current = parent;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
    CreateDirectoryUTF8(*folder);

  // The folders are made before the source is opened, so they remain even when the source turns
  // out to be missing.
  const int source = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source < 0)
    return false;
  struct stat info;
  if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode))
  {
    ::close(source);
    return false;
  }
  // Audio files can be large: copy in chunks.
  const auto copy = [source](int fd) {
    char chunk[1 << 16];
    for (;;)
    {
      const ssize_t got = ::read(source, chunk, sizeof(chunk));
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        return false;
      if (got == 0)
        return true;
      if (!WriteAll(fd, chunk, static_cast<size_t>(got)))
        return false;
    }
  };
  // A false result from the callback, for instance after a read error, makes the replacement drop
  // the temporary file and leave the old destination in place. The copy runs without retries and
  // passes on the source's permission bits.
  const bool copied = ReplaceThroughTemporary(FileRetryTiming{}, destinationPath, copy, false, info.st_mode & 0777);
  ::close(source);
  return copied;
}
