// ChunkedBuffer: an input stream buffer over a text that hands it out a few
// characters at a time, so that readers meet the ends of the get area, and
// refills, everywhere. Each chunk is copied into one window that every
// refill overwrites, as a file's buffer is, so that a reader that keeps a
// pointer into text it has passed reads the wrong text. A chunk of 0 keeps no get area at all: each
// character comes from underflow() and uflow(), as with an unbuffered device. Given a failAt, a
// read that would go past that many characters throws std::ios_base::failure, as a file buffer does
// when the system's read fails. Reports its position to seekoff(0, cur, in) and supports no other
// seek.

#ifndef BANK_TESTS_CHUNKED_BUFFER_H_
#define BANK_TESTS_CHUNKED_BUFFER_H_

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <ios>
#include <streambuf>
#include <string>
#include <utility>

class ChunkedBuffer : public std::streambuf {
 public:
  ChunkedBuffer(std::string text, std::size_t chunk, std::size_t failAt = std::string::npos)
      : text_(std::move(text)), chunk_(chunk), failAt_(failAt) {}

 protected:
  int_type underflow() override {
    assert(gptr() == egptr());
    next_ += static_cast<std::size_t>(egptr() - eback());  // all of it was read
    setg(nullptr, nullptr, nullptr);
    if (next_ >= failAt_) throw std::ios_base::failure("read failed");
    if (next_ == text_.size()) return traits_type::eof();
    if (chunk_ > 0) {
      const std::size_t end = std::min({next_ + chunk_, text_.size(), failAt_});
      window_.assign(text_, next_, end - next_);
      char* const window = window_.data();
      setg(window, window, window + window_.size());
    }
    return traits_type::to_int_type(text_[next_]);
  }

  int_type uflow() override {
    if (chunk_ > 0) return std::streambuf::uflow();
    const int_type c = underflow();
    if (c != traits_type::eof()) ++next_;
    return c;
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode /*which*/) override {
    if (offset != 0 || direction != std::ios_base::cur) return {off_type{-1}};
    return {static_cast<off_type>(next_) + (gptr() - eback())};
  }

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t failAt_;
  std::size_t next_ = 0;  // where the get area starts in text_
  std::string window_;    // the get area
};

#endif  // BANK_TESTS_CHUNKED_BUFFER_H_
