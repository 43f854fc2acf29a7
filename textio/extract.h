// Extraction from an input stream that gives exactly what its operator>>
// gives with the default settings (skipws, no width, the classic locale):
// leading whitespace is skipped, the same characters are consumed, the same
// value results, and on failure the stream gets the same failbit and eofbit.
// These read the stream's buffer directly instead of going through the
// stream's sentry and locale facets for each operand.
//
// Each returns what the stream would convert to afterwards: true unless the
// extraction failed. A stream that is not good() fails at once, as with >>.

#ifndef BANK_TEXTIO_EXTRACT_H_
#define BANK_TEXTIO_EXTRACT_H_

#include <istream>

#include "textio/small_text.h"

// As in >> c: the next non-whitespace character.
bool extractChar(std::istream& in, char& c);

// As in >> word: the longest run of non-whitespace characters.
// On success word holds the run and nothing else; on failure it is unchanged.
bool extractWord(std::istream& in, SmallText& word);

// As in >> number: an optional sign, digits with an optional decimal point,
// an optional exponent. Text that is no number gives 0 and fails; a number
// too large for a double gives the largest double of its sign and fails.
bool extractNumber(std::istream& in, double& number);

// The line of the stream's text that its next character stands on, counted
// from 1: one more than the line feeds that the extractions above have
// passed on this stream (a CR LF pair is one line end; a lone CR is none).
long lineNumber(std::istream& in);

#endif  // BANK_TEXTIO_EXTRACT_H_
