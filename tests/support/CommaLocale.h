#pragma once
// A comma-decimal locale ("1,5") for the length of a scope, as a host may set one: the C
// locale and the global stream locale. The system's de_DE when installed, else one compiled
// with localedef into a temporary folder. Restores "C" and the classic stream locale.

#include <string>

class ScopedCommaLocale
{
public:
  // folder: where a compiled locale may be placed.
  explicit ScopedCommaLocale(const std::string& folder);
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // True when a de_DE locale could be selected; else Why() says what failed.
  bool Selected() const { return mSelected; }
  // True when the selected locale writes 1.5 as "1,5".
  bool Active() const { return mActive; }
  const std::string& Why() const { return mWhy; }

private:
  bool mSelected = false;
  bool mActive = false;
  bool mUsedLocpath = false;
  std::string mWhy;
};
