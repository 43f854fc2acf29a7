/*
 * Reads bytes from a descriptor or a supplied function into one window between next_ and end_.
 * refill() has makeRoom() bring the untaken text to the buffer's front, then reads once behind it
 * and moves end_ on; take() only advances next_. A read that returns 0 or fails sets ended_, and
 * later refills return at once.
 */
#include "io/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace bank {

// Starting as ended keeps refill() from reading descriptor -1 before open() succeeds.
FileInput::FileInput() : source_{readDescriptor, this}, ended_(true), capacity_(kCapacity) {}

FileInput::FileInput(Source source, std::size_t capacity)
    : source_(source), ended_(false), capacity_(capacity) {
  // Precondition: a source to read, into a window of some room.
  assert(source.read != nullptr && capacity > 0);
}

FileInput::~FileInput() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool FileInput::open(const std::string& path) {
  // Precondition: a file input, opened once.
  assert(source_.context == this && descriptor_ < 0 && error_ == 0);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0) {
    error_ = errno;
  } else if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    error_ = EISDIR;
  } else {
    descriptor_ = descriptor;
    ended_ = false;
    if (S_ISREG(status.st_mode)) regularFileSize_ = status.st_size;
    return true;
  }
  return false;
}

void FileInput::take(const char* to) {
  // Precondition: within the window.
  assert(to >= next_ && to <= end_);
  next_ = to;
}

bool FileInput::refill() {
  if (ended_) return false;
  char* const room = makeRoom();
  // Never 0, since makeRoom() doubles a full buffer; a read of no bytes would return 0 and pass
  // for the end of the input.
  const std::size_t most = capacity_ - static_cast<std::size_t>(room - buffer_.get());
  ssize_t got = 0;
  do {
    got = source_.read(source_.context, room, most);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return false;
  }
  end_ = room + got;
  bytesRead_ += static_cast<std::uint64_t>(got);
  return true;
}

char* FileInput::makeRoom() {
  const auto kept = static_cast<std::size_t>(end_ - next_);
  if (buffer_ == nullptr) {
    buffer_.reset(new char[capacity_]);  // unfilled
  } else if (kept == capacity_) {        // the text kept fills the window: it grows
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    // Copied before buffer_ is replaced, because next_ still points into the old one.
    std::memcpy(larger.get(), next_, kept);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  } else if (kept != 0 && next_ != buffer_.get()) {
    // The ranges may overlap: with a capacity of 8, five bytes kept at offset 3 move to offset 0.
    std::memmove(buffer_.get(), next_, kept);
  }
  next_ = end_ = buffer_.get();
  end_ += kept;
  return buffer_.get() + kept;
}

ssize_t FileInput::readDescriptor(void* context, char* into, std::size_t most) {
  return ::read(static_cast<FileInput*>(context)->descriptor_, into, most);
}

}  // namespace bank
