#pragma once
// What the X11 editor tests do with their window: run the loop for a while, read one pixel of
// the window back from the server, and run helper programs (xdotool, xclip) while the loop runs.

#include <chrono>
#include <string>
#include <vector>

#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "platform/x11/Subprocess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventLoop.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11Window.h"

inline void RunLoopFor(X11EventLoop& loop, int ms)
{
  const auto start = std::chrono::steady_clock::now();
  loop.RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms); });
}

// RGB of the window's pixel; 0xdeadbeef when it cannot be read.
inline unsigned long WindowPixel(X11Platform& platform, IGraphicsWin& editor, int x, int y)
{
  Display* display = platform.Connection()->GetDisplay();
  XImage* image = XGetImage(display, XWindowOfHandle(editor.GetWindowHandle()), x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xdeadbeef;
  if (image)
    XDestroyImage(image);
  return pixel;
}

// Runs a helper program (xdotool, xclip) while the loop keeps running, so the window and the
// selections this process owns keep answering the server meanwhile.
inline ProcessResult RunWhileLooping(X11EventLoop& loop, const std::vector<std::string>& argv)
{
  ProcessOptions options;
  options.timeoutMs = 10000;
  options.whileWaiting = [&loop] { loop.RunOnce(0); };
  return RunProcess(argv, options);
}

// True when xdotool ran the arguments and exited with 0.
inline bool RunXdotool(X11EventLoop& loop, const std::vector<std::string>& args)
{
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult r = RunWhileLooping(loop, argv);
  return r.exited && r.exitCode == 0;
}
