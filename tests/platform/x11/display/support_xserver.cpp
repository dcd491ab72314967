/*
 * Gives the X11 tests a private Xvfb and the helpers that talk to it. A global test environment
 * starts the server, learns its display number through a pipe and puts it into DISPLAY for the
 * connections opened afterwards; when no number arrives, the running flag stays false and tests
 * can skip. The dispatch helpers keep a connection's events moving while a child process runs or a
 * condition is awaited.
 */
#include <gtest/gtest.h>

#include "tests/platform/x11/display/support_xserver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
      return;
    // The child inherits the write end under the same number, since pipe() sets no close-on-exec
    // flag, so the number can go on the command line.
    const std::string fdText = std::to_string(pipeFds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fdText, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                  "-noreset", "+extension", "RANDR"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int error = ::posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0)
    {
      mPid = -1;
      ::close(pipeFds[0]);
      return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0)
        continue;
      char c = 0;
      // If Xvfb exits early, read gives 0 at once instead of using up the 10 s, because the parent
      // has closed its own write end.
      if (::read(pipeFds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    ::close(pipeFds[0]);
    // mPid stays set, so TearDown still ends and reaps a server that never reported a number.
    if (number.empty())
      return;
    const std::string display = ":" + number;
    ::setenv("DISPLAY", display.c_str(), 1);
    gRunning = true;
  }
  void TearDown() override
  {
    if (mPid > 0)
    {
      ::kill(mPid, SIGTERM);
      int status = 0;
      ::waitpid(mPid, &status, 0);
    }
    gRunning = false;
  }
  static bool gRunning;

private:
  pid_t mPid = -1;
};
bool XvfbEnvironment::gRunning = false;

// Registered during static initialisation, ahead of RUN_ALL_TESTS; googletest takes ownership of
// the object.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
} // namespace

bool XServerRunning()
{
  return XvfbEnvironment::gRunning;
}

ProcessResult RunWhileDispatching(X11Connection& connection, const std::vector<std::string>& argv, int timeoutMs,
                                  const std::string& input)
{
  ProcessOptions options;
  options.timeoutMs = timeoutMs;
  options.input = input;
  options.waitStepMs = 2;
  options.whileWaiting = [&connection] {
    // Moves what has arrived on the socket into Xlib's queue without blocking, so the child's
    // timeout keeps being watched.
    XEventsQueued(connection.GetDisplay(), QueuedAfterReading);
    connection.DispatchPending();
  };
  return RunProcess(argv, options);
}

bool DispatchUntil(X11Connection& connection, const std::function<bool()>& done, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  XSync(connection.GetDisplay(), False);
  while (!done())
  {
    // Checked after done(), so the condition is tried at least once even with a timeout of 0.
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // The short wait lets conditions that no X event announces be tried again soon.
    pollfd p{connection.Fd(), POLLIN, 0};
    ::poll(&p, 1, 5);
    XEventsQueued(connection.GetDisplay(), QueuedAfterReading);
    connection.DispatchPending();
  }
  return true;
}

void SetRootResources(Display* display, const std::string& resources)
{
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

unsigned long PixelAt(Display* display, XWindow window, int x, int y)
{
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Pixels are masked to 24 bits, so this larger value cannot be mistaken for one.
  if (!image)
    return 0xdeadbeef;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}
