#include "platform/posix/FileUri.h"

#include <unistd.h>

int HexDigitValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace
{

bool IsUnreserved(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}
} // namespace

std::string PathToFileUri(const std::string& absolutePath)
{
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The unsigned type matters: with a signed char, a byte from 128 up would give a negative index
  // into kHex. A blank (0x20) becomes "%20".
  for (unsigned char c : absolutePath)
  {
    if (IsUnreserved(c) || c == '/')
      uri += static_cast<char>(c);
    else
    {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

bool FileUriToPath(const std::string& uri, std::string& path)
{
  // Cleared first and set only at the end, so every failure leaves it empty. For the same reason
  // uri and path must be two different strings.
  path.clear();
  if (uri.size() < 7 || !EqualsIgnoringCase(uri.substr(0, 7), "file://"))
    return false;
  const std::size_t slash = uri.find('/', 7);
  if (slash == std::string::npos)
    return false;
  const std::string host = uri.substr(7, slash - 7);
  if (!host.empty() && !EqualsIgnoringCase(host, "localhost"))
  {
    // One byte less than the buffer is offered, so the name ends in a NUL even when it was cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !EqualsIgnoringCase(host, name))
      return false;
  }
  std::string decoded;
  decoded.reserve(uri.size() - slash);
  for (std::size_t i = slash; i < uri.size(); ++i)
  {
    const char c = uri[i];
    if (c == '%')
    {
      // Both digits must be there: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 = 65,
      // the letter "A".
      if (i + 2 >= uri.size())
        return false;
      const int hi = HexDigitValue(uri[i + 1]), lo = HexDigitValue(uri[i + 2]);
      if (hi < 0 || lo < 0)
        return false;
      const char byte = static_cast<char>(hi * 16 + lo);
      if (byte == '\0')
        return false;
      decoded += byte;
      i += 2;
    }
    else if (c == '?' || c == '#')
      break; // a query or fragment is not part of a file's path
    else if (c == '\0')
      return false; // a raw NUL would cut the path short where it is opened
    else
      decoded += c;
  }
  path = decoded;
  return true;
}

std::vector<std::string> ParseUriList(const std::string& body)
{
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < body.size())
  {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos)
      end = body.size();
    std::string line = body.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
      line.pop_back();
    if (!line.empty() && line[0] != '#')
      entries.push_back(line);
    start = end + 1;
  }
  return entries;
}
