#include "WDL/IPlug/RecursiveSpinLock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
std::atomic<int32_t> gNextThreadId{1};

// Tells the core we are spinning: saves power and frees the sibling hyperthread.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#endif
}
} // namespace

int32_t CurrentSpinLockThreadId()
{
  // Ids are handed out once per thread and never reused, so a stale owner id
  // cannot match a later thread.
  thread_local const int32_t id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

void RecursiveSpinLock::Lock()
{
  const int32_t self = CurrentSpinLockThreadId();
  if (mOwnerThreadId.load(std::memory_order_relaxed) != self)
  {
    for (;;)
    {
      int32_t expected = 0;
      if (mOwnerThreadId.compare_exchange_weak(expected, self, std::memory_order_acquire,
                                               std::memory_order_relaxed))
        break;
      // Wait on a plain load so the cache line is not bounced by failed exchanges.
      while (mOwnerThreadId.load(std::memory_order_relaxed) != 0)
        CpuPause();
    }
  }
  mNestingCount.fetch_add(1, std::memory_order_relaxed);
}

bool RecursiveSpinLock::Unlock()
{
  const int32_t self = CurrentSpinLockThreadId();
  if (mOwnerThreadId.load(std::memory_order_relaxed) != self)
    return false;
  int32_t count = mNestingCount.fetch_sub(1, std::memory_order_relaxed) - 1;
  if (count < 0)
  {
    mNestingCount.store(0, std::memory_order_relaxed);
    count = 0;
  }
  if (count == 0)
    mOwnerThreadId.exchange(0, std::memory_order_release);
  return true;
}

bool RecursiveSpinLock::IsHeldByCurrentThread() const
{
  return mOwnerThreadId.load(std::memory_order_relaxed) == CurrentSpinLockThreadId();
}
