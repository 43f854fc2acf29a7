// LineWriter: every line the program writes. A line is made of parts
// (literals, names, amounts, counts), written at their natural width as the
// standard stream operators write them with their default settings, then a
// line end. Each line is built in the writer's buffer and leaves it at once,
// in one write(2) to the writer's file descriptor: a line is never held back
// behind a read, and never split.
//
// A write that fails drops its line, and so does every write after it: once
// the system has refused a write, nothing more reaches it, even where it
// would take text again (a full non-blocking pipe that has drained), so the
// output never has a gap. The first failure's errno is kept for error().
//
// For tests, the lines may go to a string instead of a descriptor. Owns its
// buffer, which grows for a line longer than itself; refers to the string,
// which must outlive it.
//
// standardOutput() is the program's one writer of standard output, made at
// its first use, so that every part of the program that writes there keeps
// the first failure in one place for the exit status.

#ifndef BANK_IO_LINE_WRITER_H_
#define BANK_IO_LINE_WRITER_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/format.h"

namespace bank {

namespace line_parts {

// The most characters that a part can take.
template <std::size_t N>
constexpr std::size_t longest(const char (&/*literal*/)[N]) {
  return N - 1;
}
inline std::size_t longest(std::string_view text) { return text.size(); }
constexpr std::size_t longest(char /*c*/) { return 1; }
constexpr std::size_t longest(double /*number*/) { return kMaxNumberText; }
constexpr std::size_t longest(long /*count*/) { return 24; }
constexpr std::size_t longest(std::int32_t /*count*/) { return 24; }

// Writes a part's text at out, which has room for longest(part)
// characters; returns the end. A literal's length is known here, so its
// copy needs no call.
template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + (N - 1);
}
inline char* put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
inline char* put(char* out, char c) {
  *out = c;
  return out + 1;
}
inline char* put(char* out, double number) { return out + formatNumber(number, out); }
template <typename Integer>
char* putInteger(char* out, Integer count) {
  return std::to_chars(out, out + longest(count), count).ptr;
}
inline char* put(char* out, long count) { return putInteger(out, count); }
inline char* put(char* out, std::int32_t count) { return putInteger(out, count); }

}  // namespace line_parts

// Hands text to descriptor, however many writes that takes (an interrupted
// one is made again). Returns 0, or the errno of the write that failed.
int writeAll(int descriptor, std::string_view text);

class LineWriter {
 public:
  // Lines written to descriptor, which the writer does not own.
  explicit LineWriter(int descriptor) : descriptor_(descriptor) {}
  // Lines appended to text.
  explicit LineWriter(std::string& text) : text_(&text) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes the parts and a line end.
  template <typename... Parts>
  void writeLine(const Parts&... parts) {
    char* out = room((line_parts::longest(parts) + ... + 1));
    ((out = line_parts::put(out, parts)), ...);
    *out++ = '\n';
    send(out);
  }
  // Writes text with no line end (a prompt).
  void writeText(std::string_view text) { send(line_parts::put(room(text.size()), text)); }

  // The errno of the first write that failed, or 0 while none did.
  int error() const { return error_; }
  // Whether the text written last left its line open (a prompt): it did
  // not end in a line end. False while nothing was written.
  bool lineOpen() const { return lineOpen_; }

 private:
  static constexpr std::size_t kCapacity = 4096;

  // The buffer, with room for most characters.
  char* room(std::size_t most) {
    if (most > capacity_) grow(most);
    return buffer_.get();
  }
  void grow(std::size_t most);
  // Hands the buffer's text, up to end, to the descriptor or the string.
  void send(const char* end);

  int descriptor_ = -1;
  std::string* text_ = nullptr;  // the lines' string, or nullptr
  int error_ = 0;
  bool lineOpen_ = false;
  std::size_t capacity_ = kCapacity;
  std::unique_ptr<char[]> buffer_{new char[kCapacity]};  // unfilled
};

// The program's writer of standard output.
LineWriter& standardOutput();

}  // namespace bank

#endif  // BANK_IO_LINE_WRITER_H_
