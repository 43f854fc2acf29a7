// ConsoleOutput: while it lives, std::cout writes through it straight to
// file descriptor 1. What is written is held in a fixed buffer until the
// stream is flushed (std::endl, flush(), or a read from std::cin, which is
// tied to std::cout), and then goes to the system with write(2): one call
// for one flushed line. This takes the C stdio layer, which std::cout
// otherwise uses for every write and every flush, out of each line.
//
// A write that fails drops its text, and so does every one after it: once
// the system has refused a write, nothing more reaches it, even where it
// would take text again (a full non-blocking pipe that has drained), so
// that the output never has a gap. The first failure's errno is kept for
// error(), and the stream learns of it as of any failing buffer.
//
// The command lines are written into its buffer by the program itself,
// through lineRoom() and endLine(), without the stream's operators.
//
// Owns its buffer; allocates nothing. On destruction it flushes and gives
// std::cout back the buffer it had. Only one may live at a time, and
// nothing else may write to file descriptor 1 meanwhile.

#ifndef BANK_APP_CONSOLE_OUTPUT_H_
#define BANK_APP_CONSOLE_OUTPUT_H_

#include <cassert>
#include <cstddef>
#include <streambuf>

class ConsoleOutput : public std::streambuf {
 public:
  ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
  ~ConsoleOutput() override;

  // The errno of the first write that failed, or 0 while none did.
  int error() const { return error_; }

  // Room for one line of up to most characters after the text held,
  // made by writing that text out first where need be; nullptr when the
  // buffer cannot hold a line that long.
  char* lineRoom(std::size_t most) {
    if (static_cast<std::size_t>(epptr() - pptr()) < most) {
      if (most > kCapacity) return nullptr;
      drain();
    }
    return pptr();
  }
  // Takes the line written at lineRoom()'s room, up to end, and writes out
  // the text held, the line with it, in one write. False when it fails.
  // Requires: lineRoom() gave the room, and end lies within it.
  bool endLine(const char* end) {
    assert(end >= pptr() && end <= epptr());
    pbump(static_cast<int>(end - pptr()));  // at most kCapacity
    return drain();
  }

 protected:
  // The buffer is full: writes it out, then takes c.
  int_type overflow(int_type c) override;
  // Writes out what the buffer holds; -1 when the system refuses it.
  int sync() override;
  // Text that does not fit the room left goes to the system directly,
  // after what the buffer holds, instead of a buffer's worth at a time.
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  // Hands the held text to the system, whole, and empties the buffer.
  // False when a write fails, now or before; the text is then dropped.
  bool drain();
  // Keeps error as the first failure, unless one came before; true when it
  // is 0 (no failure).
  bool keep(int error);

  static constexpr std::size_t kCapacity = 4096;
  char buffer_[kCapacity];
  std::streambuf* previous_;  // std::cout's own buffer
  int error_ = 0;
};

#endif  // BANK_APP_CONSOLE_OUTPUT_H_
