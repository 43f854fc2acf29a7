// The command interpreter: reads a command file from a stream and runs its
// commands against the run's map, writing one outcome line per command (the
// O command: a heading and the listing) to standard output.
//
// A command is a letter and its operands, all separated by any whitespace:
//   A name balance   add an account       D amount name   deposit
//   W amount name    withdraw             R name          remove an account
//   O                list the accounts
// Any other character where a letter is expected is skipped by itself. A
// command whose operand cannot be read (the input ends inside it, or a
// number operand is no number) is not executed; it reports so, naming the
// line of the input that holds its letter, and as the input stream has then
// failed, the command phase ends there.
//
// Ownership: each account added by A is created here and handed to the map's
// holder (see AccountOwner); a rejected duplicate's record and a removed
// account's record are released here at once.

#ifndef BANK_APP_COMMANDS_H_
#define BANK_APP_COMMANDS_H_

#include <iosfwd>

class Map;

void addAccount(std::istream& input, Map& map);
void depositToAccount(std::istream& input, const Map& map);
void withdrawFromAccount(std::istream& input, const Map& map);
void removeAccount(std::istream& input, Map& map);
void listAccounts(const Map& map);

// Executes commands until no further command letter can be read.
void runCommands(std::istream& input, Map& map);

#endif  // BANK_APP_COMMANDS_H_
