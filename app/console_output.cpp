#include "app/console_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

constexpr int kStandardOutput = 1;

// Hands [next, end) to the system, however many writes that takes. Returns
// 0, or the errno of the write that failed.
int writeAll(const char* next, const char* end) {
  while (next != end) {
    const ssize_t written = ::write(kStandardOutput, next, static_cast<std::size_t>(end - next));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress: give up rather than spin
    next += written;
  }
  return 0;
}

}  // namespace

ConsoleOutput::ConsoleOutput() {
  std::cout.flush();  // whatever went before goes first
  setp(buffer_, buffer_ + kCapacity);
  previous_ = std::cout.rdbuf(this);
}

ConsoleOutput::~ConsoleOutput() {
  drain();
  std::cout.rdbuf(previous_);
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int ConsoleOutput::sync() { return drain() ? 0 : -1; }

std::streamsize ConsoleOutput::xsputn(const char* text, std::streamsize count) {
  if (count <= epptr() - pptr()) {
    std::memcpy(pptr(), text, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));  // at most kCapacity
    return count;
  }
  if (!drain() || !keep(writeAll(text, text + count))) return 0;
  return count;
}

bool ConsoleOutput::drain() {
  const char* const first = pbase();
  const char* const end = pptr();
  setp(buffer_, buffer_ + kCapacity);
  if (error_ != 0) return false;  // nothing more after a failure
  return keep(writeAll(first, end));
}

bool ConsoleOutput::keep(int error) {
  if (error_ == 0) error_ = error;
  return error == 0;
}
