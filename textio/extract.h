// Extraction from an input stream that gives exactly what its operator>>
// gives with the default settings (skipws, no width, the classic locale):
// leading whitespace is skipped, the same characters are consumed, the same
// value results, and on failure the stream gets the same failbit and eofbit.
// These read the stream's buffer directly instead of going through the
// stream's sentry and locale facets for each operand.
//
// Each token is read by one path: whitespace, then the token's text, an
// area of the buffer at a time (BufferCursor). A token that lies in the
// text read so far, the common case, is scanned in place; one that goes on
// past it is collected as the stream reads on, and its scan picks up where
// the last piece ended. A number's text has one grammar (NumberScan, in
// extract.cpp), which also gathers what its exact conversion needs.
//
// Each returns what the stream would convert to afterwards: true unless the
// extraction failed. A stream that is not good() fails at once, as with >>.

#ifndef BANK_TEXTIO_EXTRACT_H_
#define BANK_TEXTIO_EXTRACT_H_

#include <istream>
#include <string>
#include <string_view>

#include "textio/buffer_cursor.h"

// Extractor: the extractions below, one after another from one stream, for
// as long as it lives. The buffer is read in place across extractions (see
// BufferCursor): nothing else may read the stream, or ask its position,
// until the extractor ends. It counts the line feeds it passes, and leaves
// the count in the stream when it ends, where the next one starts from it.
//
// A word is handed out as a view: of the stream's buffer when the word lies
// in the text read so far, and of the extractor's own storage when its
// reading had to read on. The first stays valid until the extractor reads
// more of the stream, which replaces that text; the second until it reads
// another word across such a read. The buffered extractions do neither.
class Extractor {
 public:
  explicit Extractor(std::istream& in);
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;
  ~Extractor();

  // As in >> c: the next non-whitespace character.
  bool extractChar(char& c);
  // As in >> word: the longest run of non-whitespace characters. On
  // failure word is unchanged.
  bool extractWord(std::string_view& word);
  // As in >> number: an optional sign, digits with an optional decimal
  // point, an optional exponent. Text that is no number gives 0 and fails;
  // a number too large for a double gives the largest double of its sign
  // and fails.
  bool extractNumber(double& number);

  // The same three, from the text already read alone: each succeeds when
  // the item and the character after it lie there (and for a number, when
  // it converts), and otherwise returns false having changed nothing, the
  // stream's state included. They never wait for more input.
  bool bufferedChar(char& c);
  bool bufferedWord(std::string_view& word);
  bool bufferedNumber(double& number);

  // A place in the text already read, to come back to with rewind().
  struct Mark {
    const char* at;
    long lineEnds;
  };
  Mark mark() const { return {cursor_.next(), lineEnds_}; }
  // Goes back to a mark, to read its text again.
  // Requires: only buffered extractions were made since the mark.
  void rewind(const Mark& mark) {
    cursor_.moveBackTo(mark.at);
    lineEnds_ = mark.lineEnds;
  }

  // The line of the stream's text that its next character stands on,
  // counted from 1: one more than the line feeds passed so far on this
  // stream (a CR LF pair is one line end; a lone CR is none).
  long lineNumber() const { return lineEnds_ + 1; }

 private:
  // What the stream's sentry does first: a stream that is not good fails
  // at once.
  bool ready();
  // The rest of the sentry's work: steps past whitespace, reading on as
  // needed, and fails the stream (with eofbit) when the input ends first.
  bool skipSpaces();
  // Its rest, once the whitespace has run to stop, the end of the area
  // or a character held for a buffer that keeps no get area.
  bool skipSpacesReadingOn(const char* stop);
  // Takes the token at the cursor: scan(first, end) gives where it stops
  // in [first, end), or end when it may go on past end. A token that goes
  // on past the text read so far is collected in storage as it is read.
  // False when a read of the stream fails.
  template <typename Scan>
  bool takeToken(Scan& scan, std::string& storage, std::string_view& token);
  // Where a buffered extraction's item starts: past the whitespace at the
  // cursor, within the area, with the line feeds passed added to lineEnds;
  // nullptr where the stream is not good or the area is not the buffer's.
  const char* bufferedStart(long& lineEnds) const;
  // Takes the text up to stop, and the line feeds that bufferedStart() counted.
  void takeBuffered(const char* stop, long lineEnds);
  // As skipSpaces() and takeToken(), from the text already read alone:
  // false, having changed nothing, where the general path would read on.
  template <typename Scan>
  bool takeBufferedToken(Scan& scan, std::string_view& token);

  std::ios& state_;  // the stream's state, its virtual base reached once
  BufferCursor cursor_;
  long lineEnds_;
  std::string word_;    // a word read across a refill
  std::string number_;  // a number's text read across a refill
};

// One extraction each, by an extractor of its own.
bool extractChar(std::istream& in, char& c);
bool extractWord(std::istream& in, std::string& word);
bool extractNumber(std::istream& in, double& number);

// As Extractor::lineNumber(), for the line feeds that the extractions so
// far on this stream have passed.
long lineNumber(std::istream& in);

#endif  // BANK_TEXTIO_EXTRACT_H_
