/*
 * Fetches a URL into a temporary file and moves it into place once everything succeeded.
 * DownloadUrlToFile opens the file, lets curl push the body through WriteBody into a Sink, then
 * syncs, closes and renames. The Sink carries the size count and the failure flags back from the
 * callback, since curl itself reports just a generic write error. Each failure after the temporary
 * file was created removes it again.
 */
#include "platform/x11/UrlDownload.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
// Global curl setup must run once per process, before the first handle, even when several threads
// start downloads together.
std::once_flag gCurlInit;
// Separates simultaneous downloads to one destination within a process; the pid in the name
// separates processes.
std::atomic<unsigned> gTemporaryCounter{0};

struct Sink
{
  int fd = -1;
  bool writeFailed = false;
  long long received = 0;
  long long maxBytes = 0;
  bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
  Sink* sink = static_cast<Sink*>(user);
  const size_t total = size * count;
  sink->received += static_cast<long long>(total);
  // Counted before writing, so the block that crosses the limit is not stored. A body of exactly
  // maxBytes passes: at a limit of 8388608, 8380000 received plus a block of 16384 makes 8396384
  // and stops.
  if (sink->received > sink->maxBytes)
  {
    sink->tooLarge = true;
    return 0; // makes curl stop with a write error
  }
  size_t done = 0;
  while (done < total)
  {
    const ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n < 0 && errno == EINTR)
      continue;
    // Zero progress counts as failure too, or the loop could run forever.
    if (n <= 0)
    {
      sink->writeFailed = true;
      return 0; // makes curl stop with a write error
    }
    done += static_cast<size_t>(n);
  }
  return total;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
  for (std::size_t i = 0; prefix[i] != '\0'; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  return true;
}

void SetError(std::string* error, const std::string& text)
{
  if (error)
    *error = text;
}
} // namespace

const char* AllowedRedirectProtocols(const std::string& url)
{
  return StartsWithNoCase(url, "https:") ? "https" : "http,https";
}

bool DownloadUrlToFile(const std::string& url, const std::string& destinationPath, const DownloadOptions& options,
                       std::string* error)
{
  if (url.empty() || destinationPath.empty())
  {
    SetError(error, "no URL or no destination");
    return false;
  }
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // Beside the destination, so the final rename stays on one file system.
  const std::string temporary = destinationPath + "." + std::to_string(::getpid()) + "." +
                                std::to_string(gTemporaryCounter.fetch_add(1, std::memory_order_relaxed)) + ".part";
  Sink sink;
  sink.maxBytes = options.maxBytes;
  // O_EXCL refuses a name that already exists, so no other file or link target is overwritten.
  sink.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (sink.fd < 0)
  {
    SetError(error, "cannot create " + temporary);
    return false;
  }

  CURL* curl = curl_easy_init();
  if (!curl)
  {
    ::close(sink.fd);
    ::unlink(temporary.c_str());
    SetError(error, "cannot start a transfer");
    return false;
  }
  char curlError[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, AllowedRedirectProtocols(url));
  // A declared length over the limit is refused before the body; the sink counts the rest.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Turns a status of 400 or above into a failure; otherwise the server's error page would be
  // saved as the download.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // no SIGALRM from name lookups in a threaded program
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);

  bool ok = code == CURLE_OK && !sink.writeFailed;
  // The data must reach the disk before the rename, or a power loss could leave the new name on an
  // incomplete file.
  if (ok && ::fsync(sink.fd) != 0)
    ok = false;
  // Closed whether or not the transfer worked; close may also report a delayed write error.
  if (::close(sink.fd) != 0)
    ok = false;
  if (!ok)
  {
    ::unlink(temporary.c_str());
    // Size is tested first because a stop by WriteBody shows up in the code as a plain write
    // error.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
      SetError(error, "the answer is larger than " + std::to_string(options.maxBytes) + " bytes");
    else
      SetError(error, sink.writeFailed ? "cannot write " + temporary
                                       : std::string(curlError[0] ? curlError : curl_easy_strerror(code)));
    return false;
  }
  // Replaces an existing destination in one step, so readers see either the old file or the new
  // one.
  if (std::rename(temporary.c_str(), destinationPath.c_str()) != 0)
  {
    ::unlink(temporary.c_str());
    SetError(error, "cannot replace " + destinationPath);
    return false;
  }
  return true;
}

UrlDownloadOperation UrlDownloadToFileOperation()
{
  // The lambda fits the two-argument call; default arguments are not part of a function's type.
  return [](const std::string& url, const std::string& destinationPath) {
    return DownloadUrlToFile(url, destinationPath);
  };
}
