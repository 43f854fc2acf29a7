#include "io/tokens.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "io/powers_of_ten.h"

namespace bank {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wordEnd() reads words little-endian");

// Converts number text as >> does (strtod in the classic locale): text that
// is not all one number gives 0 and fails; an overflow gives the largest
// double of its sign and fails.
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

// The digits at first, appended to value and counted; value is exact while
// they are at most 19 (beyond, it wraps, and the count tells).
const char* takeDigits(const char* first, const char* last, std::uint64_t& value,
                       std::ptrdiff_t& count) {
  const char* next = first;
  for (; next != last; ++next) {
    const unsigned digit = static_cast<unsigned char>(*next) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  count += next - first;
  return next;
}

// What the exact conversion needs of a number's text: a mantissa of at most
// 2^53 and a power of ten of at most 22 are both exact, so one
// multiplication or division rounds as strtod does.
struct NumberParts {
  bool negative = false;
  std::uint64_t mantissa = 0;
  std::ptrdiff_t digits = 0;  // of the mantissa, the fraction's too
  std::ptrdiff_t fractionDigits = 0;
  bool exponentNegative = false;
  std::uint64_t exponent = 0;
  std::ptrdiff_t exponentDigits = 1;  // none written counts as an exact 0
};

// The end of the number's text at first, its parts gathered on the way.
const char* scanNumber(const char* first, const char* last, NumberParts& parts) {
  const char* next = first;
  if (next != last && (*next == '+' || *next == '-')) parts.negative = *next++ == '-';
  next = takeDigits(next, last, parts.mantissa, parts.digits);
  if (next != last && *next == '.') {
    const std::ptrdiff_t integerDigits = parts.digits;
    next = takeDigits(next + 1, last, parts.mantissa, parts.digits);
    parts.fractionDigits = parts.digits - integerDigits;
  }
  // An exponent mark is taken only after a digit.
  if (next == last || parts.digits == 0 || (*next != 'e' && *next != 'E')) return next;
  ++next;
  if (next != last && (*next == '+' || *next == '-')) parts.exponentNegative = *next++ == '-';
  parts.exponentDigits = 0;
  return takeDigits(next, last, parts.exponent, parts.exponentDigits);
}

// The value of parts by one exact scaling; false where that is not exact.
bool convertExactly(const NumberParts& parts, double& number) {
  constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
  if (parts.digits == 0 || parts.digits > 19 || parts.mantissa > kMaxExactMantissa ||
      parts.exponentDigits == 0 || parts.exponentDigits > 4) {
    return false;
  }
  const auto exponent = static_cast<std::ptrdiff_t>(parts.exponent);
  const std::ptrdiff_t power =
      (parts.exponentNegative ? -exponent : exponent) - parts.fractionDigits;
  if (power < -kMaxExactPower || power > kMaxExactPower) return false;
  const double magnitude =
      scaleByPowerOfTen(static_cast<double>(parts.mantissa), static_cast<int>(power));
  number = parts.negative ? -magnitude : magnitude;
  return true;
}

// The high bit of each of the eight bytes at at that is below 33; the
// lowest one marked is exact (a borrow can mark only bytes above it).
std::uint64_t bytesBelow33(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, at, sizeof bytes);
  return (bytes - kOnes * 33) & ~bytes & kHighBits;
}

}  // namespace

// Eight bytes at a time: a word byte is above 32 or one of the few control
// bytes that are no whitespace, so a block without a byte below 33 is all
// word.
const char* wordEnd(const char* first, const char* last) {
  const char* next = first;
  for (;;) {
    const char* const blocksEnd = next + ((last - next) & ~std::ptrdiff_t{7});
    std::uint64_t low = 0;
    while (next != blocksEnd && (low = bytesBelow33(next)) == 0) next += 8;
    if (next == blocksEnd) break;
    next += static_cast<unsigned>(__builtin_ctzll(low)) / 8;  // little-endian
    if (isSpace(*next)) return next;
    ++next;  // a control byte that belongs to the word
  }
  while (next != last && !isSpace(*next)) ++next;
  return next;
}

NumberRead readNumber(const char* first, const char* last) {
  NumberParts parts;
  NumberRead read{scanNumber(first, last, parts), true, 0.0};
  if (!convertExactly(parts, read.value)) {
    read.valid = convertNumber({first, static_cast<std::size_t>(read.end - first)}, read.value);
  }
  return read;
}

}  // namespace bank
