// A library for LD_PRELOAD that makes read(2) of one file, named by
// BANK_READ_FILE (a regular file or a FIFO), slow or failing:
// - BANK_READ_PAUSE_MS: every read of it first sleeps that many
//   milliseconds, so that a run lasts at least that long for each read,
//   however fast the machine;
// - BANK_READ_FAIL_AFTER: once that many bytes of it have been read, every
//   further read of it fails with the errno BANK_READ_FAIL_ERRNO (EIO when
//   unset).
// Reads of anything else go through untouched.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <thread>

#include "tests/fault_budget.h"

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

struct Target {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  long pauseMilliseconds = 0;
  bank::FaultBudget budget;
};

const Target& target() {
  static const Target chosen = [] {
    Target found;
    const char* file = std::getenv("BANK_READ_FILE");
    struct stat status {};
    if (file == nullptr || ::stat(file, &status) != 0) return found;
    found.known = true;
    found.device = status.st_dev;
    found.inode = status.st_ino;
    if (const char* pause = std::getenv("BANK_READ_PAUSE_MS")) {
      found.pauseMilliseconds = std::strtol(pause, nullptr, 10);
    }
    found.budget =
        bank::FaultBudget::fromEnvironment("BANK_READ_FAIL_AFTER", "BANK_READ_FAIL_ERRNO");
    return found;
  }();
  return chosen;
}

bool isTarget(int descriptor) {
  struct stat status {};
  return target().known && ::fstat(descriptor, &status) == 0 && status.st_dev == target().device &&
         status.st_ino == target().inode;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, std::size_t nbytes) {  // the names of <unistd.h>
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  static std::size_t passed = 0;  // bytes of the target read so far
  if (!isTarget(fd)) return next(fd, buf, nbytes);
  const int before = errno;
  std::this_thread::sleep_for(std::chrono::milliseconds(target().pauseMilliseconds));
  errno = before;
  return target().budget.spend(passed, nbytes,
                               [&](std::size_t bytes) { return next(fd, buf, bytes); });
}
