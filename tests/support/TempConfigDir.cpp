/*
 * Redirects the process-wide environment to a new folder and puts the old values back at the end,
 * so nested objects must end in reverse order.
 */
#include "tests/support/TempConfigDir.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

TempConfigDir::TempConfigDir()
{
  // mkdtemp replaces the six X characters in this string, so it needs a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  mPath = pattern;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"))
  {
    // Remembers that the variable existed, so an empty value is not restored as unset.
    mHadConfig = true;
    mOldConfig = c;
  }
  if (const char* h = std::getenv("HOME"))
  {
    mHadHome = true;
    mOldHome = h;
  }
  std::filesystem::create_directories(mPath / "config");
  setenv("XDG_CONFIG_HOME", (mPath / "config").c_str(), 1);
  setenv("HOME", mPath.c_str(), 1);
}

TempConfigDir::~TempConfigDir()
{
  if (mHadConfig)
    setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (mHadHome)
    setenv("HOME", mOldHome.c_str(), 1);
  else
    unsetenv("HOME");
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}
