#pragma once
// What a platform window reports to the editor that owns it. Coordinates are window pixels with
// the origin at the top-left corner; keys are Windows virtual-key numbers ('A'-'Z', '0'-'9',
// space 32, arrows 37-40, Return 13, Escape 27, Backspace 8, Delete 46, Home 36, End 35), which
// every implementation maps its own keys onto. GUI thread only.

#include <string>
#include <vector>

struct WindowModifiers
{
  bool left = false;
  bool right = false;
  bool middle = false;
  bool shift = false;
  bool control = false;
  bool alt = false;
};

enum class MouseButton
{
  Left,
  Right,
  Middle,
};

// What a drop carries, by value: the window has copied it out of the drag source before the
// sink sees it, so nothing refers to the source's memory and no path is cut.
struct DropPayload
{
  std::vector<std::string> paths; // UTF-8, in the source's order
  std::vector<bool> isFolder;     // one per path
  bool hasFiles = false;          // the source offered a file list
  std::string text;               // plain text the source offered instead (or as well)
  bool hasText = false;
};

class WindowSink
{
public:
  virtual ~WindowSink() = default;

  // A part of the window must be drawn now (after Window::Invalidate and Flush, or on exposure).
  virtual void OnExpose(int x, int y, int width, int height) = 0;
  virtual void OnResized(int width, int height) = 0;
  virtual void OnMouseDown(int x, int y, MouseButton button, const WindowModifiers& modifiers) = 0;
  virtual void OnMouseUp(int x, int y, MouseButton button, const WindowModifiers& modifiers) = 0;
  // A second left press within the double-click time and distance, in place of its OnMouseDown.
  virtual void OnMouseDoubleClick(int x, int y, const WindowModifiers& modifiers) = 0;
  virtual void OnMouseMove(int x, int y, const WindowModifiers& modifiers) = 0;
  // Notches: +1 per step away from the user.
  virtual void OnMouseWheel(int x, int y, const WindowModifiers& modifiers, float deltaNotches) = 0;
  virtual void OnMouseLeave() = 0;
  // True when the editor used the key; the window passes any other key on to its top-level
  // window (the host or the standalone program).
  virtual bool OnKeyDown(int virtualKey, const WindowModifiers& modifiers) = 0;
  // The window passes every key-up on to its top-level window after this call.
  virtual void OnKeyUp(int virtualKey, const WindowModifiers& modifiers) = 0;
  // The characters a key typed (UTF-8), after its OnKeyDown.
  virtual void OnTextInput(const std::string& utf8) = 0;
  virtual void OnFocusChanged(bool focused) = 0;
  virtual void OnDragOver(int x, int y) = 0;
  virtual void OnDragLeave() = 0;
  // False when the payload holds neither files nor text (the drag source is told nothing dropped).
  virtual bool OnDrop(int x, int y, const DropPayload& payload) = 0;
  // The window manager's close button of a top-level window.
  virtual void OnCloseRequest() = 0;
};
