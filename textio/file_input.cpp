/*
 * Feeds the stream from a file descriptor in blocks of up to 64 KiB: once the get area is used up,
 * underflow() overwrites it with the next block.
 */
#include "textio/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

// The base is built before buffer_, so it starts without a buffer, which sets badbit;
// rdbuf(&buffer_) clears that.
FileInput::FileInput() : std::istream(nullptr), buffer_(*this) { rdbuf(&buffer_); }

FileInput::~FileInput() {
  if (buffer_.descriptor >= 0) ::close(buffer_.descriptor);
}

bool FileInput::open(const std::string& path) {
  // Precondition: opened once.
  assert(buffer_.descriptor < 0 && buffer_.error == 0);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (descriptor < 0) {
    buffer_.error = errno;
  } else if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    // Opening a directory with O_RDONLY succeeds, hence the fstat() check.
    buffer_.error = EISDIR;
  } else {
    buffer_.descriptor = descriptor;
    return true;
  }
  setstate(std::ios_base::failbit);
  return false;
}

FileInput::Buffer::int_type FileInput::Buffer::underflow() {
  if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
  // A failed read is final, but an end of file is not remembered: a later call reads again.
  if (descriptor < 0 || error != 0) return traits_type::eof();
  if (text_ == nullptr) text_ = std::make_unique<char[]>(kCapacity);
  ssize_t got = 0;
  do {
    got = ::read(descriptor, text_.get(), kCapacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error = errno;
    // The eof returned below would alone pass for the end of the input.
    stream_.setstate(std::ios_base::badbit);
  }
  if (got <= 0) return traits_type::eof();
  setg(text_.get(), text_.get(), text_.get() + got);
  return traits_type::to_int_type(*gptr());
}
