#pragma once
// Crash reports: a process-wide handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT writes a
// text report (signal, fault address, process, thread, backtrace) to
// "<per-user folder>/Quorvan/Crash Reports/Minidump HH-MM-SS mm-dd-YYYY.dmp" (local time), then
// lets the signal take its previous course.
//
// Only programs (the standalone program, the analyser) install it. A plug-in never does: signal
// dispositions belong to the whole host process, and the host's own handler must stay in charge.
//
// Everything the handler needs is prepared at install (folder path, UTC offset, a first call of
// backtrace so the unwinder is loaded, an alternate signal stack for the installing thread), so the
// handler itself only uses async-signal-safe calls and never allocates.

#include <cstddef>
#include <cstdint>
#include <string>

// Room for any report name FormatCrashReportName writes, terminator included.
inline constexpr std::size_t kCrashReportNameSize = 40;

// Installs the handler with the report folder "Crash Reports" under the maker folder of the
// per-user application-data folder. False when the folder path is too long for the handler's
// buffer or a signal action could not be set. Installing again keeps the handlers that were in
// place before the first install (so the handler never chains to itself) and updates the folder
// and the UTC offset.
bool InstallCrashHandler();
// The same with an explicit report folder (for tests and programs that keep their own folder).
// Only that last folder is created at crash time; its parent must exist.
bool InstallCrashHandler(const std::string& reportFolder);

// Writes "Minidump " + local time as "%H-%M-%S %m-%d-%Y" + ".dmp" for a UTC time and an offset
// (seconds east of UTC). Signal-safe: no allocation, no locale, no time-zone database. Returns the
// length written (without the terminator), 0 when the buffer is too small.
std::size_t FormatCrashReportName(std::int64_t utcSeconds, std::int32_t utcOffsetSeconds, char* out,
                                  std::size_t outSize);

// The report folder the handler currently writes into (empty before an install).
std::string GetCrashReportFolder();
