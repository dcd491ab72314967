#pragma once
// Shared by the headless and the X11 window tests.

#include <string>

#include "platform/WindowSink.h"

// A sink that ignores every event and uses no key or drop; recorders override what they watch.
class IgnoringWindowSink : public WindowSink
{
public:
  void OnExpose(int, int, int, int) override {}
  void OnResized(int, int) override {}
  void OnMouseDown(int, int, MouseButton, const WindowModifiers&) override {}
  void OnMouseUp(int, int, MouseButton, const WindowModifiers&) override {}
  void OnMouseDoubleClick(int, int, const WindowModifiers&) override {}
  void OnMouseMove(int, int, const WindowModifiers&) override {}
  void OnMouseWheel(int, int, const WindowModifiers&, float) override {}
  void OnMouseLeave() override {}
  bool OnKeyDown(int, const WindowModifiers&) override { return false; }
  void OnKeyUp(int, const WindowModifiers&) override {}
  void OnTextInput(const std::string&) override {}
  void OnFocusChanged(bool) override {}
  void OnDragOver(int, int) override {}
  void OnDragLeave() override {}
  bool OnDrop(int, int, const DropPayload&) override { return false; }
  void OnCloseRequest() override {}
};
