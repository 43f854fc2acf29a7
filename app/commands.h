// The commands: each command read from a command file (see CommandReader)
// is executed against the run's map, and its outcome written as one line
// (the O command: a heading and the listing) through a LineOutput.
//
// Ownership: each account added by A is created here, in the pool of the
// map's owner (see AccountOwner), which holds it; a removed account's
// record is released here at once. The commands that add or remove
// require that the map has a live owner.

#ifndef BANK_APP_COMMANDS_H_
#define BANK_APP_COMMANDS_H_

#include <iosfwd>

#include "app/command.h"
#include "app/line_output.h"

class Map;

// Executes one command and writes its outcome; a command whose operands
// could not be read is not executed, and says so, naming its line.
void execute(const Command& command, Map& map, const LineOutput& out);

// Reads and executes commands until no further command letter can be read.
void runCommands(std::istream& input, Map& map, const LineOutput& out);
// The same, writing to std::cout.
void runCommands(std::istream& input, Map& map);

// One command each, its letter read already from input and its operands
// read next, writing to std::cout.
void addAccount(std::istream& input, Map& map);
void depositToAccount(std::istream& input, const Map& map);
void withdrawFromAccount(std::istream& input, const Map& map);
void removeAccount(std::istream& input, Map& map);
void listAccounts(const Map& map);

#endif  // BANK_APP_COMMANDS_H_
