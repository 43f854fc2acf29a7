// LineOutput: where the commands write their outcome lines. A line is made
// of parts (literals, names, amounts, counts), written at their natural
// width as the stream's own operators write them with their default
// settings, then a line end; each line leaves in one write and is flushed,
// as with std::endl.
//
// Over the program's ConsoleOutput, a line is written straight into the
// console's buffer. Over any other stream, it is built apart and handed to
// the stream's buffer whole. A stream whose settings differ from the
// defaults (a width, number flags or precision, another locale) gets the
// line through its own operators, so that it honours them.
//
// A stream that is not good writes nothing more, as with the operators; a
// line that cannot be written marks it bad. Refers to the stream and the
// console, which must outlive it; owns nothing.

#ifndef BANK_APP_LINE_OUTPUT_H_
#define BANK_APP_LINE_OUTPUT_H_

#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "app/console_output.h"
#include "textio/format.h"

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

// Writes the parts and a line end at out; returns the end.
template <typename... Parts>
char* putLine(char* out, const Parts&... parts) {
  ((out = put(out, parts)), ...);
  *out = '\n';
  return out + 1;
}

}  // namespace line_parts

class LineOutput {
 public:
  // Lines written to out, through its stream buffer.
  explicit LineOutput(std::ostream& out) : LineOutput(out, nullptr) {}
  // Lines written into console's own buffer.
  // Requires: console is out's stream buffer.
  LineOutput(std::ostream& out, ConsoleOutput& console) : LineOutput(out, &console) {}

  // The stream, for text that its own operators write (the listing).
  std::ostream& stream() const { return out_; }

  template <typename... Parts>
  void writeLine(const Parts&... parts) const;

 private:
  LineOutput(std::ostream& out, ConsoleOutput* console);

  // True when the stream writes these parts as putLine() does: any stream
  // with no field width set writes text and characters as they are, while
  // numbers also depend on its flags, precision and locale.
  template <typename... Parts>
  bool writesAsParts() const {
    constexpr bool hasNumbers =
        ((std::is_arithmetic_v<Parts> && !std::is_same_v<Parts, char>) || ...);
    return hasNumbers ? classicLocale_ && hasDefaultNumberSettings(out_) : out_.width() == 0;
  }
  // Hands a line built apart to the stream's buffer, whole, and flushes it.
  void handOver(const char* line, std::size_t length) const;

  std::ostream& out_;
  ConsoleOutput* console_;  // out_'s stream buffer, or nullptr for another
  // Whether out_'s locale is the classic one, learnt once: comparing locales
  // costs dozens of instructions a line, and nothing changes the locale
  // while the commands write.
  bool classicLocale_;
};

template <typename... Parts>
void LineOutput::writeLine(const Parts&... parts) const {
  if (!writesAsParts<Parts...>()) {
    (out_ << ... << parts) << std::endl;
    return;
  }
  if (!out_.good()) {
    out_.setstate(std::ios_base::failbit);
    return;
  }
  const std::size_t most = (line_parts::longest(parts) + ... + 1);
  if (console_ != nullptr) {
    if (char* const room = console_->lineRoom(most)) {
      if (!console_->endLine(line_parts::putLine(room, parts...))) {
        out_.setstate(std::ios_base::badbit);
      }
      return;
    }
  }
  constexpr std::size_t kOnStack = 256;
  char onStack[kOnStack];          // NOLINT(*-avoid-c-arrays): unfilled
  std::unique_ptr<char[]> onHeap;  // NOLINT(*-avoid-c-arrays): unfilled
  char* line = onStack;
  if (most > kOnStack) {
    onHeap.reset(new char[most]);
    line = onHeap.get();
  }
  handOver(line, static_cast<std::size_t>(line_parts::putLine(line, parts...) - line));
}

#endif  // BANK_APP_LINE_OUTPUT_H_
