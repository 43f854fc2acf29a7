#include "textio/extract.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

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
int scanNumber(std::streambuf& buffer, int c, std::string& text) {
  if (c == '+' || c == '-') {
    text += static_cast<char>(c);
    c = buffer.snextc();
  }
  bool mantissa = false;
  if (c == '0') {
    text += '0';
    mantissa = true;
    while (c == '0') c = buffer.snextc();
  }
  bool point = false;
  bool exponent = false;
  while (c != kEnd) {
    if (isDigit(c)) {
      text += static_cast<char>(c);
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      text += '.';
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      text += 'e';
      exponent = true;
      c = buffer.snextc();
      if (c != '+' && c != '-') continue;  // look at this one again
      text += static_cast<char>(c);
    } else {
      break;
    }
    c = buffer.snextc();
  }
  return c;
}

// Converts the collected text as the stream does (strtod in the classic
// locale): text that is not all one number gives 0 and fails; an overflow
// gives the largest double of its sign and fails.
bool convertNumber(const std::string& text, double& number) {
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
  char* end = nullptr;
  number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) {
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
  word.clear();
  std::streambuf& buffer = *in.rdbuf();
  while (c != kEnd && !isSpace(c)) {
    word += Traits::to_char_type(c);
    c = buffer.snextc();
  }
  if (c == kEnd) in.setstate(std::ios_base::eofbit);
  return true;
}

bool extractNumber(std::istream& in, double& number) {
  const int c = skipWhitespace(in);
  if (c == kEnd) return false;
  std::string text;
  const bool ended = scanNumber(*in.rdbuf(), c, text) == kEnd;
  const bool converted = convertNumber(text, number);
  in.setstate((ended ? std::ios_base::eofbit : std::ios_base::goodbit) |
              (converted ? std::ios_base::goodbit : std::ios_base::failbit));
  return converted;
}
