#include "app/command_reader.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

namespace {

// What follows a command's letter.
enum class Operands : unsigned char { kNotACommand, kNone, kName, kNameNumber, kNumberName };

struct Grammar {
  Operands operands = Operands::kNotACommand;
  bool findsAccount = false;  // its name must name an account in the map
};

// The command letters.
struct CommandLetter {
  char letter;      // cppcheck-suppress unusedStructMember ; read by kGrammars
  Grammar grammar;  // cppcheck-suppress unusedStructMember
};
constexpr CommandLetter kCommandLetters[] = {
    {'A', {Operands::kNameNumber, false}}, {'D', {Operands::kNumberName, true}},
    {'W', {Operands::kNumberName, true}},  {'R', {Operands::kName, false}},
    {'O', {Operands::kNone, false}},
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

// A command with no operands read yet, for the letter read last.
void start(char letter, long line, Command& command) {
  command.letter = letter;
  command.line = line;
  command.readable = false;
  command.number = 0.0;
  command.name = {};
  command.account = nullptr;
}

}  // namespace

template <bool kBuffered>
bool CommandReader::readOperands(char letter, Command& command) {
  const auto name = [this, &command] {
    if constexpr (kBuffered) return input_.bufferedWord(command.name);
    return input_.extractWord(command.name);
  };
  const auto number = [this, &command] {
    if constexpr (kBuffered) return input_.bufferedNumber(command.number);
    return input_.extractNumber(command.number);
  };
  // A name views the text read so far, which reading on replaces: a name
  // read before a number is kept here first when the number lies beyond.
  const auto numberAfterName = [this, &command, &number] {
    if (input_.bufferedNumber(command.number)) return true;
    command.name = keep(command.name);
    return number();
  };
  switch (grammarOf(letter).operands) {
    case Operands::kNone: return true;
    case Operands::kName: return name();
    case Operands::kNameNumber: return name() && numberAfterName();
    case Operands::kNumberName: return number() && name();
    case Operands::kNotACommand: break;
  }
  // Precondition: only command letters have operands.
  assert(false);
  return false;
}

std::string_view CommandReader::keep(std::string_view name) {
  if (name.size() <= sizeof keptInPlace_) {
    std::memcpy(keptInPlace_, name.data(), name.size());
    return {keptInPlace_, name.size()};
  }
  keptOnHeap_.assign(name);
  return keptOnHeap_;
}

bool CommandReader::readGeneral(char letter, Command& command) {
  start(letter, input_.lineNumber(), command);
  command.readable = readOperands<false>(letter, command);
  return command.readable && grammarOf(letter).findsAccount;
}

bool CommandReader::next(Command& command) {
  if (heldNext_ != heldCount_) {
    command = held_[heldNext_++];
    return true;
  }
  char letter = '\0';
  do {
    if (!input_.extractChar(letter)) return false;
  } while (grammarOf(letter).operands == Operands::kNotACommand);
  if (!readGeneral(letter, command)) return true;
  if (map_.size() < kFindTogetherFrom) {
    command.account = map_.find(command.name);
  } else {
    holdRun(command);
  }
  return true;
}

void CommandReader::readAfter(char letter, Command& command) {
  // Precondition: a command letter.
  assert(grammarOf(letter).operands != Operands::kNotACommand);
  if (readGeneral(letter, command)) command.account = map_.find(command.name);
}

bool CommandReader::readBufferedRun(Command& command) {
  const Extractor::Mark mark = input_.mark();
  char letter = '\0';
  if (input_.bufferedChar(letter) && grammarOf(letter).findsAccount) {
    start(letter, input_.lineNumber(), command);
    command.readable = readOperands<true>(letter, command);
    if (command.readable) return true;
  }
  input_.rewind(mark);
  return false;
}

void CommandReader::holdRun(Command& first) {
  held_[0] = first;
  heldCount_ = 1;
  while (heldCount_ < Map::kMaxFindTogether && readBufferedRun(held_[heldCount_])) ++heldCount_;
  std::string_view names[Map::kMaxFindTogether];
  Account* accounts[Map::kMaxFindTogether];
  for (std::size_t i = 0; i < heldCount_; ++i) names[i] = held_[i].name;
  map_.findEach(names, accounts, heldCount_);
  // The accounts, too, are far apart in memory: they are asked for
  // together, before the first is changed.
  for (std::size_t i = 0; i < heldCount_; ++i) __builtin_prefetch(accounts[i]);
  for (std::size_t i = 0; i < heldCount_; ++i) held_[i].account = accounts[i];
  first = held_[0];
  heldNext_ = 1;
}
