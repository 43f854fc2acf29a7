// BufferCursor: reads a stream's buffer as sgetc(), sbumpc() and snextc()
// do, but straight from its get area while that lasts.
//
// Only to refill the get area does it ask the stream, with peek(), which
// like >> turns a failing read of the buffer into badbit rather than
// letting it through. What was read is handed back to the buffer before a
// refill and when the cursor ends, so the buffer's position ends exactly
// where the same reads made one call at a time leave it; in between, the
// buffer's position lags behind the cursor's. So while a cursor lives,
// nothing else may read the stream or ask its position.
//
// Holds no resources: it refers to the stream, which must outlive it.

#ifndef BANK_TEXTIO_BUFFER_CURSOR_H_
#define BANK_TEXTIO_BUFFER_CURSOR_H_

#include <cassert>
#include <cstddef>
#include <istream>
#include <streambuf>

#include "textio/get_area.h"

class BufferCursor {
 public:
  using Traits = std::istream::traits_type;
  static constexpr int kEnd = Traits::eof();

  // A stream without a buffer (it is bad) gives a cursor with an empty
  // area, which its user must not read: it fails before, as in is not good.
  explicit BufferCursor(std::istream& in) : in_(in), buffer_(in.rdbuf()) { take(); }
  BufferCursor(const BufferCursor&) = delete;
  BufferCursor& operator=(const BufferCursor&) = delete;
  ~BufferCursor() { giveBack(); }

  // The rest of the get area: [next(), end()).
  const char* next() const { return next_; }
  const char* end() const { return end_; }
  // Steps to at, within the rest of the get area.
  // Requires: next() <= at <= end().
  void moveTo(const char* at) {
    assert(at >= next_ && at <= end_);
    next_ += at - next_;
  }
  // Steps back to at, a position that the cursor has passed since the
  // last refill: what lies between is read again.
  // Requires: the area was not refilled since the cursor stood at at.
  void moveBackTo(const char* at) {
    assert(at >= start_ && at <= next_);
    next_ -= next_ - at;
  }

  // As sgetc(): the character at the position, or kEnd.
  // Requires: the stream is good.
  int current() { return next_ != end_ ? Traits::to_int_type(*next_) : refill(); }

  // As sbumpc() after current(): steps past the current character.
  // Requires: current() was not kEnd.
  void skip() {
    if (next_ != end_) {
      ++next_;
    } else {
      in_.ignore();  // a buffer that keeps no get area
    }
  }

  // As snextc(): steps past the current character and returns the next.
  // Requires: current() was not kEnd.
  int advance() {
    skip();
    return current();
  }

  // Steps past a run of characters, handing each piece of it to
  // take(piece, length); returns the character after it, or kEnd.
  // runEnd(first, end) finds where a run that starts at first stops within
  // [first, end). The same as a loop of current() and advance(), a get
  // area at a time.
  template <typename RunEnd, typename Take>
  int takeRun(RunEnd runEnd, Take take) {
    for (;;) {
      char* const run = next_;
      char* const stop = run + (runEnd(run, end_) - run);
      next_ = stop;
      if (stop != run) take(run, static_cast<std::size_t>(stop - run));
      if (stop != end_) return Traits::to_int_type(*stop);  // the run stopped at it
      const int c = refill();
      if (c == kEnd) return c;
      const char taken = Traits::to_char_type(c);
      if (runEnd(&taken, &taken + 1) == &taken) return c;  // c does not continue it
      if (next_ == end_) {                                 // a buffer that keeps no get area
        take(&taken, 1);
        in_.ignore();
      }
    }
  }

 private:
  void take() {
    if (buffer_ == nullptr) return;
    start_ = next_ = GetArea::next(*buffer_);
    end_ = GetArea::end(*buffer_);
  }
  void giveBack() {
    if (buffer_ == nullptr) return;
    GetArea::consume(*buffer_, next_ - start_);
    start_ = next_;
  }
  // At the end of the get area: the stream reads on (and at the end of its
  // input sets eofbit, as the extraction would next).
  int refill() {
    giveBack();
    const int c = in_.good() ? in_.peek() : kEnd;
    take();
    return c;
  }

  std::istream& in_;
  std::streambuf* const buffer_;  // in_'s, or nullptr when it had none
  char* start_ = nullptr;         // where the buffer itself stands
  char* next_ = nullptr;          // where the cursor stands
  char* end_ = nullptr;           // the end of the get area
};

#endif  // BANK_TEXTIO_BUFFER_CURSOR_H_
