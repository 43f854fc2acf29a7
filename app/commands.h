// The commands: each command read from a command file (see CommandReader)
// is executed against the run's Ledger, and its outcome written as one line
// (the O command: a heading and the listing).
//
// The outcomes are written through Out, anything with writeLine(parts...):
// the program's LineWriter, or the stream lines of the handlers over
// streams (app/stream_handlers.h), which execute the same commands.
//
// Ownership: an A's account is made in the ledger, which holds it; an R's
// is released there at once (see Ledger).

#ifndef BANK_APP_COMMANDS_H_
#define BANK_APP_COMMANDS_H_

#include <cstdint>
#include <string_view>

#include "account/account.h"
#include "app/command.h"
#include "app/ledger.h"
#include "app/progress.h"
#include "io/file_input.h"
#include "io/line_writer.h"

namespace bank {

// Executes one command and writes its outcome; a command whose operands
// could not be read is not executed, and says so, naming its line.
void execute(const Command& command, Ledger& ledger, LineWriter& out);

// Reads and executes the commands of input until no further command letter
// can be read, telling progress of each.
//
// Finding together: where the ledger finds names faster together
// (Ledger::findsTogetherFaster(findTogetherFrom), the map's own rule), a
// command with a name (A, D, W or R) starts a run: up to
// Ledger::kMaxFindTogether commands in all, the others read from the text
// already in the window (the loop never waits for more input to make a run
// longer). An O, a command that cannot be read, or the window's end ends
// it. The run's names are looked up at once (Ledger::findEach), whose walks
// overlap their waits for memory, and its commands executed in order: D
// and W with the account found, A and R on paths that are in the caches
// now. A D or W after an A or R of its name in the run looks its name up
// again, as the account found may be gone or the name new. As no input is
// read meanwhile, every command read before the program waits for input is
// executed before it waits.
//
// commandInHand points, while the loop runs, at the command being read or
// executed (the loop's own, or one of a run's as it is executed), and is
// nullptr once the loop is done: what main's new-handler reads to tell
// where memory ran out. It is set once for the loop, and for each command
// of a run, never for each command read.
extern const Command* volatile commandInHand;
void runCommands(FileInput& input, Ledger& ledger, LineWriter& out, Progress& progress,
                 std::int32_t findTogetherFrom = Ledger::kFindTogetherFrom);
// The same, with no progress shown.
void runCommands(FileInput& input, Ledger& ledger, LineWriter& out,
                 std::int32_t findTogetherFrom = Ledger::kFindTogetherFrom);

// Each command's outcome, written through out.
namespace outcome {

// The account is made only for a name that is new.
template <typename Out>
void add(Ledger& ledger, std::string_view name, double balance, Out& out) {
  if (!ledger.add(name, balance)) {
    out.writeLine(name, " was not inserted because of duplicate key");
    return;
  }
  out.writeLine("Inserted ", name, " with balance of ", balance, ", the map has now ",
                ledger.size(), " item(s)");
}

// D and W; account: the named one, or nullptr when there is none.
template <typename Out>
void deposit(Account* account, std::string_view name, double amount, Out& out) {
  if (account == nullptr) {
    out.writeLine(name, " deposit failed. The account does not exist");
    return;
  }
  account->deposit(amount);
  out.writeLine(name, " deposit of ", amount, " successful");
}
template <typename Out>
void withdraw(Account* account, std::string_view name, double amount, Out& out) {
  if (account == nullptr) {
    out.writeLine(name, " withdrawal failed. The account does not exist");
    return;
  }
  account->withdraw(amount);
  out.writeLine(name, " withdrawal of ", amount, " successful");
}

template <typename Out>
void remove(Ledger& ledger, std::string_view name, Out& out) {
  if (!ledger.remove(name)) {
    out.writeLine(name, " does not exist in the map, nothing removed");
    return;
  }
  out.writeLine(name, " was removed, the map has now ", ledger.size(), " item(s)");
}

}  // namespace outcome

// The listing: "<key> = <the account's text form>" for each entry of
// entries (a Map or a Ledger), in ascending key order.
template <typename Entries, typename Out>
void writeListing(const Entries& entries, Out& out) {
  entries.forEach([&out](std::string_view key, const Account* account) {
    account->writeTextForm(
        [&out, key](const auto&... parts) { out.writeLine(key, " = ", parts...); });
  });
}

// O: the heading and the listing.
template <typename Out>
void listAccounts(const Ledger& ledger, Out& out) {
  out.writeLine("Bank Accounts: ");
  writeListing(ledger, out);
}

}  // namespace bank

#endif  // BANK_APP_COMMANDS_H_
