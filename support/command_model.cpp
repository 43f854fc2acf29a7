/*
 * Reads one command character at a time, lets each command take its operands from the same stream,
 * and applies it to balances local to the call. Output gathers in a string stream and is returned
 * once the text ends or an operand cannot be read. A second pass over the same text, kept in step
 * with the reader, supplies line numbers.
 */
#include "support/command_model.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace bank {

namespace {

// Lines of a text, counted up to positions that only move forward.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text) : text_(text) {}
  // The line that holds the character at position: one more than the line
  // feeds before it.
  long lineAt(std::streamoff position) {
    const auto end = text_.begin() + position;
    // Only the stretch since the last call is scanned, so a whole run stays linear; a position
    // before counted_ would give an invalid range.
    lineEnds_ += std::count(text_.begin() + counted_, end, '\n');
    counted_ = position;
    return lineEnds_ + 1;
  }

 private:
  const std::string& text_;
  std::streamoff counted_ = 0;
  long lineEnds_ = 0;
};

void notExecuted(std::ostream& out, char command, long line) {
  out << "Command " << command << " on line " << line
      << " not executed: missing or invalid operand\n";
}

}  // namespace

std::string modelCommandOutput(const std::string& commandFile) {
  std::istringstream in(commandFile);
  std::ostringstream out;
  std::map<std::string, double> balances;
  char command = 0;
  LineCounter lines(commandFile);
  while (in >> command) {
    const long line = lines.lineAt(in.tellg() - std::streamoff{1});
    std::string name;
    double number = 0;
    switch (command) {
      case 'A':
        // A failed read leaves the stream failed, so the loop ends after the message.
        if (!(in >> name >> number)) {
          notExecuted(out, command, line);
        } else if (!balances.emplace(name, number).second) {
          out << name << " was not inserted because of duplicate key\n";
        } else {
          out << "Inserted " << name << " with balance of " << number << ", the map has now "
              << balances.size() << " item(s)\n";
        }
        break;
      case 'D':
      case 'W': {
        const bool deposit = command == 'D';
        if (!(in >> number >> name)) {
          notExecuted(out, command, line);
        } else if (balances.count(name) == 0) {
          // Checked first because operator[] would create the account.
          out << name << (deposit ? " deposit" : " withdrawal")
              << " failed. The account does not exist\n";
        } else {
          double& balance = balances[name];
          balance = deposit ? balance + number : balance - number;
          out << name << (deposit ? " deposit of " : " withdrawal of ") << number
              << " successful\n";
        }
        break;
      }
      case 'R':
        if (!(in >> name)) {
          notExecuted(out, command, line);
        } else if (balances.erase(name) == 0) {
          out << name << " does not exist in the map, nothing removed\n";
        } else {
          out << name << " was removed, the map has now " << balances.size() << " item(s)\n";
        }
        break;
      case 'O':
        out << "Bank Accounts: \n";
        for (const auto& [key, balance] : balances) {
          out << key << " = " << key << "   " << balance << '\n';
        }
        break;
      // Only this character is skipped: in "ZR bob" the R still runs.
      default: break;
    }
  }
  return out.str();
}

}  // namespace bank
