#pragma once
// A private Xvfb for the X11 tests: started before the first test of the program, stopped after
// the last; DISPLAY points at it meanwhile. Tests that need it call RequireXServer().

#include "platform/x11/X11Headers.h"
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/x11/Subprocess.h"
#include "tests/platform/ignoring_window_sink.h"
#include "platform/x11/X11Connection.h"

// Skips the test when no X server could be started.
#define REQUIRE_X_SERVER()                                                                                             \
  do                                                                                                                   \
  {                                                                                                                    \
    if (!XServerRunning())                                                                                             \
      GTEST_SKIP() << "no Xvfb";                                                                                       \
  } while (0)

bool XServerRunning();

// Runs a helper program while the connection's events are handled, as the GUI thread would.
ProcessResult RunWhileDispatching(X11Connection& connection, const std::vector<std::string>& argv, int timeoutMs = 10000,
                                  const std::string& input = {});

// Handles events until the condition holds or the time is up; true when it held.
bool DispatchUntil(X11Connection& connection, const std::function<bool()>& done, int timeoutMs = 3000);

// Sets the root window's resources (what xrdb would), e.g. "Xft.dpi:\t144\n".
void SetRootResources(Display* display, const std::string& resources);

// A fixture holding a connection to the private server; skips when there is none. A derived
// SetUp calls this one first and stops when mConnection stayed null.
class XServerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!XServerRunning())
      GTEST_SKIP() << "no Xvfb";
    mConnection = X11Connection::Acquire();
    ASSERT_NE(mConnection, nullptr);
  }
  void TearDown() override
  {
    if (mConnection)
      X11Connection::Release(mConnection);
    mConnection = nullptr;
  }
  X11Connection* mConnection = nullptr;
};

// The pixel at (x, y) of a window as 0xRRGGBB; 0xdeadbeef when it cannot be read.
unsigned long PixelAt(Display* display, XWindow window, int x, int y);
