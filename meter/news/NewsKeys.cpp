/*
 * Reads the two version numbers from a downloaded answer and copies those that are present into
 * the local settings.
 */
#include "meter/news/NewsKeys.h"

#include <charconv>

#include "meter/core/SettingsStores.h"

std::optional<int32_t> news_keys::ReadVersion(const SettingsStore::Sections& sections, const std::string& key)
{
  const int s = SettingsStore::FindSection(sections, kNewsSection);
  if (s < 0)
    return std::nullopt;
  const int k = SettingsStore::FindKey(sections, s, key);
  if (k < 0)
    return std::nullopt;
  const std::string& text = sections[static_cast<size_t>(s)].entries[static_cast<size_t>(k)].valueText;
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "12abc" fails the end test, while
  // 3000000000 fails with a range error.
  if (text.empty() || result.ec != std::errc() || result.ptr != end)
    return std::nullopt;
  return value;
}

news_keys::Versions news_keys::ReadVersions(const SettingsStore::Sections& sections)
{
  return {ReadVersion(sections, kAvailableVersion), ReadVersion(sections, kNewsVersion)};
}

void news_keys::StoreVersions(SettingsStore& settings, const Versions& versions)
{
  if (versions.available)
    settings.SetInt(kSettingsSection, kAvailableVersion, *versions.available);
  // The news version changes its key on the way: "News Version" in the answer is stored as "Last
  // News Version".
  if (versions.news)
    settings.SetInt(kSettingsSection, kLastNewsVersion, *versions.news);
}
