#pragma once
// The small file layer under settings, presets and state files: streams and
// file operations on UTF-8 paths, whole-file reads with retries, and saves that
// replace a file in one rename so it is never seen half written.
// Nothing here throws on a failed open, read, write or rename: results say it.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace utf8
{
// Paths are UTF-8 and native here, so the streams open them as given.

// Output in binary mode: an existing file is truncated, a missing one created.
class fstream : public std::fstream
{
public:
  explicit fstream(const std::string& path)
    : std::fstream(path, std::ios::out | std::ios::trunc | std::ios::binary)
  {
  }
};

class ifstream : public std::ifstream
{
public:
  ifstream(const std::string& path, std::ios::openmode mode) : std::ifstream(path, mode | std::ios::in) {}
};

// Not opened yet; its users open it themselves.
class ofstream : public std::ofstream
{
public:
  ofstream() = default;
};
} // namespace utf8

// A retried operation runs, and while it fails the caller sleeps one step and
// tries again for as long as the remaining time (total, total - step, ...) is
// above 0.
struct FileRetryTiming
{
  int32_t totalMs = 300;
  int32_t stepMs = 10;
};

bool DeleteFileUTF8(const std::string& path);
// True when the path exists and is not a folder.
bool FileExistsUTF8(const std::string& path);
// True when the path exists and is a folder.
bool IsDirectory(const std::string& path);
// Creates that one folder (no parents); true when it was created.
bool CreateDirectoryUTF8(const std::string& path);
// False when the folder already exists, else whether creating it (one level) worked.
bool EnsureFolderUTF8(const std::string& path);

// Reads the whole file into `out`. With retry the open is retried (only when
// the file exists). On every failure `out` is empty and the result false.
bool ReadWholeFile(const FileRetryTiming& timing, const std::string& path, std::string& out, bool retry);

// Writes `text` to a temporary file in the target's folder, flushes it to disk
// and renames it over the target. The target is either unchanged or completely
// replaced, and the temporary file never outlives the call (one left by a process
// killed during its save is removed by the next save of that target). A target that is
// read-only (no write permission bit, or not writable by us) is not replaced.
// Two threads or processes saving the same file use different temporary names.
bool SaveTextFileSafely(const FileRetryTiming& timing, const std::string& path, const std::string& text,
                        bool retry);
// The temporary name used by SaveTextFileSafely on this thread:
// path + "." + process id + "." + FNV-1a-64 of the thread id + ".tmp".
std::string SafeSaveTemporaryPath(const std::string& path);
// Splits a file name of that form ("<target>.<pid>.<hash>.tmp", both numbers decimal) into
// the target's name and the process id; false for any other name.
bool SplitSafeSaveTemporaryName(const std::string& fileName, std::string& target, int64_t& processId);

// Appends the files of `folder` (names relative to it in the outermost call;
// with recurse, files of subfolders as "sub/name"), in enumeration order.
void ListFolderFiles(const std::string& folder, std::vector<std::string>& out, bool recurse, bool nested = false);
// The folder's own files, without those of its subfolders.
void ListFolderFilesUTF8(const std::string& folder, std::vector<std::string>& out);

// Linux has no mandatory share modes, so "locked" means: another open file
// description holds an fcntl advisory lock on it (probed with an
// open-file-description lock query, F_OFD_GETLK, which also sees classic
// process-associated POSIX locks), or it cannot be opened for reading and
// writing. A missing file is not locked.
bool IsFileLocked(const std::string& path);

// Creates the destination's missing folders, then copies the source over it
// through a temporary file and a rename; true when the copy succeeded.
bool CopyFileCreatingFolders(const std::string& sourcePath, const std::string& destinationPath);
