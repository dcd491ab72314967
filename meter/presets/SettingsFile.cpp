/*
 * Stores a binary body behind a three-line text header and hands it back only after it verifies.
 * Reading goes from a size-limited load through the header split to the checksum test, and only
 * then does the body reach the caller's chunk; writing builds the whole text in memory and passes
 * it to a save that replaces the file. The version line selects the checksum algorithm in both
 * directions. The functions share no state, but the split header consists of views into the loaded
 * bytes, so that buffer must outlive them.
 */
#include "meter/presets/SettingsFile.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/AppDataFolder.h"
#include "common/Crc32.h"
#include "platform/posix/FileUtils.h"

namespace
{
constexpr char kLineFeed = '\n';

// The bytes from pos up to the next line feed (or the end); pos moves past it.
std::string_view TakeLine(std::string_view bytes, size_t& pos)
{
  // With pos at the end, find gives npos and the result is an empty line; a pos beyond the end
  // would make substr throw. For "205\nab" and pos 0 the line is "205" and pos becomes 4.
  const size_t end = bytes.find(kLineFeed, pos);
  const size_t lineEnd = end == std::string_view::npos ? bytes.size() : end;
  const std::string_view line = bytes.substr(pos, lineEnd - pos);
  pos = end == std::string_view::npos ? bytes.size() : end + 1;
  return line;
}

bool AtLeastTwoBytesLeft(std::string_view bytes, size_t pos)
{
  // Adding to pos instead of subtracting it from the size avoids unsigned wrap-around. With 5
  // bytes, pos 3 passes and pos 4 does not.
  return pos + 1 < bytes.size();
}
} // namespace

bool ReadSettingsFileBytes(const std::string& path, std::string& bytes)
{
  bytes.clear();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > static_cast<std::uintmax_t>(kMaxSettingsFileBytes))
    return false;
  // One attempt: a writer replaces these files in one rename, so there is
  // never a half-written state worth waiting out. A file that grew past the
  // limit since its size was taken is refused all the same.
  if (!ReadWholeFile(FileRetryTiming(), path, bytes, false) ||
      static_cast<int64_t>(bytes.size()) > kMaxSettingsFileBytes)
  {
    bytes.clear();
    return false;
  }
  return true;
}

std::string Fnv1a64Decimal(std::string_view bytes)
{
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes)
  {
    // Without the cast, a byte of 0x80 or more could be sign-extended where char is signed and
    // would flip the upper bits of the hash too.
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return std::to_string(hash);
}

std::string SettingsFileChecksum(int version, std::string_view body)
{
  // Version 20505 still gets the decimal FNV text and 20506 the CRC. A version line that parses to
  // 0 also takes the FNV branch.
  if (version > kLastFnvChecksumVersion)
    return Crc32Hex(body);
  return Fnv1a64Decimal(body);
}

int ParseSettingsVersionLine(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
    ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-'))
  {
    negative = line[i] == '-';
    ++i;
  }
  int64_t value = 0;
  bool anyDigit = false;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9')
  {
    anyDigit = true;
    value = value * 10 + (line[i] - '0');
    // One above INT_MAX is let through so that -2147483648 can still parse; the range check after
    // the sign rejects the positive 2147483648. Testing after each digit also keeps the 64-bit
    // value from overflowing on a long run of digits.
    if (value > static_cast<int64_t>(INT_MAX) + 1)
      return 0;
    ++i;
  }
  if (!anyDigit)
    return 0;
  if (negative)
    value = -value;
  if (value > INT_MAX || value < INT_MIN)
    return 0;
  return static_cast<int>(value);
}

bool SplitSettingsFileText(std::string_view bytes, int headerLines, SettingsFileText& out)
{
  if (bytes.size() < 2 || headerLines < 1)
    return false;
  size_t pos = 0;
  SettingsFileText text;
  text.version = ParseSettingsVersionLine(TakeLine(bytes, pos));
  for (int line = 2; line <= headerLines; ++line)
  {
    if (!AtLeastTwoBytesLeft(bytes, pos))
      return false;
    const std::string_view content = TakeLine(bytes, pos);
    if (line == headerLines - 1)
      text.name = content;
    else if (line == headerLines)
      text.checksum = content;
  }
  if (!AtLeastTwoBytesLeft(bytes, pos))
    return false;
  text.body = bytes.substr(pos);
  // Assigned only once every part was found, so a failed split leaves the caller's struct
  // unchanged.
  out = text;
  return true;
}

bool SettingsFileChecksumMatches(const SettingsFileText& text)
{
  return SettingsFileChecksum(text.version, text.body) == text.checksum;
}

bool ReadSettingsFile(const std::string& path, StateChunk& chunk, std::string* name)
{
  std::string bytes;
  if (!ReadSettingsFileBytes(path, bytes))
    return false;
  SettingsFileText text;
  if (!SplitSettingsFileText(bytes, 3, text) || !SettingsFileChecksumMatches(text))
    return false;
  if (text.body.size() > static_cast<size_t>(INT_MAX) ||
      chunk.PutBytes(text.body.data(), static_cast<int>(text.body.size())) < 0)
    return false;
  if (name)
    name->append(text.name);
  return true;
}

bool ReadSettingsFileName(const std::string& path, std::string& name)
{
  name.clear();
  std::string bytes;
  if (!ReadSettingsFileBytes(path, bytes) || bytes.size() < 2)
    return false;
  size_t pos = 0;
  TakeLine(bytes, pos);
  if (!AtLeastTwoBytesLeft(bytes, pos))
    return false;
  name = TakeLine(bytes, pos);
  return true;
}

std::string BuildSettingsFileText(int writerVersion, std::string_view name, std::string_view body)
{
  std::string text = std::to_string(writerVersion);
  text += kLineFeed;
  text += name;
  text += kLineFeed;
  text += SettingsFileChecksum(writerVersion, body);
  text += kLineFeed;
  text += body;
  return text;
}

bool WriteSettingsFile(int writerVersion, const std::string& name, const std::string& path,
                       std::string_view body)
{
  // A name such as "A\nB" would push "B" into the checksum line.
  if (name.find(kLineFeed) != std::string::npos)
    return false;
  return WriteWholeFile(path, BuildSettingsFileText(writerVersion, name, body));
}

bool WriteSettingsChunk(int writerVersion, const std::string& name, const std::string& path,
                        const StateChunk& chunk)
{
  const uint8_t* data = chunk.GetData();
  const std::string_view body =
      data ? std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(chunk.Size()))
           : std::string_view();
  return WriteSettingsFile(writerVersion, name, path, body);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes)
{
  return SaveTextFileSafely(FileRetryTiming(), path, std::string(bytes), false);
}

NewFileResult WriteNewWholeFile(const std::string& path, std::string_view bytes)
{
  // The temporary name is the safe save's, so listings skip it like any save in progress.
  const std::string staging = SafeSaveTemporaryPath(path);
  const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return NewFileResult::Failed;
  bool written = true;
  for (size_t done = 0; written && done < bytes.size();)
  {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A short write only advances done: if 6 of 10 bytes are taken, the next call sends the last
    // 4. A result of 0 counts as failure, which ends the loop.
    written = n > 0;
    if (written)
      done += static_cast<size_t>(n);
  }
  written = written && ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even when a write or
  // the fsync failed.
  written = ::close(fd) == 0 && written;
  NewFileResult result = NewFileResult::Failed;
  if (written)
  {
    // Unlike rename, link fails with EEXIST when the target exists, so the existence test and the
    // creation are one atomic step.
    if (::link(staging.c_str(), path.c_str()) == 0)
      result = NewFileResult::Written;
    else if (errno == EEXIST)
      result = NewFileResult::AlreadyExists;
  }
  ::unlink(staging.c_str());
  return result;
}

std::string GetSettingsFolderPath(bool createFolders)
{
  std::string folder = BuildSettingsFilePath(kMakerFolderName, kProductFolderName, "", createFolders);
  // Callers append "/" themselves, so a trailing one is removed; the empty test guards back().
  if (!folder.empty() && folder.back() == '/')
    folder.pop_back();
  return folder;
}

std::string GetSettingsFilePath(const std::string& relative, bool createFolders)
{
  return GetSettingsFolderPath(createFolders) + "/" + relative;
}
