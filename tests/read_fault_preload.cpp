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
#include <limits>
#include <thread>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

struct Target {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  long pauseMilliseconds = 0;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  int error = EIO;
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
    if (const char* after = std::getenv("BANK_READ_FAIL_AFTER")) {
      found.limit = std::strtoul(after, nullptr, 10);
    }
    if (const char* error = std::getenv("BANK_READ_FAIL_ERRNO")) found.error = std::atoi(error);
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
  if (passed >= target().limit) {
    errno = target().error;
    return -1;
  }
  const std::size_t room = target().limit - passed;
  const ssize_t got = next(fd, buf, nbytes < room ? nbytes : room);
  if (got > 0) passed += static_cast<std::size_t>(got);
  return got;
}
