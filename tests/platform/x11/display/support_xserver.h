#pragma once
// A private Xvfb for the X11 tests: started before the first test of the program, stopped after
// the last; DISPLAY points at it meanwhile. Tests that need it call RequireXServer().

#include "X11Headers.h"
#include <functional>
#include <string>

#include "Subprocess.h"
#include "X11Connection.h"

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
