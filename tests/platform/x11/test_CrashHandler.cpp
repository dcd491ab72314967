/*
 * Checks the naming of crash reports by direct calls and the crash handler through forked
 * children. Installing the handler changes signal handling for the whole process, so only children
 * do it and the test process keeps its own. The parent waits for the child, reads from its status
 * how it ended, and then examines the files it left in a temporary folder. A child leaves through
 * _exit, so it never returns into the test framework it inherited.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestFiles.h"
#include "platform/x11/CrashHandler.h"
#include "tests/support/TempConfigDir.h"

namespace fs = std::filesystem;

namespace
{
struct NameRow
{
  const char* label;
  std::int64_t utcSeconds;
  std::int32_t offsetSeconds;
  const char* expected;
};

// Turns a UTC calendar time into seconds since the epoch. timegm ignores the machine's time zone,
// which mktime would apply. The year counts from 1900 and the month from 0, so December 2026 is
// stored as 126 and 11.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<std::int64_t>(::timegm(&t));
}

std::vector<fs::path> Reports(const fs::path& folder)
{
  std::vector<fs::path> found;
  std::error_code ec;
  // With an error code the iterator does not throw on a missing folder but starts at its end, so
  // the result is simply empty.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    found.push_back(entry.path());
  return found;
}

// The way a crashed child ended: killed by the signal, or (under a sanitizer, whose own handler
// runs after ours) exited with an error.
bool EndedByCrash(int status, int signalNumber)
{
  if (WIFSIGNALED(status))
    return WTERMSIG(status) == signalNumber;
  // 42 is the exit code of the earlier handler that CrashInChild can install, so it must not pass
  // for a death by the crash itself.
  return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 42;
}

// The ways differ in how the signal arises: raise sends it once, while the bad store would fault
// again if a handler merely returned.
enum class Crash
{
  RaiseSegv,
  NullWrite,
  Abort,
  RaiseBus,
};

void CrashNow(Crash how)
{
  switch (how)
  {
    case Crash::RaiseSegv: ::raise(SIGSEGV); break;
    case Crash::NullWrite:
    {
      // Not null itself, so the undefined-behaviour checker lets the store reach the hardware.
      volatile std::uintptr_t nowhere = 16;
      *reinterpret_cast<volatile int*>(nowhere) = 1;
      break;
    }
    // No break is needed, because abort does not return.
    case Crash::Abort: std::abort();
    case Crash::RaiseBus: ::raise(SIGBUS); break;
  }
}

// Runs a crash in a child process; returns its wait status.
int CrashInChild(const std::string& folder, Crash how, bool withPreviousHandler = false)
{
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    // This handler has to be in place before InstallCrashHandler runs, or it would replace the
    // crash handler instead of being the previous one. Its exit code 42 tells the parent that it
    // was reached.
    if (withPreviousHandler)
    {
      struct sigaction previous = {};
      previous.sa_handler = [](int) { ::_exit(42); };
      sigemptyset(&previous.sa_mask);
      ::sigaction(SIGSEGV, &previous, nullptr);
    }
    if (!InstallCrashHandler(folder))
      ::_exit(3);
    CrashNow(how);
    ::_exit(4); // the crash did not end the process
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The clock the handler names its reports by. std::time reads the coarse clock, which
// can still show the second before the one the handler read.
std::time_t RealtimeSeconds()
{
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}
} // namespace

TEST(CrashReportName, FollowsTheLocalTimeFormat)
{
  // The offset is added before the date is split, so it can change day, month and year: 23:30 on
  // 31 December 2026 plus 3600 seconds is 00:30 on 1 January 2027. Five hours west of 02:00 on 1
  // March 2024 falls on the leap day. For -1 the day must round down, as truncation would give 1
  // January 1970.
  const NameRow rows[] = {
    {"afternoon in December", UtcSeconds(2026, 12, 18, 14, 3, 59), 0, "Minidump 14-03-59 12-18-2026.dmp"},
    {"morning in February", UtcSeconds(2027, 2, 3, 9, 5, 7), 0, "Minidump 09-05-07 02-03-2027.dmp"},
    {"offset east moves to the next day", UtcSeconds(2026, 12, 31, 23, 30, 0), 3600, "Minidump 00-30-00 01-01-2027.dmp"},
    {"offset west moves to the day before", UtcSeconds(2024, 3, 1, 2, 0, 0), -5 * 3600, "Minidump 21-00-00 02-29-2024.dmp"},
    {"half-hour offset", UtcSeconds(2025, 6, 15, 12, 0, 0), 5 * 3600 + 1800, "Minidump 17-30-00 06-15-2025.dmp"},
    {"the epoch", 0, 0, "Minidump 00-00-00 01-01-1970.dmp"},
    {"before the epoch", -1, 0, "Minidump 23-59-59 12-31-1969.dmp"},
  };
  for (const NameRow& row : rows)
  {
    char name[kCrashReportNameSize];
    const std::size_t length = FormatCrashReportName(row.utcSeconds, row.offsetSeconds, name, sizeof name);
    EXPECT_STREQ(name, row.expected) << row.label;
    EXPECT_EQ(length, std::strlen(row.expected)) << row.label;
  }
}

TEST(CrashReportName, AgreesWithStrftimeOverManyTimes)
{
  // The fixed seed makes the generator give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937_64 random(20261218);
  std::uniform_int_distribution<std::int64_t> seconds(0, 4102444800); // 1970 to 2100
  std::uniform_int_distribution<int> quarterHours(-48, 56);
  for (int i = 0; i < 5000; ++i)
  {
    const std::int64_t utc = seconds(random);
    // Quarter hours from -48 to 56 give offsets from -43200 to 50400 seconds, which is 12 hours
    // west to 14 hours east.
    const std::int32_t offset = quarterHours(random) * 900;
    // Reading the shifted time as UTC gives the local clock, without depending on the time zone of
    // the machine.
    const std::time_t shifted = static_cast<std::time_t>(utc + offset);
    std::tm t{};
    ::gmtime_r(&shifted, &t);
    char expected[64];
    std::strftime(expected, sizeof expected, "Minidump %H-%M-%S %m-%d-%Y.dmp", &t);
    char name[kCrashReportNameSize];
    FormatCrashReportName(utc, offset, name, sizeof name);
    ASSERT_STREQ(name, expected) << "utc " << utc << " offset " << offset;
  }
}

TEST(CrashReportName, RefusesABufferThatIsTooSmall)
{
  // A name takes 32 characters and the final NUL, far more than these 10 bytes. A null buffer is
  // refused even though the stated size of 64 would be enough.
  char small[10] = "unchanged";
  EXPECT_EQ(FormatCrashReportName(0, 0, small, sizeof small), 0u);
  EXPECT_EQ(FormatCrashReportName(0, 0, nullptr, 64), 0u);
}

TEST(CrashHandler, DefaultFolderIsCrashReportsUnderTheMakerFolder)
{
  TempConfigDir config;
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    const bool ok = InstallCrashHandler() &&
                    GetCrashReportFolder() == (config.Path() / "config" / "Quorvan" / "Crash Reports").string();
    // stderr is unbuffered, so the message gets out although _exit flushes nothing.
    if (!ok)
      std::fprintf(stderr, "folder: %s\n", GetCrashReportFolder().c_str());
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CrashHandler, ChildThatCrashesWritesOneReportAndStillDies)
{
  struct Row
  {
    const char* label;
    Crash how;
    int signalNumber;
    const char* signalText;
  } rows[] = {
    {"raised SIGSEGV", Crash::RaiseSegv, SIGSEGV, "Signal: 11 (SIGSEGV)"},
    {"write to an unmapped address", Crash::NullWrite, SIGSEGV, "Signal: 11 (SIGSEGV)"},
    {"abort", Crash::Abort, SIGABRT, "Signal: 6 (SIGABRT)"},
    {"raised SIGBUS", Crash::RaiseBus, SIGBUS, "Signal: 7 (SIGBUS)"},
  };
  for (const Row& row : rows)
  {
    // Each row has its own folder, so the count of one report below belongs to this crash alone.
    TempConfigDir config;
    const fs::path maker = config.Path() / "Quorvan";
    // Only the parent folder is made here; the report folder itself is left for the handler to
    // create.
    fs::create_directories(maker);
    const fs::path folder = maker / "Crash Reports";
    // Taken before the fork, so it is a lower limit for the second used in the report's name.
    const std::time_t before = RealtimeSeconds();
    const int status = CrashInChild(folder.string(), row.how);
    EXPECT_TRUE(EndedByCrash(status, row.signalNumber)) << row.label << ": status " << status;

    const std::vector<fs::path> reports = Reports(folder);
    ASSERT_EQ(reports.size(), 1u) << row.label;
    const std::string name = reports[0].filename().string();
    // The name is one of the seconds the child lived in.
    bool nameMatches = false;
    std::tm local{};
    // The child may have named its report in any second since the start, so each one up to now is
    // formatted and compared. If the start was 10:00:01 and the crash came at 10:00:02, the second
    // pass matches.
    for (std::time_t t = before; t <= RealtimeSeconds() && !nameMatches; ++t)
    {
      ::localtime_r(&t, &local);
      char expected[64];
      std::strftime(expected, sizeof expected, "Minidump %H-%M-%S %m-%d-%Y.dmp", &local);
      nameMatches = name == expected;
    }
    EXPECT_TRUE(nameMatches) << row.label << ": " << name;

    const std::string report = ReadTestFile(reports[0]);
    EXPECT_NE(report.find(row.signalText), std::string::npos) << row.label << "\n" << report;
    const std::size_t trace = report.find("Backtrace:\n");
    ASSERT_NE(trace, std::string::npos) << row.label;
    // The heading with its line break is 11 characters long, so this asks for at least two more
    // characters after it.
    EXPECT_GT(report.size(), trace + 12) << row.label << ": no frames";
    EXPECT_NE(report.find("Process: "), std::string::npos) << row.label;
  }
}

TEST(CrashHandler, PreviousHandlerRunsAfterTheReport)
{
  for (Crash how : {Crash::RaiseSegv, Crash::NullWrite})
  {
    TempConfigDir config;
    const fs::path folder = config.Path() / "Crash Reports";
    const int status = CrashInChild(folder.string(), how, /*withPreviousHandler=*/true);
    // The exit code and the file together prove the order: the earlier handler ends the process at
    // once, so a report can exist only if it was written before that handler ran.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "status " << status;
    EXPECT_EQ(Reports(folder).size(), 1u);
  }
}

TEST(CrashHandler, MissingMakerFolderMeansNoReport)
{
  TempConfigDir config;
  // Two levels are missing here, unlike the single one in the test above. The report folder must
  // not appear, neither on installing nor on crashing.
  const fs::path folder = config.Path() / "missing maker" / "Crash Reports";
  const int status = CrashInChild(folder.string(), Crash::RaiseSegv);
  EXPECT_TRUE(EndedByCrash(status, SIGSEGV)) << "status " << status;
  EXPECT_FALSE(fs::exists(folder));
}

TEST(CrashHandler, RefusesAnEmptyOrOverlongFolder)
{
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    // 5000 characters exceed the 4096 that Linux allows for a path. The calls run in a child
    // because an accepted folder would install the handler.
    const bool refused = !InstallCrashHandler(std::string()) && !InstallCrashHandler(std::string(5000, 'a'));
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
