// The command handlers over a std::istream: addAccount() and the others are
// the five commands for a caller that holds a stream and a ledger, with the
// interface (input, map) of one command each, its letter read already. They
// are adapters: the program's command loop (runCommands()) does not use
// them; they execute the same commands (app/commands.h) and write the same
// lines.
//
// Each reads its operands with >> and writes its lines to std::cout with
// <<, honouring its settings, each line flushed as with std::endl. A
// handler whose operands cannot be read executes nothing and writes
// nothing; the stream's failed state tells.
//
// The map they are given is a Ledger, the map with the accounts it refers
// to: an add makes its account in that ledger, and a remove releases the
// account there (see Ledger). No list of maps or owners is kept to find
// the accounts.

#ifndef BANK_APP_STREAM_HANDLERS_H_
#define BANK_APP_STREAM_HANDLERS_H_

#include <iosfwd>

#include "app/ledger.h"

namespace bank {

void addAccount(std::istream& input, Ledger& map);
void depositToAccount(std::istream& input, const Ledger& map);
void withdrawFromAccount(std::istream& input, const Ledger& map);
void removeAccount(std::istream& input, Ledger& map);
void listAccounts(const Ledger& map);

}  // namespace bank

#endif  // BANK_APP_STREAM_HANDLERS_H_
