#include "app/commands.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "account/account.h"
#include "map/map.h"
#include "textio/extract.h"
#include "textio/format.h"
#include "textio/small_text.h"

namespace {

// One outcome line, built on the stack and sent in one write.
class Line {
 public:
  // A literal's length is known here, so its copy needs no call.
  template <std::size_t N>
  Line& operator<<(const char (&literal)[N]) {
    text_.append(literal, N - 1);
    return *this;
  }
  Line& operator<<(std::string_view text) {
    text_.append(text.data(), text.size());
    return *this;
  }
  Line& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  Line& operator<<(double number) {
    char text[kMaxNumberText];
    text_.append(text, formatNumber(number, text));
    return *this;
  }
  template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
  Line& operator<<(Integer count) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
    return *this;
  }

  // Writes the line and a line end to standard output, then flushes: what
  // write() and flush() do, straight to the stream's buffer.
  void send() {
    text_.push_back('\n');
    const std::string_view text = text_.view();
    const auto length = static_cast<std::streamsize>(text.size());
    if (!std::cout.good()) {
      std::cout.setstate(std::ios_base::failbit);
    } else if (std::cout.rdbuf()->sputn(text.data(), length) != length ||
               std::cout.rdbuf()->pubsync() == -1) {
      std::cout.setstate(std::ios_base::badbit);
    }
  }

 private:
  SmallText text_;
};

// True when the stream writes these parts as Line does: any stream with no
// field width set writes text and characters as they are, while numbers
// also depend on its flags, precision and locale.
template <typename... Parts>
bool writesAsLine(const std::ostream& out) {
  constexpr bool hasNumbers =
      ((std::is_arithmetic_v<Parts> && !std::is_same_v<Parts, char>) || ...);
  return hasNumbers ? hasDefaultNumberFormat(out) : out.width() == 0;
}

// Writes one outcome line to standard output with one write and a flush,
// numbers formatted as the stream itself would write them.
template <typename... Parts>
void writeLine(const Parts&... parts) {
  if (!writesAsLine<Parts...>(std::cout)) {
    (std::cout << ... << parts) << std::endl;
    return;
  }
  Line line;  // cppcheck-suppress unusedVariable ; used by the fold
  (line << ... << parts).send();
}

// The one line of a command whose operands could not be read; line is the
// command file's line that holds its letter.
void reportNotExecuted(char command, long line) {
  writeLine("Command ", command, " on line ", line, " not executed: missing or invalid operand");
}

// What sets D and W apart; they share everything else.
struct MoneyCommand {
  char letter;
  void (Account::*operation)(double amount);
  std::string_view done;    // between the name and the amount
  std::string_view failed;  // after the name
};

constexpr MoneyCommand kDeposit{'D', &Account::deposit, " deposit of ",
                                " deposit failed. The account does not exist"};
constexpr MoneyCommand kWithdrawal{'W', &Account::withdraw, " withdrawal of ",
                                   " withdrawal failed. The account does not exist"};

// Reads the amount and the name, applies the operation to the named
// account and reports the outcome.
void runMoneyCommand(std::istream& input, const Map& map, const MoneyCommand& command) {
  const long line = lineNumber(input);
  double amount = 0.0;
  SmallText nameText;
  if (!(extractNumber(input, amount) && extractWord(input, nameText))) {
    reportNotExecuted(command.letter, line);
    return;
  }
  const std::string_view name = nameText.view();
  Account* account = map.find(name);
  if (account == nullptr) {
    writeLine(name, command.failed);
    return;
  }
  (account->*command.operation)(amount);
  writeLine(name, command.done, amount, " successful");
}

}  // namespace

void addAccount(std::istream& input, Map& map) {
  const long line = lineNumber(input);
  SmallText nameText;
  double balance = 0.0;
  if (!(extractWord(input, nameText) && extractNumber(input, balance))) {
    reportNotExecuted('A', line);
    return;
  }
  const std::string_view name = nameText.view();
  auto account = std::make_unique<Account>(std::string(name), balance);
  if (!map.insert(name, account.get())) {
    writeLine(name, " was not inserted because of duplicate key");
    return;
  }
  static_cast<void>(account.release());  // held by the map's owner from now on
  writeLine("Inserted ", name, " with balance of ", balance, ", the map has now ", map.size(),
            " item(s)");
}

void depositToAccount(std::istream& input, const Map& map) {
  runMoneyCommand(input, map, kDeposit);
}

void withdrawFromAccount(std::istream& input, const Map& map) {
  runMoneyCommand(input, map, kWithdrawal);
}

void removeAccount(std::istream& input, Map& map) {
  const long line = lineNumber(input);
  SmallText nameText;
  if (!extractWord(input, nameText)) {
    reportNotExecuted('R', line);
    return;
  }
  const std::string_view name = nameText.view();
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
