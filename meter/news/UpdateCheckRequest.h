#pragma once
// The daily news and update request: the address the program asks, the link of the maker's
// download page, and the clock of the "News" keys (seconds and days since 1601-01-01).

#include <cstdint>
#include <string>

class SettingsStore;

// Keys of section "Settings" that point the request and the download page elsewhere (a test's
// server); never written by the program, so the built-in addresses apply unless a file sets them.
inline constexpr const char* kUpdateCheckEndpointKey = "Update Check Endpoint";
inline constexpr const char* kDownloadPageKey = "Download Page";
inline constexpr const char* kDefaultUpdateCheckEndpoint = "https://updates.quorvan.com/meter2/check";
inline constexpr const char* kDefaultDownloadPage = "https://www.quorvan.com/meter2/download";

struct UpdateCheckRequest
{
  std::string endpoint;   // the check address, without a query
  std::string buildWord;  // "app", "vst3", "vst", "aax" or "cmd"
  int hostId = 0;         // a negative id is sent as 0
  std::string version;    // "2.5.14"
  std::string osText;     // GetWindowsVersionString
};

// endpoint "?check-for-updates=&type=wx64-<build>-<host>&version=V<version>&os=<os>", every
// value percent-encoded (the system text holds blanks).
std::string BuildUpdateCheckUrl(const UpdateCheckRequest& request);

// The check address of the settings, or the built-in one.
std::string UpdateCheckEndpoint(const SettingsStore& settings);
// The download page of the settings, or the built-in one, with the tracking keys and ending
// with the version text ("2.5.14"): the badge's link when the "News" file names none.
std::string DownloadPageUrl(const SettingsStore& settings, const std::string& version);

// System time in seconds since 1601-01-01 (Unix seconds + 11,644,473,600).
int64_t SecondsSince1601();
// The day number of those seconds.
inline int64_t DaysSince1601(int64_t seconds) { return seconds / 86400; }
