/*
 * Finds the user's desktop and documents folders and the location of the running code. The user
 * folders come from user-dirs.dirs, read afresh on each call and parsed by ParseXdgUserDirs, with
 * a folder under the home folder as fallback. Program and module locations come from
 * /proc/self/exe and the dynamic loader. User folders are returned without a trailing slash,
 * program and module folders with one, so callers join file names differently.
 */
#include "platform/x11/StandardFolders.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/posix/AppDataFolder.h"

namespace
{
// Keeps the slash: "/usr/bin/ed" gives "/usr/bin/". A path without a slash, or one that ends in a
// slash and so names no file, gives an empty string.
std::string FolderOf(const std::string& file)
{
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash + 1 == file.size())
    return std::string();
  return file.substr(0, slash + 1);
}

std::string TrimTrailingSlashes(std::string path)
{
  // Stops at one character so that the root folder "/" survives.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}
} // namespace

std::string ParseXdgUserDirs(const std::string& body, const std::string& key, const std::string& home)
{
  const std::string name = "XDG_" + key + "_DIR";
  std::istringstream lines(body);
  std::string line;
  std::string found;
  // The scan runs to the end of the body, so the last valid line for the key wins; a malformed
  // later line leaves the earlier value in place.
  while (std::getline(lines, line))
  {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#' || line.compare(i, name.size(), name) != 0)
      continue;
    i += name.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    // Also rejects longer keys that merely begin with the name, since the next character is then
    // not "=".
    if (i >= line.size() || line[i] != '=')
      continue;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size() || line[i] != '"')
      continue;
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos)
      continue;
    std::string value = line.substr(i + 1, close - i - 1);
    // The format allows only "$HOME/..." or an absolute path; backslash escapes quote characters.
    std::string unescaped;
    for (std::size_t k = 0; k < value.size(); ++k)
    {
      if (value[k] == '\\' && k + 1 < value.size())
        ++k;
      unescaped += value[k];
    }
    if (unescaped == "$HOME")
      found = home;
    else if (unescaped.rfind("$HOME/", 0) == 0)
      found = home + unescaped.substr(5);
    else if (!unescaped.empty() && unescaped[0] == '/')
      found = unescaped;
    else
      continue;
  }
  return found.empty() ? found : TrimTrailingSlashes(found);
}

std::string GetXdgUserFolder(const std::string& key, const std::string& fallbackName)
{
  const std::string home = GetHomeFolder();
  std::ifstream file(GetUserAppDataFolder() + "/user-dirs.dirs");
  if (file)
  {
    std::stringstream body;
    body << file.rdbuf();
    const std::string folder = ParseXdgUserDirs(body.str(), key, home);
    // An unreadable file, an absent key and an unusable value all end in the same fallback.
    if (!folder.empty())
      return folder;
  }
  return TrimTrailingSlashes(home + "/" + fallbackName);
}

std::string GetDesktopFolderPath()
{
  return GetXdgUserFolder("DESKTOP", "Desktop");
}

std::string GetDocumentsFolderPath()
{
  return GetXdgUserFolder("DOCUMENTS", "Documents");
}

std::string GetProgramFolderPath()
{
  char path[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0)
    return std::string();
  // readlink writes no terminating zero, so the string is built from the returned length.
  return FolderOf(std::string(path, static_cast<std::size_t>(n)));
}

std::string GetModuleFolderPath(const void* addressInModule)
{
  Dl_info info{};
  if (addressInModule == nullptr || ::dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  const std::string file = info.dli_fname;
  if (file.empty() || file[0] != '/')
  {
    // The main program is reported by the name it was started with.
    return GetProgramFolderPath();
  }
  char resolved[PATH_MAX + 1];
  // Symbolic links are resolved, so a module linked into another folder reports the folder of the
  // real file. If resolving fails, the loader's path is used as it is.
  if (::realpath(file.c_str(), resolved))
    return FolderOf(resolved);
  return FolderOf(file);
}

std::string GetHostExecutableName()
{
  char path[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0)
    return std::string();
  const std::string file(path, static_cast<std::size_t>(n));
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}
