#include "textio/extract.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include "textio/small_text.h"

namespace {

using Traits = std::istream::traits_type;
constexpr int kEnd = Traits::eof();

// Whitespace of the classic locale: space, \t, \n, \v, \f and \r.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// What the stream's sentry does: fails a stream that is not good, skips
// whitespace, and fails (with eofbit) when the input ends first. Returns the
// first character after the whitespace, or kEnd.
int skipWhitespace(std::istream& in) {
  if (!in.good()) {
    in.setstate(std::ios_base::failbit);
    return kEnd;
  }
  std::streambuf& buffer = *in.rdbuf();
  int c = buffer.sgetc();
  while (c != kEnd && isSpace(c)) c = buffer.snextc();
  if (c == kEnd) in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
  return c;
}

// Collects the characters a number extraction consumes, by the same rules:
// a sign, the first of any leading zeros, digits, one decimal point before
// any exponent, and after at least one digit an 'e' or 'E' with its own
// optional sign and digits. Returns the character that stopped it.
int scanNumber(std::streambuf& buffer, int c, SmallText& text) {
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = buffer.snextc();
  }
  bool mantissa = false;
  if (c == '0') {
    text.push_back('0');
    mantissa = true;
    while (c == '0') c = buffer.snextc();
  }
  bool point = false;
  bool exponent = false;
  while (c != kEnd) {
    if (isDigit(c)) {
      text.push_back(static_cast<char>(c));
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      text.push_back('.');
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      text.push_back('e');
      exponent = true;
      c = buffer.snextc();
      if (c != '+' && c != '-') continue;  // look at this one again
      text.push_back(static_cast<char>(c));
    } else {
      break;
    }
    c = buffer.snextc();
  }
  return c;
}

// Powers of ten that are exact doubles.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr int kMaxExactDigits = 15;  // any 15-digit integer is an exact double

// Reads digits from text at i into mantissa, counting them in digits;
// false once there are more than kMaxExactDigits.
bool readDigits(std::string_view text, std::size_t& i, std::uint64_t& mantissa, int& digits,
                int& scale, bool fraction) {
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (++digits > kMaxExactDigits) return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (fraction) --scale;
  }
  return true;
}

// The common short case, converted directly: a mantissa of at most 15
// digits and a power of ten of at most 22 are both exact, so the one
// multiplication or division rounds as strtod does. False when the text is
// not such a number (the general conversion then decides).
bool convertShortNumber(std::string_view text, double& number) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0;
  if (!readDigits(text, i, mantissa, digits, scale, false)) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!readDigits(text, i, mantissa, digits, scale, true)) return false;
  }
  if (digits == 0) return false;
  if (i < text.size()) {  // the exponent: 'e', a sign, at least one digit
    ++i;
    const bool down = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int exponent = 0;
    const std::size_t first = i;
    for (; i < text.size() && isDigit(text[i]) && exponent <= kMaxExactPower; ++i) {
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == first || i != text.size()) return false;
    scale += down ? -exponent : exponent;
  }
  if (scale < -kMaxExactPower || scale > kMaxExactPower) return false;
  const auto value = static_cast<double>(mantissa);
  const double magnitude =
      scale < 0 ? value / kExactPowersOfTen[-scale] : value * kExactPowersOfTen[scale];
  number = negative ? -magnitude : magnitude;
  return true;
}

// Converts the collected text as the stream does (strtod in the classic
// locale): text that is not all one number gives 0 and fails; an overflow
// gives the largest double of its sign and fails.
bool convertNumber(std::string_view text, double& number) {
  if (convertShortNumber(text, number)) return true;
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

}  // namespace

bool extractChar(std::istream& in, char& c) {
  if (skipWhitespace(in) == kEnd) return false;
  c = Traits::to_char_type(in.rdbuf()->sbumpc());
  return true;
}

bool extractWord(std::istream& in, std::string& word) {
  int c = skipWhitespace(in);
  if (c == kEnd) return false;
  SmallText text;
  std::streambuf& buffer = *in.rdbuf();
  while (c != kEnd && !isSpace(c)) {
    text.push_back(Traits::to_char_type(c));
    c = buffer.snextc();
  }
  word.assign(text.view());
  if (c == kEnd) in.setstate(std::ios_base::eofbit);
  return true;
}

bool extractNumber(std::istream& in, double& number) {
  const int c = skipWhitespace(in);
  if (c == kEnd) return false;
  SmallText text;
  const bool ended = scanNumber(*in.rdbuf(), c, text) == kEnd;
  const bool converted = convertNumber(text.view(), number);
  in.setstate((ended ? std::ios_base::eofbit : std::ios_base::goodbit) |
              (converted ? std::ios_base::goodbit : std::ios_base::failbit));
  return converted;
}
