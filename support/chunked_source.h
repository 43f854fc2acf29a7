// ChunkedSource: a command file's text handed to a FileInput a few bytes at
// a time, so that the window's end, and refills, fall everywhere. A chunk
// of 0 hands out as much as the window has room for, as a file does. Given
// a failAt, a read that would pass that many bytes fails with errno set to
// failWith, as a file's read does on an I/O error, and so does every read
// after it.

#ifndef BANK_SUPPORT_CHUNKED_SOURCE_H_
#define BANK_SUPPORT_CHUNKED_SOURCE_H_

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>

#include "io/file_input.h"

namespace bank {

class ChunkedSource {
 public:
  explicit ChunkedSource(std::string text, std::size_t chunk = 0,
                         std::size_t failAt = std::string::npos, int failWith = EIO)
      : text_(std::move(text)), chunk_(chunk), failAt_(failAt), failWith_(failWith) {}
  ChunkedSource(const ChunkedSource&) = delete;
  ChunkedSource& operator=(const ChunkedSource&) = delete;

  FileInput::Source source() { return {read, this}; }
  // How many reads were made, the last one's included.
  int reads() const { return reads_; }

 private:
  static ssize_t read(void* context, char* into, std::size_t most) {
    auto& self = *static_cast<ChunkedSource*>(context);
    ++self.reads_;
    if (self.next_ >= self.failAt_) {
      errno = self.failWith_;
      return -1;
    }
    std::size_t count = std::min({most, self.text_.size() - self.next_, self.failAt_ - self.next_});
    if (self.chunk_ > 0) count = std::min(count, self.chunk_);
    self.text_.copy(into, count, self.next_);
    self.next_ += count;
    return static_cast<ssize_t>(count);
  }

  std::string text_;
  std::size_t chunk_;
  std::size_t failAt_;
  int failWith_;
  std::size_t next_ = 0;  // the next byte to hand out
  int reads_ = 0;
};

}  // namespace bank

#endif  // BANK_SUPPORT_CHUNKED_SOURCE_H_
