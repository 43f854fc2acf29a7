// A library for LD_PRELOAD that makes read(2) of one file fail part way:
// once BANK_FAIL_READ_AFTER bytes of the file named BANK_FAIL_READ_FILE have
// been read, every further read of it fails with the errno
// BANK_FAIL_READ_ERRNO (EIO when unset). Reads of anything else go through
// untouched.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

struct Target {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t limit = 0;
  int error = EIO;
};

const Target& target() {
  static const Target chosen = [] {
    Target found;
    const char* file = std::getenv("BANK_FAIL_READ_FILE");
    const char* after = std::getenv("BANK_FAIL_READ_AFTER");
    struct stat status {};
    if (file == nullptr || after == nullptr || ::stat(file, &status) != 0) return found;
    const char* error = std::getenv("BANK_FAIL_READ_ERRNO");
    found = {true, status.st_dev, status.st_ino, std::strtoul(after, nullptr, 10),
             error != nullptr ? std::atoi(error) : EIO};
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
  if (passed >= target().limit) {
    errno = target().error;
    return -1;
  }
  const std::size_t room = target().limit - passed;
  const ssize_t got = next(fd, buf, nbytes < room ? nbytes : room);
  if (got > 0) passed += static_cast<std::size_t>(got);
  return got;
}
