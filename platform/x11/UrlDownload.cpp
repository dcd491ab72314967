#include "platform/x11/UrlDownload.h"

#include <atomic>
#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
std::once_flag gCurlInit;
std::atomic<unsigned> gTemporaryCounter{0};

struct Sink
{
  int fd = -1;
  bool writeFailed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
  Sink* sink = static_cast<Sink*>(user);
  const size_t total = size * count;
  size_t done = 0;
  while (done < total)
  {
    const ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      sink->writeFailed = true;
      return 0; // makes curl stop with a write error
    }
    done += static_cast<size_t>(n);
  }
  return total;
}

void SetError(std::string* error, const std::string& text)
{
  if (error)
    *error = text;
}
} // namespace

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
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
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
  if (ok && ::fsync(sink.fd) != 0)
    ok = false;
  if (::close(sink.fd) != 0)
    ok = false;
  if (!ok)
  {
    ::unlink(temporary.c_str());
    SetError(error, sink.writeFailed ? "cannot write " + temporary : std::string(curlError[0] ? curlError : curl_easy_strerror(code)));
    return false;
  }
  if (std::rename(temporary.c_str(), destinationPath.c_str()) != 0)
  {
    ::unlink(temporary.c_str());
    SetError(error, "cannot replace " + destinationPath);
    return false;
  }
  return true;
}
