// GetArea and PutArea: a stream buffer's get and put areas, for the fast
// paths that read and write a buffer's characters in place.
//
// The areas' members are protected; a class derived from std::streambuf
// may still form pointers to them that work on any stream buffer. Neither
// class is ever instantiated, and neither changes what the buffer holds:
// they only move its positions, as its own sgetc()/sbumpc() and sputn()
// would.

#ifndef BANK_TEXTIO_BUFFER_AREAS_H_
#define BANK_TEXTIO_BUFFER_AREAS_H_

#include <cassert>
#include <climits>
#include <cstddef>
#include <streambuf>

// The characters a buffer has read ahead and not yet handed out.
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

// The room a buffer has for characters before it must write them out.
class PutArea : private std::streambuf {
 public:
  static char* next(const std::streambuf& buffer) { return (buffer.*&PutArea::pptr)(); }
  static char* end(const std::streambuf& buffer) { return (buffer.*&PutArea::epptr)(); }
  // Takes the count characters written at next(buffer) into the buffer.
  // Requires: count <= end(buffer) - next(buffer).
  static void commit(std::streambuf& buffer, std::ptrdiff_t count) {
    assert(count <= end(buffer) - next(buffer));
    for (; count > INT_MAX; count -= INT_MAX) (buffer.*&PutArea::pbump)(INT_MAX);
    (buffer.*&PutArea::pbump)(static_cast<int>(count));
  }
};

#endif  // BANK_TEXTIO_BUFFER_AREAS_H_
