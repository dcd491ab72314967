/*
 * Tests the address built for an update check, the second and day counts that start in 1601, and
 * the life of a downloader that runs its operation on another thread. No network is used: the
 * operation handed in blocks on a promise, so the test decides when a request ends and can look at
 * the busy state without racing the thread. Each request moves from busy to done or failed and
 * stays there until SetIdle, which the next Start needs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "meter/news/UpdateCheckRequest.h"
#include "meter/news/UrlDownloader.h"

TEST(UpdateCheckUrl, JoinsTheQueryWithEveryValueEncoded)
{
  // A host id of -1 shows up in the type as 0. The value "a&b=c" must come out as "a%26b%3Dc", or
  // it would add a parameter of its own to the query.
  const struct
  {
    const char* build;
    int hostId;
    const char* os;
    const char* query;
  } rows[] = {
    {"cmd", 0, "Linux-6.1.0-18-amd64 Debian GNU/Linux 12 (bookworm)",
     "?check-for-updates=&type=wx64-cmd-0&version=V2.5.14&os=Linux-6.1.0-18-amd64%20Debian%20GNU%2FLinux%2012%20%28bookworm%29"},
    {"vst3", 3, "Linux-6.1.0 Debian", "?check-for-updates=&type=wx64-vst3-3&version=V2.5.14&os=Linux-6.1.0%20Debian"},
    {"vst", -1, "a&b=c", "?check-for-updates=&type=wx64-vst-0&version=V2.5.14&os=a%26b%3Dc"},
    {"app", 24, "", "?check-for-updates=&type=wx64-app-24&version=V2.5.14&os="},
  };
  for (const auto& row : rows)
  {
    UpdateCheckRequest request{"http://127.0.0.1:9/check", row.build, row.hostId, "2.5.14", row.os};
    EXPECT_EQ(BuildUpdateCheckUrl(request), std::string("http://127.0.0.1:9/check") + row.query) << row.build;
  }
}

TEST(UpdateCheckUrl, TheNewsClockCountsFrom1601)
{
  const auto unixNow =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t seconds = SecondsSince1601();
  // The two clock readings come one after the other in whole seconds, so a second may tick over
  // between them.
  EXPECT_NEAR(static_cast<double>(seconds - 11644473600LL), static_cast<double>(unixNow), 2.0);
  EXPECT_EQ(DaysSince1601(11644473600LL), 134774); // 1970-01-01
  // 86399 is the last second of day 0, so the division has to round down.
  EXPECT_EQ(DaysSince1601(86399), 0);
  EXPECT_EQ(DaysSince1601(86400), 1);
}

namespace
{
// A download operation that waits for the test to let it finish with the given result.
struct HeldDownload
{
  std::promise<bool> result;
  // Declared after the promise because it is initialized from it.
  std::shared_future<bool> future{result.get_future().share()};
  std::atomic<int> calls{0};

  UrlDownloadOperation Operation()
  {
    // The lambda holds its own copy of the future but counts through this, so the HeldDownload
    // must outlive the running operation.
    return [this, future = future](const std::string&, const std::string&) {
      calls.fetch_add(1);
      return future.get();
    };
  }
};

// Gives up after ten seconds without failing; the checks after the call show a request that hung.
void WaitUntilIdleThreads(const UrlDownloader& downloader)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (downloader.RunningCount() != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST(UrlDownloader, StartsOneRequestUntilItsOwnerSetsItIdle)
{
  HeldDownload held;
  UrlDownloader downloader;
  downloader.Start(held.Operation(), "http://127.0.0.1:9/a", "/tmp/a");
  EXPECT_EQ(downloader.GetState(), UrlDownloader::kBusy);
  EXPECT_EQ(downloader.RunningCount(), 1);
  downloader.Start(held.Operation(), "http://127.0.0.1:9/b", "/tmp/b");
  EXPECT_EQ(downloader.GetUrl(), "http://127.0.0.1:9/a") << "a busy downloader takes no second request";
  EXPECT_FALSE(downloader.WaitForThreads(std::chrono::milliseconds(0)));

  held.result.set_value(true);
  EXPECT_TRUE(downloader.WaitForThreads(std::chrono::seconds(10)));
  EXPECT_EQ(downloader.GetState(), UrlDownloader::kDone);
  EXPECT_TRUE(downloader.TakeDone());
  EXPECT_FALSE(downloader.TakeDone()) << "the done flag is taken once";
  downloader.Start(held.Operation(), "http://127.0.0.1:9/c", "/tmp/c");
  EXPECT_EQ(downloader.GetState(), UrlDownloader::kDone) << "an ended request waits for its owner";
  // The promise is already fulfilled, so a wrongly accepted third Start would have run and been
  // counted.
  EXPECT_EQ(held.calls.load(), 1);

  downloader.SetIdle();
  downloader.Start([](const std::string&, const std::string&) { return false; }, "http://127.0.0.1:9/d", "/tmp/d");
  WaitUntilIdleThreads(downloader);
  EXPECT_EQ(downloader.GetState(), UrlDownloader::kFailed);
  EXPECT_FALSE(downloader.TakeDone());

  downloader.SetIdle();
  downloader.Start(nullptr, "http://127.0.0.1:9/e", "/tmp/e");
  WaitUntilIdleThreads(downloader);
  EXPECT_EQ(downloader.GetState(), UrlDownloader::kFailed) << "no download operation: a failed request";
}

TEST(UrlDownloader, AThreadThatOutlivesItsOwnerWritesOnlyTheSharedState)
{
  HeldDownload held;
  std::shared_ptr<const UrlDownloader::Shared> shared;
  {
    UrlDownloader downloader;
    downloader.Start(held.Operation(), "http://127.0.0.1:9/a", "/tmp/a");
    shared = downloader.GetShared();
  }
  // Fulfilled after the downloader is gone, so its destructor cannot have waited for the operation
  // to end.
  held.result.set_value(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((shared->running.load() != 0 || shared.use_count() != 1) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(shared->running.load(), 0);
  EXPECT_EQ(shared->state.load(), UrlDownloader::kDone);
  EXPECT_EQ(shared.use_count(), 1) << "the thread has let go of the state";
}
