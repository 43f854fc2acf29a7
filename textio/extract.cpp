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

// Whitespace of the classic locale: space, \t, \n, \v, \f and \r.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// Converts number text as the stream does (strtod in the classic locale):
// text that is not all one number gives 0 and fails; an overflow gives the
// largest double of its sign and fails.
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

// The one grammar of a number, as >> reads it: an optional sign, digits
// with one optional decimal point, and, after at least one digit, an 'e'
// or 'E' with its own optional sign and digits. The text is fed a piece at
// a time, as it is read; each piece picks up where the last one ended. The
// scan keeps what the exact conversion needs: a mantissa of at most 2^53
// and a power of ten of at most 22 are both exact, so one multiplication
// or division rounds as strtod does. Any other number is converted from
// its text by the standard conversion.
class NumberScan {
 public:
  // Takes the number's characters from next on; returns where its text
  // stops, or end when it may go on past end.
  const char* feed(const char* next, const char* end) {
    std::ptrdiff_t integerDigits = 0;
    switch (part_) {
      case Part::kSign:
        if (next == end) return end;
        if (*next == '+' || *next == '-') negative_ = *next++ == '-';
        part_ = Part::kInteger;
        [[fallthrough]];
      case Part::kInteger:
        next = takeDigits(next, end, mantissa_, digits_);
        if (next == end) return end;
        if (*next != '.') {
          part_ = Part::kExponentMark;
          return afterMantissa(next, end);
        }
        ++next;
        part_ = Part::kFraction;
        [[fallthrough]];
      case Part::kFraction:
        integerDigits = digits_;
        next = takeDigits(next, end, mantissa_, digits_);
        fractionDigits_ += digits_ - integerDigits;
        if (next == end) return end;
        part_ = Part::kExponentMark;
        [[fallthrough]];
      case Part::kExponentMark: return afterMantissa(next, end);
      case Part::kExponentSign: return exponent(next, end);
      case Part::kExponent: return exponentDigits(next, end);
    }
    return next;  // not reached: every part is handled above
  }

  // The value of the text that feed() took, as >> gives it: false, with
  // the value convertNumber() gives, when it is no number.
  bool convert(std::string_view text, double& number) const {
    const bool exactParts = digits_ != 0 && digits_ <= 19 && mantissa_ <= kMaxExactMantissa &&
                            exponentDigits_ > 0 && exponentDigits_ <= 4;
    if (exactParts) {
      const auto power = (exponentNegative_ ? -static_cast<std::ptrdiff_t>(exponent_)
                                            : static_cast<std::ptrdiff_t>(exponent_)) -
                         fractionDigits_;
      if (power >= -kMaxExactPower && power <= kMaxExactPower) {
        const double magnitude =
            scaleByPowerOfTen(static_cast<double>(mantissa_), static_cast<int>(power));
        number = negative_ ? -magnitude : magnitude;
        return true;
      }
    }
    return convertNumber(text, number);
  }

 private:
  enum class Part : unsigned char {
    kSign,
    kInteger,
    kFraction,
    kExponentMark,
    kExponentSign,
    kExponent
  };
  static constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

  // Steps past the digits at next, appending them to value and counting
  // them; value is exact while they are at most 19 (beyond, it wraps).
  static const char* takeDigits(const char* next, const char* end, std::uint64_t& value,
                                std::ptrdiff_t& count) {
    const char* const first = next;
    for (; next != end; ++next) {
      const unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    count += next - first;
    return next;
  }

  // After the mantissa: an exponent mark is taken only after a digit.
  const char* afterMantissa(const char* next, const char* end) {
    if (next == end) return end;
    if (digits_ == 0 || (*next != 'e' && *next != 'E')) return next;
    part_ = Part::kExponentSign;
    exponentDigits_ = 0;
    return exponent(next + 1, end);
  }
  const char* exponent(const char* next, const char* end) {
    if (next == end) return end;
    if (*next == '+' || *next == '-') exponentNegative_ = *next++ == '-';
    part_ = Part::kExponent;
    return exponentDigits(next, end);
  }
  const char* exponentDigits(const char* next, const char* end) {
    return takeDigits(next, end, exponent_, exponentDigits_);
  }

  Part part_ = Part::kSign;
  bool negative_ = false;
  bool exponentNegative_ = false;
  std::uint64_t mantissa_ = 0;
  std::ptrdiff_t digits_ = 0;  // of the mantissa, the fraction's too
  std::ptrdiff_t fractionDigits_ = 0;
  std::uint64_t exponent_ = 0;
  std::ptrdiff_t exponentDigits_ = 1;  // none written counts as an exact 0
};

// The end of the whitespace at next, within end; adds the line feeds
// passed to lineEnds.
const char* spacesEnd(const char* next, const char* end, long& lineEnds) {
  if (next != end && *next == ' ') ++next;  // the common separator
  for (; next != end && isSpace(Traits::to_int_type(*next)); ++next) {
    if (*next == '\n') ++lineEnds;
  }
  return next;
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

// Names and numbers hold no whitespace, so counting the line feeds here
// counts every one that the stream passes.
inline bool Extractor::skipSpaces() {
  long lineEnds = 0;
  const char* const stop = spacesEnd(cursor_.next(), cursor_.end(), lineEnds);
  lineEnds_ += lineEnds;
  if (stop != cursor_.end() && cursor_.fromBuffer()) {  // the common case
    cursor_.moveTo(stop);
    return true;
  }
  return skipSpacesReadingOn(stop);
}

bool Extractor::skipSpacesReadingOn(const char* stop) {
  for (;;) {
    const bool found = stop != cursor_.end();  // a character that is no whitespace
    cursor_.moveTo(stop);
    if (found) return true;
    if (!cursor_.readOn()) {
      state_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
      return false;
    }
    stop = spacesEnd(cursor_.next(), cursor_.end(), lineEnds_);
  }
}

template <typename Scan>
bool Extractor::takeToken(Scan& scan, std::string& storage, std::string_view& token) {
  const char* first = cursor_.next();
  const char* stop = scan(first, cursor_.end());
  if (stop != cursor_.end()) {
    token = std::string_view(first, static_cast<std::size_t>(stop - first));
    cursor_.moveTo(stop);
    return true;
  }
  storage.clear();
  for (;;) {
    storage.append(first, stop);
    const bool ended = stop != cursor_.end();
    cursor_.moveTo(stop);
    if (ended) break;
    if (!cursor_.readOn()) {  // the input ended (eofbit), or its read failed
      if (state_.bad()) return false;
      break;
    }
    first = cursor_.next();
    stop = scan(first, cursor_.end());
  }
  token = storage;
  return true;
}

const char* Extractor::bufferedStart(long& lineEnds) const {
  if (!state_.good() || !cursor_.fromBuffer()) return nullptr;
  return spacesEnd(cursor_.next(), cursor_.end(), lineEnds);
}

void Extractor::takeBuffered(const char* stop, long lineEnds) {
  cursor_.moveTo(stop);
  lineEnds_ += lineEnds;
}

template <typename Scan>
bool Extractor::takeBufferedToken(Scan& scan, std::string_view& token) {
  long lineEnds = 0;
  const char* const first = bufferedStart(lineEnds);
  if (first == nullptr) return false;
  const char* const stop = scan(first, cursor_.end());
  if (stop == cursor_.end()) return false;  // the token may go on past the area
  token = std::string_view(first, static_cast<std::size_t>(stop - first));
  takeBuffered(stop, lineEnds);
  return true;
}

// A character needs no character after it to end it.
bool Extractor::bufferedChar(char& c) {
  long lineEnds = 0;
  const char* const first = bufferedStart(lineEnds);
  if (first == nullptr || first == cursor_.end()) return false;
  c = *first;
  takeBuffered(first + 1, lineEnds);
  return true;
}

bool Extractor::bufferedWord(std::string_view& word) { return takeBufferedToken(wordEnd, word); }

bool Extractor::bufferedNumber(double& number) {
  const Mark start = mark();
  NumberScan scan;
  const auto feed = [&scan](const char* next, const char* end) { return scan.feed(next, end); };
  std::string_view text;
  if (!takeBufferedToken(feed, text)) return false;
  double converted = 0.0;
  if (!scan.convert(text, converted)) {
    rewind(start);  // to fail on the general path, which sets the stream's state
    return false;
  }
  number = converted;
  return true;
}

bool Extractor::extractChar(char& c) {
  if (!ready() || !skipSpaces()) return false;
  c = *cursor_.next();
  cursor_.moveTo(cursor_.next() + 1);
  return true;
}

bool Extractor::extractWord(std::string_view& word) {
  if (!ready() || !skipSpaces()) return false;
  return takeToken(wordEnd, word_, word);
}

bool Extractor::extractNumber(double& number) {
  if (!ready() || !skipSpaces()) return false;
  NumberScan scan;
  const auto feed = [&scan](const char* next, const char* end) { return scan.feed(next, end); };
  std::string_view text;
  if (!takeToken(feed, number_, text)) return false;
  if (!scan.convert(text, number)) state_.setstate(std::ios_base::failbit);
  return !state_.fail();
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
