// Fuzz target: arbitrary bytes as a command file. The program's command loop
// runs them with its output captured, the independent model reads the same
// bytes, and the two outputs must be identical, byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "app/account_owner.h"
#include "app/commands.h"
#include "fuzz/command_model.h"
#include "map/map.h"

namespace {

std::string runProgram(const std::string& commandFile) {
  std::istringstream input(commandFile);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string commandFile(reinterpret_cast<const char*>(data), size);
  const std::string got = runProgram(commandFile);
  const std::string want = modelCommandOutput(commandFile);
  if (got != want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    std::fprintf(stderr,
                 "output differs from the model at byte %zu\n--- model:\n%s\n--- program:\n%s\n",
                 at, want.substr(at > 200 ? at - 200 : 0, 400).c_str(),
                 got.substr(at > 200 ? at - 200 : 0, 400).c_str());
    std::abort();
  }
  return 0;
}
