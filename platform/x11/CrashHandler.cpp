/*
 * Writes a text report when a fatal signal arrives and then hands the signal on to whatever action
 * was in place before. Install fills the shared gCrash record, prepares the alternate stack and
 * arms the handler last, so the handler finds the data it reads in place. On a signal,
 * WriteCrashDump lets the first arrival run WriteReport, makes later ones wait for it, and ends in
 * PassOn. Code reached from the handler must stay async-signal-safe, which is why text and dates
 * are formatted by hand here.
 */
#include "platform/x11/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/AppDataFolder.h"

namespace
{
// The index of a signal here is also its index in CrashState::previous; SlotOf relies on the two
// staying parallel.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
constexpr std::size_t kFolderCapacity = 4096;
constexpr int kMaxFrames = 128;
// The handler's stack must hold WriteReport's path buffer of over 4 KB, 128 frame pointers and the
// unwinder's own needs.
constexpr std::size_t kAltStackBytes = 256 * 1024;

// Signal dispositions are process-wide, so is this record. The handler reads it only; install
// writes it under gInstallMutex before (re)arming.
struct CrashState
{
  char folder[kFolderCapacity] = {};
  // Zero means that no folder is ready, and WriteReport then writes nothing. It is stored after
  // the folder bytes, so a reader that sees a length also sees the text.
  std::atomic<std::size_t> folderLength{0};
  std::atomic<std::int32_t> utcOffsetSeconds{0};
  char program[kFolderCapacity] = {};
  // The actions found by the first successful install; PassOn puts them back.
  struct sigaction previous[kFatalSignalCount] = {};
  bool installed = false;
  // The handler itself changes this counter and the flag below. Neither is reset, so a process
  // writes at most one report.
  std::atomic<int> reportsStarted{0};
  std::atomic<bool> reportDone{false};
};

CrashState gCrash;
std::mutex gInstallMutex;

// ---- signal-safe text helpers ----

struct Writer
{
  int fd;
  void Text(const char* text) { Bytes(text, std::strlen(text)); }
  // A write may take only part of the data, so the loop goes on from where it stopped. An
  // interrupted write is retried; any other failure drops the rest of this piece without a
  // message.
  void Bytes(const char* data, std::size_t length)
  {
    while (length > 0)
    {
      const ssize_t n = ::write(fd, data, length);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return;
      data += n;
      length -= static_cast<std::size_t>(n);
    }
  }
  // Digits come out lowest first and are reversed before writing. With base 16 and minDigits 16,
  // the value 255 becomes fourteen zeros followed by "ff". The 24 places hold the 20 decimal
  // digits of the largest 64-bit value.
  void Unsigned(std::uint64_t value, int base = 10, int minDigits = 1)
  {
    char digits[24];
    int count = 0;
    do
    {
      const int d = static_cast<int>(value % static_cast<std::uint64_t>(base));
      digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      value /= static_cast<std::uint64_t>(base);
    } while (value != 0 && count < 24);
    while (count < minDigits && count < 24)
      digits[count++] = '0';
    char out[24];
    for (int i = 0; i < count; ++i)
      out[i] = digits[count - 1 - i];
    Bytes(out, static_cast<std::size_t>(count));
  }
  void Signed(std::int64_t value)
  {
    if (value < 0)
    {
      Text("-");
      // Adding 1 before negating keeps the smallest 64-bit value from overflowing: -5 becomes
      // -(-4) + 1 = 5.
      Unsigned(static_cast<std::uint64_t>(-(value + 1)) + 1);
    }
    else
      Unsigned(static_cast<std::uint64_t>(value));
  }
};

// Writes exactly two digits and no terminator, for values from 0 to 99.
void PutTwo(char* at, int value)
{
  at[0] = static_cast<char>('0' + (value / 10) % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

const char* SignalName(int signalNumber)
{
  switch (signalNumber)
  {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

int SlotOf(int signalNumber)
{
  for (int i = 0; i < kFatalSignalCount; ++i)
    if (kFatalSignals[i] == signalNumber)
      return i;
  return -1;
}

void WriteReport(int signalNumber, const siginfo_t* info)
{
  // Pairs with the release store in InstallCrashHandler, so the folder text is complete whenever
  // the length is not zero.
  const std::size_t folderLength = gCrash.folderLength.load(std::memory_order_acquire);
  if (folderLength == 0)
    return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int32_t offset = gCrash.utcOffsetSeconds.load(std::memory_order_relaxed);

  char path[kFolderCapacity + kCrashReportNameSize + 2];
  std::memcpy(path, gCrash.folder, folderLength);
  path[folderLength] = '\0';
  // Only the last folder is made here; the maker folder exists once settings were ever saved.
  ::mkdir(path, 0755);
  // Replaces the terminator that mkdir needed. FormatCrashReportName then adds the name and a new
  // terminator; the buffer has room for the longest accepted folder, the slash and the name.
  path[folderLength] = '/';
  const std::size_t nameLength =
    FormatCrashReportName(now.tv_sec, offset, path + folderLength + 1, kCrashReportNameSize);
  if (nameLength == 0)
    return;

  // The name is exact to the second, so a report with the same name is overwritten.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  Writer w{fd};
  w.Text("Quorvan crash report\n");
  w.Text("Signal: ");
  w.Signed(signalNumber);
  w.Text(" (");
  w.Text(SignalName(signalNumber));
  w.Text(")\n");
  if (info)
  {
    w.Text("Code: ");
    w.Signed(info->si_code);
    w.Text("\nAddress: 0x");
    w.Unsigned(reinterpret_cast<std::uintptr_t>(info->si_addr), 16, 16);
    w.Text("\n");
  }
  w.Text("Time: ");
  w.Bytes(path + folderLength + 1 + 9, 19); // "HH-MM-SS mm-dd-YYYY" from the name
  w.Text(" (UTC");
  w.Text(offset < 0 ? "-" : "+");
  // An offset of -12600 seconds prints as "-03:30": 12600 / 3600 = 3 hours, and 12600 / 60 = 210
  // minutes, of which 210 % 60 = 30 remain.
  const std::int32_t absOffset = offset < 0 ? -offset : offset;
  w.Unsigned(static_cast<std::uint64_t>(absOffset / 3600), 10, 2);
  w.Text(":");
  w.Unsigned(static_cast<std::uint64_t>((absOffset / 60) % 60), 10, 2);
  w.Text(")\nProgram: ");
  w.Text(gCrash.program);
  w.Text("\nProcess: ");
  w.Signed(::getpid());
  w.Text("\nThread: ");
  w.Signed(static_cast<std::int64_t>(::syscall(SYS_gettid)));
  w.Text("\nBacktrace:\n");
  void* frames[kMaxFrames];
  // The symbols go straight to the descriptor, because backtrace_symbols would allocate memory for
  // its result. Stacks deeper than kMaxFrames are cut off.
  const int frameCount = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, frameCount, fd);
  ::fsync(fd);
  ::close(fd);
}

// The signal takes the course it would have taken without us: the previous handler, or the
// default action. A fault raised by the hardware repeats when the handler returns; a signal that
// was sent (raise, abort, kill) is sent again.
void PassOn(int signalNumber, siginfo_t* info)
{
  const int slot = SlotOf(signalNumber);
  struct sigaction previous = {};
  if (slot >= 0)
    previous = gCrash.previous[slot];
  // sa_handler and sa_sigaction may share storage, so the value counts as SIG_IGN only when
  // SA_SIGINFO is not set.
  if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
    previous.sa_handler = SIG_DFL; // a fatal fault cannot be ignored: it would repeat forever
  ::sigaction(signalNumber, &previous, nullptr);
  // Codes of zero or below mark signals sent by a process, which would not repeat by themselves.
  // The signal is blocked while its handler runs, so the raised one stays pending and meets the
  // restored action on return.
  if (info == nullptr || info->si_code <= 0)
    ::raise(signalNumber);
}

// The handler. Signal-safe calls only.
void WriteCrashDump(int signalNumber, siginfo_t* info, void*)
{
  const int savedErrno = errno;
  // Only the caller that moves the counter from 0 writes. The others wait at most about 200 x 10
  // ms = 2 seconds, so a report that never finishes cannot hold the process forever.
  if (gCrash.reportsStarted.fetch_add(1, std::memory_order_acq_rel) == 0)
  {
    WriteReport(signalNumber, info);
    gCrash.reportDone.store(true, std::memory_order_release);
  }
  else
  {
    // Another thread is writing the report: let it finish before this one ends the process.
    for (int i = 0; i < 200 && !gCrash.reportDone.load(std::memory_order_acquire); ++i)
    {
      timespec step{0, 10 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
  }
  PassOn(signalNumber, info);
  errno = savedErrno;
}

// A stack overflow leaves no room to run a handler on the normal stack. sigaltstack applies to the
// calling thread only, so other threads are not covered by this call.
void PrepareAlternateStack()
{
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return; // the thread has one already (a sanitizer's or the program's)
  // Lives for the process: the handler may run on it at any time.
  static char* stackMemory = new char[kAltStackBytes];
  stack_t stack{};
  stack.ss_sp = stackMemory;
  stack.ss_size = kAltStackBytes;
  ::sigaltstack(&stack, nullptr);
}
} // namespace

std::size_t FormatCrashReportName(std::int64_t utcSeconds, std::int32_t utcOffsetSeconds, char* out,
                                  std::size_t outSize)
{
  static constexpr char kPrefix[] = "Minidump ";
  static constexpr std::size_t kLength = 9 + 19 + 4; // prefix, "HH-MM-SS mm-dd-YYYY", ".dmp"
  if (out == nullptr || outSize < kLength + 1)
    return 0;
  const std::int64_t local = utcSeconds + utcOffsetSeconds;
  std::int64_t days = local / 86400;
  std::int64_t secondsOfDay = local % 86400;
  // Division truncates toward zero, so times before 1970 need a correction. For UTC 0 with offset
  // -3600, the remainder -3600 becomes 82800 and the day becomes -1, giving 23:00:00 on
  // 12-31-1969.
  if (secondsOfDay < 0)
  {
    secondsOfDay += 86400;
    days -= 1;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian), era-based.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 0 || year > 9999)
    return 0;

  std::memcpy(out, kPrefix, 9);
  char* t = out + 9;
  PutTwo(t, static_cast<int>(secondsOfDay / 3600));
  t[2] = '-';
  PutTwo(t + 3, static_cast<int>((secondsOfDay / 60) % 60));
  t[5] = '-';
  PutTwo(t + 6, static_cast<int>(secondsOfDay % 60));
  t[8] = ' ';
  PutTwo(t + 9, month);
  t[11] = '-';
  PutTwo(t + 12, day);
  t[14] = '-';
  PutTwo(t + 15, static_cast<int>(year / 100));
  PutTwo(t + 17, static_cast<int>(year % 100));
  // Five bytes, so the terminator is copied too; it is not part of the returned length of 32.
  std::memcpy(t + 19, ".dmp", 5);
  return kLength;
}

bool InstallCrashHandler()
{
  return InstallCrashHandler(GetUserAppDataFolder() + "/" + kMakerFolderName + "/Crash Reports");
}

bool InstallCrashHandler(const std::string& reportFolder)
{
  std::lock_guard<std::mutex> lock(gInstallMutex);
  // The path needs one byte for its terminator. A refused path leaves the earlier folder in use.
  if (reportFolder.empty() || reportFolder.size() >= kFolderCapacity)
    return false;

  // Loads the unwinder now: its first use allocates, which a signal handler must not do.
  void* warmUp[4];
  ::backtrace(warmUp, 4);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Kept from install time because localtime_r is not async-signal-safe. A later change of
  // daylight saving time shows only after another install.
  gCrash.utcOffsetSeconds.store(static_cast<std::int32_t>(local.tm_gmtoff), std::memory_order_relaxed);

  // Disarm the folder while it is rewritten, so a crash meanwhile writes nothing rather than garbage.
  gCrash.folderLength.store(0, std::memory_order_release);
  std::memcpy(gCrash.folder, reportFolder.data(), reportFolder.size());
  gCrash.folder[reportFolder.size()] = '\0';
  gCrash.folderLength.store(reportFolder.size(), std::memory_order_release);

  if (gCrash.program[0] == '\0')
  {
    // readlink adds no terminator and returns -1 on failure, which leaves the program name empty;
    // a later install then tries again.
    const ssize_t n = ::readlink("/proc/self/exe", gCrash.program, kFolderCapacity - 1);
    gCrash.program[n > 0 ? n : 0] = '\0';
  }

  PrepareAlternateStack();
  // Arming again would store WriteCrashDump as its own previous action, and PassOn would then lead
  // back to it.
  if (gCrash.installed)
    return true;

  struct sigaction action = {};
  action.sa_sigaction = WriteCrashDump;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFatalSignalCount; ++i)
  {
    if (::sigaction(kFatalSignals[i], &action, &gCrash.previous[i]) != 0)
    {
      // Puts back the signals already changed, so a failed install leaves none of them armed and a
      // later call can start afresh.
      for (int j = 0; j < i; ++j)
        ::sigaction(kFatalSignals[j], &gCrash.previous[j], nullptr);
      return false;
    }
  }
  gCrash.installed = true;
  return true;
}

std::string GetCrashReportFolder()
{
  // The lock keeps an install from rewriting the folder while it is copied.
  std::lock_guard<std::mutex> lock(gInstallMutex);
  return std::string(gCrash.folder, gCrash.folderLength.load(std::memory_order_acquire));
}
