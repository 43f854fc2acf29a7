#include "app/command_reader.h"

#include <array>
#include <cassert>
#include <string_view>

#include "textio/tokens.h"

namespace {

// What follows a command's letter.
enum class Operands : unsigned char { kNotACommand, kNone, kName, kNameNumber, kNumberName };

struct Grammar {
  Operands operands = Operands::kNotACommand;
  bool findsAccount = false;  // its name must name an account in the map
  bool changesMap = false;    // it may add or remove its name's entry
};

// The command letters.
struct CommandLetter {
  char letter;      // cppcheck-suppress unusedStructMember ; read by kGrammars
  Grammar grammar;  // cppcheck-suppress unusedStructMember
};
constexpr CommandLetter kCommandLetters[] = {
    {'A', {Operands::kNameNumber, false, true}}, {'D', {Operands::kNumberName, true, false}},
    {'W', {Operands::kNumberName, true, false}}, {'R', {Operands::kName, false, true}},
    {'O', {Operands::kNone, false, false}},
};

// The same, by the value of the byte.
constexpr std::array<Grammar, 256> kGrammars = [] {
  std::array<Grammar, 256> grammars{};
  for (const auto& command : kCommandLetters) {
    grammars[static_cast<unsigned char>(command.letter)] = command.grammar;
  }
  return grammars;
}();

const Grammar& grammarOf(char letter) { return kGrammars[static_cast<unsigned char>(letter)]; }

// Whether a command of this letter has a name to find, and so joins a run.
bool hasName(char letter) {
  const Operands operands = grammarOf(letter).operands;
  return operands != Operands::kNotACommand && operands != Operands::kNone;
}

// The first command letter in [first, last), or last: whitespace, and any
// other character where a letter is expected, are skipped. Adds the line
// feeds passed to lineEnds.
const char* letterAt(const char* first, const char* last, long& lineEnds) {
  for (const char* next = first;; ++next) {
    next = spacesEnd(next, last, lineEnds);
    if (next == last || grammarOf(*next).operands != Operands::kNotACommand) return next;
  }
}

// A command's operands, scanned from just after its letter to the end of
// the text read so far. An operand that reaches that end while the input
// may go on is not taken: cut() tells, and the command must be scanned
// again once more text is read.
class OperandScan {
 public:
  OperandScan(const char* afterLetter, const char* last, bool inputEnded)
      : next_(afterLetter), last_(last), inputEnded_(inputEnded) {}

  // Each reads one operand: false when it is not there whole, or (a
  // number) is no number.
  bool name(std::string_view& name) {
    if (!start()) return false;
    const char* const stop = wordEnd(next_, last_);
    if (cutAt(stop)) return false;
    name = std::string_view(next_, static_cast<std::size_t>(stop - next_));
    next_ = stop;
    return true;
  }
  bool number(double& number) {
    if (!start()) return false;
    const NumberRead read = readNumber(next_, last_);
    if (cutAt(read.end)) return false;
    number = read.value;
    next_ = read.end;
    return read.valid;
  }

  // Whether the scan stopped at the end of the text read so far, where
  // the input may go on.
  bool cut() const { return cut_; }
  // The end of the text scanned, and the line feeds passed in it.
  const char* end() const { return next_; }
  long lineEnds() const { return lineEnds_; }

 private:
  // Steps past the whitespace before an operand; false at the end of the
  // text.
  bool start() {
    next_ = spacesEnd(next_, last_, lineEnds_);
    return !cutAt(next_) && next_ != last_;
  }
  bool cutAt(const char* end) {
    cut_ = end == last_ && !inputEnded_;
    return cut_;
  }

  const char* next_;
  const char* const last_;
  const bool inputEnded_;
  bool cut_ = false;
  long lineEnds_ = 0;
};

// Scans the operands of command, whose letter is set; true when they could
// be read.
bool scanOperands(OperandScan& scan, Command& command) {
  switch (grammarOf(command.letter).operands) {
    case Operands::kNone: return true;
    case Operands::kName: return scan.name(command.name);
    case Operands::kNameNumber: return scan.name(command.name) && scan.number(command.number);
    case Operands::kNumberName: return scan.number(command.number) && scan.name(command.name);
    case Operands::kNotACommand: break;
  }
  // Precondition: only command letters have operands.
  assert(false);
  return false;
}

// A command with no operands read yet.
Command startCommand(char letter, long line) {
  Command command;
  command.letter = letter;
  command.line = line;
  return command;
}

}  // namespace

bool CommandReader::next(Command& command) {
  if (heldNext_ != heldCount_) {
    handOut(command);
    return true;
  }
  const char* const letter = failed_ ? nullptr : findLetter();
  if (letter == nullptr) return false;
  readCommand(letter, command);
  if (!command.readable || !hasName(command.letter)) return true;
  if (map_.size() >= findTogetherFrom_) {
    holdRun(command);
  } else if (grammarOf(command.letter).findsAccount) {
    command.account = map_.find(command.name);
  }
  return true;
}

const char* CommandReader::findLetter() {
  for (;;) {
    long lineEnds = 0;
    const char* const letter = letterAt(input_.next(), input_.end(), lineEnds);
    input_.take(letter);
    lineEnds_ += lineEnds;
    if (letter != input_.end()) return letter;
    if (!input_.refill()) return nullptr;
  }
}

void CommandReader::readCommand(const char* letter, Command& command) {
  for (;;) {
    command = startCommand(*letter, lineEnds_ + 1);
    OperandScan scan(letter + 1, input_.end(), input_.ended());
    command.readable = scanOperands(scan, command);
    if (!scan.cut()) {
      if (command.readable) {
        input_.take(scan.end());
        lineEnds_ += scan.lineEnds();
      }
      failed_ = !command.readable;
      return;
    }
    // The letter stands at the window's front, and stays there.
    if (!input_.refill() && input_.error() != 0) {  // a command cut short
      command.readable = false;
      failed_ = true;
      return;
    }
    letter = input_.next();
  }
}

bool CommandReader::readInRun(Command& command) {
  long lineEnds = 0;
  const char* const letter = letterAt(input_.next(), input_.end(), lineEnds);
  if (letter == input_.end() || !hasName(*letter)) return false;
  command = startCommand(*letter, lineEnds_ + lineEnds + 1);
  OperandScan scan(letter + 1, input_.end(), input_.ended());
  if (!scanOperands(scan, command) || scan.cut()) return false;
  command.readable = true;
  input_.take(scan.end());
  lineEnds_ += lineEnds + scan.lineEnds();
  return true;
}

void CommandReader::holdRun(Command& first) {
  held_[0] = first;
  heldCount_ = 1;
  while (heldCount_ < kLookAhead && readInRun(held_[heldCount_])) ++heldCount_;
  std::string_view names[kLookAhead];
  Account* accounts[kLookAhead];
  for (std::size_t i = 0; i < heldCount_; ++i) names[i] = held_[i].name;
  map_.findEach(names, accounts, heldCount_);
  // The accounts, too, are far apart in memory: they are asked for
  // together, before the first is changed.
  for (std::size_t i = 0; i < heldCount_; ++i) {
    if (!grammarOf(held_[i].letter).findsAccount) continue;
    __builtin_prefetch(accounts[i]);
    held_[i].account = accounts[i];
    findAgain_[i] = followsAChangeOf(i);
  }
  heldNext_ = 0;
  handOut(first);
}

bool CommandReader::followsAChangeOf(std::size_t at) const {
  const std::string_view name = held_[at].name;
  for (std::size_t i = 0; i < at; ++i) {
    if (grammarOf(held_[i].letter).changesMap && held_[i].name == name) return true;
  }
  return false;
}

void CommandReader::handOut(Command& command) {
  command = held_[heldNext_];
  // The commands before it in the run have been executed: an A or an R of
  // the same name may have added or removed the account found.
  if (findAgain_[heldNext_]) command.account = map_.find(command.name);
  findAgain_[heldNext_++] = false;
}
