/*
 * Runs a download on a detached thread and reports through atomics that the owner polls. The state
 * goes from idle to busy and then to an end state, where it stays until SetIdle, so a second Start
 * before that does nothing.
 */
#include "meter/news/UrlDownloader.h"

#include <system_error>
#include <thread>

UrlDownloader::UrlDownloader() : mShared(std::make_shared<Shared>()) {}

void UrlDownloader::Start(UrlDownloadOperation download, const std::string& url, const std::string& destination)
{
  if (mShared->state.load() != kIdle)
    return;
  mShared->state.store(kBusy);
  mShared->done.store(0);
  mUrl = url;
  mDestination = destination;
  // Counted before the thread exists, so a wait that begins right after Start cannot miss it.
  mShared->running.fetch_add(1);
  try
  {
    // The thread owns copies of everything it uses.
    std::thread(
        [shared = mShared, download = std::move(download), url, destination] { Run(shared, download, url, destination); })
        .detach();
  }
  catch (const std::system_error&)
  {
    mShared->state.store(kStartFailed);
    mShared->running.fetch_sub(1);
  }
}

void UrlDownloader::Run(const std::shared_ptr<Shared>& shared, const UrlDownloadOperation& download,
                        const std::string& url, const std::string& destination)
{
  const bool ok = download && download(url, destination);
  if (ok)
  {
    // The state is set before the flag, so an owner that takes the flag finds kDone.
    shared->state.store(kDone);
    shared->done.store(1);
  }
  else
  {
    shared->state.store(kFailed);
  }
  // The count drops under the waiter's mutex; otherwise the notification could fall between its
  // test and its sleep and be lost.
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->running.fetch_sub(1);
  shared->ended.notify_all();
}

bool UrlDownloader::WaitForThreads(std::chrono::milliseconds limit)
{
  std::unique_lock<std::mutex> lock(mShared->mutex);
  return mShared->ended.wait_for(lock, limit, [this] { return mShared->running.load() == 0; });
}
