/*
 * Builds the bundle for running without windows, lending out pointers to the platform's own
 * members.
 */
#include "platform/NoWindowPlatform.h"

NoWindowPlatform::NoWindowPlatform(std::FILE* messages) : desktop(messages)
{
}

PlatformServices NoWindowPlatform::Services()
{
  PlatformServices services;
  services.loop = &loop;
  services.clock = &clock;
  services.desktop = &desktop;
  services.fonts = &fonts;
  // A callable that returns null, so callers must check the window, not the function.
  services.makeWindow = [](WindowSink&) { return std::unique_ptr<Window>(); };
  return services;
}

NoWindowPlatform& NoWindowPlatform::Shared()
{
  static NoWindowPlatform platform;
  return platform;
}
