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

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, std::size_t);

struct Target {
  int descriptor = STDOUT_FILENO;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  int error = EIO;
};

const Target& target() {
  static const Target chosen = [] {
    Target found;
    if (const char* descriptor = std::getenv("BANK_WRITE_FD")) {
      found.descriptor = std::atoi(descriptor);
    }
    if (const char* after = std::getenv("BANK_WRITE_FAIL_AFTER")) {
      found.limit = std::strtoul(after, nullptr, 10);
    }
    if (const char* error = std::getenv("BANK_WRITE_FAIL_ERRNO")) found.error = std::atoi(error);
    return found;
  }();
  return chosen;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, std::size_t n) {  // the names of <unistd.h>
  static const auto next = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  static std::size_t passed = 0;  // bytes written to the target so far
  if (fd != target().descriptor) return next(fd, buf, n);
  if (passed >= target().limit) {
    errno = target().error;
    return -1;
  }
  const std::size_t room = target().limit - passed;
  const ssize_t wrote = next(fd, buf, n < room ? n : room);
  if (wrote > 0) passed += static_cast<std::size_t>(wrote);
  return wrote;
}
