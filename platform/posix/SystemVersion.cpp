/*
 * Describes the running system as "Linux-", the kernel release and the distribution's name.
 * GetWindowsVersionString gathers the raw data from uname and the os-release file, and the other
 * two functions only work on text, so they can be used with any input.
 */
#include "platform/posix/SystemVersion.h"

#include <sys/utsname.h>

#include "platform/posix/FileUtils.h"
#include "platform/posix/PathUtils.h"

std::string ParseOsReleasePrettyName(const std::string& osReleaseText)
{
  std::string name;
  // The last assignment wins, as when the file is sourced by a shell.
  for (const std::string& line : SplitLines(osReleaseText))
  {
    static const std::string kKey = "PRETTY_NAME=";
    if (line.compare(0, kKey.size(), kKey) != 0)
      continue;
    const std::string value = line.substr(kKey.size());
    std::string unquoted;
    // Holds the open quote character, or 0 outside quotes. A backslash takes the next character
    // literally except within single quotes, so "A \"B\"" in double quotes yields A "B".
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i)
    {
      const char c = value[i];
      if (quote == 0 && (c == '"' || c == '\''))
        quote = c;
      else if (quote != 0 && c == quote)
        quote = 0;
      else if (c == '\\' && quote != '\'' && i + 1 < value.size())
        unquoted += value[++i];
      else if (c == '\r')
        continue;
      else
        unquoted += c;
    }
    name = unquoted;
  }
  return name;
}

std::string FormatSystemVersionString(const std::string& kernelRelease, const std::string& osReleaseText)
{
  // Without a release the os-release text is ignored, and the result keeps its trailing blank.
  if (kernelRelease.empty())
    return "Linux-Unknown ";
  std::string text = "Linux-" + kernelRelease;
  const std::string prettyName = ParseOsReleasePrettyName(osReleaseText);
  if (!prettyName.empty())
    text += " " + prettyName;
  return text;
}

std::string GetWindowsVersionString()
{
  utsname system;
  std::string release;
  // When uname fails, release stays empty and leads to the "Linux-Unknown " result.
  if (::uname(&system) == 0)
    release = system.release;
  std::string osRelease;
  // The standard location, then the vendor fallback the os-release rules name.
  if (!ReadWholeFile(FileRetryTiming{}, "/etc/os-release", osRelease, false))
    ReadWholeFile(FileRetryTiming{}, "/usr/lib/os-release", osRelease, false);
  // If neither file could be read, osRelease is empty and the string ends after the kernel
  // release.
  return FormatSystemVersionString(release, osRelease);
}
