/*
 * Sends built text to a string or a descriptor. send() appends when text_ is set; otherwise
 * writeAll() repeats partial writes until everything is handed over or one fails.
 */
#include "io/line_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bank {

int writeAll(int descriptor, std::string_view text) {
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    const ssize_t written = ::write(descriptor, next, static_cast<std::size_t>(end - next));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress: give up rather than spin
    next += written;
  }
  return 0;
}

void LineWriter::grow(std::size_t most) {
  // From 4096, a need of 5000 gives 8192, and one of 10000 gives 10000. Old text is not carried
  // over, so growth must precede the first part.
  capacity_ = std::max(most, capacity_ * 2);
  buffer_.reset(new char[capacity_]);  // unfilled
}

void LineWriter::send(const char* end) {
  const char* const first = buffer_.get();
  if (text_ != nullptr) {
    text_->append(first, end);
  } else if (error_ == 0) {  // nothing more after a failure
    error_ = writeAll(descriptor_, {first, static_cast<std::size_t>(end - first)});
  }
  if (error_ == 0 && first != end) lineOpen_ = end[-1] != '\n';
}

LineWriter& standardOutput() {
  static LineWriter out(STDOUT_FILENO);
  return out;
}

}  // namespace bank
