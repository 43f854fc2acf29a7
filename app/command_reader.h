// CommandReader: the commands of a command file, read one at a time from
// its window (FileInput) into Command values. It only reads: it knows
// nothing of the map or the accounts that the commands name.
//
// A command is a letter and its operands, all separated by any whitespace:
//   A name balance   add an account       D amount name   deposit
//   W amount name    withdraw             R name          remove an account
//   O                list the accounts
// Any other character where a letter is expected is skipped by itself. A
// command whose operand cannot be read (the input ends inside it, a number
// operand is no number, or the file's read fails inside it) comes out as
// not readable, and no command follows it.
//
// A command is read from the window in place, by one grammar
// (io/tokens.h): its text from the letter on is scanned whole, and where
// it reaches the window's end while the input may go on, scanned again
// after a refill (FileInput::scanWhole), so nothing is copied. next() may
// refill; nextInWindow() reads from the text already read alone, so that
// the names of the commands read before stay valid while a run of
// commands is gathered (see runCommands()).
//
// Refers to the input, which must outlive it; nothing else may take text
// from the input meanwhile.

#ifndef BANK_APP_COMMAND_READER_H_
#define BANK_APP_COMMAND_READER_H_

#include "app/command.h"
#include "io/file_input.h"

namespace bank {

class CommandReader {
 public:
  explicit CommandReader(FileInput& input) : input_(input) {}
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  // The next command; false when no further command letter can be read.
  // Its name is valid until the window is next refilled: by the next call
  // of next().
  bool next(Command& command);
  // The same from the window's text alone, which it never refills: false,
  // the command left unread, where the window holds no whole command.
  bool nextInWindow(Command& command);

 private:
  // Both, in one: mayRefill tells which.
  template <bool kMayRefill>
  bool read(Command& command);
  // The next command letter, the window taken up to it (and refilled as
  // need be, if mayRefill); nullptr when the window or the input ends
  // first.
  const char* findLetter(bool mayRefill);

  FileInput& input_;
  long lineEnds_ = 0;    // the line feeds of the text taken so far
  bool failed_ = false;  // a command could not be read: none follows
};

}  // namespace bank

#endif  // BANK_APP_COMMAND_READER_H_
