#pragma once

#include <filesystem>
#include <string>

// Points XDG_CONFIG_HOME and HOME at a fresh temporary folder for the lifetime of
// the object, so no test reads or writes the real user's settings.
class TempConfigDir
{
public:
  TempConfigDir();
  ~TempConfigDir();
  TempConfigDir(const TempConfigDir&) = delete;
  TempConfigDir& operator=(const TempConfigDir&) = delete;

  const std::filesystem::path& Path() const { return mPath; }

private:
  std::filesystem::path mPath;
  std::string mOldConfig, mOldHome;
  bool mHadConfig = false, mHadHome = false;
};
