/*
 * Finds a file path in dropped text and offers plain text splitting and joining.
 * ExtractDroppedFilePaths goes from the strictest reading to the loosest, and each candidate has
 * to pass CanOpenFileForReading before it is returned. File links are decoded by FileUriToPath,
 * not by ExtractBetween, which knows only "%20".
 */
#include "platform/posix/PathUtils.h"

#include "platform/posix/FileUri.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ExtractBetween(const std::string& text, const std::string& startMarker, char endCharacter)
{
  const size_t start = text.find(startMarker);
  if (start == std::string::npos)
    return text;
  const size_t first = start + startMarker.size();
  const size_t end = text.find(endCharacter, first);
  if (end == std::string::npos)
    return text;
  const std::string between = text.substr(first, end - first);
  // "%20" takes three characters, so a shorter text has nothing to replace.
  if (between.size() <= 2)
    return between;
  std::string result;
  result.reserve(between.size());
  for (size_t i = 0; i < between.size(); ++i)
  {
    // Near the end compare sees fewer than three characters and reports a difference, so a cut
    // "%2" is copied as it stands.
    if (between.compare(i, 3, "%20") == 0)
    {
      result += ' ';
      i += 2;
    }
    else
    {
      result += between[i];
    }
  }
  return result;
}

bool CanOpenFileForReading(const std::string& path)
{
  if (path.empty())
    return false;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  // Non-blocking as well: the path may have been swapped since the stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

std::string ExtractDroppedFilePaths(const std::string& text)
{
  if (CanOpenFileForReading(text))
    return text;
  // A file:// address, plain or as the link of dropped HTML, names a file only on this
  // machine, strictly decoded: the one rule of dropped file lists.
  std::string local;
  if (FileUriToPath(text, local) && CanOpenFileForReading(local))
    return local;
  const std::string marker = "src=\"";
  const size_t link = text.find(marker + "file://");
  if (link != std::string::npos)
  {
    const size_t begin = link + marker.size();
    const size_t end = text.find('"', begin);
    const std::string uri = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (FileUriToPath(uri, local) && CanOpenFileForReading(local))
      return local;
  }

  // Blanks are not delimiters, so paths containing them stay whole. Each dot is widened to the
  // nearest delimiter on both sides: in x"/a/b.wav" the dot at 6 lies between the quotes at 1 and
  // 10, which gives "/a/b.wav".
  const std::string delimiters = "\n\r\"*<>?|";
  size_t dot = text.find('.');
  while (dot != std::string::npos)
  {
    const size_t before = text.find_last_of(delimiters, dot);
    const size_t begin = before == std::string::npos ? 0 : before + 1;
    const size_t after = text.find_first_of(delimiters, dot);
    const size_t end = after == std::string::npos ? text.size() : after;
    const std::string word = text.substr(begin, end - begin);
    // A word without a separator is passed over, so a bare file name is not looked up in the
    // current folder.
    if (word.find_first_of("\\/") != std::string::npos && CanOpenFileForReading(word))
      return word;
    if (end >= text.size())
      break;
    // The search goes on from the delimiter behind this word, so a word with several dots is
    // tested once.
    dot = text.find('.', end);
  }
  return text;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i)
  {
    if (i > 0)
      text += '\n';
    text += lines[i];
  }
  return text;
}

// Does not fully reverse JoinLines: {"a", ""} is joined to "a\n", which is split into "a" alone.
std::vector<std::string> SplitLines(const std::string& text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
  {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter)
{
  // An empty delimiter would be found at every position without moving start forward, and the loop
  // would not end.
  if (delimiter.empty())
    return {text};
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start))
  {
    pieces.push_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}
