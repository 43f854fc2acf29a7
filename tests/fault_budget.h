// FaultBudget: what the fault preloads (tests/read_fault_preload.cpp,
// tests/write_fault_preload.cpp) share: the bytes that calls on their
// target may move before every further call fails with one errno. A call
// that would pass the limit moves what fits.

#ifndef BANK_TESTS_FAULT_BUDGET_H_
#define BANK_TESTS_FAULT_BUDGET_H_

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace bank {

struct FaultBudget {
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  int error = EIO;

  // The limit from the variable afterVariable and the errno from
  // errnoVariable, where they are set (no limit, and EIO, otherwise).
  static FaultBudget fromEnvironment(const char* afterVariable, const char* errnoVariable) {
    FaultBudget budget;
    if (const char* after = std::getenv(afterVariable)) {
      budget.limit = std::strtoul(after, nullptr, 10);
    }
    if (const char* error = std::getenv(errnoVariable)) budget.error = std::atoi(error);
    return budget;
  }

  // move(bytes) for at most the bytes left, passed counting those moved so
  // far; -1 with the errno once none are left.
  template <typename Move>
  ssize_t spend(std::size_t& passed, std::size_t bytes, Move move) const {
    if (passed >= limit) {
      errno = error;
      return -1;
    }
    const std::size_t room = limit - passed;
    const ssize_t moved = move(bytes < room ? bytes : room);
    if (moved > 0) passed += static_cast<std::size_t>(moved);
    return moved;
  }
};

}  // namespace bank

#endif  // BANK_TESTS_FAULT_BUDGET_H_
