// The commands: each command read from a command file (see CommandReader)
// is executed against the run's map, and its outcome written as one line
// (the O command: a heading and the listing) through a LineWriter.
//
// The handlers over a std::istream (addAccount() and the others) are the
// same commands for callers that hold a stream: they read their operands
// with >> and write their lines to std::cout with <<, honouring its
// settings. A handler whose operands cannot be read executes nothing and
// writes nothing; the stream's failed state tells.
//
// Ownership: each account added by A is created here, in the pool of the
// map's owner (see AccountOwner), which holds it; a removed account's
// record is released here at once. The commands that add or remove
// require that the map has a live owner.

#ifndef BANK_APP_COMMANDS_H_
#define BANK_APP_COMMANDS_H_

#include <cstdint>
#include <iosfwd>

#include "app/command.h"
#include "app/command_reader.h"
#include "app/line_writer.h"
#include "app/progress.h"
#include "textio/file_input.h"

class Map;

// Executes one command and writes its outcome; a command whose operands
// could not be read is not executed, and says so, naming its line.
void execute(const Command& command, Map& map, LineWriter& out);

// Reads and executes the commands of input until no further command letter
// can be read, telling progress of each; runs of commands are found
// together in maps of findTogetherFrom entries or more (see CommandReader).
void runCommands(FileInput& input, Map& map, LineWriter& out, Progress& progress,
                 std::int32_t findTogetherFrom = CommandReader::kFindTogetherFrom);
// The same, with no progress shown.
void runCommands(FileInput& input, Map& map, LineWriter& out,
                 std::int32_t findTogetherFrom = CommandReader::kFindTogetherFrom);

// Writes "<key> = <name>   <balance>" for each entry, in ascending key
// order.
void writeListing(const Map& map, LineWriter& out);

// One command each, its letter read already from input and its operands
// read next, writing to std::cout.
void addAccount(std::istream& input, Map& map);
void depositToAccount(std::istream& input, const Map& map);
void withdrawFromAccount(std::istream& input, const Map& map);
void removeAccount(std::istream& input, Map& map);
void listAccounts(const Map& map);

#endif  // BANK_APP_COMMANDS_H_
