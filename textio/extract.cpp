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
#include <string>
#include <string_view>
#include <system_error>

#include "textio/get_area.h"
#include "textio/powers_of_ten.h"

namespace {

using Traits = BufferCursor::Traits;
constexpr int kEnd = BufferCursor::kEnd;

// Whitespace of the classic locale: space, \t, \n, \v, \f and \r.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The end of the whitespace that starts at next: its first other byte, or
// end.
const char* spacesEnd(const char* next, const char* end) {
  while (next != end && isSpace(Traits::to_int_type(*next))) ++next;
  return next;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wordEnd() reads words little-endian");

// The end of the word that starts at next: its first whitespace byte, or
// end. Eight bytes at a time: a word byte is above 32 or one of the few
// control bytes that are no whitespace, so a block without a byte below 33
// is all word.
const char* wordEnd(const char* next, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  while (end - next >= 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, next, sizeof bytes);
    // The high bit of each byte below 33; the lowest one marked is exact
    // (a borrow can mark only bytes above it).
    const std::uint64_t low = (bytes - kOnes * 33) & ~bytes & kHighBits;
    if (low == 0) {
      next += 8;
      continue;
    }
    next += static_cast<unsigned>(__builtin_ctzll(low)) / 8;  // little-endian
    if (isSpace(Traits::to_int_type(*next))) return next;
    ++next;  // a control byte that belongs to the word
  }
  while (next != end && !isSpace(Traits::to_int_type(*next))) ++next;
  return next;
}

// The streams' slot (see std::ios_base::iword) for the line feeds skipped.
const int kLineEndsSlot = std::ios_base::xalloc();

// Collects the characters a number extraction consumes: a sign, the first
// of any leading zeros, digits, one decimal point before any exponent, and
// after at least one digit an 'e' or 'E' with its own optional sign and
// digits. Returns the character that stopped it.
int scanNumber(BufferCursor& cursor, int c, std::string& text) {
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = cursor.advance();
  }
  bool mantissa = false;
  if (c == '0') {
    text.push_back('0');
    mantissa = true;
    while (c == '0') c = cursor.advance();
  }
  bool point = false;
  bool exponent = false;
  while (c != kEnd) {
    if (isDigit(c)) {
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      exponent = true;
      text.push_back('e');
      c = cursor.advance();
      if (c != '+' && c != '-') continue;  // look at this one again
    } else {
      break;
    }
    text.push_back(static_cast<char>(c));
    c = cursor.advance();
  }
  return c;
}

// Converts the collected text as the stream does (strtod in the classic
// locale): text that is not all one number gives 0 and fails; an overflow
// gives the largest double of its sign and fails.
[[gnu::cold, gnu::noinline]] bool convertNumber(std::string_view text, double& number) {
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

constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

// Steps past the digits at next and appends them to value, which holds
// them exactly while they are at most 19 (beyond, it wraps: the caller
// counts them from the pointers).
const char* takeDigits(const char* next, const char* end, std::uint64_t& value) {
  for (; next != end; ++next) {
    const unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return next;
}

// Reads the number text that starts at first, by the rules of
// scanNumber(). Sets stop to its end, or to nullptr when the text may run
// on past end (number is then unset); otherwise answers as
// convertNumber() does. The common case is converted here: a mantissa of
// at most 2^53 and a power of ten of at most 22 are both exact, so one
// multiplication or division rounds as strtod does.
bool parseNumber(const char* first, const char* end, const char*& stop, double& number) {
  stop = nullptr;
  const char* next = first;
  const bool negative = next != end && *next == '-';
  if (next != end && (*next == '+' || *next == '-')) ++next;
  const char* const mantissaStart = next;
  while (next != end && *next == '0') ++next;  // leading zeros add nothing
  const char* const significant = next;
  std::uint64_t mantissa = 0;
  next = takeDigits(next, end, mantissa);
  std::ptrdiff_t digits = next - significant;
  std::ptrdiff_t fractionDigits = 0;
  bool hasMantissa = next != mantissaStart;
  if (next != end && *next == '.') {
    const char* const fraction = ++next;
    next = takeDigits(next, end, mantissa);
    fractionDigits = next - fraction;
    digits += fractionDigits;
    hasMantissa = hasMantissa || fractionDigits != 0;
  }
  std::uint64_t exponent = 0;
  std::ptrdiff_t exponentDigits = 1;  // none written counts as exact 0
  bool exponentNegative = false;
  if (hasMantissa && next != end && (*next == 'e' || *next == 'E')) {
    if (++next == end) return false;
    exponentNegative = *next == '-';
    if (*next == '+' || *next == '-') ++next;
    const char* const exponentStart = next;
    next = takeDigits(next, end, exponent);
    exponentDigits = next - exponentStart;
  }
  if (next == end) return false;
  stop = next;
  if (hasMantissa && exponentDigits > 0 && exponentDigits <= 4 && digits <= 19 &&
      mantissa <= kMaxExactMantissa) {
    const auto power = (exponentNegative ? -static_cast<std::ptrdiff_t>(exponent)
                                         : static_cast<std::ptrdiff_t>(exponent)) -
                       fractionDigits;
    if (power >= -kMaxExactPower && power <= kMaxExactPower) {
      const double magnitude =
          scaleByPowerOfTen(static_cast<double>(mantissa), static_cast<int>(power));
      number = negative ? -magnitude : magnitude;
      return true;
    }
  }
  return convertNumber(std::string_view(first, static_cast<std::size_t>(stop - first)), number);
}

}  // namespace

Extractor::Extractor(std::istream& in)
    : state_(in), cursor_(in), lineEnds_(in.iword(kLineEndsSlot)) {}

Extractor::~Extractor() { state_.iword(kLineEndsSlot) = lineEnds_; }

bool Extractor::ready() {
  if (state_.good()) return true;
  state_.setstate(std::ios_base::failbit);
  return false;
}

const char* Extractor::pastSpaces(long& lineEnds) const {
  const char* first = cursor_.next();
  const char* const end = cursor_.end();
  if (first != end && *first == ' ') ++first;  // the common separator
  for (; first != end && isSpace(Traits::to_int_type(*first)); ++first) {
    if (*first == '\n') ++lineEnds;
  }
  return first;
}

// Names and numbers hold no whitespace, so counting the line feeds here
// (and in pastSpaces()) counts every one that the stream passes.
int Extractor::skipWhitespace() {
  const int c = cursor_.takeRun(spacesEnd, [this](const char* run, std::size_t length) {
    lineEnds_ += std::count(run, run + length, '\n');
  });
  if (c == kEnd) state_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
  return c;
}

// Each extraction first tries the get area alone (its buffered form): when
// the text it takes and the character that ends that text both lie inside
// the area, it scans the bytes in place and steps past them at once.
// Otherwise (the area ends first, or there is none) it takes the general
// path, a character at a time, from the start: the buffered form has
// changed nothing by then.

bool Extractor::bufferedChar(char& c) {
  if (!state_.good()) return false;
  long lineEnds = 0;
  const char* const first = pastSpaces(lineEnds);
  if (first == cursor_.end()) return false;
  c = *first;
  cursor_.moveTo(first + 1);
  lineEnds_ += lineEnds;
  return true;
}

bool Extractor::bufferedWord(std::string_view& word) {
  if (!state_.good()) return false;
  long lineEnds = 0;
  const char* const first = pastSpaces(lineEnds);
  const char* const stop = wordEnd(first, cursor_.end());
  if (stop == cursor_.end()) return false;  // the word may go on past the area
  word = std::string_view(first, static_cast<std::size_t>(stop - first));
  cursor_.moveTo(stop);
  lineEnds_ += lineEnds;
  return true;
}

bool Extractor::bufferedNumber(double& number) {
  if (!state_.good()) return false;
  long lineEnds = 0;
  const char* const first = pastSpaces(lineEnds);
  const char* stop = nullptr;
  double converted = 0.0;
  if (!parseNumber(first, cursor_.end(), stop, converted) || stop == nullptr) return false;
  number = converted;
  cursor_.moveTo(stop);
  lineEnds_ += lineEnds;
  return true;
}

bool Extractor::extractChar(char& c) {
  if (!ready()) return false;
  if (bufferedChar(c)) return true;
  const int next = skipWhitespace();
  if (next == kEnd) return false;
  c = Traits::to_char_type(next);
  cursor_.skip();
  return true;
}

bool Extractor::extractWord(std::string_view& word) {
  if (!ready()) return false;
  if (bufferedWord(word)) return true;
  if (skipWhitespace() == kEnd) return false;
  word_.clear();
  const int stop = cursor_.takeRun(
      wordEnd, [this](const char* run, std::size_t length) { word_.append(run, length); });
  if (stop == kEnd) state_.setstate(std::ios_base::eofbit);
  if (state_.fail()) return false;  // a failed read of the buffer made it bad
  word = word_;
  return true;
}

// Text in the area that is no number, or a number out of range, fails on
// the general path as well; only that path sets the stream's state.
bool Extractor::extractNumber(double& number) {
  if (!ready()) return false;
  if (bufferedNumber(number)) return true;
  const int c = skipWhitespace();
  if (c == kEnd) return false;
  number_.clear();
  const bool ended = scanNumber(cursor_, c, number_) == kEnd;
  number_.push_back(' ');  // ends the text for parseNumber()
  const char* stop = nullptr;
  const bool converted = parseNumber(number_.data(), number_.data() + number_.size(), stop, number);
  if (ended || !converted) {
    state_.setstate((ended ? std::ios_base::eofbit : std::ios_base::goodbit) |
                    (converted ? std::ios_base::goodbit : std::ios_base::failbit));
  }
  return !state_.fail();  // a failed read of the buffer made it bad
}

bool extractChar(std::istream& in, char& c) { return Extractor(in).extractChar(c); }

bool extractWord(std::istream& in, std::string& word) {
  Extractor extractor(in);
  std::string_view view;
  if (!extractor.extractWord(view)) return false;
  word.assign(view);
  return true;
}

bool extractNumber(std::istream& in, double& number) { return Extractor(in).extractNumber(number); }

long lineNumber(std::istream& in) { return in.iword(kLineEndsSlot) + 1; }
