/*
 * Works out where a settings file lives and, on request, creates the folders above it.
 * BuildSettingsFilePath takes its base from GetUserAppDataFolder, which turns to GetHomeFolder
 * only when $XDG_CONFIG_HOME holds no absolute path. Nothing is cached, so a changed environment
 * shows in the next call.
 */
#include "platform/posix/AppDataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/posix/FileUtils.h"

std::string GetHomeFolder()
{
  std::string home;
  if (const char* homeVariable = std::getenv("HOME"); homeVariable && homeVariable[0])
  {
    home = homeVariable;
  }
  else
  {
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // The lookup can return 0 without an entry, hence the test of found. The entry's strings lie
    // in buffer, so the path is copied out before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();
  // The root becomes empty so that appending "/.config" gives "/.config" and not "//.config".
  if (home == "/")
    home.clear();
  return home;
}

std::string GetUserAppDataFolder(bool allUsers)
{
  if (allUsers)
    return "/var/lib";
  // The XDG rule: a relative value is invalid and ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
  {
    std::string folder = config;
    while (folder.size() > 1 && folder.back() == '/')
      folder.pop_back();
    return folder;
  }
  const std::string home = GetHomeFolder();
  return home + "/.config";
}

std::string BuildSettingsFilePath(const std::string& maker, const std::string& product, const std::string& fileName,
                                  bool createFolders)
{
  const std::string base = GetUserAppDataFolder();
  const std::string makerFolder = base + "/" + maker;
  const std::string productFolder = makerFolder + "/" + product;
  if (createFolders)
  {
    // The base folder may be missing on a fresh account.
    EnsureFolderUTF8(base);
    EnsureFolderUTF8(makerFolder);
    EnsureFolderUTF8(productFolder);
  }
  return productFolder + "/" + fileName;
}
