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
// Finding together: in a map of kFindTogetherFrom entries or more, a
// command with a name (A, D, W or R) starts a run of such commands that
// follow it in the text already read, up to kLookAhead in all; an O, a
// command that cannot be read, or the end of the text read so far ends it
// (the reader never waits for more input to make a run longer). All the
// names of a run are looked up with one Map::findEach(), whose walks
// overlap their waits for memory; the commands are then handed out one by
// one, D and W with the account found, while A and R walk paths that are
// in the caches now. A D or W that follows an A or R of the same name in
// its run looks its account up again when it is handed out, once the
// commands before it have run: the account found may be gone, or the name
// new. As no more input is read meanwhile, every command read before the
// program waits for input is handed out before it waits.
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
  // The map size from which runs of commands are found together: a map
  // whose nodes (64 bytes each) outgrow the per-core caches. Below it the
  // nodes are at hand, and runs would only cost instructions.
  static constexpr std::int32_t kFindTogetherFrom = 1 << 14;
  // The most commands of a run.
  static constexpr std::size_t kLookAhead = Map::kMaxFindTogether;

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
  // false, taking nothing, when no command with a name lies there whole.
  bool readInRun(Command& command);
  // Makes a run that begins with first, finds its names, and hands out
  // its first command as first.
  void holdRun(Command& first);
  // Whether an A or an R before the run's command at shares its name.
  bool followsAChangeOf(std::size_t at) const;
  // Hands out the run's next command.
  void handOut(Command& command);

  FileInput& input_;
  const Map& map_;
  const std::int32_t findTogetherFrom_;
  long lineEnds_ = 0;                // the line feeds of the text taken so far
  bool failed_ = false;              // a command could not be read: none follows
  Command held_[kLookAhead];         // the run being handed out
  bool findAgain_[kLookAhead] = {};  // whose account is looked up as it is handed out
  std::size_t heldCount_ = 0;
  std::size_t heldNext_ = 0;  // the next of them to hand out
};

#endif  // BANK_APP_COMMAND_READER_H_
