/*
 * Formats in three steps: check the format string, switch this thread to C numbers, then run
 * snprintf twice, first for the length and then for the text. The check must come first because
 * snprintf trusts the format about its argument types. Failures throw, and the scoped locale is
 * put back on that path too.
 */
#include "meter/analysis/FormatValueWithText.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <stdexcept>
#include <vector>

namespace
{
[[noreturn]] void FormattingFailed()
{
  throw std::runtime_error("Error during formatting.");
}

// The arguments go in as (double, text): a conversion that would read anything else is refused
// before vsnprintf could read the wrong type.
void CheckConversions(const std::string& format)
{
  int doubles = 0;
  int texts = 0;
  for (std::size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] != '%')
      continue;
    ++i;
    if (i < format.size() && format[i] == '%')
      continue;
    // Skips flags, width and precision: "%-6.1f" stops at the f. A '*' or a length letter is not
    // skipped and so is refused; a lone '%' at the end finds nothing and throws.
    i = format.find_first_not_of("-+ #0123456789.", i);
    if (i == std::string::npos)
      FormattingFailed();
    const char conversion = format[i];
    if (std::strchr("fFeEgGaA", conversion) != nullptr && doubles == 0 && texts == 0)
      ++doubles;
    else if (conversion == 's' && texts == 0)
      ++texts;
    else
      FormattingFailed();
  }
  // A "%s" on its own would take the double as its pointer.
  if (texts > 0 && doubles == 0)
    FormattingFailed();
}

locale_t ClassicNumbers()
{
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// uselocale is per thread: the worker's formatting never changes another thread's numbers.
class ScopedClassicNumbers
{
public:
  ScopedClassicNumbers() : mPrevious(ClassicNumbers() ? uselocale(ClassicNumbers()) : nullptr) {}
  ~ScopedClassicNumbers()
  {
    if (mPrevious != nullptr)
      uselocale(mPrevious);
  }
  ScopedClassicNumbers(const ScopedClassicNumbers&) = delete;
  ScopedClassicNumbers& operator=(const ScopedClassicNumbers&) = delete;

private:
  locale_t mPrevious;
};
} // namespace

std::string FormatValueWithText(const std::string& format, double value, const std::string& text)
{
  CheckConversions(format);
  const ScopedClassicNumbers classic;
  // "%.1f LU" with 2.5 gives 6, so the buffer takes 7 with the closing zero.
  const int length = std::snprintf(nullptr, 0, format.c_str(), value, text.c_str());
  if (length < 0)
    FormattingFailed();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  if (std::snprintf(buffer.data(), buffer.size(), format.c_str(), value, text.c_str()) != length)
    FormattingFailed();
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}
