#pragma once
// The in-editor window pages that the viewer and the live-editor benchmark open by name:
// "export", "export-range", "export-content" and "export-dolby-csv".

#include <optional>
#include <string>

struct WindowPage
{
  int windowParam; // the window's open parameter
  int pageParam;   // its page parameter
  int page;
};

// Nothing for a name that is not one of NamedWindowPages().
std::optional<WindowPage> FindWindowPage(const std::string& name);
// The names, separated by ", ", for usage messages.
std::string NamedWindowPages();
