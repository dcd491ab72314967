/*
 * Turns numbers, times, paths and free text into the strings an export contains. FormatDouble and
 * FormatInt share FormatNumber, which puts the thread in the C locale for the call, so a decimal
 * comma cannot split a table cell. CsvCell protects free text from the same problem by quoting it.
 */
#include "meter/export/ExportText.h"

#include "meter/displays/TimeCodeValue.h"

#include <algorithm>
#include <cstdio>
#include <locale.h>
#include <stdexcept>

namespace
{
// vsnprintf follows the thread's locale: the C locale for the call, restored afterwards.
class CLocaleScope
{
public:
  CLocaleScope()
  {
    // Created once and kept for the life of the process. If creation fails, the thread's own
    // locale stays in use.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale)
      mPrevious = ::uselocale(cLocale);
  }
  ~CLocaleScope()
  {
    // Null when no switch took place, so there is nothing to restore.
    if (mPrevious)
      ::uselocale(mPrevious);
  }
  // A copy would restore the previous locale a second time.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  locale_t mPrevious = static_cast<locale_t>(0);
};

template <typename Number> std::string FormatNumber(const char* format, Number value)
{
  CLocaleScope scope;
  // This call only measures. For "%.1f" and -23.04 it returns 5, the buffer gets 6 characters to
  // hold the terminator, and the resize leaves "-23.0".
  const int length = std::snprintf(nullptr, 0, format, value);
  if (length < 0)
    throw std::runtime_error("Error during formatting.");
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (std::snprintf(text.data(), text.size(), format, value) != length)
    throw std::runtime_error("Error during formatting.");
  text.resize(static_cast<size_t>(length));
  return text;
}
} // namespace

std::string FormatDouble(const char* format, double value)
{
  return FormatNumber(format, value);
}

std::string FormatInt(const char* format, int value)
{
  return FormatNumber(format, value);
}

int ClampInt(int value, int low, int high)
{
  return std::min(std::max(value, low), high);
}

std::string FormatRealtimeTimecode(double seconds)
{
  TimeCodeValue code;
  code.rateId = TimeCodeValue::kMilliseconds;
  code.rate = TimeCodeFrameRate(TimeCodeValue::kMilliseconds);
  code.wrap = true;
  code.SetFromSeconds(seconds);
  code.SplitFrames();
  return code.ToString();
}

std::string FileNameOnly(const std::string& path, bool shortPaths)
{
  // Below two characters, size() - 2 would wrap round to a huge position.
  if (!shortPaths || path.size() < 2)
    return path;
  // The search skips the last character: "/a/b/" finds the separator at index 2 and gives "b/".
  const size_t separator = path.find_last_of("/\\", path.size() - 2);
  if (separator == std::string::npos)
    return path;
  return path.substr(separator + 1);
}

void ShortenPaths(std::vector<std::string>& paths, bool shortPaths)
{
  for (std::string& path : paths)
    path = FileNameOnly(path, shortPaths);
}

std::string CsvCell(const std::string& text)
{
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text)
  {
    // A quote is written twice, so a"b becomes "a""b".
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}
