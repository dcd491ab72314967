#pragma once
// One background download at a time for its owner (the news panel): the thread writes the
// answer to the destination through the platform's download operation and reports through a
// shared state that lives until both the owner and the thread have let go, so a thread that
// outlasts its owner (a hung server when the plug-in is deleted) touches nothing freed.
// The owner is the GUI thread; the thread writes only the shared state.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Desktop.h"

class UrlDownloader
{
public:
  enum State : int32_t
  {
    kIdle = 0,
    kBusy = 1,
    kDone = 2,
    kFailed = 3,
    kStartFailed = 4, // the thread could not be made
  };

  struct Shared
  {
    std::atomic<uint8_t> done{0};    // set after a successful download, taken by the owner
    std::atomic<int32_t> running{0}; // threads that have not finished
    std::atomic<int32_t> state{kIdle};
    std::mutex mutex;
    std::condition_variable ended;
  };

  UrlDownloader();

  // Starts one download unless the state is not idle. An empty operation fails at once.
  void Start(UrlDownloadOperation download, const std::string& url, const std::string& destination);
  int32_t GetState() const { return mShared->state.load(); }
  int32_t RunningCount() const { return mShared->running.load(); }
  // True once after each successful download.
  bool TakeDone() { return mShared->done.exchange(0) != 0; }
  // Allows the next request.
  void SetIdle() { mShared->state.store(kIdle); }
  // Waits until no thread of this downloader runs, at most `limit`; true when none runs.
  bool WaitForThreads(std::chrono::milliseconds limit);
  const std::string& GetUrl() const { return mUrl; }
  const std::string& GetDestination() const { return mDestination; }
  // The state the threads write; a holder keeps it alive past this downloader.
  std::shared_ptr<const Shared> GetShared() const { return mShared; }

private:
  static void Run(const std::shared_ptr<Shared>& shared, const UrlDownloadOperation& download,
                  const std::string& url, const std::string& destination);

  std::shared_ptr<Shared> mShared;
  std::string mUrl;
  std::string mDestination;
};
