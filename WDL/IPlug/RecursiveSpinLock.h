#pragma once
// The plug-in's exclusive-access lock: a recursive spin lock that serialises
// the audio thread against parameter changes, state access and the file job.

#include <atomic>
#include <cstdint>

class IPlugBase;

// Small, nonzero id of the calling thread (0 means "no owner").
int32_t CurrentSpinLockThreadId();

class RecursiveSpinLock
{
public:
  RecursiveSpinLock() = default;
  RecursiveSpinLock(const RecursiveSpinLock&) = delete;
  RecursiveSpinLock& operator=(const RecursiveSpinLock&) = delete;

  // Spins without yielding (the holders are short sections on the audio path);
  // the owner may lock again any number of times.
  void Lock();

  // Undoes one Lock of the calling thread. A thread that does not own the lock
  // changes nothing and gets false: it must never free another thread's lock.
  bool Unlock();

  bool IsHeldByCurrentThread() const;
  int32_t OwnerThreadId() const { return mOwnerThreadId.load(std::memory_order_acquire); }
  // Nesting depth; meaningful to the owner only.
  int32_t NestingCount() const { return mNestingCount.load(std::memory_order_relaxed); }

private:
  // Acquire on taking and release on freeing: everything done under the lock
  // happens-before the next owner's section.
  std::atomic<int32_t> mOwnerThreadId{0};
  // Written by the owner only.
  std::atomic<int32_t> mNestingCount{0};
};

// Holds a RecursiveSpinLock for one scope.
class SpinLockGuard
{
public:
  explicit SpinLockGuard(RecursiveSpinLock& lock) : mLock(lock) { mLock.Lock(); }
  // Takes the lock of a plug-in object.
  explicit SpinLockGuard(IPlugBase& plug);
  explicit SpinLockGuard(IPlugBase* plug) : SpinLockGuard(*plug) {}
  ~SpinLockGuard() { mLock.Unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
  RecursiveSpinLock& mLock;
};
