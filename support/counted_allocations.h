// Counted and failing allocations for the test programs: the hooks of
// support/replaced_operator_new.h, which count the live blocks
// (liveBlocks), fail the n-th allocation from now (allocationsUntilFailure)
// and tell an observer of each allocation where one is set
// (allocationObserver); and failEachAllocationInTurn(), which runs an
// operation with each of its allocations failing in turn. Include it in one
// source file of a GoogleTest program only: it defines the program's
// operator new. The hooks own nothing; each block is the caller's.

#ifndef BANK_SUPPORT_COUNTED_ALLOCATIONS_H_
#define BANK_SUPPORT_COUNTED_ALLOCATIONS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "support/replaced_operator_new.h"

namespace {

long liveBlocks = 0;
long allocationsUntilFailure = 0;  // 0: never fail
// Called with each block's size and alignment once it is allocated.
void (*allocationObserver)(std::size_t size, std::size_t alignment) = nullptr;

}  // namespace

void* allocateHook(std::size_t size, std::size_t alignment) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) {
    throw std::bad_alloc();
  }
  void* block = allocateBlock(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  ++liveBlocks;
  if (allocationObserver != nullptr) allocationObserver(size, alignment);
  return block;
}

void releaseHook(void* block) noexcept {
  --liveBlocks;
  std::free(block);
}

namespace {

// Runs operation with the n-th allocation failing, n = 1, 2, ..., calling
// unchanged() after each failure, until the operation completes. Returns
// how many failures were injected. kept: the blocks that a failure may
// leave held by their owner for later use (a slab of room), which are
// then not counted as a leak.
template <typename Operation, typename Unchanged>
int failEachAllocationInTurn(Operation operation, Unchanged unchanged, long kept = 0) {
  for (int n = 1;; ++n) {
    const long before = liveBlocks;
    allocationsUntilFailure = n;
    bool failed = false;
    try {
      operation();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocationsUntilFailure = 0;
    if (!failed) return n - 1;
    EXPECT_GE(liveBlocks, before) << "after failing allocation " << n;
    EXPECT_LE(liveBlocks, before + kept) << "leak after failing allocation " << n;
    unchanged();
  }
}

}  // namespace

#endif  // BANK_SUPPORT_COUNTED_ALLOCATIONS_H_
