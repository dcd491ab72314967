#pragma once
// What one editor gets of the platform: its loop and clock, the desktop services, the font
// locator, and a maker of windows (which returns null where no window can exist).

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventLoop.h"
#include "platform/FontLocator.h"
#include "platform/Window.h"

struct PlatformServices
{
  EventLoop* loop = nullptr; // not owned; all four outlive the editor
  Clock* clock = nullptr;
  Desktop* desktop = nullptr;
  FontLocator* fonts = nullptr;
  std::function<std::unique_ptr<Window>(WindowSink& sink)> makeWindow;
};
