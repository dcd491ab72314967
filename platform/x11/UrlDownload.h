#pragma once
// Downloading a URL into a file (the news and update downloads) through libcurl. The body goes to
// a temporary file beside the destination, which is renamed over the destination only when the
// whole body arrived with a success status: a failed download (an error status, a cut-off body, a
// timeout) leaves the destination exactly as it was. Safe on any thread; blocks until done.

#include <string>

#include "platform/Desktop.h"

struct DownloadOptions
{
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 120000;
  // A transfer slower than 1 byte/s for this long is given up.
  long stallTimeoutSeconds = 30;
  // A body larger than this is given up while it arrives (a news or update answer is a few
  // kilobytes; a server sending without end must not fill the disk).
  long long maxBytes = 8LL << 20;
};

// Only http and https URLs (redirects included) are fetched, and an https URL is never redirected
// to http. True when the destination now holds the complete body. On failure `error` (when given)
// gets a short reason.
bool DownloadUrlToFile(const std::string& url, const std::string& destinationPath,
                       const DownloadOptions& options = {}, std::string* error = nullptr);

// The protocols a redirect of that URL may lead to: "https" for an https URL (case as typed or
// not), else "http,https".
const char* AllowedRedirectProtocols(const std::string& url);

// DownloadUrlToFile with the default options, as a desktop's download operation.
UrlDownloadOperation UrlDownloadToFileOperation();
