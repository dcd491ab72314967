#pragma once
// Ready-made platform bundles without an X server.
// HeadlessPlatform: for tests; a manual clock and loop, scripted dialogs, and in-memory windows
// that the test reaches through LastWindow().
// NoWindowPlatform: for the command-line analyser; no window can be made, dialogs answer as
// NoWindowDesktop does, and work posted to the GUI thread runs when the analyser polls.

#include <memory>

#include "HeadlessWindow.h"
#include "ManualEventLoop.h"
#include "NoWindowDesktop.h"
#include "PlatformServices.h"
#include "ScriptedDesktop.h"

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

class NoWindowPlatform
{
public:
  explicit NoWindowPlatform(std::FILE* messages = nullptr);
  NoWindowPlatform(const NoWindowPlatform&) = delete;
  NoWindowPlatform& operator=(const NoWindowPlatform&) = delete;

  PlatformServices Services();
  // Runs the work posted to the GUI thread so far; the analyser calls it between its steps.
  int Poll() { return loop.RunPosted(); }

  // One for the whole process, for editors made without a platform.
  static NoWindowPlatform& Shared();

  SteadyClock clock;
  ManualEventLoop loop;
  NoWindowDesktop desktop;
  SystemFontLocator fonts;
};
