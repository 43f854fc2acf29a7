// The huge-page fixture of the tests whose stores pass the size of huge
// slabs: HugePageTest replaces the stores' advice with one that records
// each request and accepts or refuses it as told; and the counting hooks
// of a replaced operator new (support/counted_allocations.h's liveBlocks,
// and bigBlocks: each block of 64 KiB or more asked for with an alignment,
// recorded while a test runs). Include it in one source file of a test
// program only: it defines the program's operator new.

#ifndef BANK_TESTS_HUGE_PAGE_FIXTURE_H_
#define BANK_TESTS_HUGE_PAGE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "memory/slab_store.h"
#include "support/counted_allocations.h"

namespace bank {

namespace {

// Size and alignment of each block of 64 KiB or more asked for with an
// alignment (the slabs; not the tests' own vectors).
std::vector<std::pair<std::size_t, std::size_t>> bigBlocks;

void noteBigBlock(std::size_t size, std::size_t alignment) {
  if (size >= (std::size_t{64} << 10) && alignment > 1) bigBlocks.emplace_back(size, alignment);
}

constexpr std::size_t kHuge = SlabStore::kHugeSlabBytes;

// The advice the stores give while a test runs: it records each request
// and accepts or refuses it as told; the system's own is put back after.
class HugePageTest : public ::testing::Test {
 protected:
  struct Request {
    std::uintptr_t address;  // cppcheck-suppress unusedStructMember ; read by the tests
    std::size_t bytes;       // cppcheck-suppress unusedStructMember
  };
  static bool record(void* memory, std::size_t bytes) {
    requests.push_back({reinterpret_cast<std::uintptr_t>(memory), bytes});
    return accept;
  }
  void SetUp() override {
    // Room in hand, so that recording allocates nothing while counted.
    requests.clear();
    requests.reserve(4096);
    bigBlocks.clear();
    bigBlocks.reserve(4096);
    allocationObserver = noteBigBlock;
    accept = true;
    systemAdvice_ = SlabStore::setHugePageAdvice(record);
  }
  void TearDown() override {
    SlabStore::setHugePageAdvice(systemAdvice_);
    allocationObserver = nullptr;
  }

  static inline std::vector<Request> requests;
  static inline bool accept = true;

 private:
  SlabStore::HugePageAdvice systemAdvice_ = nullptr;
};

}  // namespace

}  // namespace bank

#endif  // BANK_TESTS_HUGE_PAGE_FIXTURE_H_
