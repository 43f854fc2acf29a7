// bank: asks for a command file, runs its commands against one map of
// accounts, runs the copy demonstration, waits for one typed character and
// exits 0.

#include <fstream>
#include <iostream>
#include <string>

#include "app/account_owner.h"
#include "app/commands.h"
#include "app/console_output.h"
#include "app/demonstration.h"
#include "map/map.h"

int main() {
  const ConsoleOutput console;  // std::cout's buffer until main returns
  std::string filename;
  std::cout << "Enter filename: ";
  std::cin >> filename;

  std::ifstream inFile(filename);
  // Reading a directory fails at the first read; make that happen here,
  // where the stream turns the error into its failed state.
  inFile.peek();

  Map map;
  const AccountOwner accounts(map);
  runCommands(inFile, map);

  testBigThree();

  char dummy = '\0';
  std::cin >> dummy;
  return 0;
}
