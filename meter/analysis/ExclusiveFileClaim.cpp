/*
 * Reserves names by creating the files themselves, so testing a name and taking it are one step.
 * Both public functions try candidates through the same exclusive open. They move on to another
 * name only on EEXIST; other open errors end the search at once.
 */
#include "meter/analysis/ExclusiveFileClaim.h"

#include "common/UniqueFilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace
{
int CreateExclusive(const std::string& path)
{
  int fd;
  do
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}
} // namespace

FileClaim ClaimUniqueFile(std::string& path)
{
  // Each lost race takes one more name; the numbers bound the tries.
  for (int tries = 0; tries <= kMaxUniqueFileNumber + 1; ++tries)
  {
    // Restarts from the requested name, which stays untouched until a claim succeeds.
    std::string candidate = path;
    if (!MakeUniqueFilePath(candidate))
      return FileClaim::NoFreeName;
    const int fd = CreateExclusive(candidate);
    if (fd >= 0)
    {
      ::close(fd);
      path = candidate;
      return FileClaim::Claimed;
    }
    if (errno != EEXIST)
      return FileClaim::Failed;
  }
  return FileClaim::NoFreeName;
}

int CreateTemporaryBeside(const std::string& path, std::string& tempPath)
{
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 generator{std::random_device{}()};
  // sizeof counts the closing zero: 37 - 2 = 35, the index of the last character.
  std::uniform_int_distribution<int> letter(0, sizeof(kLetters) - 2);
  for (int tries = 0; tries < 100; ++tries)
  {
    // A short name of its own: a final name of the longest length still gets its temporary file.
    const std::size_t slash = path.find_last_of('/');
    std::string candidate = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".normalizing-";
    for (int i = 0; i < 8; ++i)
      candidate += kLetters[letter(generator)];
    candidate += ".part";
    const int fd = CreateExclusive(candidate);
    if (fd >= 0)
    {
      // The descriptor is handed over open, so the caller must close it.
      tempPath = candidate;
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}
