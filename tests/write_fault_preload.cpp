// A library for LD_PRELOAD that makes write(2) to one descriptor fail part
// way, as a terminal that goes away or a disk that fills would:
// - BANK_WRITE_FD: the descriptor (standard output, 1, when unset);
// - BANK_WRITE_FAIL_AFTER: once that many bytes have been written to it,
//   every further write to it fails with the errno BANK_WRITE_FAIL_ERRNO
//   (EIO when unset); a write that would pass that many writes what fits.
// Without BANK_WRITE_FAIL_AFTER, and to any other descriptor, writes go
// through untouched.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "tests/fault_budget.h"

namespace {

using WriteFunction = ssize_t (*)(int, const void*, std::size_t);

struct Target {
  int descriptor = STDOUT_FILENO;
  bank::FaultBudget budget;
};

const Target& target() {
  static const Target chosen = [] {
    Target found;
    if (const char* descriptor = std::getenv("BANK_WRITE_FD")) {
      found.descriptor = std::atoi(descriptor);
    }
    found.budget =
        bank::FaultBudget::fromEnvironment("BANK_WRITE_FAIL_AFTER", "BANK_WRITE_FAIL_ERRNO");
    return found;
  }();
  return chosen;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, std::size_t n) {  // the names of <unistd.h>
  static const auto next = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  static std::size_t passed = 0;  // bytes written to the target so far
  if (fd != target().descriptor) return next(fd, buf, n);
  return target().budget.spend(passed, n, [&](std::size_t bytes) { return next(fd, buf, bytes); });
}
