/*
 * Turns numbers, durations and the current time into text, maps setting indices to factors and
 * time spans, and parses typed numbers. The functions can be called in any order; the one thing
 * kept between calls is a cached C locale. Decimal numbers go through to_chars and from_chars,
 * which ignore the process locale, so the decimal separator is a point whatever the host has set.
 */
#include "common/Formatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <locale.h>

double RoundToOneDecimal(double x)
{
  // Halves round away from zero: 0.25 becomes 0.3 and -0.25 becomes -0.3.
  return std::round(x * 10.0) / 10.0;
}

std::string GetMonthName(int month)
{
  static const char* const kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  if (month < 1 || month > 12)
    return "Error";
  return kNames[month - 1];
}

namespace
{
// The C locale's form whatever the process locale is: a host may have set its own, and the
// meter never changes the process locale.
std::string FormatNow(const char* format)
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local))
    return "";
  // Created on the first call and kept for the life of the process. If creation fails, the plain
  // strftime below uses the process locale instead.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buffer[256];
  const size_t length = cLocale ? ::strftime_l(buffer, sizeof(buffer), format, &local, cLocale)
                                : std::strftime(buffer, sizeof(buffer), format, &local);
  return std::string(buffer, length);
}
} // namespace

std::string CurrentTimeString()
{
  return FormatNow("%X");
}

std::string CurrentDateString()
{
  return FormatNow("%m/%d/%Y");
}

double TextSizeFactor(int index)
{
  static const double kFactors[8] = {1.05, 1.1, 1.15, 1.2, 1.25, 1.3, 1.4, 1.5};
  if (index < 1 || index > 8)
    return 1.0;
  return kFactors[index - 1];
}

// The span in hundredths of a second. A positive explicitSeconds wins over the index; otherwise
// the index picks a range with its own step and offset. Index 12 gives 12 * 6000 - 18000 = 54000,
// nine minutes, and index 13 gives 13 * 30000 - 330000 = 60000, ten minutes.
int GraphTimeSpan(int index, int explicitSeconds)
{
  if (explicitSeconds > 0)
  {
    // Clamped so an absurd stored value cannot overflow.
    const long long steps = static_cast<long long>(explicitSeconds) * 100;
    return steps > 2147483647LL ? 2147483647 : static_cast<int>(steps);
  }
  const int i = index;
  if (i == -2)
    return 200;
  if (i == -1)
    return 300;
  if (i == 0)
    return 500;
  if (i >= 1 && i <= 3)
    return i * 1000;
  if (i >= 4 && i <= 12)
    return i * 6000 - 18000;
  if (i >= 13 && i <= 22)
    return i * 30000 - 330000;
  if (i >= 23 && i <= 46)
    return i * 60000 - 1020000;
  if (i >= 47 && i <= 60)
    return i * 180000 - 6660000;
  if (i >= 61 && i <= 72)
    return i * 360000 - 17280000;
  // An index outside -2 to 72 gets ten seconds, the same as index 1.
  return 1000;
}

std::string FormatCentiseconds(int centiseconds)
{
  if (centiseconds < 0)
    return "ERROR";
  const int h = centiseconds / 360000;
  const int m = (centiseconds % 360000) / 6000;
  // Hundredths below a whole second are dropped: 90550 leaves 15 minutes and 5 seconds, shown as
  // "15m 5s".
  const int s = (centiseconds % 360000 % 6000) / 100;
  const std::string hs = std::to_string(h), ms = std::to_string(m), ss = std::to_string(s);
  if (s > 0)
  {
    if (h > 0)
      return hs + "h " + ms + "m " + ss + "s";
    if (m > 0)
      return ms + "m " + ss + "s";
    return ss + " sec";
  }
  if (h > 0 && m > 0)
    return hs + "h " + ms + "m";
  if (h > 0)
    return hs + " hrs";
  if (m > 0)
    return ms + " min";
  // Reached when hours, minutes and seconds are all zero, that is for 0 to 99.
  return "ERROR";
}

std::string FormatDuration(double seconds)
{
  constexpr double kLimit = 2147483647.0;
  // NaN is the one value unequal to itself and counts as 0. Clamping comes before the cast, which
  // is undefined for values outside int, and the symmetric limit lets the next line negate n
  // without overflow.
  const int n = seconds == seconds ? static_cast<int>(std::clamp(seconds, -kLimit, kLimit)) : 0;
  const int a = n < 0 ? -n : n;
  if (a < 60)
    return std::to_string(n) + "s";
  if (a >= 3600)
  {
    // Division truncates toward zero and the remainders use the magnitude, so the sign appears
    // once, in front. From an hour up seconds are not shown: 7250 gives "2h 0m".
    const std::string hours = std::to_string(n / 3600) + "h";
    return a % 3600 != 0 ? hours + " " + std::to_string((a % 3600) / 60) + "m" : hours;
  }
  const std::string minutes = std::to_string(n / 60) + "m";
  return a % 60 != 0 ? minutes + " " + std::to_string(a % 60) + "s" : minutes;
}

std::string FormatClockTime(int64_t seconds)
{
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  const uint64_t a = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  const auto two = [](uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // Hours are not wrapped into days: 360000 gives "100:00:00".
  return (seconds < 0 ? "-" : "") + two(a / 3600) + ":" + two(a % 3600 / 60) + ":" + two(a % 60);
}

std::string UrlEncode(const std::string& text)
{
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Read as unsigned char so that c >> 4 stays within 0 to 15 for bytes above 127. Each byte of a
  // UTF-8 character is escaped by itself.
  for (unsigned char c : text)
  {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved)
    {
      out += static_cast<char>(c);
    }
    else
    {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string FormatFixed(double value, int decimals)
{
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0.0 ? "-inf" : "inf";
  const int digits = std::clamp(decimals, 0, 17);
  // Large enough for the longest result: a sign, 309 integer digits, the point and 17 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, digits);
  if (result.ec != std::errc())
    return "";
  std::string text(buffer, result.ptr);
  // A value that rounds to zero shows no sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
    text.erase(0, 1);
  return text;
}

std::string FormatInteger(long long value)
{
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string FormatTenths(double value)
{
  if (!std::isfinite(value))
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  char buffer[400];
  // Rounded beforehand because to_chars resolves exact ties to the even digit: 0.25 gives "0.3"
  // here but would give "0.2" directly.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, RoundToOneDecimal(value), std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

bool ParseNumber(const std::string& text, double& out)
{
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return false;
  const std::size_t last = text.find_last_not_of(" \t") + 1;
  // from_chars takes no "+"; a sign followed by another sign is refused.
  if (text[first] == '+')
  {
    ++first;
    if (first == last || text[first] == '-' || text[first] == '+')
      return false;
  }
  // Parsed into a local, so out keeps its value when the text is refused.
  double value = 0.0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  // Text left after the number, as in "12 dB", is refused. The finite check is needed because
  // from_chars accepts "inf" and "nan".
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
    return false;
  out = value;
  return true;
}
