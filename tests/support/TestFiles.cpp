/*
 * Moves whole files as raw bytes and holds a lock that conflicts with other open descriptions,
 * even inside this process.
 */
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string ReadTestFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteTestFile(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

FileLockHolder::FileLockHolder(const std::filesystem::path& path)
{
  mFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (mFd < 0)
    return;
  // Zeroed start and length cover the whole file to its end, and an open file description lock
  // requires l_pid to be 0.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  mHeld = ::fcntl(mFd, F_OFD_SETLK, &lock) == 0;
}

FileLockHolder::~FileLockHolder()
{
  Release();
}

void FileLockHolder::Release()
{
  // Closing the only descriptor drops the lock; the reset to -1 makes a second Release() harmless.
  if (mFd >= 0)
    ::close(mFd);
  mFd = -1;
  mHeld = false;
}
