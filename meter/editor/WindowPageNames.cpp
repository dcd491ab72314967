/*
 * Finds a page by name in one table that also supplies the list of names, so a new row reaches
 * both functions.
 */
#include "meter/editor/WindowPageNames.h"

#include "meter/core/ParameterIndex.h"

namespace
{
struct NamedPage
{
  const char* name;
  WindowPage page;
};

constexpr NamedPage kPages[] = {
    {"export", {Param::ExportWindowOpen, Param::ExportPage, 0}},
    {"export-range", {Param::ExportWindowOpen, Param::ExportPage, 1}},
    {"export-content", {Param::ExportWindowOpen, Param::ExportPage, 2}},
    {"export-dolby-csv", {Param::ExportWindowOpen, Param::ExportPage, 3}},
};
} // namespace

std::optional<WindowPage> FindWindowPage(const std::string& name)
{
  // The match is exact and case-sensitive; an unknown or empty name finds nothing.
  for (const NamedPage& p : kPages)
    if (name == p.name)
      return p.page;
  return std::nullopt;
}

std::string NamedWindowPages()
{
  std::string names;
  for (const NamedPage& p : kPages)
    names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}
