/*
 * Hands out PlatformServices bundles that point at the platform object's own loop, clock, desktop
 * and fonts, so the platform must outlive whoever uses the bundle.
 */
#include "HeadlessPlatform.h"

HeadlessPlatform::HeadlessPlatform() = default;

PlatformServices HeadlessPlatform::Services()
{
  PlatformServices services;
  services.loop = &loop;
  services.clock = &clock;
  services.desktop = &desktop;
  services.fonts = &fonts;
  services.makeWindow = [this](WindowSink& sink)
  {
    auto window = std::make_unique<HeadlessWindow>(sink);
    // The scale is copied once here; changing the platform's value later leaves existing windows
    // as they are.
    window->dpiScale = dpiScale;
    // Taken before the move below empties the unique_ptr.
    mLastWindow = window.get();
    return std::unique_ptr<Window>(std::move(window));
  };
  return services;
}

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
  services.makeWindow = [](WindowSink&) { return std::unique_ptr<Window>(); };
  return services;
}

NoWindowPlatform& NoWindowPlatform::Shared()
{
  static NoWindowPlatform platform;
  return platform;
}
