#include "app/console_output.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {
constexpr int kStandardOutput = 1;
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

bool ConsoleOutput::drain() {
  const char* next = pbase();
  const char* const end = pptr();
  setp(buffer_, buffer_ + kCapacity);
  while (next != end) {
    const ssize_t written = ::write(kStandardOutput, next, static_cast<std::size_t>(end - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
  }
  return true;
}
