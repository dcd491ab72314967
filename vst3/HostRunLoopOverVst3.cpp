/*
 * Lets the editor's descriptors and timers outlive the host's run loop by keeping them in two
 * maps. Attach registers what the maps hold with the host, and Detach unregisters it without
 * emptying them. Adding or removing an entry updates the map and, while attached, the host as
 * well. Post queues work under a mutex and wakes the loop through an eventfd, whose handler runs
 * the queue. The maps and the host pointer have no lock, so only Post suits other threads.
 */
#include "vst3/HostRunLoopOverVst3.h"

#include <sys/eventfd.h>
#include <unistd.h>

using namespace Steinberg;

// Reference-counted adapter that turns the host's descriptor callback into a function call.
class HostRunLoopOverVst3::FdHandler : public FObject, public Linux::IEventHandler
{
public:
  explicit FdHandler(std::function<void()> onReadable) : mOnReadable(std::move(onReadable)) {}
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
  {
    if (mOnReadable)
      mOnReadable();
  }
  OBJ_METHODS(FdHandler, FObject)
  DEFINE_INTERFACES
    DEF_INTERFACE(Linux::IEventHandler)
  END_DEFINE_INTERFACES(FObject)
  REFCOUNT_METHODS(FObject)

private:
  std::function<void()> mOnReadable;
};

class HostRunLoopOverVst3::TimerHandler : public FObject, public Linux::ITimerHandler
{
public:
  explicit TimerHandler(std::function<void()> onTick) : mOnTick(std::move(onTick)) {}
  void PLUGIN_API onTimer() override
  {
    if (mOnTick)
      mOnTick();
  }
  OBJ_METHODS(TimerHandler, FObject)
  DEFINE_INTERFACES
    DEF_INTERFACE(Linux::ITimerHandler)
  END_DEFINE_INTERFACES(FObject)
  REFCOUNT_METHODS(FObject)

private:
  std::function<void()> mOnTick;
};

HostRunLoopOverVst3::HostRunLoopOverVst3()
{
  // Non-blocking, so the read in RunPosted returns at once even when the counter is zero.
  mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (mWakeFd >= 0)
    AddReadHandler(mWakeFd, [this] { RunPosted(); });
}

HostRunLoopOverVst3::~HostRunLoopOverVst3()
{
  // The host must stop watching the descriptor before it is closed, as the system may reuse its
  // number.
  Detach();
  if (mWakeFd >= 0)
    ::close(mWakeFd);
}

void HostRunLoopOverVst3::Attach(Linux::IRunLoop* hostLoop)
{
  Detach();
  if (!hostLoop)
    return;
  mHostLoop = hostLoop;
  for (auto& [fd, handler] : mReadHandlers)
    mHostLoop->registerEventHandler(handler, fd);
  for (auto& [id, timer] : mTimers)
    mHostLoop->registerTimer(timer.handler, static_cast<Linux::TimerInterval>(timer.periodMs));
  // Work posted while no view was attached runs now.
  if (mWakeFd >= 0)
  {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof(one));
  }
}

void HostRunLoopOverVst3::Detach()
{
  if (!mHostLoop)
    return;
  for (auto& [fd, handler] : mReadHandlers)
    mHostLoop->unregisterEventHandler(handler);
  for (auto& [id, timer] : mTimers)
    mHostLoop->unregisterTimer(timer.handler);
  mHostLoop = nullptr;
}

bool HostRunLoopOverVst3::AddReadHandler(int fd, std::function<void()> onReadable)
{
  if (fd < 0)
    return false;
  // A descriptor has one handler at most; a new one replaces the old, on the host's side too.
  RemoveReadHandler(fd);
  // The false makes the pointer take over the reference that new created; adding another would
  // leak the handler.
  IPtr<FdHandler> handler(new FdHandler(std::move(onReadable)), false);
  // While detached, the handler is only stored and Attach registers it later. If the host refuses
  // it, nothing is stored.
  if (mHostLoop && mHostLoop->registerEventHandler(handler, fd) != kResultOk)
    return false;
  mReadHandlers[fd] = handler;
  return true;
}

void HostRunLoopOverVst3::RemoveReadHandler(int fd)
{
  auto it = mReadHandlers.find(fd);
  if (it == mReadHandlers.end())
    return;
  // Unregistered while the map still holds its reference, so the handler is alive during the call.
  if (mHostLoop)
    mHostLoop->unregisterEventHandler(it->second);
  mReadHandlers.erase(it);
}

int HostRunLoopOverVst3::StartTimer(int periodMs, std::function<void()> onTick)
{
  Timer timer;
  timer.periodMs = periodMs > 0 ? periodMs : 1;
  timer.handler = IPtr<TimerHandler>(new TimerHandler(std::move(onTick)), false);
  if (mHostLoop &&
      mHostLoop->registerTimer(timer.handler, static_cast<Linux::TimerInterval>(timer.periodMs)) != kResultOk)
    return 0;
  // Ids start at 1, which leaves 0 free to report that the host refused the timer.
  const int id = mNextTimerId++;
  mTimers[id] = timer;
  return id;
}

void HostRunLoopOverVst3::StopTimer(int timerId)
{
  auto it = mTimers.find(timerId);
  if (it == mTimers.end())
    return;
  if (mHostLoop)
    mHostLoop->unregisterTimer(it->second.handler);
  mTimers.erase(it);
}

void HostRunLoopOverVst3::Post(std::function<void()> work)
{
  {
    std::lock_guard<std::mutex> lock(mPostMutex);
    mPosted.push_back(std::move(work));
  }
  if (mWakeFd >= 0)
  {
    // An eventfd takes an 8-byte number and adds it to its counter, so several posts may merge
    // into one wake-up.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof(one));
  }
}

void HostRunLoopOverVst3::RunPosted()
{
  uint64_t count = 0;
  // The counter is cleared before the queue is taken. In the opposite order, work posted between
  // the two steps would lose its wake-up and wait for the next Post.
  [[maybe_unused]] ssize_t n = ::read(mWakeFd, &count, sizeof(count));
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mPostMutex);
    batch.swap(mPosted);
  }
  // Runs without the lock, so the work may itself call Post; what it adds waits for the next
  // wake-up.
  for (auto& work : batch)
    if (work)
      work();
}
