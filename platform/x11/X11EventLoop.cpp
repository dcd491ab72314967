/*
 * Runs callbacks from a single poll over a wake eventfd, the registered descriptors and one
 * timerfd per timer. Each RunOnce waits, runs posted work, then the readable descriptors and last
 * the expired timers. Post and Quit may come from other threads: they change the shared state
 * first and then write to the eventfd to end the wait. HostIdleRunLoop wraps the same loop and
 * turns it without waiting.
 */
#include "platform/x11/X11EventLoop.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

X11EventLoop::X11EventLoop()
{
  mWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

X11EventLoop::~X11EventLoop()
{
  for (auto& [id, timer] : mTimers)
    ::close(timer.fd);
  if (mWakeFd >= 0)
    ::close(mWakeFd);
}

// A second handler for the same descriptor replaces the first. The descriptor stays the caller's:
// the loop does not close it.
bool X11EventLoop::AddReadHandler(int fd, std::function<void()> onReadable)
{
  if (fd < 0 || !onReadable)
    return false;
  mReadHandlers[fd] = std::move(onReadable);
  return true;
}

void X11EventLoop::RemoveReadHandler(int fd)
{
  mReadHandlers.erase(fd);
}

int X11EventLoop::StartTimer(int periodMs, std::function<void()> onTick)
{
  if (periodMs <= 0 || !onTick)
    return 0;
  const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0)
    return 0;
  itimerspec spec{};
  spec.it_interval.tv_sec = periodMs / 1000;
  spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
  // The first tick comes after one full period; a zero it_value would leave the timer disarmed.
  // 1500 ms becomes 1 s and 500000000 ns.
  spec.it_value = spec.it_interval;
  if (::timerfd_settime(fd, 0, &spec, nullptr) != 0)
  {
    ::close(fd);
    return 0;
  }
  const int id = mNextTimerId++;
  mTimers[id] = TimerEntry{fd, std::move(onTick)};
  return id;
}

void X11EventLoop::StopTimer(int timerId)
{
  auto found = mTimers.find(timerId);
  if (found == mTimers.end())
    return;
  ::close(found->second.fd);
  mTimers.erase(found);
}

void X11EventLoop::Post(std::function<void()> work)
{
  if (!work)
    return;
  {
    std::lock_guard<std::mutex> lock(mPostMutex);
    mPosted.push_back(std::move(work));
  }
  const std::uint64_t one = 1;
  // A full counter still wakes the loop; nothing to do on failure.
  [[maybe_unused]] const ssize_t n = ::write(mWakeFd, &one, sizeof one);
}

void X11EventLoop::Quit()
{
  // Set before the write, so the woken loop sees it.
  mQuit.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(mWakeFd, &one, sizeof one);
}

void X11EventLoop::RunPosted()
{
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mPostMutex);
    // Work runs outside the lock, so it may call Post itself; what it posts waits for the next
    // round.
    batch.swap(mPosted);
  }
  for (auto& work : batch)
    work();
}

bool X11EventLoop::RunOnce(int timeoutMs)
{
  if (mQuit.load(std::memory_order_acquire))
    return false;
  std::vector<pollfd> fds;
  std::vector<int> timerIds;
  fds.push_back({mWakeFd, POLLIN, 0});
  for (const auto& [fd, handler] : mReadHandlers)
    fds.push_back({fd, POLLIN, 0});
  const std::size_t firstTimer = fds.size();
  for (const auto& [id, timer] : mTimers)
  {
    fds.push_back({timer.fd, POLLIN, 0});
    timerIds.push_back(id);
  }
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  // After an interrupting signal the round goes on: revents are still 0, so only posted work runs.
  if (ready < 0 && errno != EINTR)
    return !mQuit.load(std::memory_order_acquire);

  if (fds[0].revents & POLLIN)
  {
    // The read resets the counter to 0. It comes before RunPosted, so a Post made meanwhile sets
    // it again and the next poll returns at once.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(mWakeFd, &count, sizeof count);
  }
  RunPosted();
  // Handlers may add or remove handlers and timers: look each one up again before calling it.
  for (std::size_t i = 1; i < firstTimer; ++i)
  {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    auto found = mReadHandlers.find(fds[i].fd);
    if (found != mReadHandlers.end())
    {
      auto handler = found->second;
      handler();
    }
  }
  for (std::size_t i = firstTimer; i < fds.size(); ++i)
  {
    if (!(fds[i].revents & POLLIN))
      continue;
    // timerIds starts at firstTimer: with two read handlers firstTimer is 3, and fds[4] belongs to
    // timerIds[1].
    auto found = mTimers.find(timerIds[i - firstTimer]);
    if (found == mTimers.end())
      continue;
    // Without this read the timerfd would stay readable and every poll would return at once.
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(found->second.fd, &expirations, sizeof expirations);
    // Missed periods are not caught up: one tick redraws whatever became dirty meanwhile.
    auto onTick = found->second.onTick;
    onTick();
  }
  return !mQuit.load(std::memory_order_acquire);
}

void X11EventLoop::RunUntil(const std::function<bool()>& done)
{
  // Clears an earlier Quit, after which RunOnce refuses to run. An empty done means running until
  // Quit.
  mQuit.store(false, std::memory_order_release);
  while (!(done && done()))
  {
    if (!RunOnce(-1))
      break;
  }
}

bool HostIdleRunLoop::AddReadHandler(int fd, std::function<void()> onReadable)
{
  return mLoop.AddReadHandler(fd, std::move(onReadable));
}

void HostIdleRunLoop::RemoveReadHandler(int fd)
{
  mLoop.RemoveReadHandler(fd);
}

int HostIdleRunLoop::StartTimer(int periodMs, std::function<void()> onTick)
{
  return mLoop.StartTimer(periodMs, std::move(onTick));
}

void HostIdleRunLoop::StopTimer(int timerId)
{
  mLoop.StopTimer(timerId);
}

void HostIdleRunLoop::Post(std::function<void()> work)
{
  mLoop.Post(std::move(work));
}

void HostIdleRunLoop::DispatchIdle()
{
  mLoop.RunOnce(0);
}
