// GetArea: the characters a stream buffer has read ahead and not yet handed
// out, for the readers that take them in place (see BufferCursor).
//
// The area's members are protected; a class derived from std::streambuf
// may still form pointers to them that work on any stream buffer. It is
// never instantiated, and never changes what the buffer holds: it only
// moves the buffer's position, as its own sbumpc() would.

#ifndef BANK_TEXTIO_GET_AREA_H_
#define BANK_TEXTIO_GET_AREA_H_

#include <cassert>
#include <climits>
#include <cstddef>
#include <streambuf>

class GetArea : private std::streambuf {
 public:
  static char* next(const std::streambuf& buffer) { return (buffer.*&GetArea::gptr)(); }
  static char* end(const std::streambuf& buffer) { return (buffer.*&GetArea::egptr)(); }
  // Requires: count <= end(buffer) - next(buffer).
  static void consume(std::streambuf& buffer, std::ptrdiff_t count) {
    assert(count <= end(buffer) - next(buffer));
    for (; count > INT_MAX; count -= INT_MAX) (buffer.*&GetArea::gbump)(INT_MAX);
    (buffer.*&GetArea::gbump)(static_cast<int>(count));
  }
};

#endif  // BANK_TEXTIO_GET_AREA_H_
