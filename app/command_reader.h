// CommandReader: the commands of a command file, read one at a time from
// its window (FileInput) into Command values, with the accounts of D and W
// commands found in the map.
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
// A command is read from the window in place. One whose text reaches the
// window's end, where the input may go on, is read again after a refill,
// which keeps the command's text from its letter on; so every token is
// read whole, by one grammar (textio/tokens.h), and nothing is copied.
//
// Finding together: in a map of kFindTogetherFrom entries or more, a D or
// W command starts a run of the D and W commands that follow it in the
// text already read (up to Map::kMaxFindTogether in all; the reader never
// waits for more input to make a run longer). Their accounts are found
// with one Map::findEach(), whose walks overlap their waits for memory,
// and the commands are then handed out one by one. They do not change the
// map, so the accounts found stay right until the run is over; and as no
// more input is read meanwhile, every command read before the program
// waits for input is handed out before it waits.
//
// Refers to the input and the map, which must outlive it; nothing else may
// read the input meanwhile, and only the commands handed out may change
// the map while a run is being handed out.

#ifndef BANK_APP_COMMAND_READER_H_
#define BANK_APP_COMMAND_READER_H_

#include <cstddef>
#include <cstdint>

#include "app/command.h"
#include "map/map.h"
#include "textio/file_input.h"

class CommandReader {
 public:
  // The map size from which runs of D and W commands are found together:
  // a map whose nodes (64 bytes each) outgrow the per-core caches. Below
  // it the nodes are at hand, and runs would only cost instructions.
  static constexpr std::int32_t kFindTogetherFrom = 1 << 14;

  // findTogetherFrom: the map size from which runs are found together (a
  // test's may be small, so that runs meet small maps too).
  CommandReader(FileInput& input, const Map& map, std::int32_t findTogetherFrom = kFindTogetherFrom)
      : input_(input), map_(map), findTogetherFrom_(findTogetherFrom) {}
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  // The next command; false when no further command letter can be read.
  // The command's name views the window: it is valid until the next call.
  bool next(Command& command);

 private:
  // The next command letter, the window taken up to it and refilled as
  // need be; nullptr when the input ends first.
  const char* findLetter();
  // Reads the command whose letter stands at the window's front, refilling
  // while its text may go on past the window's end.
  void readCommand(const char* letter, Command& command);
  // Reads the next command from the text already read alone, for a run:
  // false, taking nothing, when no D or W command lies there whole.
  bool readInRun(Command& command);
  // Makes a run that begins with first, finds its accounts, and hands out
  // its first command as first.
  void holdRun(Command& first);

  FileInput& input_;
  const Map& map_;
  const std::int32_t findTogetherFrom_;
  long lineEnds_ = 0;                    // the line feeds of the text taken so far
  bool failed_ = false;                  // a command could not be read: none follows
  Command held_[Map::kMaxFindTogether];  // the run being handed out
  std::size_t heldCount_ = 0;
  std::size_t heldNext_ = 0;  // the next of them to hand out
};

#endif  // BANK_APP_COMMAND_READER_H_
