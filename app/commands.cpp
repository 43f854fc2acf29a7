#include "app/commands.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "account/account.h"
#include "map/map.h"
#include "textio/extract.h"
#include "textio/format.h"

namespace {

// One outcome line, collected in place (or, past the inline capacity, on
// the heap) so that it goes out in one write without a per-line allocation.
class Line {
 public:
  Line& operator<<(std::string_view text) { return append(text.data(), text.size()); }
  Line& operator<<(char c) { return append(&c, 1); }
  Line& operator<<(double number) {
    char text[kMaxNumberText];
    return append(text, formatNumber(number, text));
  }
  Line& operator<<(std::int32_t count) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    return append(digits, static_cast<std::size_t>(end - digits));
  }

  // Writes the line and a line end to standard output, then flushes.
  void send() {
    *this << '\n';
    const std::string_view text = long_.empty() ? std::string_view(short_, size_) : long_;
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
  }

 private:
  Line& append(const char* text, std::size_t length) {
    if (long_.empty() && size_ + length <= sizeof short_) {
      std::memcpy(short_ + size_, text, length);
      size_ += length;
    } else {
      if (long_.empty()) long_.assign(short_, size_);
      long_.append(text, length);
    }
    return *this;
  }

  // Only the first size_ characters are ever read.
  // cppcheck-suppress uninitMemberVarPrivate
  char short_[256];
  std::size_t size_ = 0;
  std::string long_;
};

// Writes one outcome line to standard output with one write and a flush,
// numbers formatted as the stream itself would write them.
template <typename... Parts>
void writeLine(const Parts&... parts) {
  if (!hasDefaultNumberFormat(std::cout)) {
    (std::cout << ... << parts) << std::endl;
    return;
  }
  Line line;  // cppcheck-suppress unusedVariable ; used by the fold
  (line << ... << parts).send();
}

// The one line of a command whose operands could not be read.
void reportNotExecuted(char command) {
  writeLine("Command ", command, " not executed: missing or invalid operand");
}

// Reads the amount and name operands of D and W; false if either failed.
bool readAmountAndName(std::istream& input, double& amount, std::string& name) {
  return extractNumber(input, amount) && extractWord(input, name);
}

}  // namespace

void addAccount(std::istream& input, Map& map) {
  std::string name;
  double balance = 0.0;
  if (!(extractWord(input, name) && extractNumber(input, balance))) {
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
  if (!extractWord(input, name)) {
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
  while (extractChar(input, command)) {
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
