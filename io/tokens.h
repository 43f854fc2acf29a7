// The grammar of a command file's tokens, as plain functions over a range of
// text [first, last): where whitespace ends, where a word ends, and where a
// number ends and what it is worth. Each gives exactly what the standard
// operator>> gives for the same text with a stream's default settings
// (skipws, no width, the classic locale).
//
// A token that reaches last may go on past it: the text after last, not yet
// read, could continue it. Each function says so by returning last as the
// token's end; its caller then reads more text and scans the token again,
// or, at the end of the input, takes it as it is. No function keeps state
// between calls, reads outside its range or allocates, except the standard
// conversion of a number that leaves the exact path.

#ifndef BANK_IO_TOKENS_H_
#define BANK_IO_TOKENS_H_

namespace bank {

// Whitespace of the classic locale: space, \t, \n, \v, \f and \r.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The end of the whitespace at first: its first other byte, or last. Adds
// the line feeds passed to lineEnds.
inline const char* spacesEnd(const char* first, const char* last, long& lineEnds) {
  if (first != last && *first == ' ') ++first;  // the common separator
  for (; first != last && isSpace(*first); ++first) {
    if (*first == '\n') ++lineEnds;
  }
  return first;
}

// The end of the word at first: its first whitespace byte, or last.
const char* wordEnd(const char* first, const char* last);

// A number as >> reads it: an optional sign, digits with one optional
// decimal point, and, after at least one digit, an 'e' or 'E' with its own
// optional sign and digits. The text ends at the first character that
// cannot continue it.
struct NumberRead {
  const char* end;  // where the number's text ends; last when it may go on
  // Whether the text is a number that a double holds. When it is not, value
  // is what >> leaves: 0 for text that is no number, the largest double of
  // its sign for one too large.
  bool valid;
  double value;
};
// Reads the number at first. Its value comes from one exact multiplication
// or division where the mantissa and the power of ten allow it, and from
// the standard conversion otherwise.
NumberRead readNumber(const char* first, const char* last);

}  // namespace bank

#endif  // BANK_IO_TOKENS_H_
