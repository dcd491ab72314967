#pragma once
// Opening links and revealing files through the desktop's own programs (xdg-open, the file
// manager's D-Bus interface), each started with an argument vector.

#include <functional>
#include <string>

// True for the schemes the editor may hand to the desktop: http, https, mailto and file
// (letters compared without case), with no control characters or blanks anywhere in the URL.
bool IsOpenableUrl(const std::string& url);

// Starts xdg-open with the URL when IsOpenableUrl allows it. True when xdg-open reported success
// or was still running (it may hand over to a browser that keeps running) after a short while.
bool OpenUrlWithDesktop(const std::string& url, const std::function<void()>& whileWaiting = {});

// The editor's link opening: with a confirmation text, the question comes first (a yes/no box
// with the plain title) and anything but Yes opens nothing. Only then is the URL checked and
// opened; a URL of another scheme, or a failed start, shows the error text when there is one.
struct LinkOpening
{
  // (message, title, kind) -> answer, the system box without the product prefix.
  std::function<int(const std::string&, const std::string&, int)> messageBox;
  std::function<bool(const std::string&)> open; // OpenUrlWithDesktop when empty
};
bool OpenUrlAfterConfirmation(const std::string& url, const std::string& title, const char* confirmation,
                              const char* error, const LinkOpening& through);

// Shows the file in the file manager: with select, the file manager's ShowItems call (the file
// selected in its folder), falling back to opening the folder that holds it; without select,
// opens the path itself. False for an empty path or when nothing could be started.
bool RevealFileInFileManager(const std::string& path, bool select);
