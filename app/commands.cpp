#include "app/commands.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "account/account.h"
#include "map/map.h"
#include "textio/buffer_areas.h"
#include "textio/extract.h"
#include "textio/format.h"
#include "textio/small_text.h"

namespace {

// The parts of an outcome line: the most characters each can take, and
// its text written at out (which has room for that many).
template <std::size_t N>
constexpr std::size_t longest(const char (&/*literal*/)[N]) {
  return N - 1;
}
std::size_t longest(std::string_view text) { return text.size(); }
constexpr std::size_t longest(char /*c*/) { return 1; }
constexpr std::size_t longest(double /*number*/) { return kMaxNumberText; }
constexpr std::size_t longest(long /*count*/) { return 24; }
constexpr std::size_t longest(std::int32_t /*count*/) { return 24; }

// A literal's length is known here, so its copy needs no call.
template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + (N - 1);
}
char* put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
char* put(char* out, char c) {
  *out = c;
  return out + 1;
}
char* put(char* out, double number) { return out + formatNumber(number, out); }
template <typename Integer>
char* putInteger(char* out, Integer count) {
  return std::to_chars(out, out + longest(count), count).ptr;
}
char* put(char* out, long count) { return putInteger(out, count); }
char* put(char* out, std::int32_t count) { return putInteger(out, count); }

// Writes the parts and a line end at out; returns the end.
template <typename... Parts>
char* putLine(char* out, const Parts&... parts) {
  ((out = put(out, parts)), ...);
  *out = '\n';
  return out + 1;
}

// Standard output as the commands write to it. Whether its locale is the
// classic one is learnt once, when a run of commands starts: comparing
// locales costs dozens of instructions a line, and nothing that runs while
// the commands do changes standard output's locale. Its other settings are
// read for every line.
class Console {
 public:
  Console() : classicLocale_(std::cout.getloc() == std::locale::classic()) {}

  // Writes one outcome line and flushes it, as the stream's own operators
  // and std::endl would: the line is written straight into the stream
  // buffer's room when it fits there, and handed over whole otherwise, so
  // that it leaves in one write.
  template <typename... Parts>
  void writeLine(const Parts&... parts) const {
    if (!writesAsLine<Parts...>()) {
      (std::cout << ... << parts) << std::endl;
      return;
    }
    if (!std::cout.good()) {
      std::cout.setstate(std::ios_base::failbit);
      return;
    }
    std::streambuf& buffer = *std::cout.rdbuf();
    const std::size_t most = (longest(parts) + ... + 1);
    char* const room = PutArea::next(buffer);
    bool written = true;
    if (room != nullptr && static_cast<std::size_t>(PutArea::end(buffer) - room) >= most) {
      PutArea::commit(buffer, putLine(room, parts...) - room);
    } else {
      const std::unique_ptr<char[]> line(new char[most]);  // NOLINT(*-avoid-c-arrays): unfilled
      const auto length = static_cast<std::streamsize>(putLine(line.get(), parts...) - line.get());
      written = buffer.sputn(line.get(), length) == length;
    }
    if (!written || buffer.pubsync() == -1) std::cout.setstate(std::ios_base::badbit);
  }

 private:
  // True when the stream writes these parts as putLine() does: any stream
  // with no field width set writes text and characters as they are, while
  // numbers also depend on its flags, precision and locale.
  template <typename... Parts>
  bool writesAsLine() const {
    constexpr bool hasNumbers =
        ((std::is_arithmetic_v<Parts> && !std::is_same_v<Parts, char>) || ...);
    return hasNumbers ? classicLocale_ && hasDefaultNumberSettings(std::cout)
                      : std::cout.width() == 0;
  }

  bool classicLocale_;
};

// The one line of a command whose operands could not be read; line is the
// command file's line that holds its letter.
void reportNotExecuted(const Console& console, char command, long line) {
  console.writeLine("Command ", command, " on line ", line,
                    " not executed: missing or invalid operand");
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

// Applies the operation to the named account, if there is one, and
// reports the outcome.
[[gnu::always_inline]] inline void finishMoneyCommand(const Console& console,
                                                      const MoneyCommand& command,
                                                      std::string_view name, double amount,
                                                      Account* account) {
  if (account == nullptr) {
    console.writeLine(name, command.failed);
    return;
  }
  (account->*command.operation)(amount);
  console.writeLine(name, command.done, amount, " successful");
}

// Reads a D or W command's amount and name and hands them to
// use(amount, name); beforeReport() runs first when they cannot be read.
template <typename Use, typename BeforeReport>
void readMoneyCommand(Extractor& input, const Console& console, const MoneyCommand& command,
                      Use use, BeforeReport beforeReport) {
  const long line = input.lineNumber();
  double amount = 0.0;
  SmallText nameText;
  if (!(input.extractNumber(amount) && input.extractWord(nameText))) {
    beforeReport();
    reportNotExecuted(console, command.letter, line);
    return;
  }
  use(amount, nameText.view());
}

// Reads the amount and the name, applies the operation to the named
// account and reports the outcome.
void runMoneyCommand(Extractor& input, const Console& console, const Map& map,
                     const MoneyCommand& command) {
  readMoneyCommand(
      input, console, command,
      [&](double amount, std::string_view name) {
        finishMoneyCommand(console, command, name, amount, map.find(name));
      },
      [] {});
}

// D and W commands read but not yet run, so that their accounts are found
// together (Map::findEach()): in a large map most of a lookup's time is
// spent waiting for nodes to come from memory, and the walks of several
// lookups wait at once. They run in the order they came, before any other
// command runs and before more of the command file is read: every line
// is written before the program waits for input.
class PendingMoneyCommands {
 public:
  PendingMoneyCommands(const Map& map, const Console& console) : map_(map), console_(console) {}
  PendingMoneyCommands(const PendingMoneyCommands&) = delete;
  PendingMoneyCommands& operator=(const PendingMoneyCommands&) = delete;

  // Holds a command; runs those held once they are as many as can be
  // found together.
  void add(const MoneyCommand& command, double amount, std::string_view name) {
    Pending& pending = pending_[count_++];
    pending.command = &command;
    pending.amount = amount;
    pending.name.clear();
    pending.name.append(name.data(), name.size());
    if (count_ == Map::kMaxFindTogether) run();
  }

  // Runs the commands held, in order.
  void run() {
    if (count_ != 0) runHeld();
  }

  bool holding() const { return count_ != 0; }

  // Runs the commands held, their accounts found in the same walks as the
  // place for key in map, the map they were found in, where key is then
  // inserted with makeValue (Map::insertWithFinding()); returns whether it
  // was.
  template <typename MakeValue>
  bool runInserting(Map& map, std::string_view key, MakeValue makeValue) {
    // Precondition: the commands were held for this map.
    assert(&map == &map_);
    std::string_view names[Map::kMaxFindTogether];
    Account* accounts[Map::kMaxFindTogether];
    for (std::size_t i = 0; i < count_; ++i) names[i] = pending_[i].name.view();
    const bool inserted = map.insertWithFinding(key, makeValue, names, accounts, count_);
    finish(names, accounts);
    return inserted;
  }

 private:
  struct Pending {
    const MoneyCommand* command = nullptr;
    double amount = 0.0;
    SmallText name;
  };

  void runHeld() {
    std::string_view names[Map::kMaxFindTogether];
    Account* accounts[Map::kMaxFindTogether];
    for (std::size_t i = 0; i < count_; ++i) names[i] = pending_[i].name.view();
    map_.findEach(names, accounts, count_);
    finish(names, accounts);
  }

  // Applies the commands held to the accounts found for them, in order.
  void finish(const std::string_view* names, Account* const* accounts) {
    // The accounts, too, are far apart in memory: they are asked for
    // together before the first is changed.
    for (std::size_t i = 0; i < count_; ++i) __builtin_prefetch(accounts[i]);
    for (std::size_t i = 0; i < count_; ++i) {
      const Pending& pending = pending_[i];
      finishMoneyCommand(console_, *pending.command, names[i], pending.amount, accounts[i]);
    }
    count_ = 0;
  }

  const Map& map_;
  const Console& console_;
  Pending pending_[Map::kMaxFindTogether];
  std::size_t count_ = 0;
};

// The size from which D and W commands are held to be found together: a
// map whose nodes (64 bytes each) outgrow the per-core caches. Below it the
// nodes are at hand, and holding commands would only cost instructions.
constexpr std::int32_t kFindTogetherFrom = 1 << 14;

// Reads a D or W command and holds it; reports it at once, after those
// held, when its operands cannot be read.
void holdMoneyCommand(Extractor& input, const Console& console, PendingMoneyCommands& pending,
                      const MoneyCommand& command) {
  readMoneyCommand(
      input, console, command,
      [&](double amount, std::string_view name) { pending.add(command, amount, name); },
      [&pending] { pending.run(); });
}

// The handlers, on the command file's extractor; the public ones below
// make one for their own command.

// Reads an A command's operands and inserts a new account for them with
// insert(name, makeAccount), which tells whether the name was new;
// beforeReport() runs first when the operands cannot be read.
template <typename Insert, typename BeforeReport>
void addWith(Extractor& input, const Console& console, const Map& map, Insert insert,
             BeforeReport beforeReport) {
  const long line = input.lineNumber();
  SmallText nameText;
  double balance = 0.0;
  if (!(input.extractWord(nameText) && input.extractNumber(balance))) {
    beforeReport();
    reportNotExecuted(console, 'A', line);
    return;
  }
  const std::string_view name = nameText.view();
  // The account is made only for a name that is new; the map's owner
  // holds it from then on.
  const auto makeAccount = [name, balance] { return new Account(std::string(name), balance); };
  if (!insert(name, makeAccount)) {
    console.writeLine(name, " was not inserted because of duplicate key");
    return;
  }
  console.writeLine("Inserted ", name, " with balance of ", balance, ", the map has now ",
                    map.size(), " item(s)");
}

void add(Extractor& input, const Console& console, Map& map) {
  addWith(
      input, console, map,
      [&map](std::string_view name, auto makeAccount) { return map.insertWith(name, makeAccount); },
      [] {});
}

// An A command while D and W commands are held: the walk to the new
// name's place is made side by side with theirs, which run first.
void addAfterHeld(Extractor& input, const Console& console, Map& map,
                  PendingMoneyCommands& pending) {
  addWith(
      input, console, map,
      [&map, &pending](std::string_view name, auto makeAccount) {
        return pending.runInserting(map, name, makeAccount);
      },
      [&pending] { pending.run(); });
}

void remove(Extractor& input, const Console& console, Map& map) {
  const long line = input.lineNumber();
  SmallText nameText;
  if (!input.extractWord(nameText)) {
    reportNotExecuted(console, 'R', line);
    return;
  }
  const std::string_view name = nameText.view();
  const Account* account = map.take(name);
  if (account == nullptr) {
    console.writeLine(name, " does not exist in the map, nothing removed");
    return;
  }
  delete account;  // the run's map was its only holder
  console.writeLine(name, " was removed, the map has now ", map.size(), " item(s)");
}

}  // namespace

void addAccount(std::istream& input, Map& map) {
  Extractor extractor(input);
  add(extractor, Console(), map);
}

void depositToAccount(std::istream& input, const Map& map) {
  Extractor extractor(input);
  runMoneyCommand(extractor, Console(), map, kDeposit);
}

void withdrawFromAccount(std::istream& input, const Map& map) {
  Extractor extractor(input);
  runMoneyCommand(extractor, Console(), map, kWithdrawal);
}

void removeAccount(std::istream& input, Map& map) {
  Extractor extractor(input);
  remove(extractor, Console(), map);
}

namespace {

void list(const Console& console, const Map& map) {
  console.writeLine("Bank Accounts: ");
  map.print(std::cout);
}

}  // namespace

void listAccounts(const Map& map) { list(Console(), map); }

void runCommands(std::istream& input, Map& map) {
  Extractor extractor(input);
  const Console console;
  PendingMoneyCommands pending(map, console);
  extractor.setBeforeRefill([&pending] { pending.run(); });
  char command = '\0';
  while (extractor.extractChar(command)) {
    if ((command == 'D' || command == 'W') && map.size() >= kFindTogetherFrom) {
      holdMoneyCommand(extractor, console, pending, command == 'D' ? kDeposit : kWithdrawal);
      continue;
    }
    if (command == 'A' && pending.holding()) {
      addAfterHeld(extractor, console, map, pending);
      continue;
    }
    pending.run();
    switch (command) {
      case 'A': add(extractor, console, map); break;
      case 'D': runMoneyCommand(extractor, console, map, kDeposit); break;
      case 'W': runMoneyCommand(extractor, console, map, kWithdrawal); break;
      case 'R': remove(extractor, console, map); break;
      case 'O': list(console, map); break;
      default: break;  // not a command letter: skipped by itself
    }
  }
  pending.run();
}
