/*
 * Puts together the request and download addresses from settings and program facts, and supplies
 * the clock the daily check is measured with.
 */
#include "meter/news/UpdateCheckRequest.h"

#include <chrono>

#include "common/Formatting.h"
#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"

namespace
{
constexpr int64_t kUnixEpochSince1601Seconds = 11644473600LL;
} // namespace

std::string BuildUpdateCheckUrl(const UpdateCheckRequest& request)
{
  const int host = request.hostId < 0 ? 0 : request.hostId;
  // Build word "vst3" with host -1 gives "wx64-vst3-0".
  const std::string type = "wx64-" + request.buildWord + "-" + std::to_string(host);
  // Each value is encoded before joining, so a blank or "&" inside it cannot split the query.
  return request.endpoint + "?check-for-updates=" + "&type=" + UrlEncode(type) +
         "&version=" + UrlEncode("V" + request.version) + "&os=" + UrlEncode(request.osText);
}

std::string UpdateCheckEndpoint(const SettingsStore& settings)
{
  return settings.GetString(kSettingsSection, kUpdateCheckEndpointKey, kDefaultUpdateCheckEndpoint);
}

std::string DownloadPageUrl(const SettingsStore& settings, const std::string& version)
{
  return settings.GetString(kSettingsSection, kDownloadPageKey, kDefaultDownloadPage) +
         "?utm_source=meter2&utm_medium=update-notice&utm_campaign=" + version;
}

int64_t SecondsSince1601()
{
  const auto unixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The offset is 134774 days of 86400 seconds, so the Unix epoch itself falls on day 134774 of
  // DaysSince1601.
  return static_cast<int64_t>(unixSeconds) + kUnixEpochSince1601Seconds;
}
