#pragma once
// The tests' one replacement of the global operator new and delete: it counts the allocations
// of the calling thread while a scope is open, keeps the largest one, and can make allocations
// fail. Programs that link qv_allocation_counter get the replacement; others keep the library's.

#include <cstddef>
#include <cstdint>

// Counts the allocations made on the thread that opened it, until it closes. Scopes nest:
// an allocation counts in every open scope of its thread.
class AllocationCounter
{
public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  int64_t Count() const { return mCount; }
  // Bytes of the largest single allocation seen.
  std::size_t Largest() const { return mLargest; }

private:
  friend void CountAllocation(std::size_t bytes);
  AllocationCounter* mOuter;
  int64_t mCount = 0;
  std::size_t mLargest = 0;
};

// While open, every allocation of at least `minimumBytes` on this thread throws
// std::bad_alloc, as an exhausted heap would.
class FailingAllocations
{
public:
  explicit FailingAllocations(std::size_t minimumBytes);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations refused so far.
  int64_t Refused() const;

private:
  std::size_t mOuterMinimum;
};
