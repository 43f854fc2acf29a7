#include "textio/format.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <system_error>

namespace {

constexpr int kDigits = 6;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// Writes the six significant digits of digits (100000 to 999999) with a
// decimal point after integerDigits of them, trailing fraction zeros and
// then a bare point dropped. Copies in fixed blocks: out needs room for 16
// characters, and those past the text's end may be overwritten.
char* writeFixed(std::uint32_t digits, int integerDigits, char* out) {
  // "00" to "99", so that the digits come two at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445"
      "46474849"
      "50515253545556575859606162636465666768697071727374757677787980818283848586878889909192939495"
      "96979899";
  constexpr std::size_t kBlock = 8;
  char text[2 * kBlock] = {};  // the digits, then room for a block's reach past them
  for (int i = kDigits - 2; i >= 0; i -= 2, digits /= 100) {
    const char* pair = kPairs + std::size_t{2} * (digits % 100);
    text[i] = pair[0];
    text[i + 1] = pair[1];
  }
  int end = kDigits;
  while (end > integerDigits && text[end - 1] == '0') --end;
  std::memcpy(out, text, kBlock);  // the integer digits, and more that the point covers
  if (end == integerDigits) return out + integerDigits;
  out[integerDigits] = '.';
  std::memcpy(out + integerDigits + 1, text + integerDigits, kBlock);
  return out + end + 1;
}

// The common case written directly: magnitudes from 1 up to those that six
// significant digits keep below one million, in fixed notation, as %.6g
// writes them. False where that does not apply, or where the value lies too
// near a rounding tie for the double product to decide it.
bool formatFixed(double value, char* out, std::size_t& length) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1.0 && magnitude < 1e6)) return false;  // NaN too
  int integerDigits = 1;
  while (integerDigits < kDigits && magnitude >= kPowersOfTen[integerDigits]) ++integerDigits;
  // magnitude * 10^(6 - integerDigits) lies in [1e5, 1e6), within a
  // rounding error far below the tie margin.
  const double scaled = magnitude * kPowersOfTen[kDigits - integerDigits];
  const auto whole = static_cast<std::uint32_t>(scaled);  // its floor: it is positive
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return false;
  const std::uint32_t digits = whole + (fraction > 0.5 ? 1U : 0U);
  if (digits >= 1000000) return false;  // rounds up to the next power of ten
  char* end = out;
  if (std::signbit(value)) *end++ = '-';
  end = writeFixed(digits, integerDigits, end);
  length = static_cast<std::size_t>(end - out);
  return true;
}

}  // namespace

std::size_t formatNumber(double value, char* out) {
  std::size_t length = 0;
  if (formatFixed(value, out, length)) return length;
  // to_chars with an explicit precision is defined as printf's %.6g.
  const std::to_chars_result result =
      std::to_chars(out, out + kMaxNumberText, value, std::chars_format::general, 6);
  assert(result.ec == std::errc());
  return static_cast<std::size_t>(result.ptr - out);
}

bool hasDefaultNumberFormat(const std::ios_base& stream) {
  return (stream.flags() & ~std::ios_base::skipws) == std::ios_base::dec &&
         stream.precision() == 6 && stream.width() == 0 &&
         stream.getloc() == std::locale::classic();
}
