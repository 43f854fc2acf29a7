// runCaptured(): the command loop run on a stream, with what it writes to
// standard output captured, for the tests and the fuzzer that check it.

#ifndef BANK_TESTS_CAPTURED_COMMANDS_H_
#define BANK_TESTS_CAPTURED_COMMANDS_H_

#include <iostream>
#include <sstream>
#include <string>

#include "app/account_owner.h"
#include "app/commands.h"
#include "map/map.h"

// Runs the commands of input against a fresh map; returns their output.
inline std::string runCaptured(std::istream& input) {
  std::ostringstream captured;
  std::streambuf* console = std::cout.rdbuf(captured.rdbuf());
  {
    Map map;
    const AccountOwner accounts(map);
    runCommands(input, map);
  }
  std::cout.rdbuf(console);
  return captured.str();
}

#endif  // BANK_TESTS_CAPTURED_COMMANDS_H_
