/*
 * Shortens the part before the last dot and puts the extension back.
 */
#include "meter/analysis/StripNameSuffix.h"

#include <algorithm>

std::string StripNameSuffix(const std::string& path, const std::string& suffix)
{
  if (suffix.empty())
    return path;
  const std::size_t dot = path.find_last_of('.');
  std::string name = path.substr(0, dot);
  // The min keeps the unsigned size from wrapping below zero.
  name.resize(name.size() - std::min(name.size(), suffix.size()));
  if (dot == std::string::npos)
    return name;
  return name + path.substr(dot);
}
