/*
 * Passes each global allocation through a per-thread count and a per-thread size limit before
 * malloc or aligned_alloc serves it. Open counters form a linked list through mOuter, and each
 * FailingAllocations saves the limit it replaces. Both kinds of scope must therefore close on
 * their own thread, in the reverse order of opening.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace
{
// Plain thread-locals: reading them allocates nothing, so operator new may use them.
thread_local AllocationCounter* tInnermost = nullptr;
// At the largest possible value the limit refuses no realistic request, which stands for no
// failing scope.
thread_local std::size_t tFailFrom = std::numeric_limits<std::size_t>::max();
thread_local int64_t tRefused = 0;
} // namespace

void CountAllocation(std::size_t bytes)
{
  // Runs inside operator new, so nothing here may allocate; that would recurse.
  for (AllocationCounter* scope = tInnermost; scope != nullptr; scope = scope->mOuter)
  {
    ++scope->mCount;
    if (bytes > scope->mLargest)
      scope->mLargest = bytes;
  }
}

AllocationCounter::AllocationCounter() : mOuter(tInnermost)
{
  tInnermost = this;
}

AllocationCounter::~AllocationCounter()
{
  tInnermost = mOuter;
}

FailingAllocations::FailingAllocations(std::size_t minimumBytes) : mOuterMinimum(tFailFrom)
{
  tFailFrom = minimumBytes;
  // The refusal count belongs to the thread, not to the object: opening a nested scope starts it
  // again from zero.
  tRefused = 0;
}

FailingAllocations::~FailingAllocations()
{
  tFailFrom = mOuterMinimum;
}

int64_t FailingAllocations::Refused() const
{
  return tRefused;
}

namespace
{
void* Allocate(std::size_t bytes)
{
  // Counted before the limit is checked, so refused requests show up in the counters too.
  CountAllocation(bytes);
  if (bytes >= tFailFrom)
  {
    ++tRefused;
    return nullptr;
  }
  // malloc(0) may return null, which the callers would take for a failure, so one byte is
  // requested instead.
  return std::malloc(bytes == 0 ? 1 : bytes);
}
} // namespace

// Every form pairs malloc with free, so the sized and aligned forms all meet the same free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t bytes)
{
  if (void* p = Allocate(bytes))
    return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
  // Forwards without counting, so an array allocation is counted once.
  return operator new(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
  return Allocate(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
  return Allocate(bytes);
}

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
  CountAllocation(bytes);
  if (bytes >= tFailFrom)
  {
    ++tRefused;
    throw std::bad_alloc();
  }
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc expects a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
  // The counters have already received the unrounded 100.
  const std::size_t rounded = (bytes + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
    return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t bytes, std::align_val_t alignment)
{
  return operator new(bytes, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
