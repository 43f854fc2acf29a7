#include "app/commands.h"

#include <cassert>
#include <iostream>

#include "account/account.h"
#include "app/account_owner.h"
#include "app/command_reader.h"
#include "map/map.h"

namespace {

// The lines of the handlers over streams: written with the stream's own
// operators, and flushed as with std::endl.
struct StreamLines {
  std::ostream& out;

  template <typename... Parts>
  void writeLine(const Parts&... parts) const {
    (out << ... << parts) << std::endl;
  }
};

// Each command below writes through Out: the program's LineWriter, or the
// StreamLines of a handler over a stream.

// A command whose operands could not be read is not executed; it says so
// in one line. True when it was not.
template <typename Out>
bool reportIfNotReadable(const Command& command, Out& out) {
  if (command.readable) return false;
  out.writeLine("Command ", command.letter, " on line ", command.line,
                " not executed: missing or invalid operand");
  return true;
}

// The account is made only for a name that is new, in the pool of the
// map's owner, which holds it from then on.
template <typename Out>
void add(const Command& command, Map& map, Out& out) {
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
template <typename Out>
void changeBalance(const Command& command, const MoneyCommand& money, Out& out) {
  if (command.account == nullptr) {
    out.writeLine(command.name, money.failed);
    return;
  }
  (command.account->*money.operation)(command.number);
  out.writeLine(command.name, money.done, command.number, " successful");
}

template <typename Out>
void remove(const Command& command, Map& map, Out& out) {
  Account* account = map.take(command.name);
  if (account == nullptr) {
    out.writeLine(command.name, " does not exist in the map, nothing removed");
    return;
  }
  AccountOwner::poolOf(map).destroy(account);  // the run's map was its only holder
  out.writeLine(command.name, " was removed, the map has now ", map.size(), " item(s)");
}

template <typename Out>
void listEntries(const Map& map, Out& out) {
  map.forEach([&out](std::string_view key, const Account* account) {
    out.writeLine(key, " = ", account->viewName(), "   ", account->getBalance());
  });
}

template <typename Out>
void list(const Map& map, Out& out) {
  out.writeLine("Bank Accounts: ");
  listEntries(map, out);
}

// The command of a handler over a stream, its operands read.
Command handlerCommand(char letter, std::string_view name, double number) {
  Command command;
  command.letter = letter;
  command.readable = true;
  command.name = name;
  command.number = number;
  return command;
}

// A D or W command of a handler over a stream.
void changeBalanceFrom(std::istream& input, const Map& map, char letter,
                       const MoneyCommand& money) {
  double amount = 0.0;
  std::string name;
  if (!(input >> amount >> name)) return;
  Command command = handlerCommand(letter, name, amount);
  command.account = map.find(name);
  StreamLines out{std::cout};
  changeBalance(command, money, out);
}

}  // namespace

void execute(const Command& command, Map& map, LineWriter& out) {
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

void runCommands(FileInput& input, Map& map, LineWriter& out, Progress& progress,
                 std::int32_t findTogetherFrom) {
  CommandReader reader(input, map, findTogetherFrom);
  Command command;
  for (long done = 1; reader.next(command); ++done) {
    execute(command, map, out);
    progress.tick(done);
  }
  progress.finish();
}

void runCommands(FileInput& input, Map& map, LineWriter& out, std::int32_t findTogetherFrom) {
  Progress off;
  runCommands(input, map, out, off, findTogetherFrom);
}

void writeListing(const Map& map, LineWriter& out) { listEntries(map, out); }

void addAccount(std::istream& input, Map& map) {
  std::string name;
  double balance = 0.0;
  if (!(input >> name >> balance)) return;
  StreamLines out{std::cout};
  add(handlerCommand('A', name, balance), map, out);
}

void depositToAccount(std::istream& input, const Map& map) {
  changeBalanceFrom(input, map, 'D', kDeposit);
}

void withdrawFromAccount(std::istream& input, const Map& map) {
  changeBalanceFrom(input, map, 'W', kWithdrawal);
}

void removeAccount(std::istream& input, Map& map) {
  std::string name;
  if (!(input >> name)) return;
  StreamLines out{std::cout};
  remove(handlerCommand('R', name, 0.0), map, out);
}

void listAccounts(const Map& map) {
  StreamLines out{std::cout};
  list(map, out);
}
