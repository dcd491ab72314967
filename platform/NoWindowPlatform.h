#pragma once
// The platform bundle of the command-line analyser: no window can be made, dialogs answer as
// NoWindowDesktop does, and work posted to the GUI thread runs when the analyser polls.

#include <cstdio>

#include "platform/ManualEventLoop.h"
#include "platform/NoWindowDesktop.h"
#include "platform/PlatformServices.h"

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
