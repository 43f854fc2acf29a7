#include "io/format.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "io/powers_of_ten.h"

namespace bank {

namespace {

constexpr int kDigits = 6;
// A magnitude rounded to six significant digits: digits (100000 to 999999)
// times ten to the power exponent - 5.
struct SixDigits {
  std::uint32_t digits;
  int exponent;
};

// The decimal exponent of a magnitude and the magnitude scaled by it into
// [1e5, 1e6) with one rounding; false outside 1e-16 to 1e27 (zero, NaN and
// infinities too). From 1 to 1e6, the common case, comparisons with the
// exact powers find the exponent; elsewhere the binary exponent gives it
// (log10(2) is a little more than 1233 / 4096): in this range it is the
// exponent or one below it, and one more scaling corrects that.
bool scaleToSixDigits(double magnitude, int& exponent, double& scaled) {
  if (magnitude >= 1.0 && magnitude < 1e6) {
    exponent = 0;
    while (exponent < kDigits - 1 && magnitude >= kExactPowersOfTen[exponent + 1]) ++exponent;
    scaled = magnitude * kExactPowersOfTen[kDigits - 1 - exponent];
    return true;
  }
  if (!(magnitude >= 1e-16 && magnitude < 1e27)) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binaryExponent = static_cast<int>(bits >> 52U) - 1023;
  exponent = (binaryExponent * 1233) >> 12;  // a floor
  scaled = scaleByPowerOfTen(magnitude, kDigits - 1 - exponent);
  if (scaled >= 1e6) {
    ++exponent;
    scaled = scaleByPowerOfTen(magnitude, kDigits - 1 - exponent);
  }
  return scaled < 1e6 && scaled >= 1e5;  // always, in this range
}

// Rounds a magnitude to six significant digits as %.6g does. The scaling's
// one rounding errs far less than the margin kept from a rounding tie.
// False where scaleToSixDigits() is, or where the value lies too near a
// tie for the scaled double to decide it.
bool roundToSixDigits(double magnitude, SixDigits& rounded) {
  int exponent = 0;
  double scaled = 0.0;
  if (!scaleToSixDigits(magnitude, exponent, scaled)) return false;
  const auto whole = static_cast<std::uint32_t>(scaled);  // its floor: it is positive
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return false;
  rounded.digits = whole + (fraction > 0.5 ? 1U : 0U);
  rounded.exponent = exponent;
  if (rounded.digits == 1000000) {  // rounded up to the next power of ten
    rounded.digits = 100000;
    ++rounded.exponent;
  }
  return true;
}

// Writes the digits as text at text (which has room for them), and
// returns how many are left once trailing zeros are dropped, but no fewer
// than keep.
int writeDigits(std::uint32_t digits, int keep, char* text) {
  // "00" to "99", so that the digits come two at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445"
      "46474849"
      "50515253545556575859606162636465666768697071727374757677787980818283848586878889909192939495"
      "96979899";
  const std::uint32_t high = digits / 10000;
  const std::uint32_t low = digits - high * 10000;
  const std::uint32_t middle = low / 100;
  std::memcpy(text, kPairs + std::size_t{2} * high, 2);
  std::memcpy(text + 2, kPairs + std::size_t{2} * middle, 2);
  std::memcpy(text + 4, kPairs + std::size_t{2} * (low - middle * 100), 2);
  int end = kDigits;
  while (end > keep && text[end - 1] == '0') --end;
  return end;
}

// Room for six digits and the zeros that lead them in a fixed notation
// below 1, and for the fixed blocks in which the text is copied out.
constexpr std::size_t kBlock = 8;
struct DigitText {
  char text[2 * kBlock] = {'0', '0', '0', '0', '0', '0', '0', '0'};
};

// Writes the rounded magnitude in %.6g's notation at out, which has room
// for 24 characters that may be overwritten past the text's end: fixed
// for exponents from -4 to 5, with exponent notation beyond (two exponent
// digits). Trailing fraction zeros, then a bare point, are
// dropped. Returns the end of the text.
char* writeRounded(const SixDigits& rounded, char* out) {
  DigitText digitText;
  const int exponent = rounded.exponent;
  if (exponent >= 0 && exponent < kDigits) {  // ddd.ddd
    char* const text = digitText.text;
    const int integerDigits = exponent + 1;
    const int end = writeDigits(rounded.digits, integerDigits, text);
    std::memcpy(out, text, kBlock);
    if (end == integerDigits) return out + integerDigits;
    out[integerDigits] = '.';
    std::memcpy(out + integerDigits + 1, text + integerDigits, kBlock);
    return out + end + 1;
  }
  if (exponent < 0 && exponent >= -4) {  // 0.000ddd
    const int zeros = -exponent - 1;
    char* const text = digitText.text;  // its zeros come first
    const int end = zeros + writeDigits(rounded.digits, 1, text + zeros);
    out[0] = '0';
    out[1] = '.';
    std::memcpy(out + 2, text, sizeof digitText.text);
    return out + 2 + end;
  }
  char* const text = digitText.text;  // d.ddddde+XX
  const int end = writeDigits(rounded.digits, 1, text);
  *out++ = text[0];
  if (end > 1) {
    *out++ = '.';
    std::memcpy(out, text + 1, kBlock);
    out += end - 1;
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  assert(magnitude < 100);  // two digits, in the range of scaleToSixDigits()
  *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

}  // namespace

std::size_t formatNumber(double value, char* out) {
  SixDigits rounded{};
  if (roundToSixDigits(std::fabs(value), rounded)) {
    char* const start = out;
    if (std::signbit(value)) *out++ = '-';
    return static_cast<std::size_t>(writeRounded(rounded, out) - start);
  }
  // to_chars with an explicit precision is defined as printf's %.6g.
  const std::to_chars_result result =
      std::to_chars(out, out + kMaxNumberText, value, std::chars_format::general, 6);
  assert(result.ec == std::errc());
  return static_cast<std::size_t>(result.ptr - out);
}

}  // namespace bank
