#include "platform/posix/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

void FillWholeFileWriteLock(struct flock& request)
{
  std::memset(&request, 0, sizeof(request));
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0; // the whole file
}

namespace
{
bool TryLock(int fd)
{
  struct flock request;
  FillWholeFileWriteLock(request);
  for (;;)
  {
    if (::fcntl(fd, F_OFD_SETLK, &request) == 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}
} // namespace

std::string FileLock::LockPathFor(const std::string& path)
{
  return path + ".lock";
}

FileLock::FileLock(const std::string& path, int waitMs)
{
  const std::string lockPath = LockPathFor(path);
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    return;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  // Starts short (a save takes milliseconds) and grows, so waiters neither spin nor
  // sleep far past the holder's release.
  auto step = std::chrono::microseconds(200);
  for (;;)
  {
    if (TryLock(fd))
    {
      mFd = fd;
      return;
    }
    if (errno != EAGAIN && errno != EACCES)
      break;
    const auto now = Clock::now();
    if (now >= deadline)
      break;
    std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    step = std::min(step * 2, std::chrono::microseconds(20000));
  }
  ::close(fd);
}

FileLock::~FileLock()
{
  // Closing the only descriptor of the description releases its lock.
  if (mFd >= 0)
    ::close(mFd);
}
