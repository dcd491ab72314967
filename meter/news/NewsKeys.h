#pragma once
// The keys of the news and update check: section "Settings" of the "Settings" store and
// section "News" of the downloaded "News" store.

#include <cstdint>
#include <optional>
#include <string>

#include "common/SettingsStore.h"

namespace news_keys
{
// Section "Settings" of the "Settings" store.
inline constexpr const char* kEnableNews = "Enable News";
inline constexpr const char* kAskToEnable = "Ask To Enable News 2";
inline constexpr const char* kLastCheckedSeconds = "Last Checked News Date Sec";
inline constexpr const char* kLastCheckedDays = "Last Checked News Time Days";
inline constexpr const char* kLastNewsVersion = "Last News Version";
// Also in "News", where the server puts it.
inline constexpr const char* kAvailableVersion = "Available Plugin Version";

// Section "News" of the "News" store.
inline constexpr const char* kNewsSection = "News";
inline constexpr const char* kNewsVersion = "News Version";
inline constexpr const char* kTitle = "News Title";
inline constexpr const char* kContent = "News Content Text";
inline constexpr const char* kButtonText = "News Button Text";
inline constexpr const char* kSkipButtonText = "News Skip Button Text";
inline constexpr const char* kButtonUrl = "News Button URL";

// A version number of section "News" read strictly: only a whole decimal number in the 32-bit
// range counts, so a damaged or foreign file ("12abc", "", a page of HTML) announces nothing.
std::optional<int32_t> ReadVersion(const SettingsStore::Sections& sections, const std::string& key);

// The two versions of a downloaded answer; complete when both were read.
struct Versions
{
  std::optional<int32_t> available;
  std::optional<int32_t> news;
  bool IsComplete() const { return available && news; }
};
Versions ReadVersions(const SettingsStore::Sections& sections);

// Keeps in section "Settings" of `settings` the versions the answer carries. A version the answer
// lacks leaves the stored one, so a damaged answer (a page of HTML from a captive portal) neither
// hides the update badge nor makes an already seen news item count as new again.
void StoreVersions(SettingsStore& settings, const Versions& versions);
} // namespace news_keys
