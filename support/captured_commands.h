// runCaptured(): the command loop run on a command file's text, handed to
// the reader in pieces (see ChunkedSource), against a fresh Ledger, with
// what it writes captured, for the tests and the fuzzer that check it.

#ifndef BANK_SUPPORT_CAPTURED_COMMANDS_H_
#define BANK_SUPPORT_CAPTURED_COMMANDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/commands.h"
#include "app/ledger.h"
#include "io/file_input.h"
#include "io/line_writer.h"
#include "support/chunked_source.h"

namespace bank {

// How the text reaches the reader, and how large a map must be for runs.
struct Reading {
  std::size_t chunk = 0;                        // bytes a read at the most; 0: as many as fit
  std::size_t capacity = FileInput::kCapacity;  // the window's first size
  std::int32_t findTogetherFrom = Ledger::kFindTogetherFrom;
};

// Runs the commands of input against a fresh map; returns their output.
inline std::string runCaptured(FileInput& input, const Reading& reading = {}) {
  std::string captured;
  LineWriter out(captured);
  Ledger ledger;
  runCommands(input, ledger, out, reading.findTogetherFrom);
  return captured;
}

inline std::string runCaptured(const std::string& text, const Reading& reading = {}) {
  ChunkedSource source(text, reading.chunk);
  FileInput input(source.source(), reading.capacity);
  return runCaptured(input, reading);
}

}  // namespace bank

#endif  // BANK_SUPPORT_CAPTURED_COMMANDS_H_
