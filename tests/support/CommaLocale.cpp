/*
 * Switches the whole process to a German locale with a decimal comma while an object lives. The
 * constructor tries the installed locales, otherwise builds one in the given folder, and then
 * proves the comma by formatting a number. If no such locale can be selected, mActive and mWhy
 * tell so.
 */
#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// glibc keeps a small block for a LOCPATH locale for the life of the process.
#define QV_LEAK_CHECK_OFF() __lsan_disable()
#define QV_LEAK_CHECK_ON() __lsan_enable()
#else
#define QV_LEAK_CHECK_OFF()
#define QV_LEAK_CHECK_ON()
#endif

namespace
{
bool SelectCommaLocale(const std::string& folder, bool& usedLocpath, std::string& why)
{
  // setlocale returns null for a name it does not know and changes nothing, so the spellings can
  // be tried in turn.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_ALL, name))
      return true;
  std::filesystem::create_directories(folder);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
  {
    why = "de_DE.UTF-8 is not installed and localedef could not build it";
    return false;
  }
  setenv("LOCPATH", folder.c_str(), 1);
  // Set before the selection is tried, so the destructor removes LOCPATH even if that fails.
  usedLocpath = true;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    why = "the locale built with localedef could not be selected";
    return false;
  }
  return true;
}
} // namespace

ScopedCommaLocale::ScopedCommaLocale(const std::string& folder)
{
  QV_LEAK_CHECK_OFF();
  mSelected = SelectCommaLocale(folder, mUsedLocpath, mWhy);
  if (mSelected)
  {
    // The stream locale too, for any code that formats through iostreams.
    try
    {
      // setlocale with a null name only queries the current one. If the C++ library rejects that
      // name, the C locale stays selected.
      std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    }
    catch (const std::runtime_error&)
    {
    }
  }
  QV_LEAK_CHECK_ON();
  if (!mSelected)
    return;
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  // A locale may be selected and still print "1.5", so the output decides.
  mActive = std::string(probe) == "1,5";
  if (!mActive)
    mWhy = "the selected locale does not use a decimal comma";
}

ScopedCommaLocale::~ScopedCommaLocale()
{
  QV_LEAK_CHECK_OFF();
  // Returns to the classic "C" locale, not to one that was active before.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  QV_LEAK_CHECK_ON();
  if (mUsedLocpath)
    unsetenv("LOCPATH");
}
