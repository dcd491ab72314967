/*
 * Runs a helper program and waits for it in small steps, so the caller can keep its event loop
 * turning meanwhile. RunProcess sets up pipes, spawns the child, writes the whole input, then
 * alternates between reading output and polling with WaitFor. The loop ends in one of three ways:
 * the child ended, the detach time passed and a thread takes over the reaping, or the time limit
 * passed and the child is stopped. Failures before the start return a result with started still
 * false.
 */
#include "platform/x11/Subprocess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to the child unchanged, so helpers find the caller's display and session bus settings.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The exit code and the signal number are each meaningful only for their own kind of ending, so
// the other field keeps its default.
void FillResult(int status, ProcessResult& result)
{
  if (WIFEXITED(status))
  {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  else if (WIFSIGNALED(status))
    result.signalNumber = WTERMSIG(status);
}

enum class WaitOutcome
{
  Running,
  Ended,       // status holds how it ended
  StatusLost,  // it is gone, but its status was taken elsewhere (SIGCHLD ignored, or reaped by others)
};

// With WNOHANG this polls; with options 0 it blocks and cannot return Running. An interrupted call
// is repeated, and any other error, such as no such child, means that the status can no longer be
// had.
WaitOutcome WaitFor(pid_t pid, int options, int& status)
{
  for (;;)
  {
    const pid_t r = ::waitpid(pid, &status, options);
    if (r == pid)
      return WaitOutcome::Ended;
    if (r == 0)
      return WaitOutcome::Running;
    if (errno != EINTR)
      return WaitOutcome::StatusLost;
  }
}

void CloseFd(int& fd)
{
  if (fd >= 0)
    ::close(fd);
  // Marking it closed makes a second call harmless; otherwise a descriptor reused elsewhere could
  // be closed.
  fd = -1;
}
} // namespace

std::string FindProgramOnPath(const std::string& name)
{
  if (name.empty())
    return std::string();
  // A name with a slash is taken as a path and not searched for, as a shell does.
  if (name.find('/') != std::string::npos)
    return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // "<=" lets a trailing colon yield one last, empty entry. An empty entry means the current
  // folder: "/bin:" is searched as "/bin" and then ".".
  while (start <= folders.size())
  {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos)
      end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : std::string(1, '.');
    const std::string candidate = folder + "/" + name;
    struct stat info{};
    // Folders usually pass the X_OK test too, so only regular files are accepted.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
  ProcessResult result;
  if (argv.empty() || argv[0].empty())
    return result;

  int outPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other programs started at the same time; the copies that
  // dup2 makes in the child lose the flag and stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0)
    return result;
  if (!options.input.empty() && ::pipe2(inPipe, O_CLOEXEC) != 0)
  {
    CloseFd(outPipe[0]);
    CloseFd(outPipe[1]);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inPipe[0] >= 0)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.captureOutput)
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // The child starts with default signal handling and no blocked signals, whatever the caller has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and the default set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the caller's strings, which outlive the spawn; the list must end with a
  // null pointer.
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawnError = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its copy of the write end, or the output would never reach its end.
  CloseFd(outPipe[1]);
  CloseFd(inPipe[0]);
  if (spawnError != 0)
  {
    CloseFd(outPipe[0]);
    CloseFd(inPipe[1]);
    return result;
  }
  result.started = true;

  if (inPipe[1] >= 0)
  {
    // A broken pipe (the program ignores its input) must not end the caller.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    std::size_t done = 0;
    while (done < options.input.size())
    {
      const ssize_t n = ::write(inPipe[1], options.input.data() + done, options.input.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    CloseFd(inPipe[1]);
    timespec zero{0, 0};
    // A SIGPIPE raised by the write is still pending while blocked. It is taken here, before the
    // old mask returns, or it would be delivered at that moment.
    while (sigtimedwait(&pipeSet, nullptr, &zero) > 0)
    {
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  }

  const auto start = Clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  const int step = options.waitStepMs > 0 ? options.waitStepMs : 6;
  bool outputOpen = true;
  int status = 0;
  // Returns true only when bytes arrived. End of output or a real read error clears outputOpen; a
  // timeout or an interruption leaves it set for the next turn.
  auto readSome = [&](int waitMs) {
    pollfd p{outPipe[0], POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
      return false;
    char buffer[4096];
    const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
    if (n > 0)
    {
      result.output.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
      outputOpen = false;
    return false;
  };
  for (;;)
  {
    // Once the output is closed, poll would return at once, so the loop sleeps instead of
    // spinning. With captureOutput false this happens soon after the start.
    if (outputOpen)
      readSome(step);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    // A program may leave a child behind that holds the output open: its own end decides.
    const WaitOutcome outcome = WaitFor(pid, WNOHANG, status);
    if (outcome != WaitOutcome::Running)
    {
      // Collects what the child wrote just before it ended, without waiting for more from a
      // surviving grandchild.
      while (outputOpen && readSome(0))
      {
      }
      // An unknown status is never read as success: the caller sees a program that did not
      // exit by itself, as after a crash.
      if (outcome == WaitOutcome::Ended)
        FillResult(status, result);
      else
        result.statusLost = true;
      break;
    }
    if (options.whileWaiting)
      options.whileWaiting();
    if (options.detachAfterMs >= 0 && elapsedMs() >= options.detachAfterMs)
    {
      // Reaping in the background prevents a zombie. The pid is captured by value because this
      // call returns first.
      std::thread([pid] {
        int ignored = 0;
        WaitFor(pid, 0, ignored);
      }).detach();
      break;
    }
    if (options.timeoutMs >= 0 && elapsedMs() >= options.timeoutMs)
    {
      ::kill(pid, SIGTERM);
      // Grants about 500 ms (50 times 10 ms) to end after SIGTERM. SIGKILL cannot be caught, so
      // the blocking wait after it is expected to finish. The result keeps exited false even if
      // the program ended within that time.
      for (int i = 0; i < 50 && WaitFor(pid, WNOHANG, status) == WaitOutcome::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (WaitFor(pid, WNOHANG, status) == WaitOutcome::Running)
      {
        ::kill(pid, SIGKILL);
        WaitFor(pid, 0, status);
      }
      result.timedOut = true;
      break;
    }
  }
  CloseFd(outPipe[0]);
  return result;
}
