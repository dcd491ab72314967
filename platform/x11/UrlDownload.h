#pragma once
// Downloading a URL into a file (the news and update downloads) through libcurl. The body goes to
// a temporary file beside the destination, which is renamed over the destination only when the
// whole body arrived with a success status: a failed download (an error status, a cut-off body, a
// timeout) leaves the destination exactly as it was. Safe on any thread; blocks until done.

#include <string>

struct DownloadOptions
{
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 120000;
  // A transfer slower than 1 byte/s for this long is given up.
  long stallTimeoutSeconds = 30;
};

// Only http and https URLs (redirects included) are fetched. True when the destination now holds
// the complete body. On failure `error` (when given) gets a short reason.
bool DownloadUrlToFile(const std::string& url, const std::string& destinationPath,
                       const DownloadOptions& options = {}, std::string* error = nullptr);
