#include "app/commands.h"

#include <cassert>
#include <cstddef>

#include "app/command_reader.h"

namespace bank {

const Command* volatile commandInHand = nullptr;

namespace {

bool hasName(const Command& command) { return command.letter != 'O'; }
bool findsAccount(const Command& command) { return command.letter == 'D' || command.letter == 'W'; }
bool changesLedger(const Command& command) {
  return command.letter == 'A' || command.letter == 'R';
}

// Executes command; account: a D's or W's account, found already.
[[gnu::always_inline]] inline void executeFound(const Command& command, Account* account,
                                                Ledger& ledger, LineWriter& out) {
  if (!command.readable) {
    out.writeLine("Command ", command.letter, " on line ", command.line,
                  " not executed: missing or invalid operand");
    return;
  }
  switch (command.letter) {
    case 'A': outcome::add(ledger, command.name, command.number, out); break;
    case 'D': outcome::deposit(account, command.name, command.number, out); break;
    case 'W': outcome::withdraw(account, command.name, command.number, out); break;
    case 'R': outcome::remove(ledger, command.name, out); break;
    case 'O': listAccounts(ledger, out); break;
    default: assert(false && "the reader hands out command letters only");
  }
}

// Whether an A or an R before run[at] shares its name.
bool followsAChangeOf(const Command* run, std::size_t at) {
  for (std::size_t i = 0; i < at; ++i) {
    if (changesLedger(run[i]) && run[i].name == run[at].name) return true;
  }
  return false;
}

// Gathers the run that first (readable, with a name) begins, finds its
// names together and executes it (see runCommands()); done counts the
// commands executed.
void executeRun(const Command& first, CommandReader& reader, Ledger& ledger, LineWriter& out,
                Progress& progress, long& done) {
  constexpr std::size_t kMost = Ledger::kMaxFindTogether;
  Command run[kMost];
  run[0] = first;
  std::size_t count = 1;
  std::size_t named = 1;  // the commands with a name to find: all but an O or unreadable last
  while (named == count && count < kMost && reader.nextInWindow(run[count])) {
    if (run[count].readable && hasName(run[count])) ++named;
    ++count;
  }
  std::string_view names[kMost];
  Account* accounts[kMost];
  for (std::size_t i = 0; i < named; ++i) names[i] = run[i].name;
  ledger.findEach(names, accounts, named);
  // The accounts, too, are far apart in memory: they are asked for
  // together, before the first is changed.
  for (std::size_t i = 0; i < named; ++i) {
    if (findsAccount(run[i])) __builtin_prefetch(accounts[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The commands before it have been executed: an A or an R of the
    // same name may have added or removed the account found.
    Account* account = i < named ? accounts[i] : nullptr;
    if (i < named && findsAccount(run[i]) && followsAChangeOf(run, i)) {
      account = ledger.find(run[i].name);
    }
    commandInHand = &run[i];
    executeFound(run[i], account, ledger, out);
    progress.tick(++done);
  }
  commandInHand = &first;
}

}  // namespace

void execute(const Command& command, Ledger& ledger, LineWriter& out) {
  const bool finds = command.readable && findsAccount(command);
  executeFound(command, finds ? ledger.find(command.name) : nullptr, ledger, out);
}

void runCommands(FileInput& input, Ledger& ledger, LineWriter& out, Progress& progress,
                 std::int32_t findTogetherFrom) {
  CommandReader reader(input);
  Command command;
  commandInHand = &command;
  long done = 0;
  while (reader.next(command)) {
    if (command.readable && hasName(command) && ledger.findsTogetherFaster(findTogetherFrom)) {
      executeRun(command, reader, ledger, out, progress, done);
      continue;
    }
    execute(command, ledger, out);
    progress.tick(++done);
  }
  commandInHand = nullptr;
  progress.finish();
}

void runCommands(FileInput& input, Ledger& ledger, LineWriter& out, std::int32_t findTogetherFrom) {
  Progress off;
  runCommands(input, ledger, out, off, findTogetherFrom);
}

}  // namespace bank
