#include "app/commands.h"

#include <iostream>
#include <memory>
#include <string>

#include "account/account.h"
#include "map/map.h"

namespace {

template <typename... Parts>
void writeLine(const Parts&... parts) {
  (std::cout << ... << parts) << std::endl;
}

// The one line of a command whose operands could not be read.
void reportNotExecuted(char command) {
  writeLine("Command ", command, " not executed: missing or invalid operand");
}

// Reads the amount and name operands of D and W; false if either failed.
bool readAmountAndName(std::istream& input, double& amount, std::string& name) {
  return static_cast<bool>(input >> amount >> name);
}

}  // namespace

void addAccount(std::istream& input, Map& map) {
  std::string name;
  double balance = 0.0;
  if (!(input >> name >> balance)) {
    reportNotExecuted('A');
    return;
  }
  auto account = std::make_unique<Account>(name, balance);
  if (!map.insert(name, account.get())) {
    writeLine(name, " was not inserted because of duplicate key");
    return;
  }
  static_cast<void>(account.release());  // held by the map's owner from now on
  writeLine("Inserted ", name, " with balance of ", balance, ", the map has now ", map.size(),
            " item(s)");
}

void depositToAccount(std::istream& input, const Map& map) {
  double amount = 0.0;
  std::string name;
  if (!readAmountAndName(input, amount, name)) {
    reportNotExecuted('D');
    return;
  }
  Account* account = map.find(name);
  if (account == nullptr) {
    writeLine(name, " deposit failed. The account does not exist");
    return;
  }
  account->deposit(amount);
  writeLine(name, " deposit of ", amount, " successful");
}

void withdrawFromAccount(std::istream& input, const Map& map) {
  double amount = 0.0;
  std::string name;
  if (!readAmountAndName(input, amount, name)) {
    reportNotExecuted('W');
    return;
  }
  Account* account = map.find(name);
  if (account == nullptr) {
    writeLine(name, " withdrawal failed. The account does not exist");
    return;
  }
  account->withdraw(amount);
  writeLine(name, " withdrawal of ", amount, " successful");
}

void removeAccount(std::istream& input, Map& map) {
  std::string name;
  if (!(input >> name)) {
    reportNotExecuted('R');
    return;
  }
  const Account* account = map.find(name);
  if (!map.remove(name)) {
    writeLine(name, " does not exist in the map, nothing removed");
    return;
  }
  delete account;  // the run's map was its only holder
  writeLine(name, " was removed, the map has now ", map.size(), " item(s)");
}

void listAccounts(const Map& map) {
  writeLine("Bank Accounts: ");
  map.print(std::cout);
}

void runCommands(std::istream& input, Map& map) {
  char command = '\0';
  while (input >> command) {
    switch (command) {
      case 'A': addAccount(input, map); break;
      case 'D': depositToAccount(input, map); break;
      case 'W': withdrawFromAccount(input, map); break;
      case 'R': removeAccount(input, map); break;
      case 'O': listAccounts(map); break;
      default: break;  // not a command letter: skipped by itself
    }
  }
}
