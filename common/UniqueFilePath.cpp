#include "common/UniqueFilePath.h"

#include <filesystem>
#include <system_error>

namespace
{
enum class NameState
{
  Free,
  Taken,
  Unknown
};

// The link itself, not its target: a dangling link would make us write through it.
NameState StateOf(const std::string& path)
{
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return NameState::Free;
  if (error)
    return NameState::Unknown;
  return NameState::Taken;
}
} // namespace

bool MakeUniqueFilePath(std::string& path)
{
  const NameState original = StateOf(path);
  if (original != NameState::Taken)
    return original == NameState::Free;

  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  std::string stem = path;
  std::string extension;
  if (dot != std::string::npos && dot >= nameStart)
  {
    stem = path.substr(0, dot);
    // A bare final "." is no extension; Windows drops it from a name, so no copy carries it.
    if (dot + 1 < path.size())
      extension = path.substr(dot);
  }

  std::string candidate;
  for (int n = 1; n <= kMaxUniqueFileNumber; ++n)
  {
    candidate = stem;
    candidate += " (";
    candidate += std::to_string(n);
    candidate += ')';
    candidate += extension;
    switch (StateOf(candidate))
    {
    case NameState::Free:
      path = candidate;
      return true;
    case NameState::Unknown:
      return false;
    case NameState::Taken:
      break;
    }
  }
  return false;
}
