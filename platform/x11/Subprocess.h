#pragma once
// Starting the desktop's helper programs (zenity, kdialog, xdg-open, dbus-send) with an argument
// vector: never through a shell, so no text of ours is ever parsed as a command line. The program
// is looked up on PATH.

#include <functional>
#include <string>
#include <vector>

struct ProcessOptions
{
  // Written to the program's standard input, which is then closed (empty: /dev/null).
  std::string input;
  // Stop waiting after this long: the program gets SIGTERM, then SIGKILL (negative: no limit).
  int timeoutMs = -1;
  // With a value >= 0, a program still running after this long is left running (a detached
  // thread reaps it) and the result reports it as started but not exited.
  int detachAfterMs = -1;
  // Called about every waitStepMs while the program runs, on the calling thread: a modal dialog
  // keeps the caller's event loop turning through it.
  std::function<void()> whileWaiting;
  int waitStepMs = 6;
  // False sends standard output to /dev/null (for programs that start long-lived children).
  bool captureOutput = true;
};

struct ProcessResult
{
  bool started = false;   // the program was found and started
  bool exited = false;    // it ended by itself (exitCode is valid)
  bool timedOut = false;  // it was stopped at the time limit
  int exitCode = -1;
  int signalNumber = 0;   // the signal that ended it, 0 when none
  // It ended, but how could not be learnt (the process ignores SIGCHLD, so the system
  // discarded the status): exited stays false and exitCode -1.
  bool statusLost = false;
  std::string output;     // everything it wrote to standard output
};

// Runs the program argv[0] with the arguments argv[1...], standard error to /dev/null.
// An empty argv, a program that is not found or cannot start gives started = false.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The full path of an executable program of that name on PATH, empty when there is none.
std::string FindProgramOnPath(const std::string& name);
