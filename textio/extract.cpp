#include "textio/extract.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <streambuf>
#include <string_view>
#include <system_error>

#include "textio/small_text.h"

namespace {

using Traits = std::istream::traits_type;
constexpr int kEnd = Traits::eof();

// Whitespace of the classic locale: space, \t, \n, \v, \f and \r.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A stream buffer's get area: the characters it has read ahead and not yet
// handed out. Its members are protected; a derived class may still form
// pointers to them that work on any stream buffer. Never instantiated.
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

// Reads a stream's buffer as sgetc(), sbumpc() and snextc() do, but
// straight from its get area while that lasts. Only to refill the get area
// does it ask the stream, with peek(), which like >> turns a failing read
// of the buffer into badbit rather than letting it through. What was read
// is handed back to the buffer before a refill and when the cursor goes,
// so the buffer's position ends exactly where the same reads made one call
// at a time leave it. No other reads of the stream may happen while a
// cursor is alive.
class BufferCursor {
 public:
  // Requires: in.good(), so that in has a buffer.
  explicit BufferCursor(std::istream& in) : in_(in), buffer_(*in.rdbuf()) {
    assert(in.good());
    take();
  }
  BufferCursor(const BufferCursor&) = delete;
  BufferCursor& operator=(const BufferCursor&) = delete;
  ~BufferCursor() { giveBack(); }

  // As sgetc(): the character at the position, or kEnd.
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

  // Steps past the characters for which keep() holds, handing each run of
  // them to take(run, length); returns the first for which it fails, or
  // kEnd. The same as a loop of current() and advance(), a run at a time.
  template <typename Keep, typename Take>
  int takeWhile(Keep keep, Take take) {
    for (;;) {
      char* const run = next_;
      char* const end = end_;
      char* stop = run;
      while (stop != end && keep(Traits::to_int_type(*stop))) ++stop;
      next_ = stop;
      if (stop != run) take(run, static_cast<std::size_t>(stop - run));
      if (stop != end) return Traits::to_int_type(*stop);  // keep() failed on it
      const int c = refill();
      if (c == kEnd || !keep(c)) return c;
      if (next_ == end_) {  // a buffer that keeps no get area
        const char taken = Traits::to_char_type(c);
        take(&taken, 1);
        in_.ignore();
      }
    }
  }

 private:
  void take() {
    start_ = next_ = GetArea::next(buffer_);
    end_ = GetArea::end(buffer_);
  }
  void giveBack() {
    GetArea::consume(buffer_, next_ - start_);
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
  std::streambuf& buffer_;
  char* start_ = nullptr;  // where the buffer itself stands
  char* next_ = nullptr;   // where the cursor stands
  char* end_ = nullptr;    // the end of the get area
};

// What the stream's sentry does first: a stream that is not good fails at
// once. (A good stream always has a buffer.)
bool ready(std::istream& in) {
  if (in.good()) return true;
  in.setstate(std::ios_base::failbit);
  return false;
}

// The streams' slot (see std::ios_base::iword) for the line feeds skipped.
const int kLineEndsSlot = std::ios_base::xalloc();

// The rest of the sentry's work: skips whitespace, and fails the stream
// (with eofbit) when the input ends first. Returns the first character
// after the whitespace, or kEnd. Names and numbers hold no whitespace, so
// counting the line feeds here counts every one that the stream passes.
int skipWhitespace(std::istream& in, BufferCursor& cursor) {
  long lineEnds = 0;
  const int c = cursor.takeWhile([](int next) { return isSpace(next); },
                                 [&lineEnds](const char* run, std::size_t length) {
                                   lineEnds += std::count(run, run + length, '\n');
                                 });
  if (lineEnds != 0) in.iword(kLineEndsSlot) += lineEnds;
  if (c == kEnd) in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
  return c;
}

constexpr int kMaxExactPower = 22;
constexpr int kMaxExactDigits = 15;  // any 15-digit integer is an exact double

// Powers of ten that are exact doubles.
constexpr double kExactPowersOfTen[kMaxExactPower + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The parts of a number gathered while it is scanned, for the common short
// case: a mantissa of at most 15 digits and a power of ten of at most 22
// are both exact, so the one multiplication or division rounds as strtod
// does.
class ShortNumber {
 public:
  void setNegative() { negative_ = true; }
  void addDigit(int digit, bool fraction) {
    if (++digits_ <= kMaxExactDigits) mantissa_ = mantissa_ * 10 + static_cast<unsigned>(digit);
    if (fraction) --scale_;
  }
  void startExponent() { inExponent_ = true; }
  void setExponentNegative() { exponentNegative_ = true; }
  void addExponentDigit(int digit) {
    ++exponentDigits_;
    if (exponent_ <= kMaxExactPower) exponent_ = exponent_ * 10 + digit;
  }

  // The value, when it is such a short number; false otherwise (the
  // general conversion then decides).
  bool convert(double& number) const {
    if (digits_ == 0 || digits_ > kMaxExactDigits) return false;
    if (inExponent_ && (exponentDigits_ == 0 || exponent_ > kMaxExactPower)) return false;
    const int power = scale_ + (exponentNegative_ ? -exponent_ : exponent_);
    if (power < -kMaxExactPower || power > kMaxExactPower) return false;
    const auto value = static_cast<double>(mantissa_);
    const double magnitude =
        power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
    number = negative_ ? -magnitude : magnitude;
    return true;
  }

 private:
  std::uint64_t mantissa_ = 0;
  int digits_ = 0;  // in the mantissa, each counted
  int scale_ = 0;   // minus the digits after the decimal point
  int exponent_ = 0;
  int exponentDigits_ = 0;
  bool negative_ = false;
  bool inExponent_ = false;
  bool exponentNegative_ = false;
};

// Collects the characters a number extraction consumes, by the same rules:
// a sign, the first of any leading zeros, digits, one decimal point before
// any exponent, and after at least one digit an 'e' or 'E' with its own
// optional sign and digits. Gathers the short form of the number as it
// goes. Returns the character that stopped it.
int scanNumber(BufferCursor& cursor, int c, SmallText& text, ShortNumber& number) {
  if (c == '+' || c == '-') {
    if (c == '-') number.setNegative();
    text.push_back(static_cast<char>(c));
    c = cursor.advance();
  }
  bool mantissa = false;
  if (c == '0') {
    text.push_back('0');
    number.addDigit(0, false);
    mantissa = true;
    while (c == '0') c = cursor.advance();
  }
  bool point = false;
  bool exponent = false;
  while (c != kEnd) {
    if (isDigit(c)) {
      text.push_back(static_cast<char>(c));
      if (exponent) {
        number.addExponentDigit(c - '0');
      } else {
        number.addDigit(c - '0', point);
      }
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      text.push_back('.');
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      text.push_back('e');
      number.startExponent();
      exponent = true;
      c = cursor.advance();
      if (c != '+' && c != '-') continue;  // look at this one again
      if (c == '-') number.setExponentNegative();
      text.push_back(static_cast<char>(c));
    } else {
      break;
    }
    c = cursor.advance();
  }
  return c;
}

// Converts the collected text as the stream does (strtod in the classic
// locale): text that is not all one number gives 0 and fails; an overflow
// gives the largest double of its sign and fails.
bool convertNumber(std::string_view text, double& number) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no '+'
  const std::from_chars_result result = std::from_chars(first, last, number);
  if (result.ec == std::errc() && result.ptr == last) return true;
  if (result.ec != std::errc::result_out_of_range) {
    number = 0.0;
    return false;
  }
  // Out of range: strtod decides between an underflow (a valid tiny or
  // zero value) and an overflow, once it is known that all the text is one
  // number (a huge mantissa may be followed by a bare 'e').
  const std::string terminated(text);
  char* end = nullptr;
  number = std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) {
    number = 0.0;
    return false;
  }
  if (number == std::numeric_limits<double>::infinity() ||
      number == -std::numeric_limits<double>::infinity()) {
    number = number > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return false;
  }
  return true;
}

// The fast paths. Each extraction first tries the get area alone: when the
// text it takes and the character that ends that text both lie inside the
// area, it scans the bytes in place and steps the buffer past them at once.
// Otherwise (the area ends first, or there is none) it takes the general
// path above, from the start: the fast path has changed nothing by then.

// Skips the whitespace at the start of [next, end), counting its line
// feeds into lineEnds.
const char* skipSpaces(const char* next, const char* end, long& lineEnds) {
  for (; next != end && isSpace(Traits::to_int_type(*next)); ++next) lineEnds += *next == '\n';
  return next;
}

// Eight bytes at a time: the first byte of [next, end) that may be
// whitespace (one of 0 to 32), or a point within eight bytes of end.
const char* skipToPossibleSpace(const char* next, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  for (; end - next >= 8; next += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, next, sizeof bytes);
    // A high bit where some byte is below 33 (exact: no byte is reported
    // that is not, though a byte above one that is may also be).
    if (((bytes - kOnes * 33) & ~bytes & kHighBits) != 0) return next;
  }
  return next;
}

// The end of the word that starts at next, or end when it runs to it.
const char* wordEnd(const char* next, const char* end) {
  for (;;) {
    next = skipToPossibleSpace(next, end);
    const char* const block = std::min(next + 8, end);
    for (; next != block; ++next) {
      if (isSpace(Traits::to_int_type(*next))) return next;
    }
    if (next == end) return end;
  }
}

// The end of the number text that starts at next, by the rules of
// scanNumber(), gathering its short form; nullptr when the text may run on
// past end.
const char* scanNumberText(const char* next, const char* end, ShortNumber& number) {
  if (next != end && (*next == '+' || *next == '-')) {
    if (*next == '-') number.setNegative();
    ++next;
  }
  bool mantissa = false;
  if (next != end && *next == '0') {
    number.addDigit(0, false);
    mantissa = true;
    while (next != end && *next == '0') ++next;
  }
  bool point = false;
  bool exponent = false;
  for (; next != end; ++next) {
    const char c = *next;
    if (isDigit(c)) {
      if (exponent) {
        number.addExponentDigit(c - '0');
      } else {
        number.addDigit(c - '0', point);
      }
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      exponent = true;
      number.startExponent();
      if (next + 1 == end) return nullptr;
      if (next[1] == '+' || next[1] == '-') {
        if (next[1] == '-') number.setExponentNegative();
        ++next;
      }
    } else {
      return next;
    }
  }
  return nullptr;
}

// Steps the buffer from the start of its get area to stop, and counts the
// line ends passed on the way.
void commit(std::istream& in, std::streambuf& buffer, const char* stop, long lineEnds) {
  GetArea::consume(buffer, stop - GetArea::next(buffer));
  if (lineEnds != 0) in.iword(kLineEndsSlot) += lineEnds;
}

}  // namespace

bool extractChar(std::istream& in, char& c) {
  if (!ready(in)) return false;
  std::streambuf& buffer = *in.rdbuf();
  const char* const end = GetArea::end(buffer);
  long lineEnds = 0;
  const char* const first = skipSpaces(GetArea::next(buffer), end, lineEnds);
  if (first != end) {
    c = *first;
    commit(in, buffer, first + 1, lineEnds);
    return true;
  }
  BufferCursor cursor(in);
  const int next = skipWhitespace(in, cursor);
  if (next == kEnd) return false;
  c = Traits::to_char_type(next);
  cursor.skip();
  return true;
}

bool extractWord(std::istream& in, SmallText& word) {
  if (!ready(in)) return false;
  std::streambuf& buffer = *in.rdbuf();
  const char* const end = GetArea::end(buffer);
  long lineEnds = 0;
  const char* const first = skipSpaces(GetArea::next(buffer), end, lineEnds);
  if (first != end) {
    const char* const stop = wordEnd(first, end);
    if (stop != end) {
      word.clear();
      word.append(first, static_cast<std::size_t>(stop - first));
      commit(in, buffer, stop, lineEnds);
      return true;
    }
  }
  BufferCursor cursor(in);
  if (skipWhitespace(in, cursor) == kEnd) return false;
  word.clear();
  const int stop =
      cursor.takeWhile([](int next) { return !isSpace(next); },
                       [&word](const char* run, std::size_t length) { word.append(run, length); });
  if (stop == kEnd) in.setstate(std::ios_base::eofbit);
  return !in.fail();  // a failed read of the buffer made it bad
}

long lineNumber(std::istream& in) { return in.iword(kLineEndsSlot) + 1; }

bool extractNumber(std::istream& in, double& number) {
  if (!ready(in)) return false;
  std::streambuf& buffer = *in.rdbuf();
  const char* const end = GetArea::end(buffer);
  long lineEnds = 0;
  const char* const first = skipSpaces(GetArea::next(buffer), end, lineEnds);
  if (first != end) {
    ShortNumber parts;
    if (const char* const stop = scanNumberText(first, end, parts)) {
      const bool converted =
          parts.convert(number) ||
          convertNumber(std::string_view(first, static_cast<std::size_t>(stop - first)), number);
      commit(in, buffer, stop, lineEnds);
      if (!converted) in.setstate(std::ios_base::failbit);
      return converted;
    }
  }
  BufferCursor cursor(in);
  const int c = skipWhitespace(in, cursor);
  if (c == kEnd) return false;
  SmallText text;
  ShortNumber parts;
  const bool ended = scanNumber(cursor, c, text, parts) == kEnd;
  const bool converted = parts.convert(number) || convertNumber(text.view(), number);
  if (ended || !converted) {
    in.setstate((ended ? std::ios_base::eofbit : std::ios_base::goodbit) |
                (converted ? std::ios_base::goodbit : std::ios_base::failbit));
  }
  return !in.fail();  // a failed read of the buffer made it bad
}
