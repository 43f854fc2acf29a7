#include "app/commands.h"

#include <cassert>
#include <iostream>

#include "account/account.h"
#include "app/account_owner.h"
#include "app/command_reader.h"
#include "map/map.h"

namespace {

// A command whose operands could not be read is not executed; it says so
// in one line. True when it was not.
bool reportIfNotReadable(const Command& command, const LineOutput& out) {
  if (command.readable) return false;
  out.writeLine("Command ", command.letter, " on line ", command.line,
                " not executed: missing or invalid operand");
  return true;
}

// The account is made only for a name that is new, in the pool of the
// map's owner, which holds it from then on.
void add(const Command& command, Map& map, const LineOutput& out) {
  const auto makeAccount = [&command, &map] {
    return AccountOwner::poolOf(map).create(command.name, command.number);
  };
  if (!map.insertWith(command.name, makeAccount)) {
    out.writeLine(command.name, " was not inserted because of duplicate key");
    return;
  }
  out.writeLine("Inserted ", command.name, " with balance of ", command.number,
                ", the map has now ", map.size(), " item(s)");
}

// What sets D and W apart; they share everything else.
struct MoneyCommand {
  void (Account::*operation)(double amount);
  std::string_view done;    // between the name and the amount
  std::string_view failed;  // after the name
};

constexpr MoneyCommand kDeposit{&Account::deposit, " deposit of ",
                                " deposit failed. The account does not exist"};
constexpr MoneyCommand kWithdrawal{&Account::withdraw, " withdrawal of ",
                                   " withdrawal failed. The account does not exist"};

// The reader found the account, if there is one.
void changeBalance(const Command& command, const MoneyCommand& money, const LineOutput& out) {
  if (command.account == nullptr) {
    out.writeLine(command.name, money.failed);
    return;
  }
  (command.account->*money.operation)(command.number);
  out.writeLine(command.name, money.done, command.number, " successful");
}

void remove(const Command& command, Map& map, const LineOutput& out) {
  Account* account = map.take(command.name);
  if (account == nullptr) {
    out.writeLine(command.name, " does not exist in the map, nothing removed");
    return;
  }
  AccountOwner::poolOf(map).destroy(account);  // the run's map was its only holder
  out.writeLine(command.name, " was removed, the map has now ", map.size(), " item(s)");
}

void list(const Map& map, const LineOutput& out) {
  out.writeLine("Bank Accounts: ");
  map.print(out.stream());
}

// A command whose letter the caller has read from input: its operands
// are read as the command loop reads them, and run(command, out) executes
// it, writing to std::cout, where they could be read.
template <typename Run>
void runAfter(char letter, std::istream& input, const Map& map, Run run) {
  CommandReader reader(input, map);
  Command command;
  reader.readAfter(letter, command);
  const LineOutput out(std::cout);
  if (!reportIfNotReadable(command, out)) run(command, out);
}

}  // namespace

void execute(const Command& command, Map& map, const LineOutput& out) {
  if (reportIfNotReadable(command, out)) return;
  switch (command.letter) {
    case 'A': add(command, map, out); break;
    case 'D': changeBalance(command, kDeposit, out); break;
    case 'W': changeBalance(command, kWithdrawal, out); break;
    case 'R': remove(command, map, out); break;
    case 'O': list(map, out); break;
    default: assert(false && "the reader hands out command letters only");
  }
}

void runCommands(std::istream& input, Map& map, const LineOutput& out) {
  CommandReader reader(input, map);
  Command command;
  while (reader.next(command)) execute(command, map, out);
}

void runCommands(std::istream& input, Map& map) { runCommands(input, map, LineOutput(std::cout)); }

void addAccount(std::istream& input, Map& map) {
  runAfter('A', input, map,
           [&map](const Command& command, const LineOutput& out) { add(command, map, out); });
}

void depositToAccount(std::istream& input, const Map& map) {
  runAfter('D', input, map, [](const Command& command, const LineOutput& out) {
    changeBalance(command, kDeposit, out);
  });
}

void withdrawFromAccount(std::istream& input, const Map& map) {
  runAfter('W', input, map, [](const Command& command, const LineOutput& out) {
    changeBalance(command, kWithdrawal, out);
  });
}

void removeAccount(std::istream& input, Map& map) {
  runAfter('R', input, map,
           [&map](const Command& command, const LineOutput& out) { remove(command, map, out); });
}

void listAccounts(const Map& map) { list(map, LineOutput(std::cout)); }
