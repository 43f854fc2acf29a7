#include "app/command_reader.h"

#include <array>
#include <cassert>
#include <string_view>

#include "io/tokens.h"

namespace bank {

namespace {

// What follows a command's letter.
enum class Operands : unsigned char { kNotACommand, kNone, kName, kNameNumber, kNumberName };

// The command letters and their operands.
constexpr std::array<Operands, 256> kOperands = [] {
  std::array<Operands, 256> operands{};
  operands['A'] = Operands::kNameNumber;
  operands['D'] = Operands::kNumberName;
  operands['W'] = Operands::kNumberName;
  operands['R'] = Operands::kName;
  operands['O'] = Operands::kNone;
  return operands;
}();

Operands operandsOf(char letter) { return kOperands[static_cast<unsigned char>(letter)]; }

// The first command letter in [first, last), or last: whitespace, and any
// other character where a letter is expected, are skipped. Adds the line
// feeds passed to lineEnds.
const char* letterAt(const char* first, const char* last, long& lineEnds) {
  for (const char* next = first;; ++next) {
    next = spacesEnd(next, last, lineEnds);
    if (next == last || operandsOf(*next) != Operands::kNotACommand) return next;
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
// be read. Out of line, so that the word scan is inlined into it (the
// inlining of this file is chosen by hand: bench/README.md).
[[gnu::noinline]] bool scanOperands(OperandScan& scan, Command& command) {
  switch (operandsOf(command.letter)) {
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

[[gnu::always_inline]] inline const char* CommandReader::findLetter(bool mayRefill) {
  for (;;) {
    long lineEnds = 0;
    const char* const letter = letterAt(input_.next(), input_.end(), lineEnds);
    input_.take(letter);
    lineEnds_ += lineEnds;
    if (letter != input_.end()) return letter;
    if (!mayRefill || !input_.refill()) return nullptr;
  }
}

// One read, made twice: inlined into next() and into nextInWindow().
template <bool kMayRefill>
[[gnu::always_inline]] inline bool CommandReader::read(Command& command) {
  const char* const letter = failed_ ? nullptr : findLetter(kMayRefill);
  if (letter == nullptr) return false;
  const long line = lineEnds_ + 1;
  const char* end = letter;
  long lineEnds = 0;
  // The letter stands at the window's front, and stays there.
  const auto scanCommand = [&](const char* first, const char* last, bool ended) {
    command = startCommand(*first, line);
    OperandScan scan(first + 1, last, ended);
    command.readable = scanOperands(scan, command);
    end = scan.end();
    lineEnds = scan.lineEnds();
    return !scan.cut();
  };
  switch (input_.scanWhole(kMayRefill, scanCommand)) {
    case FileInput::Scanned::kWhole: break;
    case FileInput::Scanned::kCut: return false;
    case FileInput::Scanned::kCutByError: command.readable = false; break;
  }
  failed_ = !command.readable;
  if (command.readable) {
    input_.take(end);
    lineEnds_ += lineEnds;
  }
  return true;
}

bool CommandReader::next(Command& command) { return read<true>(command); }

bool CommandReader::nextInWindow(Command& command) { return read<false>(command); }

}  // namespace bank
