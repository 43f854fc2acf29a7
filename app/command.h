// Command: one command of a command file, as read.
//
// A plain value. Its name views the text it was read from (the command
// file's window, which CommandReader reads): it is valid until the reader
// next refills the window (see CommandReader).

#ifndef BANK_APP_COMMAND_H_
#define BANK_APP_COMMAND_H_

#include <string_view>

namespace bank {

struct Command {
  std::string_view name;  // A, D, W, R: the account's name
  double number = 0.0;    // A: the opening balance; D, W: the amount
  long line = 0;          // the line of the command file that holds the letter
  char letter = '\0';     // A, D, W, R or O
  // Whether the operands could be read. When they could not, the command
  // is not executed, and the command phase ends after it.
  bool readable = false;
};

}  // namespace bank

#endif  // BANK_APP_COMMAND_H_
