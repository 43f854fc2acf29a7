// CommandReader: the commands of a command file, read one at a time into
// Command values, with the accounts of D and W commands found in the map.
//
// A command is a letter and its operands, all separated by any whitespace:
//   A name balance   add an account       D amount name   deposit
//   W amount name    withdraw             R name          remove an account
//   O                list the accounts
// Any other character where a letter is expected is skipped by itself. A
// command whose operand cannot be read (the input ends inside it, or a
// number operand is no number) comes out as not readable; the input
// stream has then failed, and no command follows it.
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
// Owns the extraction from the stream (which must outlive it, and which
// nothing else may read meanwhile) and the text that names view. Refers
// to the map, which must outlive it, and which must not change while a
// run is being handed out (only the commands of the run run then).

#ifndef BANK_APP_COMMAND_READER_H_
#define BANK_APP_COMMAND_READER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "app/command.h"
#include "map/map.h"
#include "textio/extract.h"

class CommandReader {
 public:
  // The map size from which runs of D and W commands are found together:
  // a map whose nodes (64 bytes each) outgrow the per-core caches. Below
  // it the nodes are at hand, and runs would only cost instructions.
  static constexpr std::int32_t kFindTogetherFrom = 1 << 14;

  // cppcheck-suppress uninitMemberVar ; only the bytes of a kept name are read
  CommandReader(std::istream& input, const Map& map) : input_(input), map_(map) {}
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  // The next command; false when no further command letter can be read.
  // The command's name is valid until the next call.
  bool next(Command& command);

  // The rest of a command whose letter was read elsewhere: its operands,
  // and for D and W its account. Reads nothing beyond them.
  // Requires: letter is a command letter.
  void readAfter(char letter, Command& command);

 private:
  // Reads letter's operands, by the general extractions or, with
  // kBuffered, from the text already read alone; true when they could be.
  template <bool kBuffered>
  bool readOperands(char letter, Command& command);
  // Reads letter's command by the general extractions, its account not
  // yet found; true when it is readable and names an account to find.
  bool readGeneral(char letter, Command& command);
  // Reads the D or W command at the start of the text already read, for a
  // run; false, having read nothing, when there is none there whole.
  bool readBufferedRun(Command& command);
  // A copy of name, valid until the next call.
  std::string_view keep(std::string_view name);
  // Makes a run that begins with first, finds its accounts, and hands out
  // its first command as first.
  void holdRun(Command& first);

  Extractor input_;
  const Map& map_;
  Command held_[Map::kMaxFindTogether];  // the run being handed out
  std::size_t heldCount_ = 0;
  std::size_t heldNext_ = 0;  // the next of them to hand out
  // A copy of a name that must outlive the text it was read from: in
  // place up to the length of most names, so that it costs no allocation.
  char keptInPlace_[256];  // NOLINT(*-avoid-c-arrays): only the name's bytes are read
  std::string keptOnHeap_;
};

#endif  // BANK_APP_COMMAND_READER_H_
