#pragma once
#include "platform/x11/X11Headers.h"
// The CLIPBOARD selection as UTF-8 text, owned by the connection's process-wide hidden window.
// While this process owns it, other programs get the text as UTF8_STRING (or STRING, TEXT,
// text/plain;charset=utf-8). The text would be lost when the connection closes: when a clipboard
// manager runs, it is handed over first (SAVE_TARGETS).

#include <string>

class X11Connection;

class X11Clipboard
{
public:
  // One per connection, made on first use; GUI thread only.
  static X11Clipboard& For(X11Connection& connection);

  bool SetText(const std::string& utf8);
  // False (and empty text) when no one owns the clipboard, it holds no text, or the owner did not
  // answer within a second.
  bool GetText(std::string& utf8);

  // Hands the text to a running clipboard manager; does nothing when we do not own the clipboard
  // or no manager runs. Runs when the connection closes.
  void HandOverToManager(int timeoutMs = 1000);

  // Serves requests for our selection (hooked to the hidden window's events).
  void HandleEvent(XEvent& event);

  ~X11Clipboard() = default;

private:
  explicit X11Clipboard(X11Connection& connection);
  void AnswerRequest(const XSelectionRequestEvent& request);
  bool WeOwnIt() const;

  X11Connection& mConnection;
  std::string mText;
  bool mOwner = false;
  Time mOwnedSince = CurrentTime;
};
