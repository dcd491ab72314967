#pragma once
// The platform bundle of the tests: a manual clock and loop, scripted dialogs, and in-memory
// windows that the test reaches through LastWindow().

#include <memory>

#include "platform/HeadlessWindow.h"
#include "platform/ManualEventLoop.h"
#include "platform/PlatformServices.h"
#include "platform/NoWindowPlatform.h"
#include "tests/support/ScriptedDesktop.h"

class HeadlessPlatform
{
public:
  HeadlessPlatform();
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  PlatformServices Services();
  // The window made last (null before the first); owned by its editor.
  HeadlessWindow* LastWindow() const { return mLastWindow; }
  // Applied to every window made from now on.
  double dpiScale = 1.0;

  ManualClock clock;
  ManualEventLoop loop{&clock};
  ScriptedDesktop desktop;
  SystemFontLocator fonts;

private:
  HeadlessWindow* mLastWindow = nullptr;
};
