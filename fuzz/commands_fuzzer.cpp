// Fuzz target: arbitrary bytes as a command file. The program's command loop
// runs them with its output captured, the independent model reads the same
// bytes, and the two outputs must be identical, byte for byte. The first
// byte chooses how the text reaches the reader (pieces of 1 to 8 bytes or
// whole, a window of 1 to 64 bytes or the program's) and from what map
// size runs of commands are found together (1 to 4 entries or the
// program's), so that runs meet small maps and the window's end everywhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/captured_commands.h"
#include "support/command_model.h"

namespace bank {

// One input; libFuzzer's entry point, at the end, calls it.
int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned shape = data[0];
  const std::string commandFile(reinterpret_cast<const char*>(data) + 1, size - 1);
  Reading reading;
  reading.chunk = shape % 9;
  if (shape / 9 % 3 != 0) reading.capacity = std::size_t{1} << (shape / 9 % 7);
  if (shape / 27 % 2 != 0) reading.findTogetherFrom = static_cast<std::int32_t>(shape / 54 % 4 + 1);
  const std::string got = runCaptured(commandFile, reading);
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

}  // namespace bank

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bank::fuzzOne(data, size);
}
