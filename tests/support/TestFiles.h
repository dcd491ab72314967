#pragma once

#include <filesystem>
#include <string>

// A whole file's bytes, or an empty text when it cannot be read.
std::string ReadTestFile(const std::filesystem::path& path);
// Replaces the file's content with exactly these bytes.
void WriteTestFile(const std::filesystem::path& path, const std::string& bytes);

// Holds a whole-file write lock on an existing file through its own open file description, as
// another program that has the file open would; the lock goes when the holder is destroyed.
class FileLockHolder
{
public:
  explicit FileLockHolder(const std::filesystem::path& path);
  ~FileLockHolder();
  FileLockHolder(const FileLockHolder&) = delete;
  FileLockHolder& operator=(const FileLockHolder&) = delete;
  // False when the file could not be opened or locked.
  bool Held() const { return mHeld; }
  void Release();

private:
  int mFd = -1;
  bool mHeld = false;
};
