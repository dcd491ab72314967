/*
 * Checks text formatting, number parsing and the operating system description, largely through
 * tables of input and expected text. Time values arrive in different units: centiseconds,
 * fractional seconds or whole seconds. The decimal checks sit in one helper that runs twice, the
 * second time under a comma-decimal locale, so formatting or parsing that follows the process
 * locale fails there.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>

#include "common/Formatting.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempConfigDir.h"
#include "platform/posix/SystemVersion.h"

// Values below 100, negative ones included, give ERROR, and fractions of a second are dropped:
// 6099 is 60.99 s, shown as 1 min. Zero seconds are left out, yet zero minutes stay between hours
// and seconds, as in 1h 0m 1s.
TEST(Formatting, FormatCentisecondsTable)
{
  struct Row
  {
    int centiseconds;
    const char* text;
  };
  const Row rows[] = {
    {99, "ERROR"},      {0, "ERROR"},         {-100, "ERROR"},       {100, "1 sec"},       {4500, "45 sec"},
    {9000, "1m 30s"},   {6000, "1 min"},      {360000, "1 hrs"},     {366100, "1h 1m 1s"}, {360100, "1h 0m 1s"},
    {900000, "2h 30m"}, {30000, "5 min"},     {8640000, "24 hrs"},   {6099, "1 min"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatCentiseconds(row.centiseconds), row.text) << "centiseconds " << row.centiseconds;
}

// Seconds are cut toward zero, so -0.5 gives 0s without a sign. From one hour on the seconds are
// left out, though 3605 still reads 1h 0m while exactly 3600 reads 1h. Huge values clamp to the
// int range: 2147483647 s is 596523 h and 847 s, hence 14m.
TEST(Formatting, FormatDurationTable)
{
  struct Row
  {
    double seconds;
    const char* text;
  };
  const Row rows[] = {
    {59.9, "59s"},      {120, "2m"},         {3725, "1h 2m"},    {3605, "1h 0m"},     {3600, "1h"},
    {-1, "-1s"},        {61, "1m 1s"},       {0, "0s"},          {-0.5, "0s"},        {60, "1m"},
    {-90, "-1m 30s"},   {-3660, "-1h 1m"},   {90000, "25h"},     {3599.99, "59m 59s"},
    {std::nan(""), "0s"}, {1e300, "596523h 14m"}, {-1e300, "-596523h 14m"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatDuration(row.seconds), row.text) << "seconds " << row.seconds;
}

// Hours take at least two digits and do not wrap at a day. INT64_MIN has no positive int64_t
// counterpart, so its magnitude cannot come from plain negation.
TEST(Formatting, FormatClockTimeTable)
{
  struct Row
  {
    int64_t seconds;
    const char* text;
  };
  const Row rows[] = {
      {0, "00:00:00"},  {3725, "01:02:05"}, {-5, "-00:00:05"}, {90000, "25:00:00"},
      {359999, "99:59:59"}, {360000, "100:00:00"}, {INT64_MIN, "-2562047788015215:30:08"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatClockTime(row.seconds), row.text) << "seconds " << row.seconds;
}

// One second is 100 steps, so index 0 means 5 s and index 72 a full day. Indexes outside -2 to 72
// fall back to 1000 steps. A positive explicitSeconds overrides the index, while -1 leaves the
// index in charge.
TEST(Formatting, GraphTimeSpanCountsHundredHertzSteps)
{
  struct Row
  {
    int index;
    int explicitSeconds;
    int steps;
  };
  const Row rows[] = {
    {-2, 0, 200},     {-1, 0, 300},       {0, 0, 500},        {1, 0, 1000},       {3, 0, 3000},
    {4, 0, 6000},     {12, 0, 54000},     {13, 0, 60000},     {22, 0, 330000},    {23, 0, 360000},
    {46, 0, 1740000}, {47, 0, 1800000},   {60, 0, 4140000},   {61, 0, 4680000},   {72, 0, 8640000},
    {73, 0, 1000},    {-3, 0, 1000},      {0, 5, 500},        {72, 86400, 8640000}, {5, -1, 12000},
  };
  for (const Row& row : rows)
    EXPECT_EQ(GraphTimeSpan(row.index, row.explicitSeconds), row.steps)
      << "index " << row.index << " explicit " << row.explicitSeconds;
  // 2147483647 s times 100 does not fit an int, so the limit has to be applied before the result
  // is narrowed.
  EXPECT_EQ(GraphTimeSpan(0, 2147483647), 2147483647) << "clamped, not overflowed";
}

TEST(Formatting, SmallLookups)
{
  // 1.25 and 0.25 are exact in binary, so these are true ties and go away from zero; ties to even
  // would give 1.2 and 0.2.
  EXPECT_EQ(RoundToOneDecimal(1.25), 1.3);
  EXPECT_EQ(RoundToOneDecimal(-1.25), -1.3);
  EXPECT_EQ(RoundToOneDecimal(0.25), 0.3);
  EXPECT_EQ(RoundToOneDecimal(-23.04), -23.0);
  EXPECT_EQ(GetMonthName(1), "January");
  EXPECT_EQ(GetMonthName(12), "December");
  EXPECT_EQ(GetMonthName(0), "Error");
  EXPECT_EQ(GetMonthName(13), "Error");
  // Index 9 lies past the largest factor and falls back to 1.0.
  const double factors[] = {1.0, 1.05, 1.1, 1.15, 1.2, 1.25, 1.3, 1.4, 1.5, 1.0};
  for (int i = 0; i <= 9; ++i)
    EXPECT_EQ(TextSizeFactor(i), factors[i]) << "index " << i;
  const std::string date = CurrentDateString();
  ASSERT_EQ(date.size(), 10u) << date;
  // Only the slash positions and digits are checked, not whether day or month comes first. The
  // cast matters because isdigit is undefined for negative char values.
  for (size_t i = 0; i < date.size(); ++i)
    EXPECT_TRUE(i == 2 || i == 5 ? date[i] == '/' : std::isdigit(static_cast<unsigned char>(date[i]))) << date;
  EXPECT_FALSE(CurrentTimeString().empty());
}

// Encoding works byte by byte, so the two UTF-8 bytes of one letter become two escapes, with
// upper-case hex digits.
TEST(Formatting, UrlEncodeKeepsOnlyUnreservedCharacters)
{
  EXPECT_EQ(UrlEncode("Linux-6.1.0 Debian GNU/Linux 12 (bookworm)"),
            "Linux-6.1.0%20Debian%20GNU%2FLinux%2012%20%28bookworm%29");
  EXPECT_EQ(UrlEncode("a&b=c~_\xC3\xA4"), "a%26b%3Dc~_%C3%A4");
  EXPECT_EQ(UrlEncode(""), "");
}

TEST(SystemVersion, KernelReleaseAndPrettyName)
{
  struct Row
  {
    std::string release;
    std::string osRelease;
    std::string text;
  };
  // The value may be bare or in either kind of quote; backslash escapes are resolved and a
  // trailing carriage return is dropped. Without PRETTY_NAME no space follows the release, but an
  // empty release gives Linux-Unknown with a trailing space and ignores the name.
  const Row rows[] = {
    {"6.1.0-18-amd64", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
     "Linux-6.1.0-18-amd64 Debian GNU/Linux 12 (bookworm)"},
    {"6.5.0", "PRETTY_NAME='Ubuntu 23.10'\n", "Linux-6.5.0 Ubuntu 23.10"},
    {"6.5.0", "PRETTY_NAME=Arch\\ Linux\r\n", "Linux-6.5.0 Arch Linux"},
    {"6.5.0", "PRETTY_NAME=\"Say \\\"hi\\\"\"", "Linux-6.5.0 Say \"hi\""},
    {"6.5.0", "", "Linux-6.5.0"},
    {"6.5.0", "NAME=x\n", "Linux-6.5.0"},
    {"", "PRETTY_NAME=x", "Linux-Unknown "},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatSystemVersionString(row.release, row.osRelease), row.text) << "release " << row.release;
  const std::string live = GetWindowsVersionString();
  EXPECT_EQ(live.rfind("Linux-", 0), 0u) << live;
}

namespace
{
// Every formatted and parsed number of the controls, checked once in the C locale and once in
// a comma-decimal one.
void ExpectPointDecimals()
{
  struct Fixed
  {
    double value;
    int decimals;
    const char* text;
  };
  // A negative value that rounds to zero loses its sign here, and 2.5 becomes 2 because the tie
  // goes to the even digit.
  const Fixed fixed[] = {
    {-23.0, 1, "-23.0"}, {1.5, 1, "1.5"},     {0.25, 2, "0.25"},     {12345.678, 2, "12345.68"},
    {-0.04, 1, "0.0"},   {2.5, 0, "2"},       {-1.0e-9, 3, "0.000"}, {1e20, 0, "100000000000000000000"},
  };
  for (const Fixed& row : fixed)
  {
    EXPECT_EQ(FormatFixed(row.value, row.decimals), row.text) << row.value;
  }
  // Equal text for 20 and 17 decimals means the requested precision is capped.
  EXPECT_EQ(FormatFixed(0.1, 20), FormatFixed(0.1, 17));
  EXPECT_EQ(FormatFixed(std::nan(""), 1), "nan");
  EXPECT_EQ(FormatFixed(-INFINITY, 1), "-inf");
  EXPECT_EQ(FormatInteger(-1234567), "-1234567");
  // The readouts' rule: halves away from zero, and a negative zero keeps its sign.
  EXPECT_EQ(FormatTenths(-23.04), "-23.0");
  EXPECT_EQ(FormatTenths(0.05), "0.1");
  EXPECT_EQ(FormatTenths(-0.04), "-0.0");

  struct Parse
  {
    const char* text;
    bool ok;
    double value;
  };
  // The entire text must form one finite number, with spaces allowed around it and at most one
  // sign.
  const Parse parses[] = {
    {"1.5", true, 1.5},   {" -23.0 ", true, -23.0}, {"+4", true, 4.0},    {"1e3", true, 1000.0},
    {"1,5", false, 0.0},  {"", false, 0.0},         {"  ", false, 0.0},   {"1.5x", false, 0.0},
    {"+-1", false, 0.0},  {"++1", false, 0.0},      {"inf", false, 0.0},  {"nan", false, 0.0},
    {"1e999", false, 0.0}, {".5", true, 0.5},
  };
  for (const Parse& row : parses)
  {
    // The preset -99 reveals whether a rejected text left the output untouched.
    double out = -99.0;
    EXPECT_EQ(ParseNumber(row.text, out), row.ok) << '"' << row.text << '"';
    EXPECT_EQ(out, row.ok ? row.value : -99.0) << '"' << row.text << '"';
  }
}
} // namespace

TEST(Formatting, NumbersUsePointDecimalsInAnyLocale)
{
  ExpectPointDecimals();
  // Declared before comma and so destroyed after it, since the locale's path lies inside this
  // folder.
  TempConfigDir folder;
  ScopedCommaLocale comma((folder.Path() / "locale").string());
  // If the locale cannot be selected the test counts as skipped, though the first pass has already
  // run.
  if (!comma.Selected())
    GTEST_SKIP() << comma.Why();
  ASSERT_TRUE(comma.Active()) << comma.Why();
  ExpectPointDecimals();
}
