// Command: one command of a command file, as read, ready to be executed.
//
// A plain value. Its name views the text it was read from (the command
// file's window, which CommandReader reads): it is valid until the reader
// is asked for the next command.

#ifndef BANK_APP_COMMAND_H_
#define BANK_APP_COMMAND_H_

#include <string_view>

class Account;

struct Command {
  char letter = '\0';  // A, D, W, R or O
  long line = 0;       // the line of the command file that holds the letter
  // Whether the operands could be read. When they could not, the command
  // is not executed, and the command phase ends after it.
  bool readable = false;
  double number = 0.0;    // A: the opening balance; D, W: the amount
  std::string_view name;  // A, D, W, R: the account's name
  // D, W: the named account, found by the reader; nullptr when the map has
  // none of that name. Not owned.
  Account* account = nullptr;
};

#endif  // BANK_APP_COMMAND_H_
