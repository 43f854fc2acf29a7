/*
 * Operands are extracted into locals first, and only a complete set goes on, with a StreamLines
 * over std::cout, to the shared command code. Deposits and withdrawals look their account up here,
 * while adds and removes hand over the ledger itself.
 */
#include "app/stream_handlers.h"

#include <iostream>
#include <string>

#include "app/commands.h"

namespace bank {

namespace {

// The lines of the handlers: written with the stream's own operators, and
// flushed as with std::endl.
struct StreamLines {
  std::ostream& out;

  template <typename... Parts>
  void writeLine(const Parts&... parts) const {
    (out << ... << parts) << std::endl;
  }
};

}  // namespace

void addAccount(std::istream& input, Ledger& map) {
  std::string name;
  double balance = 0.0;
  if (!(input >> name >> balance)) return;
  StreamLines out{std::cout};
  outcome::add(map, name, balance, out);
}

void depositToAccount(std::istream& input, const Ledger& map) {
  double amount = 0.0;
  std::string name;
  // The amount precedes the name, the reverse of an add: "5 ann" is accepted, "ann 5" fails at the
  // amount.
  if (!(input >> amount >> name)) return;
  StreamLines out{std::cout};
  outcome::deposit(map.find(name), name, amount, out);
}

void withdrawFromAccount(std::istream& input, const Ledger& map) {
  double amount = 0.0;
  std::string name;
  if (!(input >> amount >> name)) return;
  StreamLines out{std::cout};
  // An absent name arrives as a null account, so the name is passed separately.
  outcome::withdraw(map.find(name), name, amount, out);
}

void removeAccount(std::istream& input, Ledger& map) {
  std::string name;
  if (!(input >> name)) return;
  StreamLines out{std::cout};
  outcome::remove(map, name, out);
}

void listAccounts(const Ledger& map) {
  StreamLines out{std::cout};
  // The second argument selects another overload, so this does not recurse.
  listAccounts(map, out);
}

}  // namespace bank
