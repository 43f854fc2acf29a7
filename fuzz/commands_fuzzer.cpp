// Fuzz target: arbitrary bytes as a command file. The program's command loop
// runs them with its output captured, the independent model reads the same
// bytes, and the two outputs must be identical, byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/command_model.h"
#include "tests/captured_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string commandFile(reinterpret_cast<const char*>(data), size);
  std::istringstream input(commandFile);
  const std::string got = runCaptured(input);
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
