/*
 * Hands out pointers to this object's own members, so the platform must outlive each bundle from
 * Services() and any use of its window factory.
 */
#include "tests/support/HeadlessPlatform.h"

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
    window->dpiScale = dpiScale;
    mLastWindow = window.get();
    return std::unique_ptr<Window>(std::move(window));
  };
  return services;
}
