// BufferCursor: reads a stream's buffer an area at a time: the text that the
// buffer has read ahead (its get area) is read in place, and taken by
// moving the cursor's position through it.
//
// Only to read on does it ask the stream, with peek(), which like >> turns
// a failing read of the buffer into badbit rather than letting it through.
// What was taken is handed back to the buffer before that and when the
// cursor ends, so the buffer's position ends exactly where the same reads
// made one character at a time leave it; in between, the buffer's position
// lags behind the cursor's. So while a cursor lives, nothing else may read
// the stream or ask its position.
//
// A buffer that keeps no get area (it hands out each character through
// underflow() and uflow()) gives an area of the one character that peek()
// saw, held by the cursor; taking it takes it from the stream. Such an
// area is not the buffer's text: fromBuffer() tells.
//
// Holds no resources: it refers to the stream, which must outlive it.

#ifndef BANK_TEXTIO_BUFFER_CURSOR_H_
#define BANK_TEXTIO_BUFFER_CURSOR_H_

#include <cassert>
#include <istream>
#include <streambuf>

#include "textio/get_area.h"

class BufferCursor {
 public:
  using Traits = std::istream::traits_type;

  // A stream without a buffer (it is bad) gives a cursor with an empty
  // area, which its user must not read on: it fails before, as in is not
  // good.
  explicit BufferCursor(std::istream& in) : in_(in), buffer_(in.rdbuf()) { take(); }
  BufferCursor(const BufferCursor&) = delete;
  BufferCursor& operator=(const BufferCursor&) = delete;
  ~BufferCursor() { giveBack(); }

  // The text read and not yet taken: [next(), end()).
  const char* next() const { return next_; }
  const char* end() const { return end_; }
  // Whether that text is the buffer's own (not a character held by the
  // cursor for a buffer that keeps no get area).
  bool fromBuffer() const { return !holdsOne_; }

  // Takes the text up to at.
  // Requires: next() <= at <= end().
  void moveTo(const char* at) {
    assert(at >= next_ && at <= end_);
    if (holdsOne_ && at != next_) {  // the one character: the stream gives it up
      in_.ignore();
      holdsOne_ = false;
      take();
      return;
    }
    next_ += at - next_;
  }
  // Steps back to at, within the buffer's text that was taken since the
  // last read: it is read again. (Back to where it stands is no step.)
  // Requires: no read on since the cursor stood at at.
  void moveBackTo(const char* at) {
    assert(at == next_ || (fromBuffer() && at >= start_ && at < next_));
    next_ -= next_ - at;
  }

  // Reads on, once the whole area is taken: the stream reads more text (at
  // the end of its input it sets eofbit, as the extraction would next).
  // False when no more text came: the input ended, or its read failed (the
  // stream is then bad).
  // Requires: next() == end().
  bool readOn() {
    assert(next_ == end_);
    giveBack();
    const Traits::int_type c = in_.good() ? in_.peek() : Traits::eof();
    take();
    if (Traits::eq_int_type(c, Traits::eof())) return false;
    if (next_ == end_) {  // a buffer that keeps no get area
      one_ = Traits::to_char_type(c);
      next_ = &one_;
      end_ = &one_ + 1;
      holdsOne_ = true;
    }
    return true;
  }

 private:
  void take() {
    if (buffer_ == nullptr) return;
    next_ = start_ = GetArea::next(*buffer_);
    end_ = GetArea::end(*buffer_);
  }
  void giveBack() {
    if (buffer_ == nullptr || holdsOne_) return;
    GetArea::consume(*buffer_, next_ - start_);
    start_ += next_ - start_;
  }

  std::istream& in_;
  std::streambuf* const buffer_;  // in_'s, or nullptr when it had none
  const char* start_ = nullptr;   // where the buffer itself stands
  const char* next_ = nullptr;    // where the cursor stands
  const char* end_ = nullptr;     // the end of the area
  char one_ = '\0';               // the area of a buffer that keeps none
  bool holdsOne_ = false;
};

#endif  // BANK_TEXTIO_BUFFER_CURSOR_H_
